// The compositor's pixel rules, clipping and shadow.
#include "fancy_paths.h"
#include "gfx/FancyHelper.h"
#include "gfx/Image.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

struct PixelCase {
    const char* what;
    uint32_t src, dst;
    int alpha, red, green, blue;  // scales
    uint32_t expected;
};

// One source pixel over one destination pixel.
uint32_t compositeOne(uint32_t src, uint32_t dst, int a, int r, int g, int b) {
    FancyHelper h;
    h.setScales(a, r, g, b);
    h.setSource(&src, 1, 1);
    h.composite(&dst, 1, 1, 0, 0, lang::Rectangle(0, 0, 1, 1));
    return dst;
}

TEST(FancyHelperPixels, TableOfCases) {
    const PixelCase cases[] = {
        {"alpha 248 copies unchanged, alpha byte too", 0xF8123456, 0xFF00FF00, 128, 128, 128, 128, 0xF8123456},
        {"alpha 255 copies unchanged", 0xFFABCDEF, 0xFF000000, 128, 128, 128, 128, 0xFFABCDEF},
        {"alpha 7 leaves the destination", 0x07FFFFFF, 0xFF102030, 128, 128, 128, 128, 0xFF102030},
        {"alpha 0 leaves the destination", 0x00FFFFFF, 0x12345678, 128, 128, 128, 128, 0x12345678},
        {"alpha 128 red over black gives 128", 0x80FF0000, 0xFF000000, 128, 128, 128, 128, 0xFF800000},
        // level 16 of white over black, 5-bit: 16 -> 128 in every channel.
        {"alpha 128 white over black", 0x80FFFFFF, 0xFF000000, 128, 128, 128, 128, 0xFF808080},
        // level 16: (15*31 + 16*0)/31 = 15 -> 120
        {"alpha 128 black over white", 0x80000000, 0xFFFFFFFF, 128, 128, 128, 128, 0xFF787878},
        {"alpha scale 64 blends opaque at level 15", 0xFFFFFFFF, 0xFF000000, 64, 128, 128, 128, 0xFF787878},
        {"alpha scale 256 makes alpha 128 opaque", 0x80FF0000, 0xFF0000FF, 256, 128, 128, 128, 0x80FF0000},
        {"alpha scale 64 on alpha 16 (level 2 -> 1)", 0x10FFFFFF, 0xFF000000, 64, 128, 128, 128, 0xFF080808},
        {"alpha scale 64 on alpha 8 (level 1 -> 0) untouched", 0x08FFFFFF, 0xFF000000, 64, 128, 128, 128, 0xFF000000},
        {"red scale 256 on 200 gives 248", 0xFFC86432, 0xFF000000, 128, 256, 128, 128, 0xFFF86030},
        {"green scale 0 removes green", 0xFFC86432, 0xFF000000, 128, 128, 0, 128, 0xFFC80030},
        {"tinted opaque loses the low bits", 0xFF0F0F0F, 0xFF000000, 128, 128, 128, 129, 0xFF080808},
        // Blend at 16 (red 128, green 0, blue 0), then halve each channel.
        {"tinted translucent blends, then scales", 0x80FF0000, 0xFF000000, 128, 64, 64, 64, 0xFF400000},
        {"alpha scale 0 draws nothing", 0xFFFFFFFF, 0xFF000000, 0, 128, 128, 128, 0xFF000000},
        {"negative alpha scale draws nothing", 0xFFFFFFFF, 0xFF000000, -5, 128, 128, 128, 0xFF000000},
        {"negative colour scale gives 0", 0xFFFFFFFF, 0xFF000000, 128, -128, 128, 128, 0xFF00F8F8},
    };
    // Every implementation the processor runs gives the same answers.
    for (CompositePath path : fancy::runnablePaths()) {
        fancy::ForcedPath forced(path);
        ASSERT_TRUE(forced.ok);
        for (const PixelCase& c : cases) {
            EXPECT_EQ(compositeOne(c.src, c.dst, c.alpha, c.red, c.green, c.blue), c.expected)
                << c.what << " (" << FancyHelper::pathName(path) << ")" << std::hex << " got 0x"
                << compositeOne(c.src, c.dst, c.alpha, c.red, c.green, c.blue);
        }
    }
}

TEST(FancyHelperPixels, BlendTableEntries) {
    ensureBlendTable();
    for (int d = 0; d < 32; d++)
        for (int s = 0; s < 32; s++) {
            ASSERT_EQ(blendTable[31][d][s], s);
            ASSERT_EQ(blendTable[0][d][s], d);
        }
    EXPECT_EQ(blendTable[16][0][31], 16);
    EXPECT_EQ(blendTable[15][31][0], 16);   // (16*31)/31
    EXPECT_EQ(blendTable[10][7][20], (21 * 7 + 10 * 20) / 31);
}

