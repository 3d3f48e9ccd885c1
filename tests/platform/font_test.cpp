// Fonts: face resolution, metrics, extents, 65-level glyph bitmaps and
// blended text output, with font smoothing on.
#include "font_config_fixture.h"
#include "gdi_fake_target.h"
#include "platform/Font.h"
#include "platform/Gdi.h"
#include "platform/Region.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

using namespace plat;

namespace {

// Runs before main, so the environment variable is set before a test makes the first font call.
// The result is kept because a failure here can only be reported from inside a test.
const bool kConfigured = useFontConfig(/*antialias=*/true);

// Deletes the font when the scope ends, also when an ASSERT returns early. In most tests it is
// declared after the Canvas and so goes first, while the DC still has the font selected;
// deleteFont allows that.
struct FontOwner {
    Hfont f;
    explicit FontOwner(Hfont h) : f(h) {}
    ~FontOwner() { deleteFont(f); }
    operator Hfont() const { return f; }
};

// A memory DC with a bitmap of its own, every pixel `fill`.
struct Canvas {
    Hdc dc = nullptr;
    Hbitmap bmp = nullptr;
    uint32_t* px = nullptr;
    int w, h;
    Canvas(int width, int height, uint32_t fill) : w(width), h(height) {
        dc = createCompatibleDC(nullptr);
        // createDIBSection stores the address of the pixels in px, so the tests read drawn output
        // straight from memory. Rows follow each other without padding, w pixels apart.
        bmp = createDIBSection(w, h, &px);
        selectBitmap(dc, bmp);
        for (int i = 0; i < w * h; ++i) px[i] = fill;
        // Transparent mode is set so that text output changes glyph pixels alone. A test that
        // wants the cell filled has to switch to OPAQUE itself.
        setBkMode(dc, TRANSPARENT);
    }
    ~Canvas() {
        // The DC still has the bitmap selected, so it is deleted first.
        deleteDC(dc);
        deleteBitmap(bmp);
    }
    uint32_t at(int x, int y) const { return px[y * w + x]; }
    // Bounding box of pixels that differ from `bg` (empty when none).
    Rect ink(uint32_t bg) const {
        // The box starts inside out, with left and top at their maximum and right and bottom at 0,
        // so the first differing pixel sets all four sides. If there is none it stays inverted,
        // and empty() turns it into a zero rectangle.
        Rect r{w, h, 0, 0};
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                if (at(x, y) != bg) {
                    r.left = std::min(r.left, x);
                    r.top = std::min(r.top, y);
                    // Right and bottom are exclusive: one pixel at x = 5 gives left 5 and right 6.
                    r.right = std::max(r.right, x + 1);
                    r.bottom = std::max(r.bottom, y + 1);
                }
        return r.empty() ? Rect{} : r;
    }
};

// The size is negated because a negative height asks for the character height; a positive one
// would mean the whole cell. Weight 0 selects the regular face.
Hfont arial(int size, bool bold = false, bool underline = false, bool italic = false) {
    return createFont("Arial", -size, bold ? FW_BOLD : 0, italic, underline);
}

// Fetches a glyph's levels in two calls: the first, without a buffer, returns the byte count and
// the second fills the buffer. A failed request and a blank glyph both return an empty vector.
// Some tests call it just to have gm filled.
std::vector<uint8_t> gray8(Hdc dc, unsigned ch, GlyphMetrics* gm) {
    const uint32_t n = getGlyphOutline(dc, ch, GGO_GRAY8_BITMAP, gm, 0, nullptr);
    if (n == GDI_ERROR || n == 0) return {};
    // 0xEE is above the highest level, 64, so a byte the call leaves unwritten fails the range
    // check later.
    std::vector<uint8_t> buf(n, 0xEE);
    EXPECT_EQ(getGlyphOutline(dc, ch, GGO_GRAY8_BITMAP, gm, n, buf.data()), n);
    return buf;
}

}  // namespace

TEST(FontFace, ArialResolvesToLiberationSans) {
    ASSERT_TRUE(kConfigured);
    struct Case { int weight; bool italic; const char* file; };
    const Case cases[] = {{0, false, "LiberationSans-Regular.ttf"},
                          {FW_BOLD, false, "LiberationSans-Bold.ttf"},
                          {0, true, "LiberationSans-Italic.ttf"},
                          {FW_BOLD, true, "LiberationSans-BoldItalic.ttf"}};
    for (const Case& c : cases) {
        FontOwner f(createFont("Arial", -12, c.weight, c.italic, false));
        ASSERT_NE(f.f, nullptr);
        EXPECT_EQ(fontFamilyName(f), "Liberation Sans");
        const std::string path = fontFilePath(f);
        // Just the file name is compared, because the folder differs between systems.
        EXPECT_EQ(path.substr(path.rfind('/') + 1), c.file);
    }
}

