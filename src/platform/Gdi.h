// Device contexts, 32-bit bitmaps, blits, fills and clipping.
//
// Pixels are 32-bit 0xAARRGGBB, rows top first, `width` pixels per row.
// Colours passed to drawing calls are 0x??RRGGBB: only red, green and blue
// count (the top byte is ignored, as the original GDI ignored it).
//
// Three kinds of device context:
//  - memory DC (createCompatibleDC): draws into its one selected bitmap;
//  - window DC (getDC(hwnd), getDCEx): draws into the window's client area
//    in the top-level framebuffer (WindowTarget.h), from any thread. Each
//    drawing call holds the window's lock while it draws and reports what
//    it changed when it returns, so the main thread can present it; there
//    is nothing left to report at release or flush;
//  - screen DC (getDC(nullptr)): no pixels; used to measure text and to
//    select fonts. Drawing on it does nothing.
//
// Coordinates are device coordinates: bitmap pixels for a memory DC, client
// pixels for a window DC. There is no mapping mode or viewport origin; the
// drawing contexts above the layer add their own origin.
//
// Handles: every call accepts null handles and does nothing (returning 0,
// false or nullptr). A DC, and the bitmap selected in it, are used by one
// thread at a time; different DCs may be used by different threads at once.
#pragma once
#include "platform/Types.h"
#include <cstddef>
#include <cstdint>