TEST(FancyHelperPixels, FastPathCopiesRowsWithoutAlpha) {
    uint32_t src[2] = {0x00112233, 0x80445566};
    uint32_t dst[2] = {0xFFFFFFFF, 0xFFFFFFFF};
    FancyHelper h;
    h.setUseAlpha(false);
    h.setSource(src, 2, 1);
    h.composite(dst, 2, 1, 0, 0, lang::Rectangle(0, 0, 2, 1));
    EXPECT_EQ(dst[0], 0x00112233u);
    EXPECT_EQ(dst[1], 0x80445566u);
    // Any scale away from 128 leaves the fast path: alpha counts again.
    dst[0] = dst[1] = 0xFF000000;
    h.setScales(128, 128, 128, 127);
    h.composite(dst, 2, 1, 0, 0, lang::Rectangle(0, 0, 2, 1));
    EXPECT_EQ(dst[0], 0xFF000000u);
}

// Geometry: an opaque source is copied exactly where source, destination
// and clip overlap, and nowhere else.
TEST(FancyHelperClip, EveryEdge) {
    const int SW = 4, SH = 3, DW = 9, DH = 7;
    std::vector<uint32_t> src(SW * SH);
    for (int i = 0; i < SW * SH; i++) src[i] = 0xFF000000u | uint32_t(i + 1) << 3;
    struct Case { int x, y; lang::Rectangle clip; };
    const Case cases[] = {
        {2, 2, {0, 0, DW, DH}},      // inside
        {-2, 1, {0, 0, DW, DH}},     // past the left edge
        {7, 1, {0, 0, DW, DH}},      // past the right edge
        {3, -2, {0, 0, DW, DH}},     // past the top
        {3, 5, {0, 0, DW, DH}},      // past the bottom
        {-3, -2, {0, 0, DW, DH}},    // top-left corner
        {7, 5, {0, 0, DW, DH}},      // bottom-right corner
        {2, 2, {3, 0, 2, DH}},       // clip cuts both sides
        {2, 2, {0, 3, DW, 1}},       // clip cuts top and bottom
        {2, 2, {-5, -5, 100, 100}},  // clip larger than the destination
        {1, 1, {3, 3, 1, 1}},        // one pixel
        {2, 2, {6, 0, 3, DH}},       // source wholly left of the clip
        {2, 2, {0, 5, DW, 2}},       // source wholly above the clip
        {-4, 0, {0, 0, DW, DH}},     // just off the left edge
        {9, 0, {0, 0, DW, DH}},      // just off the right edge
        {0, 7, {0, 0, DW, DH}},      // just below
        {2, 2, {4, 4, 0, 0}},        // empty clip
        {2, 2, {4, 4, -3, -3}},      // negative clip
    };
    for (const Case& c : cases) {
        std::vector<uint32_t> dst(DW * DH, 0xFF0000FFu);
        FancyHelper h;
        h.setSource(src.data(), SW, SH);
        h.composite(dst.data(), DW, DH, c.x, c.y, c.clip);
        for (int py = 0; py < DH; py++)
            for (int px = 0; px < DW; px++) {
                bool inSrc = px >= c.x && px < c.x + SW && py >= c.y && py < c.y + SH;
                bool inClip = px >= c.clip.x && px < c.clip.x + c.clip.width && py >= c.clip.y &&
                              py < c.clip.y + c.clip.height;
                uint32_t want = inSrc && inClip ? src[(py - c.y) * SW + (px - c.x)] : 0xFF0000FFu;
                ASSERT_EQ(dst[py * DW + px], want)
                    << "at " << px << "," << py << " drawing at " << c.x << "," << c.y << " clip "
                    << c.clip.x << "," << c.clip.y << "," << c.clip.width << "," << c.clip.height;
            }
    }
}