TEST(FontMetrics, PanelFontsMeasureAsBefore) {
    // Regression values, measured with Liberation Sans 2.1.5 (Debian's
    // fonts-liberation2) under FreeType 2.12 with slight hinting. The cell
    // is the face's Windows ascent and descent (1854 and 434 of 2048 units)
    // scaled to the em and rounded, as the original system sized Arial, so
    // these also match the numbers the game's layout was made with. A change
    // here means text moves on screen: check it is intended.
    struct Case { int size; bool bold, underline; int height, ascent, descent, extent; };
    // For size 14 the ascent is 14 * 1854 / 2048 = 12.67, rounded to 13, and the descent is 14 *
    // 434 / 2048 = 2.97, rounded to 3, so the cell is 16 high. For size 36 the same sums give 33
    // and 8, hence 41. Underlining leaves these values as they are.
    const Case cases[] = {
        {14, true, true, 16, 13, 3, 94},
        {12, false, false, 14, 11, 3, 77},
        {12, true, false, 14, 11, 3, 78},
        {14, false, false, 16, 13, 3, 89},
        {36, true, false, 41, 33, 8, 236},
    };
    Hdc dc = getDC(nullptr);
    for (const Case& c : cases) {
        FontOwner f(arial(c.size, c.bold, c.underline));
        // selectFont returns the font that was selected before, and null when it refuses the
        // request.
        ASSERT_NE(selectFont(dc, f), nullptr);
        TextMetrics tm;
        ASSERT_TRUE(getTextMetrics(dc, &tm));
        EXPECT_EQ(tm.height, c.height) << c.size;
        EXPECT_EQ(tm.ascent, c.ascent) << c.size;
        EXPECT_EQ(tm.descent, c.descent) << c.size;
        EXPECT_EQ(tm.height, tm.ascent + tm.descent);
        EXPECT_EQ(tm.internalLeading, tm.height - c.size);   // -size asked for the character height
        EXPECT_EQ(tm.weight, c.bold ? 700 : 400);
        EXPECT_EQ(tm.underlined, c.underline);
        Size s;
        ASSERT_TRUE(getTextExtentPoint32(dc, "Quadrill 1,234", -1, &s));
        EXPECT_EQ(s.cx, c.extent) << c.size;
        EXPECT_EQ(s.cy, tm.height);
        // The DC outlives this round's font, so the stock font goes back in before FontOwner
        // deletes the other.
        selectFont(dc, getStockFont());
    }
    releaseDC(nullptr, dc);
}

// The same number is requested with both signs. For 14, the positive request gives a cell of
// exactly 14, while the negative one gives a cell of 16 with an internal leading of 2, and 16 - 2
// = 14.
TEST(FontMetrics, PositiveHeightIsTheCellNegativeTheCharacter) {
    Hdc dc = getDC(nullptr);
    for (int h : {10, 14, 20, 33, 48}) {
        FontOwner cell(createFont("Arial", h, 0, false, false));
        selectFont(dc, cell);
        TextMetrics tm;
        getTextMetrics(dc, &tm);
        EXPECT_EQ(tm.height, h);
        FontOwner chars(createFont("Arial", -h, 0, false, false));
        selectFont(dc, chars);
        TextMetrics tc;
        getTextMetrics(dc, &tc);
        EXPECT_GT(tc.height, h);   // the cell adds the internal leading
        EXPECT_EQ(tc.height - tc.internalLeading, h);
        selectFont(dc, getStockFont());
    }
    releaseDC(nullptr, dc);
}

