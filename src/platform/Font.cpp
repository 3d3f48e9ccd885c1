// Fonts on FreeType, faces chosen by fontconfig; metrics, glyph bitmaps and
// text output.
#include "platform/Font.h"

#include "platform/GdiInternal.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_SYNTHESIS_H
#include FT_TRUETYPE_TABLES_H

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <mutex>
#include <new>
#include <vector>

namespace plat {

namespace {

// Bound on the requested height in both directions: makeFont clamps to -1000..1000, so the
// products in sizeFace stay far inside long long.
constexpr int kMaxPixelHeight = 1000;
// Stands in for a requested height of 0, so sizeFace never sees zero; the stock font uses it too.
constexpr int kDefaultCellHeight = 16;
// Glyphs of fonts up to this em size are kept once rendered.
constexpr int kMaxCachedEm = 160;

// FT_Library may be shared between threads only if faces are made and
// freed one at a time; fontconfig gets the same lock for simplicity.
std::mutex& libraryLock() {
    // A function-local static is built on first use, so fonts can be made during another file's
    // static initialisation without meeting an unbuilt mutex.
    static std::mutex m;
    return m;
}

// Called with libraryLock held.
FT_Library library() {
    // Set up once, together with fontconfig. A failed start leaves null here for good, and
    // makeFont then returns null rather than trying again.
    static FT_Library lib = [] {
        FT_Library l = nullptr;
        if (FT_Init_FreeType(&l) != 0) l = nullptr;
        FcInit();
        return l;
    }();
    return lib;
}

using FontBytes = std::shared_ptr<const std::vector<FT_Byte>>;

// A font file's bytes, read once and shared by every face made from it
// while any lives: FreeType would map the whole file again for each face,
// and the game makes several faces of the same two files. Called with
// libraryLock held.
FontBytes fontFileBytes(const std::string& path) {
    // Weak pointers: the map finds bytes that are in use but does not keep them alive. The owners
    // are the fonts, through FontData::bytes.
    static std::map<std::string, std::weak_ptr<const std::vector<FT_Byte>>> files;
    // An expired or new entry gives null here and falls through to reading the file.
    if (FontBytes b = files[path].lock()) return b;
    std::ifstream in(path, std::ios::binary);
    if (!in) return nullptr;
    auto bytes = std::make_shared<std::vector<FT_Byte>>(std::istreambuf_iterator<char>(in),
                                                         std::istreambuf_iterator<char>());
    // A failure is not remembered, so a later call for the same path tries the file again.
    if (in.bad() || bytes->empty()) return nullptr;
    files[path] = bytes;
    return bytes;
}

// A rendered glyph and its state. ready means rendering was tried, ok that it worked; a blank
// glyph such as a space is ok with no pixels.
struct Glyph {
    bool ready = false;
    bool ok = false;
    int left = 0, top = 0;     // bitmap's top-left from the pen, top upward
    int width = 0, rows = 0;
    int advance = 0;
    std::vector<uint8_t> coverage;   // width * rows, 0..255
};

// Divides to the nearest whole number, halves away from zero: 7/2 gives 4 and -7/2 gives -4.
// Integer division truncates toward zero, so negative values are negated first to round the same
// way. A den of zero or less gives 0.
int roundDiv(long long num, long long den) {
    if (den <= 0) return 0;
    return int(num >= 0 ? (num * 2 + den) / (den * 2) : -((-num * 2 + den) / (den * 2)));
}

}  // namespace

// A font, kept alive by reference counting while a DC holds it. makeFont fills the metrics and
// advances before anyone else sees the object, and they are read afterwards without a lock. The
// face, its glyph slot and the glyph cache change during use and need m.
struct FontData : GdiObject {
    std::mutex m;   // an FT_Face serves one thread at a time
    FT_Face face = nullptr;
    FontBytes bytes;   // the face reads from these; they outlive it
    std::string family, file;
    bool antialias = true;
    FT_Int32 loadFlags = FT_LOAD_DEFAULT;
    bool synthBold = false, synthItalic = false;
    bool underline = false;
    bool cacheGlyphs = true;
    TextMetrics tm;
    int underlineTop = 1, underlineThickness = 1;   // below the baseline
    // Whole-pixel pen steps, indexed by character code. Measuring and drawing both use this table,
    // so a measured width matches where the pen ends up.
    int advance[256] = {};
    std::unique_ptr<Glyph[]> glyphs{new Glyph[256]};

