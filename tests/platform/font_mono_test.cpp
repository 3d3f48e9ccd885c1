// Fonts with font smoothing off: the setting is reported as off, text
// output has hard edges, and glyph bitmaps still carry 65 levels (the game
// renders its own antialiased text from them in this case).
#include "font_config_fixture.h"
#include "platform/Font.h"
#include "platform/Gdi.h"

#include <gtest/gtest.h>

#include <vector>

using namespace plat;

namespace {
const bool kConfigured = useFontConfig(/*antialias=*/false);
}

TEST(FontSmoothingOff, IsReportedAsOff) {
    ASSERT_TRUE(kConfigured);
    EXPECT_FALSE(getFontSmoothing());
}

TEST(FontSmoothingOff, TextHasOnlyTextAndBackgroundColours) {
    Hdc dc = createCompatibleDC(nullptr);
    uint32_t* px = nullptr;
    Hbitmap bmp = createDIBSection(80, 30, &px);
    selectBitmap(dc, bmp);
    for (int i = 0; i < 80 * 30; ++i) px[i] = 0xFFFFFFFF;
    Hfont f = createFont("Arial", -14, 0, false, false);
    selectFont(dc, f);
    setBkMode(dc, TRANSPARENT);
    setTextColor(dc, 0x000000);
    textOut(dc, 2, 2, "Quadrill Og", -1);
    int ink = 0;
    for (int i = 0; i < 80 * 30; ++i) {
        ASSERT_TRUE(px[i] == 0xFFFFFFFFu || px[i] == 0xFF000000u) << std::hex << px[i];
        ink += px[i] == 0xFF000000u;
    }
    EXPECT_GT(ink, 40);

    // The glyph bitmaps are antialiased all the same.
    GlyphMetrics gm;
    const uint32_t n = getGlyphOutline(dc, 'O', GGO_GRAY8_BITMAP, &gm, 0, nullptr);
    ASSERT_NE(n, GDI_ERROR);
    std::vector<uint8_t> buf(n);
    ASSERT_EQ(getGlyphOutline(dc, 'O', GGO_GRAY8_BITMAP, &gm, n, buf.data()), n);
    bool mid = false;
    for (uint8_t v : buf) mid |= v > 0 && v < 64;
    EXPECT_TRUE(mid);

    deleteDC(dc);
    deleteBitmap(bmp);
    deleteFont(f);
}