TEST(FontMetrics, ExtentIsTheSumOfCellAdvances) {
    Hdc dc = getDC(nullptr);
    FontOwner f(arial(12));
    selectFont(dc, f);
    const char text[] = "Hello, W\xF6rld \xE9t\xE9!";   // Latin-1 bytes
    int sum = 0;
    for (const char* p = text; *p; ++p) {
        GlyphMetrics gm;
        // The cast matters for the bytes above 127: a signed char would turn 0xE9 into a huge
        // unsigned value, which is refused as a character code.
        ASSERT_NE(getGlyphOutline(dc, (unsigned char)*p, GGO_METRICS, &gm, 0, nullptr), GDI_ERROR);
        EXPECT_GT(gm.cellIncX, 0);
        sum += gm.cellIncX;
    }
    Size s;
    getTextExtentPoint32(dc, text, -1, &s);
    // Equality holds only if the extent adds whole advances, with no kerning between pairs. Layout
    // code can therefore add up glyphs one by one and get the same width.
    EXPECT_EQ(s.cx, sum);
    Size part;
    getTextExtentPoint32(dc, text, 5, &part);   // "Hello"
    EXPECT_LT(part.cx, s.cx);
    Size none;
    getTextExtentPoint32(dc, "", 0, &none);
    EXPECT_EQ(none.cx, 0);
    // Empty text has no width but still reports the line height of the selected font, 14 for size
    // 12. Null text below is measured as empty, whatever length is passed.
    EXPECT_EQ(none.cy, 14);
    getTextExtentPoint32(dc, nullptr, 10, &none);
    EXPECT_EQ(none.cx, 0);
    // Bold is wider.
    FontOwner b(arial(12, true));
    selectFont(dc, b);
    Size bs;
    getTextExtentPoint32(dc, text, -1, &bs);
    EXPECT_GT(bs.cx, s.cx);
    selectFont(dc, getStockFont());
    releaseDC(nullptr, dc);
}

TEST(Glyph, BoldGlyphHas65LevelsWithBothExtremes) {
    Hdc dc = getDC(nullptr);
    FontOwner f(arial(36, true));
    selectFont(dc, f);
    for (unsigned ch : {unsigned('W'), unsigned('H'), 0xC9u /* É */}) {
        GlyphMetrics gm;
        const std::vector<uint8_t> buf = gray8(dc, ch, &gm);
        ASSERT_FALSE(buf.empty()) << ch;
        // Rows are padded to a multiple of four bytes: a box 13 pixels wide takes 16 bytes a row.
        const size_t stride = (gm.blackBoxX + 3) & ~3u;
        ASSERT_EQ(buf.size(), stride * gm.blackBoxY);
        bool zero = false, full = false, mid = false;
        for (size_t y = 0; y < gm.blackBoxY; ++y)
            for (size_t x = 0; x < stride; ++x) {
                const uint8_t v = buf[y * stride + x];
                // The levels run from 0 for no cover to 64 for full cover, both included, which
                // makes 65.
                ASSERT_LE(v, 64) << "level out of range at " << x << "," << y;
                if (x >= gm.blackBoxX) {
                    ASSERT_EQ(v, 0) << "row padding";
                    continue;
                }
                zero |= v == 0;
                full |= v == 64;
                mid |= v > 0 && v < 64;
            }
        // All three kinds must occur in each glyph. Without the middle levels the bitmap would be
        // plain black and white, and without 64 the strokes would never be solid.
        EXPECT_TRUE(zero && full && mid) << ch;
        EXPECT_GT(gm.cellIncX, int(gm.blackBoxX) / 2);
    }
    // 'H' stands on the baseline: its box reaches from the origin down to it.
    GlyphMetrics h;
    gray8(dc, 'H', &h);
    // glyphOrigin.y is the height of the box's top edge above the baseline. It equals the box
    // height just when the box ends on the baseline, and is smaller for a glyph that reaches
    // below, such as 'p'.
    EXPECT_EQ(int(h.blackBoxY), h.glyphOrigin.y);
    // 'p' hangs below it; 'É' rises above 'E'.
    GlyphMetrics p, e, eAcute;
    gray8(dc, 'p', &p);
    EXPECT_GT(int(p.blackBoxY), p.glyphOrigin.y);
    gray8(dc, 'E', &e);
    gray8(dc, 0xC9, &eAcute);
    EXPECT_GT(eAcute.glyphOrigin.y, e.glyphOrigin.y);
    // The accent changes the height of the box but not the advance, so accented text keeps the
    // same spacing.
    EXPECT_EQ(eAcute.cellIncX, e.cellIncX);
    selectFont(dc, getStockFont());
    releaseDC(nullptr, dc);
}