TEST(FancyHelperShadow, DarkensByHalfThenDrawsImage) {
    // A 2x2 red square whose bottom-right pixel is transparent, with its
    // shadow 1 right and 1 down, on white.
    const int DW = 6, DH = 5;
    uint32_t src[4] = {0xFFFF0000, 0xFFFF0000, 0xFFFF0000, 0x00FF0000};
    std::vector<uint32_t> dst(DW * DH, 0xFFFFFFFFu);
    FancyHelper h;
    h.setShadow(1, 1, true);
    h.setSource(src, 2, 2);
    h.composite(dst.data(), DW, DH, 1, 1, lang::Rectangle(0, 0, DW, DH));
    auto at = [&](int x, int y) { return dst[y * DW + x]; };
    // Default opacity: level (31*128)>>8 = 15, so 31 -> (16*31)/31 = 16 -> 128.
    EXPECT_EQ(at(1, 1), 0xFFFF0000u);   // image drawn over its shadow
    EXPECT_EQ(at(2, 1), 0xFFFF0000u);
    EXPECT_EQ(at(1, 2), 0xFFFF0000u);
    EXPECT_EQ(at(2, 2), 0xFF808080u);   // transparent image pixel shows the shadow
    EXPECT_EQ(at(3, 2), 0xFF808080u);   // shadow only
    EXPECT_EQ(at(2, 3), 0xFF808080u);
    EXPECT_EQ(at(3, 3), 0xFFFFFFFFu);   // shadow of a transparent pixel: nothing
    EXPECT_EQ(at(0, 0), 0xFFFFFFFFu);
    EXPECT_EQ(at(4, 4), 0xFFFFFFFFu);

    // Opacity 256: the shadow is black at level 31; far above it the level is capped.
    for (int scale : {256, 4096}) {
        std::vector<uint32_t> d2(DW * DH, 0xFFFFFFFFu);
        h.setScales(scale, 128, 128, 128);
        h.composite(d2.data(), DW, DH, 1, 1, lang::Rectangle(0, 0, DW, DH));
        EXPECT_EQ(d2[2 * DW + 3], 0xFF000000u) << scale;
    }
    // Alpha 128 at default opacity: level (16*128)>>8 = 8; 31 -> (23*31)/31 = 23 -> 184.
    uint32_t half = 0x80000000, white = 0xFFFFFFFF;
    FancyHelper s;
    s.setShadow(0, 0, true);
    s.setScales(128, 128, 128, 128);
    s.setSource(&half, 1, 1);
    s.composite(&white, 1, 1, 5, 5, lang::Rectangle(0, 0, 1, 1));   // image off-target
    EXPECT_EQ(white, 0xFFFFFFFFu);
    s.setShadow(-5, -5, true);
    s.composite(&white, 1, 1, 5, 5, lang::Rectangle(0, 0, 1, 1));   // only the shadow lands
    EXPECT_EQ(white, 0xFFB8B8B8u);
}

TEST(FancyHelperShadow, ZeroOpacityDrawsNoShadow) {
    uint32_t src = 0xFFFFFFFF;
    uint32_t dst[4] = {0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF};
    FancyHelper h;
    h.setShadow(1, 1, true);
    h.setScales(0, 128, 128, 128);
    h.setSource(&src, 1, 1);
    h.composite(dst, 2, 2, 0, 0, lang::Rectangle(0, 0, 2, 2));
    EXPECT_EQ(dst[3], 0xFFFFFFFFu);
}

TEST(FancyHelperSettings, CopyAndReset) {
    FancyHelper a, b;
    a.setScales(10, 20, 30, 40);
    a.setShadow(3, -4, true);
    a.setUseAlpha(false);
    b.copySettings(&a);
    EXPECT_EQ(b.getAlphaScale(), 10);
    EXPECT_EQ(b.getRedScale(), 20);
    EXPECT_EQ(b.getGreenScale(), 30);
    EXPECT_EQ(b.getBlueScale(), 40);
    EXPECT_TRUE(b.hasShadow());
    EXPECT_EQ(b.getShadowDx(), 3);
    EXPECT_EQ(b.getShadowDy(), -4);
    EXPECT_TRUE(b.getUseAlpha());   // not copied
    b.resetSettings();
    EXPECT_EQ(b.getAlphaScale(), 128);
    EXPECT_EQ(b.getBlueScale(), 128);
    EXPECT_FALSE(b.hasShadow());
    EXPECT_EQ(b.getShadowDx(), 0);
}

TEST(FancyHelperSource, ImageSourceAndEmptyImage) {
    Image src(2, 1);
    src.getPixels()[0] = 0xFF112233;
    src.getPixels()[1] = 0x00FFFFFF;
    uint32_t dst[2] = {0xFF000000, 0xFF000000};
    FancyHelper h;
    h.setSource(&src);
    h.composite(dst, 2, 1, 0, 0, lang::Rectangle(0, 0, 2, 1));
    EXPECT_EQ(dst[0], 0xFF112233u);
    EXPECT_EQ(dst[1], 0xFF000000u);
    src.flush();
    h.setSource(&src);   // no pixels: nothing to draw
    dst[0] = 0;
    h.composite(dst, 2, 1, 0, 0, lang::Rectangle(0, 0, 2, 1));
    EXPECT_EQ(dst[0], 0u);
}

}  // namespace
