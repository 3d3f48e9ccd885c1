// NumberSprite: measures, the glyphs drawn for a value, alignment, and the
// pixels painted from a glyph strip.
#include "sprite/NumberSprite.h"
#include "sprite_fixtures.h"

#include "gfx/FancyHelper.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

using lang::Rectangle;

namespace {

// Strip cells of 4 x 1 pixels: glyph k, column c is 0xFF00kk0c, so a pixel
// names the glyph and the column of its cell it came from.
constexpr int GW = 4;
// The caller owns the returned image. Glyph 3, column 2 lies at index 3 * 4 + 2 = 14 and holds
// 0xFF000302.
Image* glyphStrip(int glyphs) {
    Image* img = new Image(GW * glyphs, 1);
    for (int k = 0; k < glyphs; k++)
        for (int c = 0; c < GW; c++) img->getPixels()[k * GW + c] = 0xFF000000u | uint32_t(k) << 8 | uint32_t(c);
    return img;
}

// Glyphs as letters, left to right: '-' minus, '$' money, ',' separator,
// '.' point, digits; one letter per glyph.
std::string letters(const std::vector<NumberSprite::Glyph>& g, bool digitsOnly) {
    std::string s;
    for (const auto& x : g) {
        // A strip of digits alone starts with 0 at index 0. The full strip has five other cells
        // first, so its digits start at GLYPH_DIGIT0.
        if (digitsOnly) s += char('0' + x.index);
        else if (x.index >= NumberSprite::GLYPH_DIGIT0) s += char('0' + x.index - NumberSprite::GLYPH_DIGIT0);
        else s += "?-$,."[x.index];
    }
    return s;
}

// The sprite lists its glyphs from the last digit backwards, so they are turned round here. The
// longest value tested, "-2,147,483,648", needs 14 of the 64 places.
std::vector<NumberSprite::Glyph> leftToRight(NumberSprite& n) {
    NumberSprite::Glyph buf[64];
    int k = n.glyphsRightToLeft(buf, 64);
    std::vector<NumberSprite::Glyph> v(buf, buf + k);
    return std::vector<NumberSprite::Glyph>(v.rbegin(), v.rend());
}

// Reads a painted row back into letters (as above), checking that every
// glyph shows its cell's columns from the left, full or half.
std::string lettersPainted(Image* target, int from, bool digitsOnly, std::string* problem) {
    std::string s;
    int x = from;
    // Painted glyphs touch each other, so the first pixel of 0 marks the end of the number.
    int w = target->getWidth();
    while (x < w && target->getPixels()[x] != 0) {
        uint32_t p = target->getPixels()[x];
        int k = int((p >> 8) & 0xFF);
        int n = 0;
        // Counts columns while the glyph stays the same and its column numbers run 0, 1, 2 and so
        // on. The second test splits equal neighbours: in "00" the column falls back to 0 where
        // the second glyph starts.
        while (x + n < w && target->getPixels()[x + n] != 0 && int((target->getPixels()[x + n] >> 8) & 0xFF) == k &&
               int(target->getPixels()[x + n] & 0xFF) == n)
            n++;
        bool half = k == NumberSprite::GLYPH_SEPARATOR || k == NumberSprite::GLYPH_POINT;
        if (digitsOnly) half = false;
        if (n != (half ? GW / 2 : GW)) *problem += "glyph " + std::to_string(k) + " drew " + std::to_string(n) + " columns; ";
        s += letters({NumberSprite::Glyph{k, half}}, digitsOnly);
        // Goes on by one pixel if a glyph does not begin with its column 0, as the loop would
        // otherwise never end. The problem text already records the fault.
        x += n ? n : 1;
    }
    return s;
}

struct NumberCase {
    int value;
    bool money;
    bool digitsOnly;
    int minDigits;
    // A full glyph counts 2, a separator or point 1. "$1,234.56" has seven full glyphs and two
    // half ones: 14 + 2 = 16.
    int halfWidths;
    const char* glyphs;  // left to right
};

class NumberCases : public ::testing::TestWithParam<NumberCase> {};

TEST_P(NumberCases, MeasureGlyphsAndPaint) {
    const NumberCase& c = GetParam();
    // The strip has to match the format, since the digits start at a different cell in each.
    Image* strip = glyphStrip(c.digitsOnly ? 10 : 15);
    NumberSprite n(c.money, c.digitsOnly);
    n.setImage(strip);
    EXPECT_EQ(GW, n.getWidth());
    n.setMinDigits(c.minDigits);
    n.setValue(c.value);
    EXPECT_EQ(c.halfWidths, n.getHalfWidths());
    EXPECT_EQ(c.glyphs, letters(leftToRight(n), c.digitsOnly));

    // Painted, left aligned at x = 2: the same glyphs, cells cut to the
    // left half for separators and points.
    n.setLocation(2, 0);
    // Room for 30 full glyphs. The widest case has 25 half-widths, which is 50 pixels.
    Image* target = new Image(2 + 30 * GW, 1);
    paintInto(&n, target);
    std::string problem;
    EXPECT_EQ(0u, pixelAt(target, 0, 0));
    EXPECT_EQ(0u, pixelAt(target, 1, 0));
    EXPECT_EQ(c.glyphs, lettersPainted(target, 2, c.digitsOnly, &problem));
    EXPECT_EQ("", problem);
    target->release();
    strip->release();
}

// Money values are in cents: 123456 gives "$1,234.56", even amounts drop the cents, and 5 gives
// "$.05" without a zero before the point. Digits only leaves out minus and separators. INT_MIN is
// included because its magnitude, 2147483648, does not fit in an int, so simply negating the value
// would overflow.
INSTANTIATE_TEST_SUITE_P(
    Figures, NumberCases,
    ::testing::Values(
        NumberCase{0, false, false, 0, 2, "0"},
        NumberCase{7, false, false, 3, 6, "007"},
        NumberCase{1000, false, false, 0, 9, "1,000"},
        NumberCase{999, false, false, 0, 6, "999"},
        NumberCase{1234567, false, false, 0, 16, "1,234,567"},
        NumberCase{-42, false, false, 0, 6, "-42"},
        NumberCase{-1000, false, false, 0, 11, "-1,000"},
        NumberCase{123456, true, false, 0, 16, "$1,234.56"},
        NumberCase{1200, true, false, 0, 6, "$12"},
        NumberCase{5, true, false, 0, 7, "$.05"},
        NumberCase{0, true, false, 0, 4, "$0"},
        NumberCase{100, true, false, 0, 4, "$1"},
        NumberCase{105, true, false, 0, 9, "$1.05"},
        NumberCase{1234567, false, true, 0, 14, "1234567"},
        NumberCase{-42, false, true, 0, 4, "42"},
        NumberCase{INT_MIN, false, false, 0, 25, "-2,147,483,648"}));

TEST(NumberSprite, LeadingZerosBeyondThreeAreMeasuredWithASeparatorNotDrawn) {
    Image* strip = glyphStrip(15);
    NumberSprite n;
    n.setImage(strip);
    n.setMinDigits(5);
    n.setValue(7);
    // Five digits take 10 half-widths and the separator that is measured but not drawn takes 1, so
    // the measure is one half-width more than the glyphs need.
    EXPECT_EQ(11, n.getHalfWidths());
    EXPECT_EQ("00007", letters(leftToRight(n), false));
    strip->release();
}

TEST(NumberSprite, ClassNames) {
    NumberSprite n;
    for (const char* s : {"NumberSprite", "AnimateSprite", "Sprite", "SpriteBase", "Object"}) EXPECT_TRUE(n.isInstanceOf(s)) << s;
}

struct AlignCase {
    // 0 starts the number at the location, 1 centres it there and 2 ends it there. The width is
    // 30, so the left edge is 100, 85 or 70.
    int align;
    Rectangle bounds;
    int firstPixel, endPixel;  // painted columns [first, end)
};

TEST(NumberSprite, AlignmentPlacesBoundsAndPaint) {
    // Glyph cells of 10 x 2; value 123 is three digits, six half-widths.
    Image* strip = stripImage(15, 10, 2, 15, [](int k) { return 0xFF000000u | uint32_t(k + 1); });
    NumberSprite n;
    n.setImage(strip);
    n.setValue(123);
    n.setLocation(100, 5);
    for (const AlignCase& c : {AlignCase{0, Rectangle(100, 5, 30, 2), 100, 130},
                               AlignCase{1, Rectangle(85, 5, 30, 2), 85, 115},
                               AlignCase{2, Rectangle(70, 5, 30, 2), 70, 100}}) {
        n.setAlign(c.align);
        EXPECT_EQ(c.bounds, *n.getBounds()) << "align " << c.align;
        Image* target = new Image(200, 8);
        paintInto(&n, target);
        // The sprite's y is 5, so that one row is enough to find the first painted column and the
        // one after the last.
        int first = -1, end = -1;
        for (int xx = 0; xx < 200; xx++)
            if (pixelAt(target, xx, 5)) {
                if (first < 0) first = xx;
                end = xx + 1;
            }
        EXPECT_EQ(c.firstPixel, first) << "align " << c.align;
        EXPECT_EQ(c.endPixel, end) << "align " << c.align;
        // The digit 1 is glyph 5 + 1, and the strip colours glyph k with k + 1.
        EXPECT_EQ(0xFF000000u | uint32_t(1 + 5 + 1), pixelAt(target, c.firstPixel, 5)) << "the 1 comes first";
        target->release();
    }
    // Other alignments draw nothing and leave the bounds as they were.
    n.setAlign(3);
    EXPECT_EQ(Rectangle(70, 5, 30, 2), *n.getBounds());
    Image* target = new Image(200, 8);
    paintInto(&n, target);
    for (int xx = 0; xx < 200; xx++) ASSERT_EQ(0u, pixelAt(target, xx, 5));
    target->release();
    strip->release();
}

// The number ends at x = 100, so 5 covers columns 90 to 99 and 123 covers 70 to 99. The area has
// to reach out to the new left edge, since the old width alone would leave two digits unpainted.
TEST(NumberSprite, SetValueMarksTheOldAndTheNewWidth) {
    Image* strip = stripImage(15, 10, 2, 15, [](int k) { return 0xFF000000u | uint32_t(k); });
    NumberSprite n;
    n.setImage(strip);
    n.setAlign(2);
    n.setLocation(100, 0);
    n.setValue(5);
    // Takes the marks from the setup, so the next area comes from the change of value alone.
    n.update(0, nullptr);
    n.setValue(123);
    Rectangle r;
    EXPECT_TRUE(n.update(1, &r));
    EXPECT_EQ(Rectangle(70, 0, 30, 2), r);
    strip->release();
}

TEST(NumberSprite, EffectBlendsEveryGlyphAndResetsTheCompositor) {
    Image* strip = stripImage(10, 2, 1, 10, [](int) { return 0xFFFF0000u; });
    NumberSprite n(false, true);
    n.setImage(strip);
    n.setValue(42);
    n.setBlend(64, 128, 128, 128);
    Image* target = solidImage(4, 1, 0xFF000000u);
    Graphics* g = target->getGraphics();
    n.paint(g);
    // Half of full red over black: level 15 of 31, shifted back by 3, is 0x78. The two digits of 2
    // columns fill all four pixels.
    for (int xx = 0; xx < 4; xx++) EXPECT_EQ(0xFF780000u, pixelAt(target, xx, 0)) << xx;
    // The helper belongs to the Graphics, so an alpha left at 64 would also blend whatever is
    // drawn with it next.
    EXPECT_EQ(128, g->getFancyHelper()->getAlphaScale());
    g->dispose();
    g->release();
    target->release();
    strip->release();
}

TEST(NumberSprite, CloneKeepsFormatAndValue) {
    Image* strip = glyphStrip(10);
    NumberSprite n(true, true);
    n.setImage(strip);
    n.setAlign(1);
    n.setMinDigits(4);
    n.setValue(314);
    n.setLocation(9, 9);
    Sprite* c = n.clone();
    ASSERT_TRUE(c->isInstanceOf("NumberSprite"));
    NumberSprite* m = static_cast<NumberSprite*>(c);
    EXPECT_TRUE(m->isMoneyFormat());
    EXPECT_TRUE(m->isDigitsOnly());
    EXPECT_EQ(1, m->getAlign());
    EXPECT_EQ(4, m->getMinDigits());
    EXPECT_EQ(314, m->getValue());
    // The measure has to come over with the value, because the clone is never given a value of its
    // own here.
    EXPECT_EQ(n.getHalfWidths(), m->getHalfWidths());
    EXPECT_EQ(GW, m->getWidth());
    // As with other sprites, the clone starts at 0 and not at the original's location.
    EXPECT_EQ(0, m->getX());
    c->release();
    strip->release();
}

}  // namespace