TEST(Glyph, BlankGlyphsBuffersAndBadRequests) {
    Hdc dc = getDC(nullptr);
    FontOwner f(arial(12));
    selectFont(dc, f);
    GlyphMetrics gm;
    // A blank glyph needs 0 bytes, which is a success and differs from GDI_ERROR. Its metrics
    // still give a box of 1 by 1 and a real advance, so a caller must not take the box as a sign
    // that there is a bitmap.
    EXPECT_EQ(getGlyphOutline(dc, ' ', GGO_GRAY8_BITMAP, &gm, 0, nullptr), 0u);
    EXPECT_EQ(gm.blackBoxX, 1u);
    EXPECT_EQ(gm.blackBoxY, 1u);
    EXPECT_GT(gm.cellIncX, 0);
    // A buffer too small is refused; one large enough is filled.
    const uint32_t n = getGlyphOutline(dc, 'M', GGO_GRAY8_BITMAP, &gm, 0, nullptr);
    ASSERT_NE(n, GDI_ERROR);
    ASSERT_GT(n, 4u);
    // One byte short of the need is the closest case that has to be refused. The fill value shows
    // that nothing was written before the refusal.
    std::vector<uint8_t> small(n - 1, 0xEE);
    EXPECT_EQ(getGlyphOutline(dc, 'M', GGO_GRAY8_BITMAP, &gm, n - 1, small.data()), GDI_ERROR);
    for (uint8_t v : small) ASSERT_EQ(v, 0xEE);   // untouched
    std::vector<uint8_t> big(n + 16, 0xEE);
    // The metrics pointer may be null when a buffer is passed. The result is the number of bytes
    // written, n, not the size of the larger buffer.
    EXPECT_EQ(getGlyphOutline(dc, 'M', GGO_GRAY8_BITMAP, nullptr, n + 16, big.data()), n);
    for (size_t i = n; i < big.size(); ++i) ASSERT_EQ(big[i], 0xEE);   // nothing past the bitmap
    // Character codes end at 255, so 256 is the first one refused. An unsupported format and a
    // null DC give the same error value.
    EXPECT_EQ(getGlyphOutline(dc, 256, GGO_GRAY8_BITMAP, &gm, 0, nullptr), GDI_ERROR);
    EXPECT_EQ(getGlyphOutline(dc, 'A', 5, &gm, 0, nullptr), GDI_ERROR);
    EXPECT_EQ(getGlyphOutline(nullptr, 'A', GGO_GRAY8_BITMAP, &gm, 0, nullptr), GDI_ERROR);
    // Every byte value has a glyph (control bytes fall back to the face's default glyph).
    for (unsigned ch = 0; ch < 256; ++ch)
        ASSERT_NE(getGlyphOutline(dc, ch, GGO_METRICS, &gm, 0, nullptr), GDI_ERROR) << ch;
    selectFont(dc, getStockFont());
    releaseDC(nullptr, dc);
}

TEST(TextOut, BlendsEdgesAndLeavesTheGapsAlone) {
    // Background white with alpha 0: any write would show in the alpha byte.
    const uint32_t bg = 0x00FFFFFF;
    Canvas c(80, 30, bg);
    FontOwner f(arial(14));
    selectFont(c.dc, f);
    setTextColor(c.dc, 0x000000);
    setTextAlign(c.dc, TA_BASELINE);
    const int x0 = 5, base = 20;
    ASSERT_TRUE(textOut(c.dc, x0, base, "l  O", -1));
    GlyphMetrics l, sp, o;
    getGlyphOutline(c.dc, 'l', GGO_METRICS, &l, 0, nullptr);
    getGlyphOutline(c.dc, ' ', GGO_METRICS, &sp, 0, nullptr);
    getGlyphOutline(c.dc, 'O', GGO_METRICS, &o, 0, nullptr);
    // One past the last column of the 'l' box, counted from the pen position plus the glyph's left
    // offset.
    const int lEnd = x0 + l.glyphOrigin.x + int(l.blackBoxX);
    // The pen moves by the advances of 'l' and two spaces, and the left offset of 'O' is added.
    // Columns from lEnd up to here belong to no glyph and must keep the background.
    const int oStart = x0 + l.cellIncX + 2 * sp.cellIncX + o.glyphOrigin.x;
    ASSERT_LT(lEnd, oStart);
    bool midGrey = false, black = false;
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 80; ++x) {
            const uint32_t p = c.at(x, y);
            if (x >= lEnd && x < oStart) {
                ASSERT_EQ(p, bg) << "gap at " << x << "," << y;
            }
            // At size 14 the cell has 13 rows above the baseline and 3 from it down, so rows 7 to
            // 22 may be drawn and the others may not.
            if (y >= base + 3 || y < base - 13) {
                ASSERT_EQ(p, bg) << "outside the cell at " << x << "," << y;
            }
            if (p == bg) continue;
            const uint32_t r = (p >> 16) & 0xFF, g = (p >> 8) & 0xFF, b = p & 0xFF;
            ASSERT_TRUE(r == g && g == b) << std::hex << p;   // black over white stays grey
            ASSERT_GT(p >> 24, 0u);                           // drawn pixels gain alpha
            black |= r == 0;
            // The limits leave out values close to black or white, so a true intermediate grey is
            // needed to show that edges are blended.
            midGrey |= r > 40 && r < 215;
        }
    EXPECT_TRUE(black);
    EXPECT_TRUE(midGrey);
}

