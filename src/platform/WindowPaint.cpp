// Painting: invalid areas, WM_PAINT's device contexts and the top-level
// framebuffers drawn on through the window target (presented by
// WindowPresent.cpp).
#include "platform/Window.h"

#include "platform/Gdi.h"
#include "platform/Region.h"
#include "platform/WindowInternal.h"
#include "platform/WindowTarget.h"

#include <algorithm>
#include <cstring>

namespace plat {
namespace wm {

// A null rc means the whole client area. Nothing is recorded for a window that is hidden or has a
// hidden ancestor, so callers must make it visible first.
void invalidateLocked(Window* w, const Rect* rc, bool erase, bool children) {
    if (!live(w) || !visibleChain(w)) return;
    Rect client{0, 0, w->rect.width(), w->rect.height()};
    Rect r = rc ? intersect(*rc, client) : client;
    if (r.empty()) return;
    addArea(w->invalid, r);
    if (erase) w->eraseNeeded = true;
    // Children under the area are included unless the parent clips them out of its drawing and so
    // cannot paint over them.
    if (children && !(w->style & WS_CLIPCHILDREN)) {
        for (Window* c : w->children) {
            if (!live(c) || !(c->style & WS_VISIBLE)) continue;
            // The overlap is moved into the child's own coordinates: {10,10,50,50} over a child at
            // {30,30,80,80} overlaps in {30,30,50,50}, which becomes {0,0,20,20}.
            Rect cr = intersect(r, c->rect);
            if (cr.empty()) continue;
            cr.left -= c->rect.left;
            cr.right -= c->rect.left;
            cr.top -= c->rect.top;
            cr.bottom -= c->rect.top;
            invalidateLocked(c, &cr, erase, true);
        }
    }
}

void invalidateTree(Window* w, bool erase) {
    if (!live(w)) return;
    // Passes false for children and walks them itself, so that whole children are reached, even
    // under a WS_CLIPCHILDREN parent.
    invalidateLocked(w, nullptr, erase, false);
    for (Window* c : w->children) invalidateTree(c, erase);
}

// Where w may draw, in framebuffer pixels (under mutex).
static std::vector<Rect> visibleRects(Window* w) {
    std::vector<Rect> out;
    if (!live(w) || !visibleChain(w)) return out;
    Window* top = topOf(w);
    Point o = clientOriginInTop(w);
    Rect r{o.x, o.y, o.x + w->rect.width(), o.y + w->rect.height()};
    for (Window* a = w->parent; a; a = a->parent) {
        Point ao = clientOriginInTop(a);
        r = intersect(r, Rect{ao.x, ao.y, ao.x + a->rect.width(), ao.y + a->rect.height()});
    }
    // The rect can already have its new size while the framebuffer still has the old one, as
    // during setWindowPos; this keeps drawing inside the pixels that exist.
    r = intersect(r, Rect{0, 0, top->fb.width, top->fb.height});
    if (r.empty()) return out;
    out.push_back(r);
    if (w->style & WS_CLIPCHILDREN) {
        for (Window* c : w->children) {
            if (!live(c) || !(c->style & WS_VISIBLE)) continue;
            subtractRect(out, Rect{o.x + c->rect.left, o.y + c->rect.top,
                                   o.x + c->rect.right, o.y + c->rect.bottom});
        }
    }
    // The walk goes up through the ancestors because a window lying over an ancestor covers w as
    // well.
    for (Window* n = w; n->parent; n = n->parent) {
        if (!(n->style & WS_CLIPSIBLINGS)) continue;
        Window* p = n->parent;
        Point po = clientOriginInTop(p);
        auto it = std::find(p->children.begin(), p->children.end(), n);
        if (it == p->children.end()) continue;
        // Children are stored bottom first, so the entries after n are the ones above it.
        for (++it; it != p->children.end(); ++it) {
            Window* s = *it;
            if (!live(s) || !(s->style & WS_VISIBLE)) continue;
            subtractRect(out, Rect{po.x + s->rect.left, po.y + s->rect.top,
                                   po.x + s->rect.right, po.y + s->rect.bottom});
        }
    }
    return out;
}

// Keeps the picture's top left part and fills the rest with 0xFF000000. Rows are copied one by one
// because the row length changes: going from 4x3 to 6x2 copies two rows of 4 pixels, the second
// from index 4 to index 6.
void resizeFramebuffer(Window* top, int w, int h) {
    w = std::max(w, 0);
    h = std::max(h, 0);
    std::lock_guard<std::recursive_mutex> g(top->fb.lock);
    Framebuffer& fb = top->fb;
    if (fb.width == w && fb.height == h) return;
    std::vector<uint32_t> px(size_t(w) * size_t(h), 0xFF000000u);
    for (int y = 0; y < std::min(h, fb.height); ++y)
        std::memcpy(&px[size_t(y) * w], &fb.pixels[size_t(y) * fb.width],
                    sizeof(uint32_t) * size_t(std::min(w, fb.width)));
    fb.pixels.swap(px);
    fb.width = w;
    fb.height = h;
    // The old dirty rectangles refer to the former size; presenting everything replaces them.
    fb.dirty.clear();
    fb.dirtyAll = true;
}

void markAllDirty(Window* top) {
    std::lock_guard<std::recursive_mutex> g(top->fb.lock);
    top->fb.dirtyAll = true;
}

// Invalidates the area a child covers (its rect in parent coordinates) in
// its parent, so that what lies beneath is painted again.
void exposeInParent(Window* w, const Rect& r) {
    // A top-level window has no parent, so nothing is done for it.
    if (!w->parent) return;
    invalidateLocked(w->parent, &r, true, true);
}

}  // namespace wm

using namespace wm;

bool invalidateRect(Hwnd hwnd, const Rect* rc, bool erase) {
    Window* w = asWindow(hwnd);
    {
        Lock g(mutex);
        if (!live(w)) return false;
        invalidateLocked(w, rc, erase, true);
    }
    wake();
    return true;
}

// Only looks: the invalid area stays until beginPaint takes it. Separate areas are reported as one
// bounding box.
bool getUpdateRect(Hwnd hwnd, Rect* rc) {
    Window* w = asWindow(hwnd);
    Lock g(mutex);
    Rect b;
    if (live(w)) b = boundingBox(w->invalid);
    if (rc) *rc = b;
    return !b.empty();
}

bool updateWindow(Hwnd hwnd) {
    Window* w = asWindow(hwnd);
    bool need;
    {
        Lock g(mutex);
        if (!live(w)) return false;
        need = !w->invalid.empty() && visibleChain(w);
    }
    // Called directly rather than queued, so the painting is done on return. The procedure has to
    // call beginPaint, or the area stays invalid.
    if (need) callProc(w, WM_PAINT, 0, 0);
    return true;
}

Hdc beginPaint(Hwnd hwnd, PaintStruct* ps) {
    PaintStruct local;
    if (!ps) ps = &local;
    *ps = PaintStruct{};
    Window* w = asWindow(hwnd);
    std::vector<Rect> area;
    bool erase;
    {
        Lock g(mutex);
        if (!live(w)) return nullptr;
        // The area is taken out before any drawing, so whatever is invalidated during the painting
        // counts towards the next WM_PAINT.
        area.swap(w->invalid);
        erase = w->eraseNeeded;
        w->eraseNeeded = false;
    }
    Hrgn rgn = createRectRgn(0, 0, 0, 0);
    for (const Rect& r : area) {
        Hrgn one = createRectRgn(r.left, r.top, r.right, r.bottom);
        combineRgn(rgn, rgn, one, RGN_OR);
        deleteRgn(one);
    }
    Hdc hdc = getDCEx(w, rgn);
    deleteRgn(rgn);
    ps->hdc = hdc;
    ps->rcPaint = boundingBox(area);
    ps->erase = false;
    // A result of 0 means the procedure did not erase the background, and ps->erase then leaves
    // that to the caller. The area was clipped into the device context first, so erasing stays
    // within it.
    if (erase && hdc) ps->erase = callProc(w, WM_ERASEBKGND, WParam(hdc), 0) == 0;
    return hdc;
}

// The invalid area was already cleared by beginPaint, so only the device context is left to give
// back.
bool endPaint(Hwnd hwnd, const PaintStruct* ps) {
    if (!ps || !ps->hdc) return false;
    releaseDC(hwnd, ps->hdc);
    return true;
}

// Gives the pixels of the whole top-level window, even for a child handle. The size is written
// without regard to capacity, so a caller can pass null pixels to ask for it first. Capacity
// counts pixels, and a smaller buffer gets only the first ones.
bool readWindowPixels(Hwnd hwnd, int* width, int* height, uint32_t* pixels, int capacity) {
    Window* w = asWindow(hwnd);
    Window* top;
    {
        Lock g(mutex);
        if (!live(w)) return false;
        top = topOf(w);
    }
    std::lock_guard<std::recursive_mutex> fg(top->fb.lock);
    if (width) *width = top->fb.width;
    if (height) *height = top->fb.height;
    if (pixels) {
        size_t n = std::min<size_t>(top->fb.pixels.size(), size_t(std::max(capacity, 0)));
        std::memcpy(pixels, top->fb.pixels.data(), n * sizeof(uint32_t));
    }
    return true;
}

// ---- the window target ----

bool lockWindowTarget(Hwnd hwnd, WindowTarget& out) {
    Window* w = asWindow(hwnd);
    Window* top;
    {
        Lock g(mutex);
        if (!live(w)) return false;
        top = topOf(w);
    }
    // The framebuffer lock is taken before the mutex; the opposite order elsewhere could deadlock.
    // Waiting for it leaves time for the window to die, hence the second check. On success the
    // lock stays held until unlockWindowTarget, which must run on the same thread.
    top->fb.lock.lock();
    Lock g(mutex);
    if (!live(w)) {
        top->fb.lock.unlock();
        return false;
    }
    Framebuffer& fb = top->fb;
    out.pixels = fb.pixels.empty() ? nullptr : fb.pixels.data();
    out.stride = fb.width;
    out.fbWidth = fb.width;
    out.fbHeight = fb.height;
    Point o = clientOriginInTop(w);
    out.originX = o.x;
    out.originY = o.y;
    out.clientWidth = w->rect.width();
    out.clientHeight = w->rect.height();
    out.visible = visibleRects(w);
    return true;
}

void unlockWindowTarget(Hwnd hwnd, const Rect& changed) {
    Window* w = asWindow(hwnd);
    if (!w) return;
    Window* top;
    {
        Lock g(mutex);
        top = topOf(w);
    }
    Framebuffer& fb = top->fb;
    bool any = false;
    // The changed area is in framebuffer pixels, not in the window's client coordinates.
    Rect r = intersect(changed, Rect{0, 0, fb.width, fb.height});
    if (!r.empty()) {
        addArea(fb.dirty, r);
        any = true;
    }
    fb.lock.unlock();
    // Waking after the unlock lets the main thread take the framebuffer lock at once.
    if (any) wake();
}

}  // namespace plat
