// Fonts, metrics and TextSprite: the rendered path (glyph levels into
// alpha) and the text-call path, checked against the platform's glyphs.
#include "gfx/CDC.h"
#include "gfx/Font.h"
#include "gfx/Graphics.h"
#include "gfx/Image.h"
#include "platform/Font.h"
#include "sprite/TextSprite.h"

#include <gtest/gtest.h>
#include <atomic>
#include <string>
#include <thread>
#include <vector>

using lang::Color;
using lang::Rectangle;
using lang::String;

namespace {

// Records what a sprite asks of its drawing context.
class RecordingGraphics : public Graphics {
public:
    // One recorded drawing call. `color` is the colour current at the moment of the call, so a
    // colour set too late shows up in the record. A text call leaves w and h at 0.
    struct Call {
        std::string op;
        int x, y, w, h;
        uint32_t color;
        std::string text;
    };
    // Entries stay in call order, so a test can check what is painted over what by index.
    std::vector<Call> calls;
    // Borrowed pointer used for identity checks; this class takes no reference on the font.
    Font* lastFont = nullptr;

    // Records the size of the image itself, since no size is passed in. A null image is recorded
    // as 0 by 0.
    bool drawImage(Image* img, int x, int y) override {
        calls.push_back({"image", x, y, img ? img->getWidth() : 0, img ? img->getHeight() : 0, color.value, ""});
        return true;
    }
    void clipRect(int, int, int, int) override {}
    void excludeClipRect(int, int, int, int) override {}
    void setClip(Region*) override {}
    Region* getClip() override { return nullptr; }
    Graphics* create() override { return nullptr; }
    void dispose() override {}
    void fillRect(int x, int y, int w, int h) override {
        calls.push_back({"fill", x, y, w, h, color.value, ""});
    }
    // Makes no entry of its own. The value is kept and stamped on the calls that follow, so
    // calls.size() counts only drawing.
    void setColor(Color* c) override { color = *c; }
    void drawString(String* s, int x, int y) override {
        calls.push_back({"text", x, y, 0, 0, color.value, s->text()});
    }
    void setFont(Font* f) override { lastFont = f; }
    void setOrigin(int, int) override {}
    CDC* getBlitDC() override { return nullptr; }
    FancyHelper* getFancyHelper() override { return nullptr; }
    using Graphics::setColor;
    using Graphics::drawString;
};

// A sprite whose size a test may set directly.
class ProbeSprite : public TextSprite {
public:
    using TextSprite::TextSprite;
    // Call it after setText, which sets the width from the font. A fixed odd width makes the
    // alignment arithmetic independent of the installed face.
    void forceWidth(int w) { width = w; }
};

struct Glyph {
    plat::GlyphMetrics gm;
    std::vector<uint8_t> bits;
    // Rows of the glyph bitmap are padded to a multiple of 4 bytes: a 13-pixel box has a pitch of
    // 16, a 16-pixel box also 16. Indexing by blackBoxX alone would shear the glyph.
    int pitch() const { return int((gm.blackBoxX + 3) & ~3u); }
};

// Fetches the reference glyph straight from the platform, without going through TextSprite, so the
// two can be compared. Takes an unsigned char so that codes above 127 stay positive. A character
// without ink, such as a space, returns valid metrics and empty bits.
Glyph glyphOf(Font* f, unsigned char ch) {
    Glyph g;
    CMainDC* dc = new CMainDC();
    plat::selectFont(dc->getHandle(), f->getHandle());
    // The first call passes no buffer and yields the byte count. The error value must be ruled out
    // before n is used as a size.
    uint32_t n = plat::getGlyphOutline(dc->getHandle(), ch, plat::GGO_GRAY8_BITMAP, &g.gm, 0, nullptr);
    if (n != plat::GDI_ERROR && n > 0) {
        g.bits.resize(n);
        plat::getGlyphOutline(dc->getHandle(), ch, plat::GGO_GRAY8_BITMAP, &g.gm, n, g.bits.data());
    }
    // The stock font goes back in before the context is released, so the caller's font is not left
    // selected in it.
    plat::selectFont(dc->getHandle(), plat::getStockFont());
    dc->release();
    return g;
}

// Alpha is the top byte of a 32-bit pixel, rows running from the top without padding. There is no
// range check, so callers must keep x and y inside the image.
int alphaAt(Image* img, int x, int y) { return int(img->getPixels()[y * img->getWidth() + x] >> 24); }

class TextTest : public ::testing::Test {
protected:
    // If the first assertion fails, SetUp returns with `small` still null, while TearDown runs all
    // the same. That is why TearDown tests both pointers.
    void SetUp() override {
        font = new Font("Arial", Font::BOLD, 36);
        ASSERT_NE(font->getHandle(), nullptr) << "no face for Arial";
        small = new Font("Arial", 0, 12);
    }
    void TearDown() override {
        if (font) font->release();
        if (small) small->release();
    }
    // A sprite on the rendered path whatever the desktop says.
    TextSprite* rendered(Font* f, const char* text, Color textColor = lang::white) {
        // No outline and no box, the two final flags. The caller owns the returned sprite and must
        // release it.
        auto* s = new TextSprite(f, &textColor, &lang::black, false, false);
        // Done before the text is set, so the sprite is already on the image path when its text
        // arrives.
        s->setSystemSmoothing(false);
        s->setText(text);
        return s;
    }
    Font* font = nullptr;
    Font* small = nullptr;
};

}  // namespace

