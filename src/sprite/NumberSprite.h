// An integer drawn from a horizontal strip of equal glyphs: 15 glyphs
// (unused, minus, money symbol, thousands separator, decimal point, digits
// 0-9) or, with digitsOnly, the ten digits alone.
#pragma once
#include "sprite/AnimateSprite.h"

class NumberSprite : public AnimateSprite {
public:
    NumberSprite();
    // The two flags that decide the glyph strip's layout.
    NumberSprite(bool moneyFormat, bool digitsOnly);
    bool isInstanceOf(const char* name) override;

    enum { GLYPH_MINUS = 1, GLYPH_MONEY = 2, GLYPH_SEPARATOR = 3, GLYPH_POINT = 4, GLYPH_DIGIT0 = 5 };
    enum { ALIGN_LEFT = 0, ALIGN_CENTER = 1, ALIGN_RIGHT = 2 };

    // The glyph width becomes a tenth or a fifteenth of the strip.
    void setImage(Image* img) override;
    void setValue(int v);
    int getValue() const { return value; }
    // 0: starts at x; 1: centred on x; 2: ends at x; others draw nothing.
    void setAlign(int a);
    int getAlign() const { return align; }
    void setMinDigits(int n);
    int getMinDigits() const { return minDigits; }
    // Hundredths, drawn with two decimals, a point and the money symbol.
    void setMoneyFormat(bool on);
    bool isMoneyFormat() const { return moneyFormat; }
    void setDigitsOnly(bool on);
    bool isDigitsOnly() const { return digitsOnly; }
    int getHalfWidths() const { return halfWidths; }
    // Recomputes halfWidths, the drawn width in half glyphs.
    void measure();

    // One glyph as paint draws it: index into the strip, and whether only
    // the left half of the cell shows.
    struct Glyph {
        int index;
        bool half;
    };
    // The glyphs paint draws, right to left; returns how many were written
    // (at most max).
    int glyphsRightToLeft(Glyph* out, int max);

    lang::Rectangle* getBounds() override;
    void paint(Graphics* g) override;
    Sprite* clone() override;

protected:
    std::atomic<int> value;
    std::atomic<int> halfWidths;
    std::atomic<int> minDigits;
    std::atomic<int> align;
    std::atomic<bool> moneyFormat;
    std::atomic<bool> digitsOnly;
};
