// Renders the panels' five fonts through both text paths into one picture,
// checks the paths agree on where the ink lies, and writes the picture as
// font-sheet.png in the build folder for a human look.
#include "gfx/Font.h"
#include "gfx/Graphics.h"
#include "gfx/Image.h"
#include "sprite/TextSprite.h"

#include <gtest/gtest.h>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Draws five font settings twice onto one sheet, first as glyphs the sprite renders into its own
// image and then through text calls, and compares the bounds of the ink row by row. Each path
// fills a band of five rows with the same heights, so a row's position in one band gives its
// partner in the other. An outlined line is added below for viewing only. The sheet is then
// written as raw pixels and turned into a PNG by a child process running ImageMagick.
struct Box { int left = 1 << 30, top = 1 << 30, right = -1, bottom = -1; };

// Ink: pixels brighter than the grey background.
Box inkBox(Image* img, int x0, int y0, int x1, int y1) {
    // Starts inside out, so the first ink pixel sets all four edges and right stays -1 if there is
    // none. Right and bottom are inclusive.
    Box b;
    for (int y = y0; y < y1; y++)
        for (int x = x0; x < x1; x++) {
            uint32_t p = img->getPixels()[y * img->getWidth() + x];
            // Tests green alone: the background has 51 and white text 255, against a threshold of
            // 144. Black shadow pixels don't count as ink.
            if (((p >> 8) & 0xFF) > 0x90) {
                if (x < b.left) b.left = x;
                if (x > b.right) b.right = x;
                if (y < b.top) b.top = y;
                if (y > b.bottom) b.bottom = y;
            }
        }
    return b;
}

}  // namespace

TEST(FontSheet, FivePanelFontsThroughBothPaths) {
    struct { int style, size; const char* label; } fonts[] = {
        {Font::BOLD | Font::UNDERLINE, 14, "14 bold underlined"},
        {0, 12, "12"},
        {Font::BOLD, 12, "12 bold"},
        {0, 14, "14"},
        {Font::BOLD, 36, "36 bold"},
    };
    const int W = 640, rowH[5] = {30, 28, 28, 30, 56};
    int H = 20;
    for (int h : rowH) H += 2 * h;
    // The rows add up to 172, so H is 20 + 344 + 80 = 444: two bands with a 10-pixel gap above
    // each, then the 60-pixel strip with 10 pixels above and below.
    H += 20 + 60;
    Image* sheet = new Image(W, H);
    ASSERT_NE(sheet->getPixels(), nullptr);
    Graphics* g = sheet->getGraphics();
    lang::Color grey(51, 51, 51);
    g->setColor(&grey);
    g->fillRect(0, 0, W, H);

    // The literal is split before the last letter because a hex escape takes every hex digit that
    // follows, and "a" is one.
    const char* sample = "Quadrill 1,234,567 J\xF6rg \xC9lise \xE7" "a";
    int y = 0;
    for (int path = 0; path < 2; path++) {
        y += 10;
        for (int i = 0; i < 5; i++) {
            Font* f = new Font("Arial", fonts[i].style, fonts[i].size);
            auto* s = new TextSprite(f, &lang::white, &lang::black, false, false);
            s->setSystemSmoothing(path == 1);   // 0: own glyph rendering, 1: text calls
            s->setText(sample);
            // The sprite holds an image of its own only when it renders the glyphs itself; with
            // text calls there is none.
            EXPECT_EQ(s->getImage() != nullptr, path == 0) << fonts[i].label;
            y += rowH[i];
            s->setLocation(8, y - 4);
            s->update(0, nullptr);
            s->paint(g);
            s->release();
            f->release();
        }
    }
    // The options panel's outlined, centred look on a lighter strip.
    lang::Color strip(120, 160, 200);
    g->setColor(&strip);
    g->fillRect(0, y + 10, W, 60);
    Font* f36 = new Font("Arial", Font::BOLD, 36);
    auto* outlined = new TextSprite(f36, &lang::white, &lang::black, true, false);
    outlined->alignment = TextSprite::CENTER;
    outlined->setText("Options \xC9t\xE9");
    outlined->setLocation(W / 2, y + 58);
    outlined->update(0, nullptr);
    outlined->paint(g);
    // An outlined sprite has no image even though system smoothing was not requested here.
    EXPECT_EQ(outlined->getImage(), nullptr);
    outlined->release();
    f36->release();
    g->dispose();
    g->release();

    // Row by row the two paths put the ink in the same place, give or take
    // the text path's one-pixel shadow offset.
    int top0 = 10, top1 = 10 + 10;
    for (int h : rowH) top1 += h;
    for (int i = 0; i < 5; i++) {
        Box a = inkBox(sheet, 0, top0, W, top0 + rowH[i]);
        Box b = inkBox(sheet, 0, top1, W, top1 + rowH[i]);
        // A right edge of -1 means that the row has no ink; stopping here keeps the start values
        // out of the comparisons below.
        ASSERT_GE(a.right, 0) << fonts[i].label;
        ASSERT_GE(b.right, 0) << fonts[i].label;
        EXPECT_NEAR(a.left, b.left, 2) << fonts[i].label;
        EXPECT_NEAR(a.right, b.right, 3) << fonts[i].label;
        // Measured from the top of each row, since the two bands lie at different heights.
        EXPECT_NEAR(a.top - top0, b.top - top1, 2) << fonts[i].label;
        EXPECT_NEAR(a.bottom - top0, b.bottom - top1, 2) << fonts[i].label;
        top0 += rowH[i];
        top1 += rowH[i];
    }

    // Out through ImageMagick from raw pixels (0xAARRGGBB little-endian is BGRA).
    const char* bin = std::getenv("QUADRILL_BIN_DIR");
    std::string dir = bin ? std::string(bin) + "/.." : ".";
    std::string raw = dir + "/font-sheet.bgra", png = dir + "/font-sheet.png";
    // The raw format carries alpha, so it is forced to 255 to make the picture fully opaque
    // whatever drawing left there.
    for (int i = 0; i < W * H; i++) sheet->getPixels()[i] |= 0xFF000000u;
    FILE* out = std::fopen(raw.c_str(), "wb");
    ASSERT_NE(out, nullptr);
    ASSERT_EQ(std::fwrite(sheet->getPixels(), 4, size_t(W * H), out), size_t(W * H));
    std::fclose(out);
    std::string size = std::to_string(W) + "x" + std::to_string(H);
    std::string in = "bgra:" + raw;
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        execl("/usr/bin/convert", "convert", "-size", size.c_str(), "-depth", "8", in.c_str(),
              png.c_str(), static_cast<char*>(nullptr));
        // Reached only if execl fails. _exit skips the exit handlers and stdio buffers copied from
        // the parent, and 127 tells the parent that the program could not be started.
        _exit(127);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    // The child reads this file, so it is removed only once the child has ended.
    std::remove(raw.c_str());
    if (WIFEXITED(status) && WEXITSTATUS(status) == 127) GTEST_SKIP() << "no /usr/bin/convert";
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    FILE* check = std::fopen(png.c_str(), "rb");
    ASSERT_NE(check, nullptr) << png;
    unsigned char sig[8] = {};
    EXPECT_EQ(std::fread(sig, 1, 8, check), 8u);
    std::fclose(check);
    // In a PNG signature the letters P, N, G follow one leading byte, so P is at index 1.
    EXPECT_EQ(sig[1], 'P');
    std::printf("font sheet: %s\n", png.c_str());
    sheet->release();
}