// The levels run to 64, and 4v - 1 maps them onto a byte: 64 gives 255 (FF), 32 gives 127 (7F), 1
// gives 3. The colour bits stay 0. Level 0 is not in the table because the formula would give -1
// for it; the glyph test below treats it as alpha 0.
TEST(GlyphLevels, LevelBecomesAlphaFourVMinusOne) {
    struct { int level; uint32_t bits; } table[] = {
        {64, 0xFF000000u}, {32, 0x7F000000u}, {1, 0x03000000u}, {2, 0x07000000u}, {63, 0xFB000000u},
    };
    for (auto& row : table) EXPECT_EQ(TextSprite::levelBits(row.level), row.bits) << row.level;
}

TEST_F(TextTest, FontStyleBitsAndPixelSizes) {
    Font* plain = new Font("Arial", 0, 14);
    Font* styled = new Font("Arial", Font::BOLD | Font::UNDERLINE | Font::ITALIC, 14);
    FontMetrics* pm = plain->getFontMetrics();
    FontMetrics* sm = styled->getFontMetrics();
    FontMetrics* big = font->getFontMetrics();
    EXPECT_NE(pm->getTextMetrics().weight, 700);
    EXPECT_EQ(sm->getTextMetrics().weight, 700);
    EXPECT_TRUE(sm->getTextMetrics().italic);
    EXPECT_TRUE(sm->getTextMetrics().underlined);
    EXPECT_FALSE(pm->getTextMetrics().underlined);
    // 14-pixel characters: the cell is a little taller than the em.
    EXPECT_GE(pm->getHeight(), 14);
    EXPECT_LE(pm->getHeight(), 20);
    EXPECT_EQ(pm->getHeight(), pm->getAscent() + pm->getDescent());
    // 36 pixels against 14 is a factor of about 2.6, so more than double leaves room for rounding
    // in the face.
    EXPECT_GT(big->getHeight(), 2 * pm->getHeight());
    EXPECT_GT(sm->stringWidth("Quadrill"), pm->stringWidth("Quadrill"));
    // The cast picks the String overload; a bare nullptr would fit the character pointer as well.
    EXPECT_EQ(pm->stringWidth(static_cast<String*>(nullptr)), 0);
    EXPECT_EQ(pm->stringWidth(""), 0);
    // Widths are plain sums of character advances, with no kerning between pairs. The image reuse
    // test relies on this when it swaps two letters.
    EXPECT_EQ(pm->stringWidth("ab"), pm->stringWidth("a") + pm->stringWidth("b"));
    pm->release();
    sm->release();
    big->release();
    plain->release();
    styled->release();
}