TEST(TextOut, BlendsTheTextColourOverTheTarget) {
    // Over opaque black, red text can change the red channel alone, so the red value of a pixel
    // shows directly how much of it the glyph covers.
    Canvas c(40, 30, 0xFF000000);
    FontOwner f(arial(14, true));
    selectFont(c.dc, f);
    setTextColor(c.dc, 0xFF0000);
    textOut(c.dc, 2, 2, "Og", -1);
    bool partial = false, full = false;
    for (int i = 0; i < 40 * 30; ++i) {
        const uint32_t p = c.px[i];
        ASSERT_EQ(p & 0xFFFF, 0u);          // green and blue stay 0
        ASSERT_EQ(p >> 24, 0xFFu);          // opaque stays opaque
        const uint32_t r = (p >> 16) & 0xFF;
        full |= r == 255;
        partial |= r > 0 && r < 255;
    }
    EXPECT_TRUE(full);
    EXPECT_TRUE(partial);
}

TEST(TextOut, AlignmentPlacesTheBaselineAndEdges) {
    FontOwner f(arial(14));
    GlyphMetrics h;
    int extent = 0, ascent = 0;
    {
        // Measuring needs a DC with the font selected but draws nothing, so a single pixel is
        // enough.
        Canvas c(1, 1, 0);
        selectFont(c.dc, f);
        getGlyphOutline(c.dc, 'H', GGO_METRICS, &h, 0, nullptr);
        Size s;
        getTextExtentPoint32(c.dc, "HH", 2, &s);
        extent = s.cx;
        TextMetrics tm;
        getTextMetrics(c.dc, &tm);
        ascent = tm.ascent;
    }
    struct Case { unsigned align; int x, y; int left, bottom; };
    // The fields left and bottom are the expected pen start and baseline. Centred text starts half
    // an extent before x, and right-aligned text a full extent before it. With TA_TOP the baseline
    // lies one ascent below y.
    const Case cases[] = {
        {TA_LEFT | TA_BASELINE, 10, 20, 10, 20},         // y is the baseline: letters end just above it
        {TA_LEFT | TA_TOP, 10, 0, 10, 0 + ascent},       // y is the top of the cell
        {TA_CENTER | TA_BASELINE, 50, 20, 50 - extent / 2, 20},
        {TA_RIGHT | TA_BASELINE, 70, 20, 70 - extent, 20},
    };
    for (const Case& k : cases) {
        Canvas c(100, 40, 0xFFFFFFFF);
        selectFont(c.dc, f);
        setTextAlign(c.dc, k.align);
        textOut(c.dc, k.x, k.y, "HH", 2);
        const Rect ink = c.ink(0xFFFFFFFF);
        EXPECT_EQ(ink.bottom, k.bottom) << k.align;
        // The ink does not start at the pen: it begins glyphOrigin.y above the baseline and
        // glyphOrigin.x to the right of the pen. The exclusive bottom of the ink equals the
        // baseline itself.
        EXPECT_EQ(ink.top, k.bottom - h.glyphOrigin.y) << k.align;
        EXPECT_EQ(ink.left, k.left + h.glyphOrigin.x) << k.align;
    }
}

TEST(TextOut, OpaqueModeFillsTheCell) {
    Canvas c(60, 30, 0xFFFFFFFF);
    FontOwner f(arial(12));
    selectFont(c.dc, f);
    setBkMode(c.dc, OPAQUE);
    setBkColor(c.dc, 0x0000FF);
    setTextColor(c.dc, 0xFFFF00);
    textOut(c.dc, 5, 5, "ab", 2);   // top-aligned
    Size s;
    getTextExtentPoint32(c.dc, "ab", 2, &s);
    const Rect ink = c.ink(0xFFFFFFFF);
    // The filled area is the text cell and not the glyph boxes: it starts at the pen position, is
    // as wide as the extent and is 14 high, the cell height for size 12.
    EXPECT_EQ(ink.left, 5);
    EXPECT_EQ(ink.top, 5);
    EXPECT_EQ(ink.right, 5 + s.cx);
    EXPECT_EQ(ink.bottom, 5 + 14);
    EXPECT_EQ(c.at(5, 5), 0xFF0000FFu);   // a cell corner: background colour
}

