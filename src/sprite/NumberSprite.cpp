/*
 * Lays out an integer as glyphs cut from a strip, working from the right edge leftwards. Widths
 * count in half glyphs: a digit, symbol or sign is 2, a separator or point 1. measure computes
 * that width from the value and format, while glyphsRightToLeft produces the glyphs themselves, so
 * a change to a layout rule belongs in both. The setters mark the sprite dirty before and after
 * the change, so both the old and the new extent are repainted.
 */
#include "sprite/NumberSprite.h"

#include "gfx/FancyHelper.h"
#include "gfx/Graphics.h"
#include "gfx/Image.h"

using lang::Rectangle;
using lang::SyncLock;

NumberSprite::NumberSprite() : NumberSprite(false, false) {}

NumberSprite::NumberSprite(bool money, bool digits)
    : value(0), halfWidths(0), minDigits(0), align(0), moneyFormat(money), digitsOnly(digits) {}

bool NumberSprite::isInstanceOf(const char* name) {
    return lang::classNameIs(name, "NumberSprite") || AnimateSprite::isInstanceOf(name);
}

// Sprite::setImage sets the width of the whole strip, which is then cut to one glyph: 150 pixels
// with 15 glyphs give 10.
void NumberSprite::setImage(Image* img) {
    Sprite::setImage(img);
    width = img ? img->getWidth() / (digitsOnly ? 10 : 15) : 0;
}

void NumberSprite::setValue(int v) {
    markDirty();
    value = v;
    measure();
    markDirty();
}

void NumberSprite::setAlign(int a) {
    markDirty();
    align = a;
    markDirty();
}

void NumberSprite::setMinDigits(int n) {
    markDirty();
    minDigits = n;
    measure();
    markDirty();
}

void NumberSprite::setMoneyFormat(bool on) {
    markDirty();
    moneyFormat = on;
    measure();
    markDirty();
}

void NumberSprite::setDigitsOnly(bool on) {
    markDirty();
    digitsOnly = on;
    if (image) width = image->getWidth() / (on ? 10 : 15);
    measure();
    markDirty();
}

// |v| without overflow for the most negative int.
static long long magnitude(int v) { return v < 0 ? -(long long)v : (long long)v; }

void NumberSprite::measure() {
    int v = value;
    int digits = 1;
    for (long long n = magnitude(v); n >= 10; n /= 10) digits++;
    int h = 2 * digits;
    if (h < 2 * minDigits) h = 2 * minDigits;
    if (moneyFormat) {
        // (h - 6) / 6 counts the separators before the decimals, and 2 is the symbol. 123456
        // starts at 12, gains 1 and 2, then 1 for the point: 16, for 1,234.56 with its symbol.
        h = h + (h - 6) / 6 + 2;
        if (v % 100 != 0) {
            h += 1;
            // A positive single digit is padded with a zero: 5 draws as .05.
            if (v < 10) h += 2;
        } else if (v != 0) {
            // The two decimal digits are not drawn: 12300 goes from 12 to 8, three digits and the
            // symbol.
            h -= 4;
        }
    } else if (!digitsOnly) {
        // Seven digits give 14 + 12 / 6 = 16, which is room for two separators.
        h = h + (h - 2) / 6;
    }
    if (v < 0 && !digitsOnly) h += 2;
    halfWidths = h;
}

Rectangle* NumberSprite::getBounds() {
    SyncLock s(&dirtyArea);
    int w = halfWidths * width / 2;
    switch (int(align)) {
    case 0: bounds = Rectangle(x, y, w, height); break;
    // Halved as in paint, so an odd w rounds the same way: 15 runs from x - 8 to x + 7.
    case 1: bounds = Rectangle(x + w / 2 - w, y, w, height); break;
    case 2: bounds = Rectangle(x - w, y, w, height); break;
    default: break;
    }
    return &bounds;
}

int NumberSprite::glyphsRightToLeft(Glyph* out, int max) {
    int k = 0;
    auto put = [&](int index, bool half) {
        if (k < max) out[k] = Glyph{index, half};
        k++;
    };
    int v = value;
    bool money = moneyFormat, digits = digitsOnly;
    int least = minDigits;
    long long n = magnitude(v);
    int count = 0;
    // Whole amounts are drawn without decimals.
    if (money && n >= 100 && n % 100 == 0) {
        count = 3;
        n /= 100;
    }
    do {
        int d = int(n % 10);
        n /= 10;
        put(digits ? d : d + GLYPH_DIGIT0, false);
        count++;
        if (count == 2 && money) {
            put(GLYPH_POINT, true);
            // The count jumps to 3 so that grouping starts afresh after the point.
            count = 3;
        } else if (count % 3 == 0 && n > 0 && !digits) {
            put(GLYPH_SEPARATOR, true);
        }
    } while (n > 0 || (money && count < 3 && v > 0) || count < least);
    if (money) put(GLYPH_MONEY, false);
    if (v < 0 && !digits) put(GLYPH_MINUS, false);
    return k < max ? k : max;
}

void NumberSprite::paint(Graphics* g) {
    if (!image || !shown || !g) return;
    int gw = width, gh = height;
    int w = halfWidths * gw / 2;
    int r;
    switch (int(align)) {
    case 0: r = x + w; break;
    case 1: r = x + w / 2; break;
    case 2: r = x; break;
    default: return;
    }
    int py = y;

    FancyHelper* compositor = effect ? g->getFancyHelper() : nullptr;
    if (compositor) {
        image->setCompositing(true);
        compositor->copySettings(effect);
    }
    // An int has at most 10 digits, 3 separators, a point, a symbol and a sign;
    // minDigits can ask for more digits, each with its separators.
    int least = minDigits;
    // minDigits 20 gives 64 and still fits the stack array; 21 gives 66 and allocates.
    int max = 24 + (least > 0 ? least * 2 : 0);
    Glyph small[64];
    Glyph* glyphs = max <= 64 ? small : new Glyph[size_t(max)];
    int count = glyphsRightToLeft(glyphs, max);
    for (int i = 0; i < count; i++) {
        int cw = glyphs[i].half ? gw / 2 : gw;
        r -= cw;
        Graphics* d = g->create();
        d->clipRect(r, py, cw, gh);
        // Glyph 7 of width 10 puts the strip 70 left of r, and the clip keeps its cell.
        d->drawImage(image, r - glyphs[i].index * gw, py);
        d->dispose();
        d->release();
    }
    if (glyphs != small) delete[] glyphs;
    if (compositor) compositor->resetSettings();
}

Sprite* NumberSprite::clone() {
    NumberSprite* s = new NumberSprite(moneyFormat, digitsOnly);
    AnimateSprite::copyTo(s);
    s->align = align.load();
    s->minDigits = minDigits.load();
    s->halfWidths = halfWidths.load();
    s->value = value.load();
    return s;
}