// Both threads ask a new font for its metrics, so either may be the one that creates them. Equal
// pointers show that one object was handed to both. The joins come first so that both results are
// in place before they are compared.
TEST_F(TextTest, MetricsAreMadeOnceEvenWhenAskedFromTwoThreads) {
    Font* f = new Font("Arial", 0, 12);
    std::atomic<FontMetrics*> got[2] = {{nullptr}, {nullptr}};
    std::thread a([&] { got[0] = f->getFontMetrics(); });
    std::thread b([&] { got[1] = f->getFontMetrics(); });
    a.join();
    b.join();
    EXPECT_EQ(got[0].load(), got[1].load());
    FontMetrics* again = f->getFontMetrics();
    EXPECT_EQ(again, got[0].load());
    EXPECT_EQ(again->getFont(), f);
    // The font's own plus the three handed out.
    EXPECT_EQ(again->referenceCount(), 4);
    again->release();
    got[0].load()->release();
    got[1].load()->release();
    f->release();
}

TEST_F(TextTest, SizeIsTheTextExtentPlusMargins) {
    TextSprite* s = rendered(small, "Score 1,200");
    FontMetrics* m = small->getFontMetrics();
    // The margins add 4 to the width and 2 to the height.
    EXPECT_EQ(s->getWidth(), m->stringWidth("Score 1,200") + 4);
    EXPECT_EQ(s->getHeight(), m->getHeight() + 2);
    s->setLocation(10, 50);
    Rectangle b = *s->getBounds();
    // The y of the location is not the top edge. With a font height of 15 the sprite is 17 high
    // and its top lies at 50 - 17 + 2 = 35, which is 50 minus the font height.
    EXPECT_EQ(b, Rectangle(10, 50 - s->getHeight() + 2, s->getWidth(), s->getHeight()));
    s->setText(static_cast<const char*>(nullptr));
    EXPECT_EQ(s->getText().length(), 0);
    // Empty text has no margins either: the size is 0 by 0, and the top is then exactly the
    // location.
    EXPECT_EQ(*s->getBounds(), Rectangle(10, 50, 0, 0));
    m->release();
    s->release();
}

TEST_F(TextTest, RenderedGlyphMatchesTheGlyphLevels) {
    // Three different channel values, so swapped channels cannot pass unnoticed.
    Color textColor(0x12, 0x34, 0x56);
    TextSprite* s = rendered(font, "W", textColor);
    Image* img = s->getImage();
    ASSERT_NE(img, nullptr);
    EXPECT_TRUE(img->isCompositing());
    // These must hold before the loops below, which index pixels and expectations by the image's
    // size.
    ASSERT_EQ(img->getWidth(), s->getWidth());
    ASSERT_EQ(img->getHeight(), s->getHeight());
    Glyph g = glyphOf(font, 'W');
    ASSERT_FALSE(g.bits.empty());
    FontMetrics* m = font->getFontMetrics();
    // glyphOrigin.y counts upwards from the baseline, while image rows count down from the top.
    // With an ascent of 33 and an origin of 26 the glyph box starts in row 7.
    int left = g.gm.glyphOrigin.x, top = m->getAscent() - g.gm.glyphOrigin.y;
    // Expected alpha for every pixel: the glyph's level as 4v - 1, 0 off the glyph.
    std::vector<int> expect(size_t(img->getWidth() * img->getHeight()), 0);
    int levels64 = 0, partial = 0;
    for (unsigned r = 0; r < g.gm.blackBoxY; r++)
        for (unsigned c = 0; c < g.gm.blackBoxX; c++) {
            int v = g.bits[r * g.pitch() + c];
            int tx = left + int(c), ty = top + int(r);
            // Level 0 is skipped so that it stays at alpha 0 instead of becoming -1. Pixels of the
            // glyph box outside the image have no counterpart to compare.
            if (v == 0 || tx < 0 || ty < 0 || tx >= img->getWidth() || ty >= img->getHeight()) continue;
            expect[size_t(ty * img->getWidth() + tx)] = 4 * v - 1;
            if (v == 64) levels64++; else partial++;
        }
    // Guards against an empty comparison: the glyph must have both fully covered and partly
    // covered pixels for the formula to be tried.
    EXPECT_GT(levels64, 0);
    EXPECT_GT(partial, 0);
    int wrong = 0;
    for (int y = 0; y < img->getHeight(); y++)
        for (int x = 0; x < img->getWidth(); x++) {
            uint32_t p = img->getPixels()[y * img->getWidth() + x];
            if (int(p >> 24) != expect[size_t(y * img->getWidth() + x)]) wrong++;
            // The text colour is stored in every pixel, even where alpha is 0. The colour is
            // therefore not multiplied by the alpha.
            EXPECT_EQ(p & 0xFFFFFF, textColor.value & 0xFFFFFF) << x << "," << y;
            if (wrong > 3) break;
        }
    EXPECT_EQ(wrong, 0);
    m->release();
    s->release();
}

