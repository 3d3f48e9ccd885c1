// One line of text as a sprite. Where the desktop does not smooth fonts it
// renders the line itself into an image whose alpha carries the glyphs'
// 65 grey levels; smoothed or outlined text is drawn with plain text calls.
#pragma once
#include "lang/Geometry.h"
#include "lang/String.h"
#include "sprite/Sprite.h"
#include <cstdint>

class Font;
class FontMetrics;

class TextSprite : public Sprite {
public:
    enum : int { LEFT = 0, CENTER = 1, RIGHT = 2 };

    // Visible, left-aligned, empty. f must not be null.
    TextSprite(Font* f, lang::Color* textColor, lang::Color* outlineColor, bool outlined, bool boxed);
    ~TextSprite() override;
    bool isInstanceOf(const char* name) override;

    // A null text counts as empty.
    void setText(const char* chars);
    void setText(lang::String* s);
    void setText(const lang::String& s) { setText(const_cast<lang::String*>(&s)); }
    const lang::String& getText() const { return text; }

    void paint(Graphics* g) override;
    lang::Rectangle* getBounds() override;
    // Drops the rendered image...
    void flushImage() override;
    // ...and renders it again when there is none.
    void reloadImage() override;

    // Builds (or refreshes) the rendered image; nothing on the text path.
    void renderGlyphs();

    // The bits a glyph level (1..64) ORs into a pixel: alpha 4v - 1.
    static uint32_t levelBits(int level) {
        return uint32_t(uint64_t(uint32_t(level)) << 26) - (1u << 24);
    }

    // 0 left, 1 centre, 2 right: where x lies on the text. Set directly.
    int alignment;

    bool isOutlined() const { return outlined; }
    bool isBoxed() const { return boxed; }
    bool usesSystemSmoothing() const { return systemSmoothing; }
    // Overrides what the desktop said at construction (tests, screenshots).
    void setSystemSmoothing(bool on) { systemSmoothing = on; }
    Font* getFont() const { return font; }
    FontMetrics* getMetrics() const { return metrics; }
    // The x where the text's left edge lies after alignment.
    int alignedX();

protected:
    lang::String text;
    Font* font;                // holds a reference
    FontMetrics* metrics;      // holds a reference
    lang::Color textColor;
    lang::Color outlineColor;
    bool outlined;
    bool boxed;
    bool systemSmoothing;
};
