// Fonts by face, style and pixel size, and their text metrics.
#pragma once
#include "lang/Object.h"
#include "lang/String.h"
#include "platform/Font.h"
#include "platform/Types.h"
#include <atomic>

class FontMetrics;

class Font : public lang::Object {
public:
    enum : int { BOLD = 1, ITALIC = 2, UNDERLINE = 4 };
    enum : int { DEFAULT_CHARSET = 1 };

    // size is the character height in pixels. A face that cannot be found
    // leaves a null handle; text then uses the DC's default font.
    Font(const char* face, int style, int size, int charSet = DEFAULT_CHARSET,
         int outPrecision = 0, int pitchAndFamily = 0);
    ~Font() override;
    Font(const Font&) = delete;
    Font& operator=(const Font&) = delete;
    bool isInstanceOf(const char* name) override;

    // Made once; the caller owns the returned reference.
    FontMetrics* getFontMetrics();

    plat::Hfont getHandle() const { return handle; }
    int getStyle() const { return style; }
    int getSize() const { return size; }
    const lang::String& getFace() const { return face; }

private:
    plat::Hfont handle;
    std::atomic<FontMetrics*> metrics;   // holds a reference; made once
    lang::String face;
    int style;
    int size;
};

class FontMetrics : public lang::Object {
public:
    // Reads the metrics on the screen DC.
    explicit FontMetrics(Font* f);
    bool isInstanceOf(const char* name) override;

    int getHeight() const { return tm.height; }
    int getAscent() const { return tm.ascent; }
    int getDescent() const { return tm.descent; }
    // Advance width of the text's bytes in this font.
    int stringWidth(lang::String* s);
    int stringWidth(const lang::String& s) { return stringWidth(const_cast<lang::String*>(&s)); }
    int stringWidth(const char* s);

    Font* getFont() const { return font; }
    const plat::TextMetrics& getTextMetrics() const { return tm; }

private:
    Font* font;               // not counted: the font owns us
    plat::TextMetrics tm;
};