TEST(TextOut, UnderlineRunsBelowTheBaselineAcrossTheText) {
    Canvas c(80, 30, 0xFFFFFFFF);
    FontOwner f(arial(14, true, true));
    selectFont(c.dc, f);
    setTextAlign(c.dc, TA_BASELINE);
    textOut(c.dc, 4, 20, "HIL", 3);   // flat bottoms: anything below the baseline is the line
    Size s;
    getTextExtentPoint32(c.dc, "HIL", 3, &s);
    int lineRows = 0;
    // Rows 20 to 22 are the three descent rows of this font. The baseline is at 20, so the letters
    // end in row 19.
    for (int y = 20; y < 23; ++y) {
        bool whole = true, any = false;
        for (int x = 0; x < 80; ++x) {
            const bool in = x >= 4 && x < 4 + s.cx;
            const bool inked = c.at(x, y) != 0xFFFFFFFFu;
            any |= inked;
            // A row of the line has to be solid black from the pen start to the end of the extent,
            // gaps between letters included, and must not reach past either end.
            if (in) whole &= c.at(x, y) == 0xFF000000u;
            else ASSERT_FALSE(inked) << x << "," << y;
        }
        if (any) {
            EXPECT_TRUE(whole) << "row " << y;
            ++lineRows;
        }
    }
    EXPECT_GE(lineRows, 1);
    // The same text without underline leaves those rows alone.
    Canvas d(80, 30, 0xFFFFFFFF);
    FontOwner plainBold(arial(14, true));
    selectFont(d.dc, plainBold);
    setTextAlign(d.dc, TA_BASELINE);
    textOut(d.dc, 4, 20, "HIL", 3);
    // This is the control: without the underline the ink ends at the baseline, which proves that
    // the rows counted above came from the line.
    EXPECT_EQ(d.ink(0xFFFFFFFF).bottom, 20);
}

TEST(TextOut, ExtTextOutOpaqueRectAndClipping) {
    Canvas c(40, 20, 0);
    // An opaque rectangle with no text is a plain fill in the background colour.
    setBkColor(c.dc, 0x336699);
    // Right and bottom are exclusive, so (11, 7) is the last pixel filled, and (12, 7) and (2, 8)
    // stay untouched. The colour has no alpha of its own; the fill stores it as opaque.
    const Rect rc{2, 3, 12, 8};
    EXPECT_TRUE(extTextOut(c.dc, 0, 0, ETO_OPAQUE, &rc, "", 0));
    EXPECT_EQ(c.at(2, 3), 0xFF336699u);
    EXPECT_EQ(c.at(11, 7), 0xFF336699u);
    EXPECT_EQ(c.at(12, 7), 0u);
    EXPECT_EQ(c.at(2, 8), 0u);
    // Clipped text stays inside its rectangle.
    Canvas d(60, 30, 0xFFFFFFFF);
    FontOwner f(arial(14, true));
    selectFont(d.dc, f);
    // The text starts at x = 2, left of the rectangle, and four wide letters run past 16, so both
    // sides have to cut.
    const Rect clip{8, 0, 16, 30};
    extTextOut(d.dc, 2, 2, ETO_CLIPPED, &clip, "WWWW", 4);
    const Rect ink = d.ink(0xFFFFFFFF);
    EXPECT_FALSE(ink.empty());
    EXPECT_GE(ink.left, 8);
    EXPECT_LE(ink.right, 16);
}

TEST(TextOut, FollowsTheClipRegion) {
    Canvas c(60, 30, 0xFFFFFFFF);
    FontOwner f(arial(14, true));
    selectFont(c.dc, f);
    Hrgn r = createRectRgn(0, 0, 60, 10);
    selectClipRgn(c.dc, r);
    // The region can be deleted at once because the DC does not depend on the caller's handle
    // after selectClipRgn; the clipping below still works.
    deleteRgn(r);
    textOut(c.dc, 2, 2, "HHHH", 4);
    const Rect ink = c.ink(0xFFFFFFFF);
    EXPECT_FALSE(ink.empty());
    // Without the clip the letters would reach the baseline at row 2 + 13 = 15, so a bottom of 10
    // or less shows that the region took effect.
    EXPECT_LE(ink.bottom, 10);
}