    // Takes libraryLock, which is not recursive, so the last reference must not be dropped by code
    // that already holds it. The members go after this body has run, so bytes is still there for
    // FT_Done_Face.
    ~FontData() override {
        std::lock_guard<std::mutex> lock(libraryLock());
        if (face) FT_Done_Face(face);
    }
};

void fontAddRef(Hfont f) { gdiAddRef(f); }
void fontRelease(Hfont f) { gdiRelease(f); }

namespace {

// Loads ch's glyph into the face's slot, with synthetic styles applied.
// Called with the font's lock held.
bool loadGlyph(FontData* f, unsigned ch) {
    // A character the face lacks gives index 0, the face's missing-glyph picture, which loads like
    // another glyph instead of failing.
    const FT_UInt index = FT_Get_Char_Index(f->face, ch);   // Latin-1 == Unicode 0..255
    if (FT_Load_Glyph(f->face, index, f->loadFlags) != 0) return false;
    FT_GlyphSlot slot = f->face->glyph;
    if (slot->format != FT_GLYPH_FORMAT_OUTLINE && slot->format != FT_GLYPH_FORMAT_BITMAP) return false;
    // The synthetic styles alter the loaded slot, and emboldening can widen its advance too, so
    // callers read the advance after this function.
    if (f->synthItalic) FT_GlyphSlot_Oblique(slot);
    if (f->synthBold) FT_GlyphSlot_Embolden(slot);
    return true;
}

// Renders into g, replacing what was there. ready is set before the first step that can fail, so a
// cached failure is not tried again at the next use.
bool renderGlyph(FontData* f, unsigned ch, Glyph& g) {
    g = Glyph{};
    g.ready = true;
    if (!loadGlyph(f, ch)) return false;
    FT_GlyphSlot slot = f->face->glyph;
    // FreeType advances are in 1/64 pixel; adding 32 rounds to the nearest pixel: 544 (8.5 pixels)
    // becomes 9. makeFont rounds its table the same way.
    g.advance = int((slot->advance.x + 32) >> 6);
    if (FT_Render_Glyph(slot, FT_RENDER_MODE_NORMAL) != 0) return false;
    const FT_Bitmap& bm = slot->bitmap;
    g.left = slot->bitmap_left;
    g.top = slot->bitmap_top;
    g.width = int(bm.width);
    g.rows = int(bm.rows);
    g.coverage.assign(size_t(g.width) * size_t(g.rows), 0);
    // FreeType's rows may be padded, while coverage is packed to exactly width bytes a row, hence
    // the separate steps for source and destination.
    const int pitch = bm.pitch < 0 ? -bm.pitch : bm.pitch;
    for (int y = 0; y < g.rows && bm.buffer; ++y) {
        const unsigned char* src = bm.buffer + (size_t)y * pitch;
        uint8_t* dst = &g.coverage[size_t(y) * g.width];
        if (bm.pixel_mode == FT_PIXEL_MODE_GRAY) {
            // Scales the bitmap's own grey range to 0..255. With 256 levels the divisor is 255 and
            // values stay as they are.
            const int grays = bm.num_grays > 1 ? bm.num_grays - 1 : 255;
            for (int x = 0; x < g.width; ++x) dst[x] = uint8_t(src[x] * 255 / grays);
        } else if (bm.pixel_mode == FT_PIXEL_MODE_MONO) {
            // One bit per pixel, leftmost in the top bit: x = 10 reads byte 1 with mask 0x20.
            for (int x = 0; x < g.width; ++x) dst[x] = (src[x >> 3] & (0x80 >> (x & 7))) ? 255 : 0;
        } else {
            g.coverage.clear();
            g.width = g.rows = 0;
            return false;
        }
    }
    g.ok = true;
    return true;
}

// The glyph of ch: from the cache, or rendered into scratch. Called with
// the font's lock held. Null when the glyph cannot be had.
const Glyph* glyphFor(FontData* f, unsigned ch, Glyph& scratch) {
    // An uncached glyph is rendered again at each call, so the returned pointer holds only until
    // scratch is next used.
    Glyph& g = f->cacheGlyphs ? f->glyphs[ch] : scratch;
    if (!g.ready || !f->cacheGlyphs) renderGlyph(f, ch, g);
    return g.ok ? &g : nullptr;
}

// The font in effect on hdc: the selected one, else the stock font. Null for a null hdc, or when
// the stock font could not be made.
FontData* currentFont(Hdc hdc) {
    if (!hdc) return nullptr;
    return hdc->state.font ? hdc->state.font : getStockFont();
}

// A negative len means the text ends at its NUL; null text counts as empty whatever len says.
size_t textLength(const char* text, int len) {
    if (!text) return 0;
    return len < 0 ? std::strlen(text) : size_t(len);
}

long long extentOf(const FontData* f, const char* text, size_t len) {
    long long w = 0;
    for (size_t i = 0; i < len; ++i) w += f->advance[(unsigned char)text[i]];
    return w;
}

// The first value stored under key, or dflt when the pattern has none of that type.
bool patternBool(FcPattern* p, const char* key, bool dflt) {
    FcBool b;
    return FcPatternGetBool(p, key, 0, &b) == FcResultMatch ? b != FcFalse : dflt;
}
int patternInt(FcPattern* p, const char* key, int dflt) {
    int v;
    return FcPatternGetInteger(p, key, 0, &v) == FcResultMatch ? v : dflt;
}

// Fills the text metrics and sets the face's size. Returns false for a face
// that cannot be sized.
bool sizeFace(FontData* f, int height) {
    FT_Face face = f->face;
    // A face without a design grid reports 0 here; 2048 keeps the divisions below valid.
    long long upem = face->units_per_EM > 0 ? face->units_per_EM : 2048;
    // The cell is the face's Windows ascent and descent when it has them.
    long long winA = 0, winD = 0;
    auto* os2 = static_cast<TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
    // FreeType marks an absent OS/2 table with version 0xFFFF.
    if (os2 && os2->version != 0xFFFF && os2->usWinAscent + os2->usWinDescent > 0) {
        winA = os2->usWinAscent;
        winD = os2->usWinDescent;
    } else if (face->ascender - face->descender > 0) {
        winA = face->ascender;
        // FreeType's descender is negative below the baseline; winD is a positive distance.
        winD = -face->descender;
    } else {
        // With no usable metrics the em is split nine to one: 2048 units give 1843 above the
        // baseline and 205 below.
        winA = upem * 9 / 10;
        winD = upem - winA;
    }
    const long long cell = winA + winD;

    // em in 1/64 pixel.
    long long em64;
    TextMetrics& tm = f->tm;
    // A negative height asks for an em size, a positive one for a cell height. With 2048 units per
    // em, ascent 1854 and descent 434, -16 gives an em of 16 pixels, ascent 14 and descent 3, so a
    // cell of 17.
    if (height < 0) {
        const long long em = -height;
        em64 = em * 64;
        tm.ascent = roundDiv(winA * em, upem);
        tm.descent = roundDiv(winD * em, upem);
    } else {
        // Scales the em so that the cell fits height, but never below one pixel. In the same face,
        // height 16 gives 917/64, about 14.3 pixels, and ascent 13. Descent takes the remainder,
        // 3, so rounding cannot make the cell differ from the request.
        em64 = std::max<long long>(64, (height * 64 * upem * 2 + cell) / (cell * 2));
        tm.ascent = roundDiv(winA * height, cell);
        tm.descent = height - tm.ascent;
    }
    if (FT_IS_SCALABLE(face)) {
        if (FT_Set_Char_Size(face, 0, FT_F26Dot6(em64), 72, 72) != 0) return false;
    } else if (face->num_fixed_sizes > 0) {
        // A bitmap-only face cannot be scaled: its first fixed size is used, while the metrics
        // still follow the requested height.
        if (FT_Select_Size(face, 0) != 0) return false;
    } else {
        return false;
    }
    tm.height = tm.ascent + tm.descent;
    const long long emPx = (em64 + 32) / 64;
    tm.internalLeading = std::max(0, int(tm.height - emPx));
    tm.externalLeading = 0;
    if (auto* hhea = static_cast<TT_HoriHeader*>(FT_Get_Sfnt_Table(face, FT_SFNT_HHEA))) {
        // The cell may already contain part of the line gap, so only the rest counts as external
        // leading: a gap of 200 with a cell 112 units taller than the hhea span leaves 88.
        const long long gap = hhea->Line_Gap - (cell - (hhea->Ascender - hhea->Descender));
        if (gap > 0) tm.externalLeading = roundDiv(gap * em64, upem * 64);
    }
    tm.aveCharWidth = os2 && os2->version != 0xFFFF && os2->xAvgCharWidth > 0
                          ? roundDiv(os2->xAvgCharWidth * em64, upem * 64)
                          : 0;
    // Underline: FreeType gives the centre of the stroke, negative below.
    const long long thick = std::max<long long>(64, (face->underline_thickness * em64 + upem / 2) / upem);
    const long long centre = -(long long)face->underline_position * em64 / upem;
    f->underlineThickness = int((thick + 32) / 64);
    f->underlineTop = std::max(1, int((centre - thick / 2 + 32) / 64));
    // A line that would pass the bottom of the cell moves up: with descent 1 and thickness 1, top
    // goes from 1 to 0. Otherwise a background fill of the cell would not cover it.
    if (f->underlineTop + f->underlineThickness > tm.descent)
        f->underlineTop = std::max(0, tm.descent - f->underlineThickness);
    return true;
}

// Lets fontconfig choose a file, opens it with FreeType, adds the styles the match lacks, then
// sizes the face and measures its 256 characters. Null when a step fails; the unique_ptr then
// frees what was built.
Hfont makeFont(const char* faceName, int height, int weight, bool italic, bool underline) {
    if (weight <= 0) weight = FW_NORMAL;
    weight = std::min(weight, 1000);
    if (height == 0) height = kDefaultCellHeight;
    height = std::clamp(height, -kMaxPixelHeight, kMaxPixelHeight);
    // A rough em for fontconfig's matching alone, 14 for a cell of 16; sizeFace works out the real
    // one from the opened face.
    const int approxEm = height < 0 ? -height : std::max(1, height * 7 / 8);

    std::unique_ptr<FontData> f(new (std::nothrow) FontData);
    if (!f) return nullptr;
    f->underline = underline;

    std::string file;
    int index = 0, matchedWeight = FC_WEIGHT_REGULAR, matchedSlant = FC_SLANT_ROMAN;
    bool hinting = true, autohint = false, embolden = false;
    int hintStyle = FC_HINT_SLIGHT;
    {
        // This scope must stay inside f's lifetime: on an early return the lock is released first,
        // and then f's destructor can take it again without deadlock.
        std::lock_guard<std::mutex> lock(libraryLock());
        FT_Library lib = library();
        if (!lib) return nullptr;
        FcPattern* pat = FcPatternCreate();
        if (!pat) return nullptr;
        if (faceName && *faceName)
            FcPatternAddString(pat, FC_FAMILY, reinterpret_cast<const FcChar8*>(faceName));
        FcPatternAddInteger(pat, FC_WEIGHT, FcWeightFromOpenType(weight));
        FcPatternAddInteger(pat, FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
        FcPatternAddDouble(pat, FC_PIXEL_SIZE, approxEm);
        FcPatternAddBool(pat, FC_SCALABLE, FcTrue);
        // Both substitutions must come before the match: they apply the user's configuration and
        // fill in the defaults FcFontMatch relies on.
        FcConfigSubstitute(nullptr, pat, FcMatchPattern);
        FcDefaultSubstitute(pat);
        FcResult res = FcResultNoMatch;
        FcPattern* m = FcFontMatch(nullptr, pat, &res);
        FcPatternDestroy(pat);
        if (!m) return nullptr;
        FcChar8* s = nullptr;
        // The string belongs to m, so it is copied before m is destroyed.
        if (FcPatternGetString(m, FC_FILE, 0, &s) == FcResultMatch && s) file = reinterpret_cast<char*>(s);
        if (FcPatternGetString(m, FC_FAMILY, 0, &s) == FcResultMatch && s)
            f->family = reinterpret_cast<char*>(s);
        // A font file can hold several faces; this picks the matched one.
        index = patternInt(m, FC_INDEX, 0);
        matchedWeight = patternInt(m, FC_WEIGHT, FC_WEIGHT_REGULAR);
        matchedSlant = patternInt(m, FC_SLANT, FC_SLANT_ROMAN);
        f->antialias = patternBool(m, FC_ANTIALIAS, true);
        hinting = patternBool(m, FC_HINTING, true);
        autohint = patternBool(m, FC_AUTOHINT, false);
        embolden = patternBool(m, FC_EMBOLDEN, false);
        hintStyle = patternInt(m, FC_HINT_STYLE, FC_HINT_SLIGHT);
        FcPatternDestroy(m);
        if (file.empty()) return nullptr;
        f->bytes = fontFileBytes(file);
        if (!f->bytes ||
            FT_New_Memory_Face(lib, f->bytes->data(), FT_Long(f->bytes->size()), index, &f->face) != 0) {
            // Keeps the destructor from handing FreeType a face that was not opened.
            f->face = nullptr;
            return nullptr;
        }
    }
    f->file = file;
    if (f->family.empty() && f->face->family_name) f->family = f->face->family_name;

    // Thickens the strokes only where the match is too light or fontconfig asks for it: weight 700
    // matched to a regular face is emboldened, matched to a demibold one it is not unless asked.
    f->synthBold = weight >= 600 && (embolden || matchedWeight < FC_WEIGHT_DEMIBOLD);
    // An oblique or italic match is already slanted and must not be slanted twice.
    f->synthItalic = italic && matchedSlant == FC_SLANT_ROMAN;
    FT_Int32 flags = FT_LOAD_NO_BITMAP;
    if (!hinting || hintStyle == FC_HINT_NONE) flags |= FT_LOAD_NO_HINTING;
    else if (hintStyle == FC_HINT_SLIGHT) flags |= FT_LOAD_TARGET_LIGHT;
    else flags |= FT_LOAD_TARGET_NORMAL;
    if (autohint && !(flags & FT_LOAD_NO_HINTING)) flags |= FT_LOAD_FORCE_AUTOHINT;
    f->loadFlags = flags;

    // A face without a Unicode map, as some symbol fonts are, falls back to its first map, so
    // character codes still find glyphs.
    if (FT_Select_Charmap(f->face, FT_ENCODING_UNICODE) != 0 && f->face->num_charmaps > 0)
        FT_Set_Charmap(f->face, f->face->charmaps[0]);
    // Has to come before the advances are measured below, since they depend on the face's size.
    if (!sizeFace(f.get(), height)) return nullptr;

    TextMetrics& tm = f->tm;
    tm.weight = weight;
    tm.italic = italic;
    tm.underlined = underline;
    tm.firstChar = 32;
    tm.lastChar = 255;
    tm.defaultChar = 0;
    tm.breakChar = 32;
    int maxAdvance = 0;
    for (unsigned ch = 0; ch < 256; ++ch) {
        // No font lock is needed, as the font is not shared yet. A glyph that fails to load gets
        // advance 0 and takes no room in a line.
        f->advance[ch] = loadGlyph(f.get(), ch) ? int((f->face->glyph->advance.x + 32) >> 6) : 0;
        maxAdvance = std::max(maxAdvance, f->advance[ch]);
    }
    tm.maxCharWidth = maxAdvance;
    // Without an average from the OS/2 table, the width of x serves.
    if (tm.aveCharWidth <= 0) tm.aveCharWidth = f->advance[unsigned('x')];
    f->cacheGlyphs = tm.height <= kMaxCachedEm;
    // The caller now owns the font through its reference, which deleteFont gives up.
    return f.release();
}

// Blends one glyph's coverage onto the surface.
void drawGlyph(Surface& s, const Glyph& g, long long gx, long long gy, uint32_t color, bool antialias) {
    const uint32_t sr = (color >> 16) & 0xFF, sg = (color >> 8) & 0xFF, sb = color & 0xFF;
    const long long gr = gx + g.width, gbt = gy + g.rows;
    for (const Rect& c : s.clip()) {
        // The glyph box is clipped in 64 bits, so a pen far off the surface cannot overflow; once
        // clipped, the values fit int again.
        const long long x0 = std::max<long long>(gx, c.left), x1 = std::min<long long>(gr, c.right);
        const long long y0 = std::max<long long>(gy, c.top), y1 = std::min<long long>(gbt, c.bottom);
        if (x0 >= x1 || y0 >= y1) continue;
        bool any = false;
        for (long long y = y0; y < y1; ++y) {
            const uint8_t* cov = &g.coverage[size_t(y - gy) * g.width];
            uint32_t* row = s.row(int(y));
            for (long long x = x0; x < x1; ++x) {
                unsigned a = cov[x - gx];
                // Without antialiasing, half coverage decides: 128 paints the pixel solid, 127
                // leaves it alone.
                if (!antialias) a = a >= 128 ? 255 : 0;
                if (a == 0) continue;
                any = true;
                uint32_t& p = row[x];
                if (a == 255) {
                    p = 0xFF000000u | (color & 0xFFFFFFu);
                    continue;
                }
                const unsigned dr = (p >> 16) & 0xFF, dg = (p >> 8) & 0xFF, db = p & 0xFF, da = p >> 24;
                const unsigned ia = 255 - a;
                // Mixes by coverage; the 127 rounds to nearest. Black at coverage 64 over 200
                // gives (200 * 191 + 127) / 255 = 150.
                const unsigned r = (sr * a + dr * ia + 127) / 255;
                const unsigned gg = (sg * a + dg * ia + 127) / 255;
                const unsigned b = (sb * a + db * ia + 127) / 255;
                // Coverage fills part of the transparency that is left: alpha 128 under coverage
                // 128 becomes 192, and an opaque pixel stays at 255.
                const unsigned na = da + ((255 - da) * a + 127) / 255;
                p = (na << 24) | (r << 16) | (gg << 8) | b;
            }
        }
        // Reported only when a pixel was written, so a wholly transparent part causes no update.
        if (any) s.changed(Rect{int(x0), int(y0), int(x1), int(y1)});
    }
}

}  // namespace

// ---- fonts ----

Hfont createFont(const char* face, int height, int weight, bool italic, bool underline) {
    return makeFont(face, height, weight, italic, underline);
}

// Marks the font dead and drops the owner's reference; a DC that has it selected keeps it alive
// until another font replaces it. Refuses the stock font, and a second delete while the font is
// still held.
bool deleteFont(Hfont font) {
    if (!font || font->stock || font->deleted) return false;
    font->deleted = true;
    gdiRelease(font);
    return true;
}

// Made on first use and shared by the DCs that have no font selected. The stock flag keeps
// deleteFont from freeing it. If it cannot be made, null is kept and returned from then on.
Hfont getStockFont() {
    static Hfont stock = [] {
        Hfont f = makeFont("sans-serif", kDefaultCellHeight, FW_BOLD, false, false);
        if (f) f->stock = true;
        return f;
    }();
    return stock;
}

// Puts font on the DC and returns the one in effect before, which is the stock font if none was
// selected. Null, with nothing changed, for a null handle or a deleted font.
Hfont selectFont(Hdc hdc, Hfont font) {
    if (!hdc || !font || font->deleted) return nullptr;
    Hfont prev = currentFont(hdc);
    // The new reference comes before the old one is dropped, so selecting the font already held
    // cannot free it in between.
    fontAddRef(font);
    Hfont held = hdc->state.font;
    hdc->state.font = font;
    // A previous font its owner has deleted lives only through our
    // reference: hand back the stock font rather than a dead handle.
    if (held && held->deleted) {
        fontRelease(held);
        return getStockFont();
    }
    fontRelease(held);
    return prev;
}

Hfont getCurrentFont(Hdc hdc) { return currentFont(hdc); }

std::string fontFamilyName(Hfont font) { return font ? font->family : std::string(); }
std::string fontFilePath(Hfont font) { return font ? font->file : std::string(); }

bool getTextMetrics(Hdc hdc, TextMetrics* tm) {
    FontData* f = currentFont(hdc);
    if (!f || !tm) return false;
    *tm = f->tm;
    return true;
}

bool getTextExtentPoint32(Hdc hdc, const char* text, int len, Size* size) {
    FontData* f = currentFont(hdc);
    if (!f || !size) return false;
    const long long w = extentOf(f, text, textLength(text, len));
    size->cx = int(std::min<long long>(w, INT_MAX));
    size->cy = f->tm.height;
    return true;
}

// Gives a glyph's metrics and, for GGO_GRAY8_BITMAP, its picture. The result is the byte count, 0
// for a metrics request or a blank glyph, or GDI_ERROR. A null buffer or zero bufSize asks for the
// size needed, with gm filled in as well.
uint32_t getGlyphOutline(Hdc hdc, unsigned ch, unsigned format, GlyphMetrics* gm, uint32_t bufSize,
                         void* buffer) {
    FontData* f = currentFont(hdc);
    if (!f || ch > 255 || (format != GGO_METRICS && format != GGO_GRAY8_BITMAP)) return GDI_ERROR;
    std::lock_guard<std::mutex> lock(f->m);
    Glyph scratch;
    const Glyph* g = glyphFor(f, ch, scratch);
    if (!g) return GDI_ERROR;
    // A glyph without pixels, such as a space, reports a 1 by 1 box at the origin and needs no
    // bytes.
    const bool blank = g->width == 0 || g->rows == 0;
    if (gm) {
        gm->blackBoxX = blank ? 1 : unsigned(g->width);
        gm->blackBoxY = blank ? 1 : unsigned(g->rows);
        gm->glyphOrigin = blank ? Point{0, 0} : Point{g->left, g->top};
        gm->cellIncX = short(std::clamp(g->advance, -32768, 32767));
        gm->cellIncY = 0;
    }
    if (format == GGO_METRICS || blank) return 0;
    // Rows are padded to a multiple of four bytes: a width of 10 takes 12.
    const size_t stride = (size_t(g->width) + 3) & ~size_t(3);
    const size_t need = stride * size_t(g->rows);
    if (need > 0xFFFFFFF0u) return GDI_ERROR;
    if (!buffer || bufSize == 0) return uint32_t(need);
    if (bufSize < need) return GDI_ERROR;
    auto* out = static_cast<uint8_t*>(buffer);
    std::memset(out, 0, need);
    // Scales coverage to the 0..64 range of this format: 255 becomes 64 and 128 becomes 32.
    for (int y = 0; y < g->rows; ++y)
        for (int x = 0; x < g->width; ++x)
            out[size_t(y) * stride + x] = uint8_t((g->coverage[size_t(y) * g->width + x] * 64 + 127) / 255);
    return uint32_t(need);
}

// Asks fontconfig whether its default match is antialiased, with no family named. False when
// FreeType cannot start or nothing matches.
bool getFontSmoothing() {
    std::lock_guard<std::mutex> lock(libraryLock());
    if (!library()) return false;
    FcPattern* pat = FcPatternCreate();
    if (!pat) return false;
    FcConfigSubstitute(nullptr, pat, FcMatchPattern);
    FcDefaultSubstitute(pat);
    FcResult res = FcResultNoMatch;
    FcPattern* m = FcFontMatch(nullptr, pat, &res);
    FcPatternDestroy(pat);
    if (!m) return false;
    const bool aa = patternBool(m, FC_ANTIALIAS, true);
    FcPatternDestroy(m);
    return aa;
}

// ---- text output ----

bool textOut(Hdc hdc, int x, int y, const char* text, int len) {
    return extTextOut(hdc, x, y, 0, nullptr, text, len);
}

bool extTextOut(Hdc hdc, int x, int y, unsigned options, const Rect* rc, const char* text, int len) {
    if (!hdc) return false;
    const DcState& st = hdc->state;
    const bool clipped = (options & ETO_CLIPPED) && rc;
    // Comes before the empty-text return, so a call without text still fills the rectangle.
    if ((options & ETO_OPAQUE) && rc) fillRect(hdc, *rc, st.bkColor);
    const size_t n = textLength(text, len);
    if (n == 0) return true;
    FontData* f = currentFont(hdc);
    if (!f) return false;
    const TextMetrics& tm = f->tm;

    const long long width = extentOf(f, text, n);
    long long left = x;
    // The alignment value packs two choices: one pair of bits for horizontal and another for
    // vertical. What matches none of the tests below means left and top.
    const unsigned h = st.textAlign & 6u, v = st.textAlign & 24u;
    if (h == TA_CENTER) left -= width / 2;
    else if (h == TA_RIGHT) left -= width;
    long long baseline = y;
    // The reference point becomes a baseline. For y = 100, ascent 13 and descent 3: top alignment
    // gives 113, bottom 97, baseline 100.
    if (v == TA_BASELINE) baseline = y;
    else if (v == TA_BOTTOM) baseline = (long long)y - tm.descent;
    else baseline = (long long)y + tm.ascent;

    const Rect cell = clampedRect(left, baseline - tm.ascent, left + width, baseline + tm.descent);
    // Opaque background mode paints the text cell, but not when ETO_OPAQUE is set, which leaves
    // the background to the rectangle fill above.
    if (st.bkMode == OPAQUE && !(options & ETO_OPAQUE) && !cell.empty())
        fillRect(hdc, clipped ? intersect(cell, *rc) : cell, st.bkColor);

    // Glyphs may reach past the cell (overhangs, accents): bound the drawing
    // by the clip rectangle only.
    Surface s(hdc, clipped ? rc : nullptr);
    if (!s.ok()) return false;
    const uint32_t color = st.textColor;
    {
        // Held for the whole string: an uncached glyph is rendered through the shared face, and
        // cache entries are filled in along the way.
        std::lock_guard<std::mutex> lock(f->m);
        Glyph scratch;
        long long pen = left;
        for (size_t i = 0; i < n; ++i) {
            const unsigned ch = (unsigned char)text[i];
            const Glyph* g = glyphFor(f, ch, scratch);
            if (g && g->width > 0 && g->rows > 0)
                drawGlyph(s, *g, pen + g->left, baseline - g->top, color, f->antialias);
            // Moves on even when the glyph could not be had, so the following characters stay
            // where extentOf counted them.
            pen += f->advance[ch];
        }
    }
    // Drawn once across the full advance width, so it runs through spaces unbroken. It needs just
    // the stored metrics, not the face, so the font's lock is already released.
    if (f->underline && width > 0) {
        const Rect line = clampedRect(left, baseline + f->underlineTop, left + width,
                                      baseline + f->underlineTop + f->underlineThickness);
        const uint32_t value = 0xFF000000u | (color & 0xFFFFFFu);
        for (const Rect& c : s.clip()) {
            const Rect r = intersect(c, line);
            if (r.empty()) continue;
            for (int yy = r.top; yy < r.bottom; ++yy) std::fill(s.row(yy) + r.left, s.row(yy) + r.right, value);
            s.changed(r);
        }
    }
    return true;
}

}  // namespace plat