TEST_F(TextTest, SpaceMovesThePenAndDrawsNothing) {
    TextSprite* one = rendered(font, "I");
    TextSprite* spaced = rendered(font, "I I");
    Glyph gi = glyphOf(font, 'I'), gs = glyphOf(font, ' ');
    EXPECT_TRUE(gs.bits.empty());
    int shift = gi.gm.cellIncX + gs.gm.cellIncX;
    ASSERT_GT(gs.gm.cellIncX, 0);
    Image* a = one->getImage();
    Image* b = spaced->getImage();
    ASSERT_TRUE(a && b);
    ASSERT_EQ(a->getHeight(), b->getHeight());
    for (int y = 0; y < a->getHeight(); y++) {
        for (int x = 0; x < a->getWidth(); x++) {
            // The first I where it was, the second exactly one I and one space further.
            ASSERT_EQ(alphaAt(b, x, y), alphaAt(a, x, y)) << x << "," << y;
            if (x + shift < b->getWidth()) {
                ASSERT_EQ(alphaAt(b, x + shift, y), alphaAt(a, x, y)) << x << "," << y;
            }
        }
        // Between the two bars lies only the space: no ink there.
        int inkEnd = gi.gm.glyphOrigin.x + int(gi.gm.blackBoxX);
        // Runs from the first column right of the first glyph box to just before the second box.
        // With an origin of 3, a box of 5 and a shift of 20 it checks columns 8 to 22.
        for (int x = inkEnd; x < shift + gi.gm.glyphOrigin.x; x++) ASSERT_EQ(alphaAt(b, x, y), 0) << x;
    }
    one->release();
    spaced->release();
}

// Where char is signed, this byte reads as -23. It has to reach the glyph lookup as 233, or
// another glyph or none would be drawn.
TEST_F(TextTest, CharacterAbove127RendersItsOwnGlyph) {
    TextSprite* accented = rendered(font, "\xE9");   // e acute
    TextSprite* plain = rendered(font, "e");
    Image* a = accented->getImage();
    Image* p = plain->getImage();
    ASSERT_TRUE(a && p);
    Glyph g = glyphOf(font, 0xE9);
    ASSERT_FALSE(g.bits.empty());
    int inkA = 0, differ = 0;
    for (int y = 0; y < a->getHeight(); y++)
        for (int x = 0; x < a->getWidth() && x < p->getWidth(); x++) {
            if (alphaAt(a, x, y)) inkA++;
            if (alphaAt(a, x, y) != alphaAt(p, x, y)) differ++;
        }
    EXPECT_GT(inkA, 20);
    // The accent sits above the e: ink in rows where the plain e has none.
    EXPECT_GT(differ, 10);
    FontMetrics* m = font->getFontMetrics();
    // The second row of the box is probed below, since the topmost row of an accent may be very
    // faint.
    int accentRow = m->getAscent() - g.gm.glyphOrigin.y;   // top of the glyph box
    int inkTop = 0;
    for (int x = 0; x < a->getWidth(); x++) inkTop += alphaAt(a, x, accentRow + 1) > 0;
    EXPECT_GT(inkTop, 0);
    m->release();
    accented->release();
    plain->release();
}