TEST(TextOut, OnAWindowIsClippedAndReported) {
    FakeWindow fake(50, 30, 50);
    fake.target.visible = {Rect{0, 0, 25, 30}};   // right half covered
    std::fill(fake.pixels.begin(), fake.pixels.end(), 0xFFFFFFFFu);
    Hdc dc = getDC(fake.hwnd());
    FontOwner f(arial(14, true));
    selectFont(dc, f);
    setBkMode(dc, TRANSPARENT);
    textOut(dc, 2, 2, "WWWWWW", 6);
    // Starts inside out, as in Canvas::ink, so that the first drawn pixel sets every side.
    Rect ink{50, 30, 0, 0};
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 50; ++x)
            if (fake.at(x, y) != 0xFFFFFFFFu) {
                ASSERT_LT(x, 25);
                ink.left = std::min(ink.left, x);
                ink.top = std::min(ink.top, y);
                ink.right = std::max(ink.right, x + 1);
                ink.bottom = std::max(ink.bottom, y + 1);
            }
    ASSERT_FALSE(fake.changes.empty());
    // The reported rectangle may be larger than the ink, but it must contain all of it, or part of
    // the text would not reach the screen. It must not extend into the covered half either.
    const Rect& ch = fake.changes.back();
    EXPECT_LE(ch.left, ink.left);
    EXPECT_LE(ch.top, ink.top);
    EXPECT_GE(ch.right, ink.right);
    EXPECT_GE(ch.bottom, ink.bottom);
    EXPECT_LE(ch.right, 25);
    // A depth of 0 shows that each lock taken on the window's pixels during drawing was given
    // back.
    EXPECT_EQ(fake.lockDepth, 0);
    releaseDC(fake.hwnd(), dc);
}

TEST(FontSelection, StockDefaultPreviousAndDeletion) {
    Hdc dc = createCompatibleDC(nullptr);
    ASSERT_NE(getStockFont(), nullptr);
    // A new DC starts with the stock font, so text can be measured and drawn before a font is
    // selected.
    EXPECT_EQ(getCurrentFont(dc), getStockFont());
    TextMetrics tm;
    getTextMetrics(dc, &tm);
    EXPECT_EQ(tm.height, 16);
    EXPECT_EQ(tm.weight, 700);
    Hfont a = arial(12), b = arial(14);
    EXPECT_EQ(selectFont(dc, a), getStockFont());
    // Selecting null is refused and changes nothing: the call returns null and the DC keeps its
    // font.
    EXPECT_EQ(selectFont(dc, nullptr), nullptr);
    EXPECT_EQ(getCurrentFont(dc), a);
    // Save/restore brings back the selected font.
    saveDC(dc);
    EXPECT_EQ(selectFont(dc, b), a);
    // -1 stands for the most recent saveDC.
    restoreDC(dc, -1);
    EXPECT_EQ(getCurrentFont(dc), a);
    // The owner deletes a while the DC has it: the DC still measures with it.
    EXPECT_TRUE(deleteFont(a));
    getTextMetrics(dc, &tm);
    // 14 is the cell height of the deleted font. The stock font and b are both 16 high, so a
    // silent switch to either would show.
    EXPECT_EQ(tm.height, 14);
    Size s;
    EXPECT_TRUE(getTextExtentPoint32(dc, "abc", 3, &s));
    EXPECT_GT(s.cx, 0);
    // Selecting another gives back the stock font, not the dead handle.
    EXPECT_EQ(selectFont(dc, b), getStockFont());
    // The stock font belongs to the library and cannot be deleted; the call returns false, as it
    // does for null.
    EXPECT_FALSE(deleteFont(getStockFont()));
    EXPECT_FALSE(deleteFont(nullptr));
    // This comes before the last deleteFont, so that b is deleted when no DC has it selected.
    deleteDC(dc);   // drops the DC's hold on b
    EXPECT_TRUE(deleteFont(b));
}

// The expected value comes from the settings file that kConfigured wrote, not from the user's
// desktop.
TEST(FontSmoothing, IsFontconfigsAntialiasSetting) { EXPECT_TRUE(getFontSmoothing()); }

