// Fonts and text measurement (FreeType, faces found through fontconfig).
//
// Text is single-byte: byte b is the Unicode character U+00b (Latin-1).
// Drawing text is textOut/extTextOut in Gdi.h. Fonts may be created,
// measured and drawn with from any thread.
#pragma once
#include "platform/Gdi.h"
#include "platform/Types.h"
#include <cstdint>
#include <string>

namespace plat {

enum FontWeight { FW_DONTCARE = 0, FW_NORMAL = 400, FW_BOLD = 700 };

// A font by face name (resolved through fontconfig: "Arial" gives
// Liberation Sans), height in pixels, weight (0 = normal, 1..1000), italic
// and underline.
//   height < 0: -height is the character height (the em size), so -12
//               asks for 12-pixel characters;
//   height > 0: the cell height (ascent + descent);
//   height = 0: a default of 16 pixels of cell height.
// Heights are limited to 1..1000 pixels (larger magnitudes are clamped).
// Returns nullptr when no face at all can be found.
Hfont createFont(const char* face, int height, int weight, bool italic, bool underline);
// Frees the font. DCs that still have it selected keep drawing with it
// until they select another; the stock font is never deleted (false).
bool deleteFont(Hfont font);
// The font a DC starts with and that text measuring code selects back:
// a bold sans-serif of 16 pixels cell height. Never null once fonts work.
Hfont getStockFont();

// Selects the font into the DC and returns the previous one. A null font
// fails (nullptr, nothing changed).
Hfont selectFont(Hdc hdc, Hfont font);
Hfont getCurrentFont(Hdc hdc);

// Family and file of the face a font resolved to ("Liberation Sans").
std::string fontFamilyName(Hfont font);
std::string fontFilePath(Hfont font);

struct TextMetrics {
    int height = 0;            // ascent + descent
    int ascent = 0;            // baseline to top of the cell
    int descent = 0;           // baseline to bottom of the cell
    int internalLeading = 0;   // height - em size
    int externalLeading = 0;   // extra line gap the face recommends
    int aveCharWidth = 0;
    int maxCharWidth = 0;
    int weight = 0;            // 400 normal, 700 bold
    bool italic = false;
    bool underlined = false;
    unsigned char firstChar = 32, lastChar = 255, defaultChar = 0, breakChar = 32;
};
// Metrics of the font selected in hdc (the stock font by default).
bool getTextMetrics(Hdc hdc, TextMetrics* tm);
// Width (sum of advances, no kerning) and height of the text in the
// selected font. len < 0 means NUL-terminated.
bool getTextExtentPoint32(Hdc hdc, const char* text, int len, Size* size);

// ---- glyph outlines ----
enum GlyphFormat { GGO_METRICS = 0, GGO_GRAY8_BITMAP = 6 };
constexpr uint32_t GDI_ERROR = 0xFFFFFFFFu;

struct GlyphMetrics {
    unsigned blackBoxX = 0, blackBoxY = 0;  // bitmap size (1 x 1 for a blank glyph)
    Point glyphOrigin;                      // bitmap's top-left, from the pen: x right, y UP from the baseline
    short cellIncX = 0, cellIncY = 0;       // pen advance
};
// The glyph of byte ch (0..255) in the selected font, with the identity
// transform. GGO_GRAY8_BITMAP: one byte per pixel, levels 0..64, rows
// (blackBoxX + 3) & ~3 bytes apart. Returns the bitmap's byte size (0 for a
// blank glyph such as a space, with metrics still filled) when buffer is
// null or bufSize is 0; otherwise writes the bitmap and returns its size.
// GDI_ERROR for a null DC, an unknown format, a character outside 0..255 or
// a buffer that is too small. GGO_METRICS fills the metrics and returns 0.
uint32_t getGlyphOutline(Hdc hdc, unsigned ch, unsigned format, GlyphMetrics* gm,
                         uint32_t bufSize, void* buffer);

// Whether the system smooths screen fonts: fontconfig's antialias setting
// for the default face, asked anew on every call.
bool getFontSmoothing();

}  // namespace plat