TEST_F(TextTest, SameExtentReusesTheImageAndRendersAgain) {
    TextSprite* s = rendered(font, "OX");
    Image* first = s->getImage();
    ASSERT_NE(first, nullptr);
    // A copy is needed because the second rendering writes into the same image; comparing through
    // the pointer would compare the buffer with itself.
    std::vector<uint32_t> before(first->getPixels(), first->getPixels() + first->getWidth() * first->getHeight());
    s->setText("XO");   // same letters, same extent
    // An unchanged size keeps the same image object. Only the changed pixels then show that the
    // new text was really drawn.
    ASSERT_EQ(s->getImage(), first);
    std::vector<uint32_t> after(first->getPixels(), first->getPixels() + first->getWidth() * first->getHeight());
    EXPECT_NE(before, after);
    s->setText("OXOX");
    EXPECT_NE(s->getImage(), nullptr);
    EXPECT_EQ(s->getImage()->getWidth(), s->getWidth());
    s->release();
}

TEST_F(TextTest, FlushDropsTheImageAndPreparationRendersIt) {
    TextSprite* s = rendered(small, "Level 3");
    ASSERT_NE(s->getImage(), nullptr);
    // After the flush, asking for the image does not rebuild it. It stays null until reloadImage
    // is called.
    s->flushImage();
    EXPECT_EQ(s->getImage(), nullptr);
    s->reloadImage();
    ASSERT_NE(s->getImage(), nullptr);
    EXPECT_EQ(s->getImage()->getWidth(), s->getWidth());
    s->release();
}

TEST_F(TextTest, CentredSpriteDrawsFromHalfItsWidthLeft) {
    // With a width of 41 at x = 100: alignment 0 starts at 100, alignment 1 at 100 - 41 / 2 = 80
    // because the half is rounded down to 20, and alignment 2 at 100 - 41 = 59.
    struct { int alignment; int expectX; } table[] = {{0, 100}, {1, 80}, {2, 59}};
    for (auto& row : table) {
        auto* s = new ProbeSprite(small, &lang::white, &lang::black, false, false);
        s->setSystemSmoothing(false);
        s->setText("Name");
        s->alignment = row.alignment;
        s->forceWidth(41);
        s->setLocation(100, 60);
        EXPECT_EQ(s->getBounds()->x, row.expectX) << row.alignment;
        RecordingGraphics* g = new RecordingGraphics();
        s->update(0, nullptr);
        s->paint(g);
        // The image path makes a single call, with no box fill and no text call beside it. The
        // assertion also protects the indexing below.
        ASSERT_EQ(g->calls.size(), 1u);
        EXPECT_EQ(g->calls[0].op, "image");
        FontMetrics* m = small->getFontMetrics();
        EXPECT_EQ(g->calls[0].x, row.expectX);
        // The same top edge as in the bounds: 60 - (font height + 2) + 2.
        EXPECT_EQ(g->calls[0].y, 60 - m->getHeight());
        m->release();
        g->release();
        s->release();
    }
}