TEST(FontHostile, OddRequestsGiveAUsableFont) {
    struct Case { const char* face; int height; int weight; };
    // INT_MIN is the hard case for the height, since its positive counterpart does not fit in an
    // int. The other rows cover sizes far too large or small, weights outside the usual range, and
    // a face that is null, empty or unknown.
    const Case cases[] = {{"Arial", INT_MIN, 0}, {"Arial", INT_MAX, 0}, {"Arial", 100000, 400},
                          {"Arial", -1, 0},      {"Arial", 1, 0},       {"Arial", -12, -50},
                          {"Arial", -12, 5000},  {nullptr, -12, 0},     {"", -12, 0},
                          {"No Such Font Anywhere", -12, 0}};
    for (const Case& k : cases) {
        FontOwner f(createFont(k.face, k.height, k.weight, false, false));
        ASSERT_NE(f.f, nullptr) << k.height;
        Canvas c(8, 8, 0);
        selectFont(c.dc, f);
        TextMetrics tm;
        getTextMetrics(c.dc, &tm);
        EXPECT_GE(tm.height, 1);
        // Huge requests are limited, so a height of INT_MAX does not lead to a glyph bitmap of
        // that size.
        EXPECT_LE(tm.height, 1200);
        // A huge glyph into a tiny bitmap: ASan checks that nothing spills.
        textOut(c.dc, -3, -3, "W\xC9", 2);
        setTextAlign(c.dc, TA_BASELINE | TA_RIGHT);
        textOut(c.dc, 4, 4, "gW", 2);
    }
    // A face name of 5000 characters must neither overrun a buffer nor make the request fail.
    FontOwner f(createFont(std::string(5000, 'x').c_str(), -12, 0, false, false));
    EXPECT_NE(f.f, nullptr);
}

TEST(FontHostile, ExtremeCoordinatesAndLengths) {
    Canvas c(16, 16, 0xFFFFFFFF);
    FontOwner f(arial(12, false, true));
    selectFont(c.dc, f);
    // Adding even a small offset or advance to these limits would overflow an int. The far left
    // position instead lets the text end well before the bitmap starts.
    const int coords[][2] = {{INT_MAX, INT_MAX}, {INT_MIN, INT_MIN}, {INT_MAX, 5}, {5, INT_MIN}, {-30000, 8}};
    for (auto& p : coords)
        for (unsigned align : {unsigned(TA_TOP), unsigned(TA_BASELINE | TA_RIGHT), unsigned(TA_BOTTOM | TA_CENTER)}) {
            setTextAlign(c.dc, align);
            // No pixels are compared here: the calls have to return without a crash, an overflow
            // or a write outside the bitmap.
            textOut(c.dc, p[0], p[1], "Wg_", 3);
        }
    // Long text: the extent saturates instead of wrapping, and drawing clips.
    std::string longText(1 << 20, 'W');
    Size s;
    getTextExtentPoint32(c.dc, longText.c_str(), int(longText.size()), &s);
    // The text has 1,048,576 letters, each wider than one pixel, so the width must be above that
    // number. A sum that wrapped to a negative value would fail.
    EXPECT_GT(s.cx, 1 << 20);
    setTextAlign(c.dc, TA_TOP);
    EXPECT_TRUE(textOut(c.dc, 0, 0, longText.c_str(), int(longText.size())));
    EXPECT_FALSE(textOut(nullptr, 0, 0, "a", 1));
    EXPECT_TRUE(textOut(c.dc, 0, 0, nullptr, 5));   // nothing to draw
}

TEST(FontThreads, OneFontMeasuredAndDrawnFromManyThreads) {
    FontOwner f(arial(14, true));
    // Each call has its own DC and bitmap, so the font is the one object the threads share. The
    // pixels are copied out before the Canvas frees them.
    auto render = [&](std::vector<uint32_t>& out, int& width) {
        Canvas c(120, 24, 0xFFFFFFFF);
        selectFont(c.dc, f);
        textOut(c.dc, 1, 1, "Quadrill \xC9t\xE9 1,234", -1);
        Size s;
        getTextExtentPoint32(c.dc, "Quadrill", 8, &s);
        width = s.cx;
        out.assign(c.px, c.px + 120 * 24);
    };
    std::vector<uint32_t> reference;
    int refWidth = 0;
    // The reference is drawn before any thread starts, so it cannot be affected by concurrent use.
    render(reference, refWidth);
    // Both vectors get their full size first. Each thread then writes to its own element, and no
    // element moves while threads run.
    std::vector<std::vector<uint32_t>> results(4);
    std::vector<int> widths(4);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&, t] {
            // The rounds make overlap between threads likely. Each one overwrites the last, so the
            // comparison below sees the final result of every thread.
            for (int i = 0; i < 20; ++i) render(results[t], widths[t]);
        });
    // Results may be read only after all threads have finished.
    for (auto& t : threads) t.join();
    for (int t = 0; t < 4; ++t) {
        EXPECT_EQ(widths[t], refWidth);
        EXPECT_TRUE(results[t] == reference) << "thread " << t;
    }
}
