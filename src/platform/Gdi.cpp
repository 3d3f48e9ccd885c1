// Device contexts, bitmaps, blits, fills and clipping on 32-bit pixel
// buffers. Text output is in Font.cpp.
#include "platform/Gdi.h"

#include "platform/Font.h"
#include "platform/GdiInternal.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>

namespace plat {

namespace {

// 2^26 pixels is 8192 x 8192, or 256 MiB at four bytes a pixel. createDIBSection lets exactly that
// size through and refuses 8193 x 8192.
constexpr long long kMaxPixels = 1LL << 26;

// Guards which DC holds which bitmap, so that two threads selecting the
// same bitmap cannot both win.
std::mutex& selectionLock() {
    static std::mutex m;
    return m;
}

// Made on first use and kept for the life of the process. Its pixels are never allocated, so a
// Surface on it stops before taking a buffer. The stock flag exempts it from the selectedIn
// bookkeeping, which is how many DCs can hold it at once.
Bitmap* stockBitmapObject() {
    static Bitmap* b = [] {
        auto* s = new Bitmap;
        s->stock = true;
        s->width = 1;
        s->height = 1;
        return s;
    }();
    return b;
}

PaletteData* stockPaletteObject() {
    static PaletteData* p = [] {
        auto* s = new PaletteData;
        s->stock = true;
        return s;
    }();
    return p;
}

// Takes references for the three shared handles. The clip is left out because it is not shared: a
// state owns its region alone.
void retain(DcState& s) {
    gdiAddRef(s.bitmap);
    fontAddRef(s.font);
    gdiAddRef(s.palette);
}

// Gives back what retain took and deletes the state's own clip. The reset at the end overwrites
// the released pointers, so the same state cannot release them a second time.
void dropState(DcState& s) {
    gdiRelease(s.bitmap);
    fontRelease(s.font);
    gdiRelease(s.palette);
    deleteRgn(s.clip);
    s = DcState{};
}

DcState copyState(const DcState& s) {
    DcState c = s;
    // The plain copy above leaves both states pointing at one region. Without a copy of its own,
    // the second dropState would delete a region that is already gone.
    c.clip = s.clip ? copyRgn(s.clip) : nullptr;
    retain(c);
    return c;
}

// Makes `next` the DC's state, taking over its references. For memory DCs
// the bitmap it names is selected again, or the stock bitmap when that one
// was deleted or another DC has taken it meanwhile.
void installState(Dc* dc, DcState next) {
    if (dc->kind == DcKind::Memory) {
        std::lock_guard<std::mutex> lock(selectionLock());
        Bitmap* cur = dc->state.bitmap;
        Bitmap* want = next.bitmap ? next.bitmap : stockBitmapObject();
        // A saved state keeps a reference to its bitmap but does not reserve it, so the bitmap may
        // have been deleted or selected elsewhere since the save. The saved reference is then
        // given up here, because the stock bitmap replaces the pointer that dropState would have
        // released.
        if (!want->stock && (want->deleted || (want->selectedIn && want->selectedIn != dc))) {
            gdiRelease(next.bitmap);
            want = stockBitmapObject();
        }
        // Skipped when the same bitmap stays selected, as it would otherwise look free to other
        // DCs.
        if (cur && !cur->stock && cur->selectedIn == dc && cur != want) cur->selectedIn = nullptr;
        if (!want->stock) want->selectedIn = dc;
        next.bitmap = want;
    }
    // The old state is dropped only after the new one is in place. If both name the same bitmap,
    // the reference held by the new state keeps it alive through the release.
    DcState old = dc->state;
    dc->state = next;
    dropState(old);
}

Dc* newDc(DcKind kind) {
    auto* dc = new (std::nothrow) Dc;
    if (!dc) return nullptr;
    dc->kind = kind;
    if (kind == DcKind::Memory) dc->state.bitmap = stockBitmapObject();
    return dc;
}

void freeDc(Dc* dc) {
    if (!dc) return;
    {
        // The bitmap must stop naming this DC before the DC is deleted, since deleteBitmap follows
        // selectedIn and writes into the DC it finds there.
        std::lock_guard<std::mutex> lock(selectionLock());
        Bitmap* b = dc->state.bitmap;
        if (b && !b->stock && b->selectedIn == dc) b->selectedIn = nullptr;
    }
    dropState(dc->state);
    // Saves that were never restored still hold references and clip copies, so they are dropped
    // one by one.
    for (auto& s : dc->saved) dropState(s);
    deleteRgn(dc->limit);
    delete dc;
}

// Accepts corners in either order: left 10 and right 4 give the span 4..10.
Rect normalized(int left, int top, int right, int bottom) {
    return Rect{std::min(left, right), std::min(top, bottom), std::max(left, right),
                std::max(top, bottom)};
}

int kindOfRects(const std::vector<Rect>& rects) {
    return rects.empty() ? NULLREGION : rects.size() == 1 ? SIMPLEREGION : COMPLEXREGION;
}

// Combines a rectangle into the clip, starting from the whole device area
// when there is no clip yet.
int combineClipRect(Hdc hdc, const Rect& rc, int op) {
    // The temporary region stays ours: extSelectClipRgn only reads it, so it is deleted here
    // whatever the result.
    if (!hdc) return REGION_ERROR;
    Hrgn r = createRectRgn(rc.left, rc.top, rc.right, rc.bottom);
    int kind = extSelectClipRgn(hdc, r, op);
    deleteRgn(r);
    return kind;
}

}  // namespace

Bitmap::~Bitmap() { std::free(pixels); }

// Takes long long so that callers can add an origin and a size without overflow. Clamping to
// +-2^29 keeps a width within 2^30, which fits an int. A rectangle wholly beyond the limit
// collapses, for example x = 2147483647 with w = 10 puts both edges at 536870912, and comes back
// as the zero rectangle.
Rect clampedRect(long long left, long long top, long long right, long long bottom) {
    auto c = [](long long v) { return int(std::clamp<long long>(v, -(1LL << 29), 1LL << 29)); };
    Rect r{c(left), c(top), c(right), c(bottom)};
    if (r.empty()) return Rect{};
    return r;
}

// ---- surfaces ----

Surface::Surface(Dc* dc, const Rect* bound) : dc_(dc) {
    if (!dc) return;
    std::vector<Rect> base;
    if (dc->kind == DcKind::Memory) {
        Bitmap* b = dc->state.bitmap;
        if (!b || !b->pixels) return;
        pixels_ = b->pixels;
        stride_ = b->width;
        bitmap_ = b;
        base.push_back(Rect{0, 0, b->width, b->height});
    } else if (dc->kind == DcKind::Window) {
        if (!lockWindowTarget(dc->hwnd, wt_)) return;
        // Set before the target is checked, so that the destructor unlocks the window even when
        // the next line gives up.
        locked_ = true;
        if (!wt_.pixels || wt_.fbWidth <= 0 || wt_.fbHeight <= 0 || wt_.stride < wt_.fbWidth) return;
        const Rect fb{0, 0, wt_.fbWidth, wt_.fbHeight};
        const long long ox = wt_.originX, oy = wt_.originY;
        const Rect client = intersect(
            clampedRect(ox, oy, ox + std::max(0, wt_.clientWidth), oy + std::max(0, wt_.clientHeight)), fb);
        // Visible rectangles arrive in framebuffer coordinates and are cut to the client area
        // first, then shifted to client coordinates. With the client origin at x = 100, a visible
        // span of 120..200 becomes 20..100.
        for (const Rect& v : wt_.visible) {
            Rect r = intersect(intersect(v, client), fb);
            if (r.empty()) continue;
            base.push_back(Rect{int(r.left - ox), int(r.top - oy), int(r.right - ox), int(r.bottom - oy)});
        }
        pixels_ = wt_.pixels;
        stride_ = wt_.stride;
        offX_ = wt_.originX;
        offY_ = wt_.originY;
    } else {
        return;
    }

    const Hrgn clip = dc->state.clip;
    if (!dc->limit && !clip && base.size() == 1) {
        // The usual case: a bitmap with no clip.
        Rect r = bound ? intersect(base[0], *bound) : base[0];
        if (!r.empty()) clip_.push_back(r);
        return;
    }
    // From here the area is built as a region, because a window may show several rectangles or
    // none, and the limit and clip may have any shape. Both are only read; the results go into the
    // temporary region.
    Hrgn rgn = createRectsRgn(base.data(), int(base.size()));
    if (dc->limit) combineRgn(rgn, rgn, dc->limit, RGN_AND);
    if (clip) combineRgn(rgn, rgn, clip, RGN_AND);
    if (bound) {
        Hrgn b = createRectRgn(bound->left, bound->top, bound->right, bound->bottom);
        combineRgn(rgn, rgn, b, RGN_AND);
        deleteRgn(b);
    }
    clip_ = regionRects(rgn);
    deleteRgn(rgn);
}

Surface::~Surface() {
    if (!locked_) return;
    Rect fbChanged{};
    // Changes were collected in client coordinates, so the origin is added back before they are
    // reported. When nothing was drawn an empty rectangle is passed, and the unlock still happens.
    if (!changed_.empty())
        fbChanged = Rect{changed_.left + offX_, changed_.top + offY_, changed_.right + offX_,
                         changed_.bottom + offY_};
    unlockWindowTarget(dc_->hwnd, fbChanged);
}

void Surface::changed(const Rect& r) {
    changed_ = unite(changed_, r);
}

// The full area that stands in for a missing clip. For a window it is the whole client area,
// hidden parts included, with its size read at the moment of the call. A screen DC has an empty
// one.
Rect deviceArea(Dc* dc) {
    if (!dc) return Rect{};
    if (dc->kind == DcKind::Memory) {
        const Bitmap* b = dc->state.bitmap;
        return b ? Rect{0, 0, b->width, b->height} : Rect{};
    }
    if (dc->kind == DcKind::Window) {
        WindowTarget wt;
        if (!lockWindowTarget(dc->hwnd, wt)) return Rect{};
        Rect r{0, 0, std::max(0, wt.clientWidth), std::max(0, wt.clientHeight)};
        unlockWindowTarget(dc->hwnd, Rect{});
        return r;
    }
    return Rect{};
}

// ---- device contexts ----

Hdc createCompatibleDC(Hdc) { return newDc(DcKind::Memory); }

bool deleteDC(Hdc hdc) {
    if (!hdc) return false;
    freeDc(hdc);
    return true;
}

Hdc getDC(Hwnd hwnd) { return getDCEx(hwnd, nullptr); }

Hdc getDCEx(Hwnd hwnd, Hrgn limit) {
    if (!hwnd) return newDc(DcKind::Screen);
    WindowTarget wt;
    // Locking serves only as a test that the window is live, so it is undone at once with nothing
    // reported as changed. The DC holds no lock between calls; Surface takes it again for each
    // drawing.
    if (!lockWindowTarget(hwnd, wt)) return nullptr;
    unlockWindowTarget(hwnd, Rect{});
    Dc* dc = newDc(DcKind::Window);
    if (!dc) return nullptr;
    dc->hwnd = hwnd;
    if (limit) dc->limit = copyRgn(limit);
    return dc;
}

int releaseDC(Hwnd, Hdc hdc) {
    if (!hdc) return 0;
    freeDc(hdc);
    return 1;
}

Hwnd windowFromDC(Hdc hdc) { return hdc && hdc->kind == DcKind::Window ? hdc->hwnd : nullptr; }

int saveDC(Hdc hdc) {
    if (!hdc) return 0;
    // The copy goes on the stack and the DC keeps its current state, so drawing carries on
    // unchanged after a save.
    hdc->saved.push_back(copyState(hdc->state));
    return int(hdc->saved.size());
}

bool restoreDC(Hdc hdc, int level) {
    if (!hdc || level == 0) return false;
    const long long n = (long long)hdc->saved.size();
    // Levels count from 1, and negative ones count back from the top. With three saves, level 1
    // gives index 0, while -1 gives 3 - 1 = index 2; -4 gives -1 and is refused.
    const long long index = level > 0 ? (long long)level - 1 : n + level;
    if (index < 0 || index >= n) return false;
    // The target's references move to installState, so its slot is removed without dropState.
    // Later saves are dropped because nothing else will release them. The restored level is gone
    // too: after restoring level 2 of 3, only level 1 remains.
    DcState target = hdc->saved[size_t(index)];
    for (size_t i = size_t(index) + 1; i < hdc->saved.size(); ++i) dropState(hdc->saved[i]);
    hdc->saved.resize(size_t(index));
    installState(hdc, target);
    return true;
}

bool gdiFlush() { return true; }

// ---- bitmaps ----

Hbitmap createDIBSection(int width, int height, uint32_t** pixels) {
    // Cleared first, so the caller gets a null pointer on every failure path.
    if (pixels) *pixels = nullptr;
    // The product is taken in long long, since two large ints would overflow before the
    // comparison.
    if (width <= 0 || height <= 0 || (long long)width * height > kMaxPixels) return nullptr;
    auto* mem = static_cast<uint32_t*>(std::calloc(size_t(width) * size_t(height), sizeof(uint32_t)));
    if (!mem) return nullptr;
    auto* b = new (std::nothrow) Bitmap;
    if (!b) {
        std::free(mem);
        return nullptr;
    }
    b->width = width;
    b->height = height;
    b->pixels = mem;
    if (pixels) *pixels = mem;
    return b;
}

bool deleteBitmap(Hbitmap bmp) {
    if (!bmp || bmp->stock || bmp->deleted) return false;
    {
        std::lock_guard<std::mutex> lock(selectionLock());
        // Set under the lock, so that selectBitmap in another thread either finishes first and is
        // undone below, or sees the flag and fails.
        bmp->deleted = true;
        if (Dc* dc = bmp->selectedIn) {
            dc->state.bitmap = stockBitmapObject();
            bmp->selectedIn = nullptr;
            gdiRelease(bmp);   // the DC's reference; the maker's is still held
        }
        // The pixels go now, even if a saved DC state still refers to the Bitmap object. Nulling
        // the pointer keeps the destructor from freeing them again and makes drawing calls turn
        // the bitmap down.
        std::free(bmp->pixels);
        bmp->pixels = nullptr;
    }
    gdiRelease(bmp);
    return true;
}

bool getBitmapInfo(Hbitmap bmp, BitmapInfo* info) {
    if (!bmp || !info || bmp->deleted) return false;
    info->width = bmp->width;
    info->height = bmp->height;
    info->stride = bmp->width;
    info->pixels = bmp->pixels;
    return true;
}

Hbitmap getStockBitmap() { return stockBitmapObject(); }

Hbitmap selectBitmap(Hdc hdc, Hbitmap bmp) {
    if (!hdc || !bmp || hdc->kind != DcKind::Memory) return nullptr;
    std::lock_guard<std::mutex> lock(selectionLock());
    Bitmap* cur = hdc->state.bitmap;
    // Reselecting the current bitmap changes no reference count and still returns it as the
    // previous one.
    if (bmp == cur) return cur;
    if (!bmp->stock && (bmp->deleted || (bmp->selectedIn && bmp->selectedIn != hdc))) return nullptr;
    if (cur && !cur->stock && cur->selectedIn == hdc) cur->selectedIn = nullptr;
    if (!bmp->stock) bmp->selectedIn = hdc;
    gdiAddRef(bmp);
    hdc->state.bitmap = bmp;
    // The maker still holds `cur` (a deleted bitmap is never current), so
    // handing it back after dropping our reference is safe.
    gdiRelease(cur);
    return cur;
}

Hbitmap getCurrentBitmap(Hdc hdc) {
    if (!hdc || hdc->kind != DcKind::Memory) return nullptr;
    return hdc->state.bitmap;
}

// ---- clipping ----

int selectClipRgn(Hdc hdc, Hrgn rgn) {
    if (!hdc) return REGION_ERROR;
    deleteRgn(hdc->state.clip);
    hdc->state.clip = rgn ? copyRgn(rgn) : nullptr;
    // No clip means unrestricted, which is reported as a single rectangle.
    if (!hdc->state.clip) return SIMPLEREGION;
    return getRgnBox(hdc->state.clip, nullptr);
}

int extSelectClipRgn(Hdc hdc, Hrgn rgn, int op) {
    if (!hdc) return REGION_ERROR;
    if (op == RGN_COPY) return selectClipRgn(hdc, rgn);
    if (!rgn || op < RGN_AND || op > RGN_DIFF) return REGION_ERROR;
    Hrgn cur = hdc->state.clip;
    // A region made here passes to the DC below. Starting from the device area is what gives
    // RGN_DIFF something to cut from: excluding 0..10 from a 100-pixel-wide bitmap leaves 10..100
    // on those rows.
    if (!cur) {
        const Rect a = deviceArea(hdc);
        cur = createRectRgn(a.left, a.top, a.right, a.bottom);
    }
    const int kind = combineRgn(cur, cur, rgn, op);
    hdc->state.clip = cur;
    return kind;
}

int intersectClipRect(Hdc hdc, int left, int top, int right, int bottom) {
    if (!hdc) return REGION_ERROR;
    const Rect rc = normalized(left, top, right, bottom);
    // It is not cut to the device area, so a larger bitmap selected later can use the full
    // rectangle, and a screen DC keeps the clip although its own area is empty.
    if (!hdc->state.clip) {
        // A first clip is the rectangle itself.
        hdc->state.clip = createRectRgn(rc.left, rc.top, rc.right, rc.bottom);
        return getRgnBox(hdc->state.clip, nullptr);
    }
    return combineClipRect(hdc, rc, RGN_AND);
}

int excludeClipRect(Hdc hdc, int left, int top, int right, int bottom) {
    return combineClipRect(hdc, normalized(left, top, right, bottom), RGN_DIFF);
}

int getClipRgn(Hdc hdc, Hrgn rgn) {
    if (!hdc || !rgn) return -1;
    if (!hdc->state.clip) return 0;
    combineRgn(rgn, hdc->state.clip, nullptr, RGN_COPY);
    return 1;
}

int getClipBox(Hdc hdc, Rect* box) {
    if (box) *box = Rect{};
    if (!hdc) return REGION_ERROR;
    // Building a Surface without a bound applies the same rules as real drawing. A DC without
    // pixels, such as one holding the stock bitmap, therefore gives NULLREGION.
    Surface s(hdc, nullptr);
    const auto& rects = s.clip();
    if (box) *box = boundingBox(rects);
    return kindOfRects(rects);
}

// ---- drawing ----

bool fillRect(Hdc hdc, const Rect& rc, uint32_t color) {
    if (!hdc || rc.empty()) return false;
    Surface s(hdc, &rc);
    if (!s.ok()) return false;
    // The top byte is replaced by 255, so 0x12345678 is stored as 0xFF345678.
    const uint32_t value = 0xFF000000u | (color & 0xFFFFFFu);
    for (const Rect& r : s.clip()) {
        for (int y = r.top; y < r.bottom; ++y) std::fill(s.row(y) + r.left, s.row(y) + r.right, value);
        s.changed(r);
    }
    return true;
}

bool bitBlt(Hdc dst, int x, int y, int w, int h, Hdc src, int sx, int sy) {
    if (!dst || !src || src->kind != DcKind::Memory || w <= 0 || h <= 0) return false;
    const Bitmap* sb = src->state.bitmap;
    if (!sb || !sb->pixels) return false;
    // Destination pixel (px, py) comes from source pixel (px - dx, py - dy).
    const long long dx = (long long)x - sx, dy = (long long)y - sy;
    // The second rectangle is the source bitmap placed in destination coordinates. For a bitmap 4
    // wide with x = 10, sx = -2 and w = 8, dx is 12, so 10..18 meets 12..16 and only those four
    // columns are copied. This also keeps every read inside the source.
    Rect area = intersect(clampedRect(x, y, (long long)x + w, (long long)y + h),
                              clampedRect(dx, dy, dx + sb->width, dy + sb->height));
    // Having nothing to copy counts as success.
    if (area.empty()) return true;
    Surface s(dst, &area);
    if (!s.ok()) return false;

    // Blitting a bitmap onto itself: read from a copy, so that no clip
    // rectangle reads pixels another one has already written.
    std::vector<uint32_t> copy;
    const uint32_t* from = sb->pixels;
    long long fromStride = sb->width;
    long long fromX = 0, fromY = 0;
    if (s.bitmap() == sb) {
        const int cw = area.width(), ch = area.height();
        copy.resize(size_t(cw) * size_t(ch));
        for (int row = 0; row < ch; ++row)
            std::memcpy(&copy[size_t(row) * cw],
                        sb->pixels + (area.top + row - dy) * sb->width + (area.left - dx),
                        size_t(cw) * sizeof(uint32_t));
        from = copy.data();
        fromStride = cw;
        fromX = area.left;   // copy column 0 is destination column area.left
        fromY = area.top;
    } else {
        fromX = dx;
        fromY = dy;
    }
    for (const Rect& r : s.clip()) {
        const size_t n = size_t(r.width()) * sizeof(uint32_t);
        // fromX and fromY translate destination coordinates to the buffer being read. A direct
        // blit with x = 10 and sx = 3 has fromX = 7, so column 10 reads source column 3.
        for (int py = r.top; py < r.bottom; ++py)
            std::memcpy(s.row(py) + r.left, from + (py - fromY) * fromStride + (r.left - fromX), n);
        s.changed(r);
    }
    return true;
}

uint32_t setTextColor(Hdc hdc, uint32_t color) {
    if (!hdc) return 0;
    const uint32_t old = hdc->state.textColor;
    // The top byte is dropped on storing, so getTextColor and the next call's return value carry
    // only red, green and blue.
    hdc->state.textColor = color & 0xFFFFFFu;
    return old;
}
uint32_t getTextColor(Hdc hdc) { return hdc ? hdc->state.textColor : 0; }

uint32_t setBkColor(Hdc hdc, uint32_t color) {
    if (!hdc) return 0;
    const uint32_t old = hdc->state.bkColor;
    hdc->state.bkColor = color & 0xFFFFFFu;
    return old;
}
uint32_t getBkColor(Hdc hdc) { return hdc ? hdc->state.bkColor : 0; }

int setBkMode(Hdc hdc, int mode) {
    // 0 is not a valid mode, so callers can tell a refusal from a previous mode.
    if (!hdc || (mode != TRANSPARENT && mode != OPAQUE)) return 0;
    const int old = hdc->state.bkMode;
    hdc->state.bkMode = mode;
    return old;
}
int getBkMode(Hdc hdc) { return hdc ? hdc->state.bkMode : 0; }

unsigned setTextAlign(Hdc hdc, unsigned align) {
    if (!hdc) return 0;
    const unsigned old = hdc->state.textAlign;
    hdc->state.textAlign = align;
    return old;
}
unsigned getTextAlign(Hdc hdc) { return hdc ? hdc->state.textAlign : 0; }

// ---- palettes ----

Hpalette createHalftonePalette(Hdc) { return new (std::nothrow) PaletteData; }

bool deletePalette(Hpalette pal) {
    if (!pal || pal->stock || pal->deleted) return false;
    // Marked before the release, because a DC that still has it selected keeps the object alive.
    // The flag then blocks a second delete and any new selection.
    pal->deleted = true;
    gdiRelease(pal);
    return true;
}

Hpalette selectPalette(Hdc hdc, Hpalette pal, bool) {
    if (!hdc || !pal || pal->deleted) return nullptr;
    PaletteData* prev = hdc->state.palette ? hdc->state.palette : stockPaletteObject();
    // The new reference comes before the old one is released, so that reselecting the current
    // palette cannot free it in between.
    gdiAddRef(pal);
    hdc->state.palette = pal;
    // A previous palette deleted by its owner lives only through our
    // reference: hand back the stock palette rather than a dead handle.
    if (prev->deleted) {
        gdiRelease(prev);
        return stockPaletteObject();
    }
    gdiRelease(prev);
    return prev;
}

unsigned realizePalette(Hdc) { return 0; }

}  // namespace plat