TEST_F(TextTest, OutlinedSpriteNeverBuildsAnImageAndDrawsFiveCopies) {
    // An outline forces the text-call path under either smoothing setting, and even an explicit
    // reloadImage leaves the image null.
    for (bool smoothing : {false, true}) {
        Color tc(0xFFEE00);
        auto* s = new TextSprite(small, &tc, &lang::black, true, false);
        s->setSystemSmoothing(smoothing);
        s->setText("Music");
        s->reloadImage();
        EXPECT_EQ(s->getImage(), nullptr);
        s->setLocation(30, 40);
        RecordingGraphics* g = new RecordingGraphics();
        s->paint(g);
        EXPECT_EQ(g->lastFont, small);
        FontMetrics* m = small->getFontMetrics();
        int d = m->getDescent();
        m->release();
        ASSERT_EQ(g->calls.size(), 5u);
        // Four copies at the corners of a 2-pixel square form the outline, then the fifth goes in
        // the middle at 31. The middle one must come last to lie on top, and it alone has the text
        // colour.
        int expect[5][2] = {{32, 40 - d + 2}, {30, 40 - d + 2}, {32, 40 - d}, {30, 40 - d}, {31, 40 - d + 1}};
        for (int i = 0; i < 5; i++) {
            EXPECT_EQ(g->calls[size_t(i)].op, "text");
            EXPECT_EQ(g->calls[size_t(i)].text, "Music");
            EXPECT_EQ(g->calls[size_t(i)].x, expect[i][0]) << i;
            EXPECT_EQ(g->calls[size_t(i)].y, expect[i][1]) << i;
            EXPECT_EQ(g->calls[size_t(i)].color & 0xFFFFFF, i < 4 ? 0u : 0xFFEE00u) << i;
        }
        g->release();
        s->release();
    }
}

TEST_F(TextTest, SmoothedTextUsesTextCallsAndBoxFillsTheBounds) {
    auto* s = new TextSprite(small, &lang::white, &lang::blue, false, true);
    s->setSystemSmoothing(true);
    s->setText("Boxed");
    EXPECT_EQ(s->getImage(), nullptr);
    s->setLocation(5, 30);
    Rectangle b = *s->getBounds();
    RecordingGraphics* g = new RecordingGraphics();
    s->paint(g);
    // The box has to be filled first, or it would cover the text. It takes the second colour given
    // to the constructor.
    ASSERT_EQ(g->calls.size(), 2u);
    EXPECT_EQ(g->calls[0].op, "fill");
    EXPECT_EQ(Rectangle(g->calls[0].x, g->calls[0].y, g->calls[0].w, g->calls[0].h), b);
    EXPECT_EQ(g->calls[0].color, lang::blue.value);
    EXPECT_EQ(g->calls[1].op, "text");
    EXPECT_EQ(g->calls[1].color, lang::white.value);
    // Hidden (after the next update) or empty: nothing at all.
    s->setVisible(false);
    s->update(0, nullptr);
    // Old entries are dropped so that an empty list speaks for the hidden paint alone.
    g->calls.clear();
    s->paint(g);
    EXPECT_TRUE(g->calls.empty());
    g->release();
    s->release();
}

TEST_F(TextTest, RenderedTextBlendsOntoAnImageByItsAlpha) {
    Image* canvas = new Image(200, 60);
    Graphics* g = canvas->getGraphics();
    g->setColor(lang::black);
    g->fillRect(0, 0, 200, 60);
    TextSprite* s = rendered(font, "H", lang::white);
    s->setLocation(10, 45);
    s->update(0, nullptr);
    s->paint(g);
    g->dispose();
    g->release();
    // Full-coverage pixels of the stem come out white, the rest stays black
    // or lies between.
    Image* img = s->getImage();
    FontMetrics* m = font->getFontMetrics();
    // Image row 0 lands on this canvas row, as the bounds formula gives it; column 0 lands on
    // column 10.
    int top = 45 - m->getHeight();
    m->release();
    int white = 0, partial = 0;
    for (int y = 0; y < img->getHeight(); y++)
        for (int x = 0; x < img->getWidth(); x++) {
            int a = alphaAt(img, x, y);
            uint32_t p = canvas->getPixels()[(top + y) * 200 + 10 + x] & 0xFFFFFF;
            // White on black keeps the channels equal, so one byte is enough. The bound of F0
            // allows for rounding in the blend, whereas alpha 0 must leave the black exactly as it
            // was.
            if (a == 255) { EXPECT_GE(p & 0xFF, 0xF0u); white++; }
            else if (a == 0) EXPECT_EQ(p, 0u);
            else partial++;
        }
    EXPECT_GT(white, 50);
    s->release();
    canvas->release();
}