namespace plat {

struct PaletteData; using Hpalette = PaletteData*;

struct Size { int cx = 0, cy = 0; };

// ---- device contexts ----

// A memory DC. `like` is ignored (every DC is 32-bit). It starts with the
// stock bitmap selected, which has no drawable pixels.
Hdc createCompatibleDC(Hdc like);
// Frees a memory DC. Its selected bitmap stays alive (owned by its maker)
// and is no longer selected anywhere. Also accepts window and screen DCs.
bool deleteDC(Hdc hdc);

// A window DC for hwnd's client area, or the screen DC when hwnd is null.
// Returns nullptr when hwnd is not a live window.
Hdc getDC(Hwnd hwnd);
// A window DC whose drawing is also limited to `limit` (client
// coordinates; copied, may be null for no limit). Clip regions selected
// later are intersected with it and can never widen it; getClipRgn does not
// report it. This is the DC of painting (the update region) and of
// background erasing.
Hdc getDCEx(Hwnd hwnd, Hrgn limit);
// Frees a DC from getDC/getDCEx. Returns 1 when released, 0 otherwise.
int releaseDC(Hwnd hwnd, Hdc hdc);
// The window a window DC draws on (nullptr for other DCs).
Hwnd windowFromDC(Hdc hdc);

// Pushes the DC's state (clip, selected bitmap, font and palette, text
// colour, background colour and mode, text alignment) and returns its
// level, 1 for the first save, 0 on failure.
int saveDC(Hdc hdc);
// level > 0: back to the state saved at that level (later saves are
// dropped). level < 0: relative, -1 is the latest save. false when there is
// no such level.
bool restoreDC(Hdc hdc, int level);

// Our drawing is synchronous: this only marks the point after which the
// caller may touch a bitmap's pixels directly. Always true.
bool gdiFlush();

// ---- bitmaps ----

// A 32-bit top-down bitmap of width x height pixels, all 0. *pixels (may
// be null) receives its memory, which stays valid until deleteBitmap.
// nullptr for sizes <= 0, for more than 2^26 pixels, or when memory runs
// out.
Hbitmap createDIBSection(int width, int height, uint32_t** pixels);
// Frees the bitmap. If a DC still has it selected, that DC falls back to
// the stock bitmap. The stock bitmap itself is never deleted (false).
bool deleteBitmap(Hbitmap bmp);

struct BitmapInfo {
    int width = 0, height = 0;
    int stride = 0;              // pixels per row (always == width)
    uint32_t* pixels = nullptr;  // nullptr for the stock bitmap
};
bool getBitmapInfo(Hbitmap bmp, BitmapInfo* info);

// The 1x1 stock bitmap every memory DC starts with. It can be selected into
// any number of DCs; use it to take a bitmap back out of a DC.
Hbitmap getStockBitmap();

// Selects bmp into a memory DC and returns the previously selected bitmap.
// A bitmap can be selected into only one DC at a time: selecting one that
// another DC holds fails. Fails (nullptr, nothing changed) for non-memory
// DCs and null handles.
Hbitmap selectBitmap(Hdc hdc, Hbitmap bmp);
Hbitmap getCurrentBitmap(Hdc hdc);

// ---- clipping ----
// The clip region lives in device coordinates. Without one, the whole
// drawable area is the limit: the bitmap (memory DC) or the window's
// visible client area (window DC, further limited by getDCEx's region).

// Replaces the clip region with a copy of rgn; null removes the clip. An
// empty (non-null) region clips everything away. Returns the RegionKind of
// the new clip, REGION_ERROR on a null DC.
int selectClipRgn(Hdc hdc, Hrgn rgn);
// Combines rgn into the clip with a RegionOp. With no clip set, the
// current clip counts as the whole device area. RGN_COPY with a null rgn
// removes the clip; other ops need rgn.
int extSelectClipRgn(Hdc hdc, Hrgn rgn, int op);
int intersectClipRect(Hdc hdc, int left, int top, int right, int bottom);
int excludeClipRect(Hdc hdc, int left, int top, int right, int bottom);
// Fills rgn with a copy of the clip region: 1 when the DC has one, 0 when
// it has none (rgn untouched), -1 on error.
int getClipRgn(Hdc hdc, Hrgn rgn);
// The bounding box of where drawing can land now (clip, drawable area and
// getDCEx limit together). Returns a RegionKind; NULLREGION with an empty
// box when nothing can be drawn.
int getClipBox(Hdc hdc, Rect* box);

// ---- drawing ----

// Fills rc opaquely with color's red, green and blue and alpha 255 (the
// alpha byte of the colour is not used).
bool fillRect(Hdc hdc, const Rect& rc, uint32_t color);
// Copies the w x h pixels at (sx, sy) of src's bitmap to (x, y) of dst,
// through dst's clip. Pixels are copied unchanged, alpha byte included
// (the only raster operation is the plain copy). Parts of the source rect
// outside src's bitmap leave the destination untouched. src must be a
// memory DC; src and dst may share a bitmap (overlap is handled).
bool bitBlt(Hdc dst, int x, int y, int w, int h, Hdc src, int sx, int sy);

enum BkMode { TRANSPARENT = 1, OPAQUE = 2 };
// Text alignment flags (combine one horizontal and one vertical).
enum TextAlign {
    TA_LEFT = 0, TA_RIGHT = 2, TA_CENTER = 6,
    TA_TOP = 0, TA_BOTTOM = 8, TA_BASELINE = 24,
};
enum ExtTextOutOptions { ETO_OPAQUE = 2, ETO_CLIPPED = 4 };

// Each returns the previous value. Defaults: text 0x000000, background
// 0xFFFFFF, OPAQUE, TA_LEFT | TA_TOP.
uint32_t setTextColor(Hdc hdc, uint32_t color);
uint32_t getTextColor(Hdc hdc);
uint32_t setBkColor(Hdc hdc, uint32_t color);
uint32_t getBkColor(Hdc hdc);
int setBkMode(Hdc hdc, int mode);
int getBkMode(Hdc hdc);
unsigned setTextAlign(Hdc hdc, unsigned align);
unsigned getTextAlign(Hdc hdc);

// Text output (implemented in Font.cpp): single-byte Latin-1 text in the
// selected font and the text colour, placed at (x, y) by the text
// alignment. Antialiased (blended onto the target) when font smoothing is
// on, otherwise drawn with hard edges. OPAQUE mode fills the text cell with
// the background colour first. len < 0 means a NUL-terminated string.
bool textOut(Hdc hdc, int x, int y, const char* text, int len);
// As textOut; ETO_OPAQUE fills *rc with the background colour (the text may
// be empty, which makes it a plain fill), ETO_CLIPPED limits drawing to *rc.
bool extTextOut(Hdc hdc, int x, int y, unsigned options, const Rect* rc,
                const char* text, int len);

// ---- palettes ----
// Every surface is true-colour, so palettes change no pixel. They exist so
// that code written for palette displays keeps its calls and ownership.
Hpalette createHalftonePalette(Hdc hdc);
bool deletePalette(Hpalette pal);
// Returns the previously selected palette (the stock palette at first).
Hpalette selectPalette(Hdc hdc, Hpalette pal, bool forceBackground);
// Number of entries mapped into the system palette: always 0.
unsigned realizePalette(Hdc hdc);

}  // namespace plat
