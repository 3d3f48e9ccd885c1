// GIF decoder rules on hand-made files, and damaged files of every format.
#include "decode_fixtures.h"
#include "gfx/Decoders.h"
#include "gfx/Image.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace fixtures;

namespace {

const std::vector<uint8_t> kGrey4 = {0, 0, 0, 64, 64, 64, 128, 128, 128, 255, 255, 255};

uint32_t grey(int v) {
    uint32_t g = uint32_t(gifGamma15(v));
    return 0xFF000000u | g << 16 | g << 8 | g;
}

TEST(GifRules, GammaTable) {
    const int cases[][2] = {{0, 0}, {255, 255}, {128, 91}, {64, 32}, {100, 63}, {200, 177}, {1, 0}};
    for (const auto& c : cases) EXPECT_EQ(gifGamma15(c[0]), c[1]) << c[0];
    GifFrame f;
    f.width = 1;
    f.height = 1;
    f.data = lzwUncompressed(2, {0});
    Bytes file = gifFile("89a", 1, 1, {255, 128, 0}, f);
    Image img(file.data(), int(file.size()));
    ASSERT_TRUE(img.hasBitmap());
    EXPECT_EQ(img.getPixels()[0], 0xFFFF5B00u);   // 255, 91, 0
}

TEST(GifRules, CodeEqualToNextEmitsOldStringPlusItsFirstByte) {
    GifFrame f;
    f.width = 5;
    f.height = 1;
    // clear, 1, then 6 (the next free code) = "1 1", then 6 again = "1 1".
    f.data = packCodes(2, {4, 1, 6, 6, 5});
    Bytes file = gifFile("89a", 5, 1, kGrey4, f);
    Image img(file.data(), int(file.size()));
    ASSERT_TRUE(img.hasBitmap());
    for (int x = 0; x < 5; x++) EXPECT_EQ(img.getPixels()[x], grey(64)) << x;
}

TEST(GifRules, InterlacedRowsGoToTheirPasses) {
    GifFrame f;
    f.width = 1;
    f.height = 8;
    f.interlaced = true;
    // Decoded rows a..h carry the indices 0,1,2,3,0,1,2,3.
    f.data = lzwUncompressed(2, {0, 1, 2, 3, 0, 1, 2, 3});
    Bytes file = gifFile("89a", 1, 8, kGrey4, f);
    Image img(file.data(), int(file.size()));
    ASSERT_TRUE(img.hasBitmap());
    // Row r of the picture comes from decoded row: 0<-a 4<-b 2<-c 6<-d 1<-e 3<-f 5<-g 7<-h.
    const int fromDecoded[8] = {0, 4, 2, 5, 1, 6, 3, 7};
    const int levels[4] = {0, 64, 128, 255};
    for (int y = 0; y < 8; y++) EXPECT_EQ(img.getPixels()[y], grey(levels[fromDecoded[y] % 4])) << y;
}

TEST(GifRules, TransparencyFollowsTheControlBit) {
    GifFrame f;
    f.width = 4;
    f.height = 1;
    f.data = lzwUncompressed(3, {5, 1, 5, 2});
    std::vector<uint8_t> table(8 * 3, 200);
    Bytes marked = gifFile("89a", 4, 1, table, f, 5, true);
    Bytes unmarked = gifFile("89a", 4, 1, table, f, 5, false);
    Image a(marked.data(), int(marked.size()));
    EXPECT_TRUE(a.isCompositing());
    EXPECT_EQ(a.getPixels()[0], 0u);
    EXPECT_EQ(a.getPixels()[2], 0u);
    EXPECT_EQ(a.getPixels()[1], grey(200));
    Image b(unmarked.data(), int(unmarked.size()));
    EXPECT_FALSE(b.isCompositing());
    EXPECT_EQ(b.getPixels()[0], grey(200));
}

TEST(GifRules, FramesAreClippedToTheScreenAndTheRestStaysClear) {
    // A 4x3 frame at (3, 2) on a 5x4 screen: only its top-left 2x2 shows.
    GifFrame f;
    f.left = 3;
    f.top = 2;
    f.width = 4;
    f.height = 3;
    f.data = lzwUncompressed(2, std::vector<int>(12, 3));
    Bytes file = gifFile("89a", 5, 4, kGrey4, f);
    Image img(file.data(), int(file.size()));
    ASSERT_TRUE(img.hasBitmap());
    ASSERT_EQ(img.getWidth(), 5);
    for (int y = 0; y < 4; y++)
        for (int x = 0; x < 5; x++)
            EXPECT_EQ(img.getPixels()[y * 5 + x], x >= 3 && y >= 2 ? grey(255) : 0u) << x << "," << y;
    // A frame wholly off the screen draws nothing.
    f.left = 60000;
    Bytes off = gifFile("89a", 5, 4, kGrey4, f);
    Image none(off.data(), int(off.size()));
    ASSERT_TRUE(none.hasBitmap());
    for (int i = 0; i < 20; i++) EXPECT_EQ(none.getPixels()[i], 0u);
}

TEST(GifRules, OutputPastTheFrameIsDroppedAndBadCodesStop) {
    // Twenty indices for a 2x2 frame: the rest must go nowhere.
    GifFrame f;
    f.width = 2;
    f.height = 2;
    f.data = lzwUncompressed(2, std::vector<int>(20, 2));
    Bytes file = gifFile("89a", 2, 2, kGrey4, f);
    Image img(file.data(), int(file.size()));
    for (int i = 0; i < 4; i++) EXPECT_EQ(img.getPixels()[i], grey(128));
    // A code past the next free one stops decoding; what came before stays.
    GifFrame g;
    g.width = 4;
    g.height = 1;
    g.data = packCodes(2, {4, 3, 7, 1, 5});   // next is 6 when 7 arrives
    Bytes bad = gifFile("89a", 4, 1, kGrey4, g);
    Image part(bad.data(), int(bad.size()));
    ASSERT_TRUE(part.hasBitmap());
    EXPECT_EQ(part.getPixels()[0], grey(255));
    EXPECT_EQ(part.getPixels()[1], 0u);
    EXPECT_EQ(part.getPixels()[2], 0u);
    EXPECT_EQ(part.getPixels()[3], 0u);
}

TEST(GifRules, AStaleCodeAfterAClearStops) {
    // Entries 6 and 7 are made, a clear empties the table, and code 7 comes
    // first after it: it names nothing now, and decoding stops there.
    GifFrame f;
    f.width = 8;
    f.height = 1;
    f.data = packCodes(2, {4, 3, 3, 3, 4, 7, 6, 7, 6, 5});
    Bytes file = gifFile("89a", 8, 1, kGrey4, f);
    Image img(file.data(), int(file.size()));
    ASSERT_TRUE(img.hasBitmap());
    for (int x = 0; x < 3; x++) EXPECT_EQ(img.getPixels()[x], grey(255)) << x;
    for (int x = 3; x < 8; x++) EXPECT_EQ(img.getPixels()[x], 0u) << x;
}

TEST(GifRules, RefusedFiles) {
    GifFrame f;
    f.width = 1;
    f.height = 1;
    f.data = lzwUncompressed(2, {0});
    struct Case { const char* what; Bytes file; };
    Bytes good = gifFile("89a", 1, 1, kGrey4, f);
    Bytes noTable = gifFile("89a", 1, 1, {}, f);
    Bytes badVersion = good;
    badVersion[4] = '8';
    Bytes trailerFirst(good.begin(), good.begin() + 13 + 12);
    trailerFirst.push_back(0x3B);
    trailerFirst.insert(trailerFirst.end(), good.begin() + 13 + 12, good.end());
    Bytes sixBytes(good.begin(), good.begin() + 6);
    const Case cases[] = {
        {"no colour table", noTable},
        {"unknown version", badVersion},
        {"trailer before the image", trailerFirst},
        {"six bytes only", sixBytes},
    };
    for (const Case& c : cases) {
        Image img(c.file.data(), int(c.file.size()));
        EXPECT_FALSE(img.hasBitmap()) << c.what;
        EXPECT_EQ(img.getWidth(), 0) << c.what;
    }
    // Introducer 0x00 bytes are skipped on the way to the image.
    Bytes padded(good.begin(), good.begin() + 25);
    padded.push_back(0);
    padded.push_back(0);
    padded.insert(padded.end(), good.begin() + 25, good.end());
    Image img(padded.data(), int(padded.size()));
    EXPECT_TRUE(img.hasBitmap());
}

// ---- damaged files of every format: no crash, no access outside a buffer ----

Bytes corpusFile(const std::string& name, const std::string& options) {
    std::string in = tempPath("damage_src.ppm");
    static bool made = false;
    if (!made) {
        std::vector<int> s;
        for (int i = 0; i < 24 * 16; i++) {
            s.push_back(i * 7 % 256);
            s.push_back(i * 13 % 256);
            s.push_back((i / 24) * 16);
        }
        writeFile(in, netpbm(24, 16, 3, 255, s));
        made = true;
    }
    std::string out = tempPath(name);
    convert("'" + in + "' " + options + " '" + out + "'");
    return readFile(out);
}

void decodeAll(const Bytes& b) {
    Image img(b.data(), int(b.size()));
    if (img.hasBitmap()) {
        // Every pixel must be readable (the sanitizer checks the buffer).
        uint32_t sum = 0;
        for (int i = 0; i < img.getWidth() * img.getHeight(); i++) sum += img.getPixels()[i];
        (void)sum;
        EXPECT_GT(img.getWidth(), 0);
    }
}

TEST(DamagedFiles, TruncatedCorruptAndOversized) {
    if (!haveImageMagick()) GTEST_SKIP() << "ImageMagick missing";
    const std::pair<const char*, const char*> sources[] = {
        {"d.gif", ""}, {"di.gif", "-interlace GIF"}, {"d.png", ""}, {"di.png", "-interlace PNG"},
        {"d.jpg", ""}, {"dp.jpg", "-interlace JPEG"}, {"dg.jpg", "-colorspace Gray"},
    };
    std::mt19937 rng(7);
    for (const auto& s : sources) {
        SCOPED_TRACE(s.first);
        Bytes file = corpusFile(s.first, s.second);
        ASSERT_GT(file.size(), 50u);
        // Every truncation length up to the whole file.
        for (size_t n = 0; n <= file.size(); n += (n < 64 ? 1 : 7)) {
            Bytes cut(file.begin(), file.begin() + long(n));
            decodeAll(cut);
        }
        // Corrupt bytes, a few at a time, everywhere.
        for (int round = 0; round < 300; round++) {
            Bytes bad = file;
            int flips = 1 + round % 4;
            for (int k = 0; k < flips; k++) {
                size_t at = size_t(std::uniform_int_distribution<size_t>(0, bad.size() - 1)(rng));
                bad[at] = (unsigned char)std::uniform_int_distribution<int>(0, 255)(rng);
            }
            decodeAll(bad);
        }
    }
}

TEST(DamagedFiles, OversizedHeadersGiveNoPicture) {
    GifFrame f;
    f.width = 65535;
    f.height = 65535;
    f.data = lzwUncompressed(2, {0, 1, 2});
    Bytes hugeGif = gifFile("89a", 65535, 65535, kGrey4, f);
    Image g(hugeGif.data(), int(hugeGif.size()));
    EXPECT_FALSE(g.hasBitmap());
    // A huge frame on a small screen decodes only what the screen shows.
    Bytes hugeFrame = gifFile("89a", 3, 3, kGrey4, f);
    Image h(hugeFrame.data(), int(hugeFrame.size()));
    ASSERT_TRUE(h.hasBitmap());
    EXPECT_EQ(h.getPixels()[0], grey(0));
    EXPECT_EQ(h.getPixels()[2], grey(128));
    EXPECT_EQ(h.getPixels()[3], 0u);

    // A PNG header claiming 100000 x 100000 pixels (CRC left wrong: refused either way).
    Bytes png = {137, 80, 78, 71, 13, 10, 26, 10, 0, 0, 0, 13, 'I', 'H', 'D', 'R',
                 0, 1, 0x86, 0xA0, 0, 1, 0x86, 0xA0, 8, 6, 0, 0, 0, 0, 0, 0, 0};
    Image p(png.data(), int(png.size()));
    EXPECT_FALSE(p.hasBitmap());

    // A JPEG frame header claiming 65500 x 65500.
    if (haveImageMagick()) {
        Bytes jpg = corpusFile("big.jpg", "");
        for (size_t i = 0; i + 8 < jpg.size(); i++)
            if (jpg[i] == 0xFF && (jpg[i + 1] == 0xC0 || jpg[i + 1] == 0xC2)) {
                jpg[i + 5] = 0xFF; jpg[i + 6] = 0xDC;
                jpg[i + 7] = 0xFF; jpg[i + 8] = 0xDC;
                break;
            }
        Image j(jpg.data(), int(jpg.size()));
        EXPECT_FALSE(j.hasBitmap());
    }
}

}  // namespace
