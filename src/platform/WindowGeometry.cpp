// Showing, hiding, moving, sizing and stacking windows; hit testing and
// coordinates.
#include "platform/Window.h"

#include "platform/Input.h"
#include "platform/WindowInternal.h"

#include <algorithm>

namespace plat {
namespace wm {

// Children are stored bottom first, so the reverse walk meets the topmost one first. The first
// shown, enabled child containing the point decides the result, and siblings below it are not
// tried. A disabled child is passed over, so the point falls through to what lies under it or to
// the parent. Coordinates are rebased to the child's origin at each level: with a child at left
// 30, x = 45 becomes 15.
static Window* hitChildren(Window* w, int x, int y) {
    for (auto it = w->children.rbegin(); it != w->children.rend(); ++it) {
        Window* c = *it;
        if (!c->alive || !(c->style & WS_VISIBLE) || (c->style & WS_DISABLED)) continue;
        if (contains(c->rect, x, y)) return hitChildren(c, x - c->rect.left, y - c->rect.top);
    }
    return w;
}

Window* hitTest(Window* top, int x, int y) {
    // The right and bottom edges are exclusive: a window 100 wide accepts x from 0 to 99.
    if (!live(top) || x < 0 || y < 0 || x >= top->rect.width() || y >= top->rect.height())
        return nullptr;
    return hitChildren(top, x, y);
}

// Reports the geometry as it is now, not as the caller computed it, since earlier messages may
// have moved the window again. The lock is dropped before the call because window procedures run
// with no lock held. The WindowPos lives on this stack frame, so a procedure must not keep the
// pointer.
void sendWindowPosChanged(Window* w, uint32_t swpFlags) {
    WindowPos wp;
    {
        Lock g(mutex);
        if (!live(w)) return;
        wp.hwnd = w;
        wp.x = w->rect.left;
        wp.y = w->rect.top;
        wp.cx = w->rect.width();
        wp.cy = w->rect.height();
        wp.flags = swpFlags;
    }
    callProc(w, WM_WINDOWPOSCHANGED, 0, LParam(&wp));
}

void desktopMovedOrSized(Window* top, int x, int y, int w, int h, uint32_t swpFlags) {
    bool resized;
    {
        Lock g(mutex);
        if (!live(top)) return;
        resized = w != top->rect.width() || h != top->rect.height();
        top->rect = Rect{x, y, x + w, y + h};
    }
    // A pure move keeps the framebuffer and its contents. For a new size the mutex is released
    // first, because resizeFramebuffer takes the framebuffer lock, and lockWindowTarget takes that
    // one before the mutex.
    if (resized) {
        resizeFramebuffer(top, w, h);
        Lock g(mutex);
        invalidateTree(top, true);
    }
    sendWindowPosChanged(top, swpFlags);
}

}  // namespace wm

using namespace wm;

// The result tells whether the window was visible before the call, not whether the call worked:
// showing a hidden window gives false.
bool showWindow(Hwnd hwnd, int cmd) {
    // As on the original system, another thread's call is carried out by the
    // window's own thread.
    if (!onMainThread()) {
        if (!mainThread.load()) return false;
        return wm::callOnMainThread([hwnd, cmd] { return LResult(showWindow(hwnd, cmd)); }) != 0;
    }
    Window* w = liveWindow(hwnd);
    if (!w) return false;
    bool wasVisible, top;
    {
        Lock g(mutex);
        wasVisible = (w->style & WS_VISIBLE) != 0;
        top = w->parent == nullptr;
    }
    if (cmd == SW_HIDE) {
        if (!wasVisible) return false;
        callProc(w, WM_SHOWWINDOW, 0, 0);
        {
            Lock g(mutex);
            // The procedure has just run without the lock and may have destroyed the window, so it
            // is checked again before its state is touched.
            if (!live(w)) return true;
            exposeInParent(w, w->rect);
            w->style &= ~WS_VISIBLE;
        }
        if (w->sdl) SDL_HideWindow(w->sdl);
        wake();
        sendWindowPosChanged(w, SWP_HIDEWINDOW | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER);
        return true;
    }
    // A command can be in several of these groups or in none. SW_MAXIMIZE first restores a
    // minimized window, then maximizes and activates it; SW_SHOWNA is in none, so it shows the
    // window without activating it.
    bool minimize = cmd == SW_MINIMIZE || cmd == SW_SHOWMINIMIZED || cmd == SW_SHOWMINNOACTIVE;
    bool restore = cmd == SW_RESTORE || cmd == SW_SHOWNORMAL || cmd == SW_MAXIMIZE;
    bool activate = cmd == SW_SHOW || cmd == SW_SHOWNORMAL || cmd == SW_RESTORE || cmd == SW_MAXIMIZE;
    bool changed = false;
    if (!wasVisible) {
        callProc(w, WM_SHOWWINDOW, 1, 0);
        {
            Lock g(mutex);
            if (!live(w)) return false;
            // The style bit must be set before invalidating, because invalidateLocked ignores a
            // window that is not visible and the first paint would be lost.
            w->style |= WS_VISIBLE;
            invalidateTree(w, true);
        }
        if (w->sdl) {
            SDL_ShowWindow(w->sdl);
            markAllDirty(w);
            fullscreenOnShow(w);
        }
        changed = true;
    }
    if (top) {
        bool wasMin;
        {
            Lock g(mutex);
            wasMin = w->minimized;
        }
        if (minimize && !wasMin) {
            {
                Lock g(mutex);
                w->minimized = true;
            }
            if (w->sdl) SDL_MinimizeWindow(w->sdl);
            changed = true;
        } else if (restore && wasMin) {
            {
                Lock g(mutex);
                w->minimized = false;
                invalidateTree(w, true);
            }
            if (w->sdl) SDL_RestoreWindow(w->sdl);
            changed = true;
        }
        if (cmd == SW_MAXIMIZE && w->sdl && (w->style & WS_THICKFRAME)) SDL_MaximizeWindow(w->sdl);
    }
    wake();
    if (changed)
        sendWindowPosChanged(w, (wasVisible ? 0u : uint32_t(SWP_SHOWWINDOW)) | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER);
    // Activation comes last, and the window is looked up again since WM_WINDOWPOSCHANGED may have
    // destroyed or minimized it.
    if (top && activate && isWindow(w) && !isIconic(w)) sendActivate(w, nullptr);
    return wasVisible;
}

bool isWindowVisible(Hwnd hwnd) {
    Window* w = asWindow(hwnd);
    Lock g(mutex);
    return live(w) && visibleChain(w);
}

bool isIconic(Hwnd hwnd) {
    Window* w = asWindow(hwnd);
    Lock g(mutex);
    return live(w) && w->minimized;
}

// Works in two stages: the model (rect, stacking order, topmost flag) changes under the mutex,
// then SDL calls and messages follow with it released. True means the window was live, even if
// nothing changed.
bool setWindowPos(Hwnd hwnd, Hwnd after, int x, int y, int cx, int cy, uint32_t flags) {
    if (!onMainThread()) {
        if (!mainThread.load()) return false;
        return wm::callOnMainThread([=] { return LResult(setWindowPos(hwnd, after, x, y, cx, cy, flags)); }) != 0;
    }
    Window* w = liveWindow(hwnd);
    if (!w) return false;
    Rect oldRect, newRect;
    bool top, changed = false, zChanged = false;
    bool setTopmost = false, topmostValue = false;
    {
        Lock g(mutex);
        top = !w->parent;
        oldRect = w->rect;
        newRect = oldRect;
        // The move carries the old size along, and the size step below then measures from the new
        // left and top, so either flag works alone. From {10,10,110,60}, moving to (30,20) gives
        // {30,20,130,70}; a cx of 80 then makes right 110.
        if (!(flags & SWP_NOMOVE)) {
            newRect.right = x + oldRect.width();
            newRect.bottom = y + oldRect.height();
            newRect.left = x;
            newRect.top = y;
        }
        if (!(flags & SWP_NOSIZE)) {
            newRect.right = newRect.left + std::max(cx, 0);
            newRect.bottom = newRect.top + std::max(cy, 0);
        }
        if (!(flags & SWP_NOZORDER)) {
            if (top) {
                // For a top-level window other values of `after` have no effect here.
                if (after == HWND_TOPMOST || after == HWND_NOTOPMOST) {
                    bool want = after == HWND_TOPMOST;
                    if (want != w->topmost) {
                        w->topmost = want;
                        setTopmost = true;
                        topmostValue = want;
                        zChanged = true;
                    }
                }
            } else {
                auto& sib = w->parent->children;
                // The new order is built in a copy so that an unchanged order causes no repaint
                // and no z-order report.
                std::vector<Window*> order = sib;
                order.erase(std::remove(order.begin(), order.end(), w), order.end());
                if (after == HWND_BOTTOM) {
                    order.insert(order.begin(), w);
                } else if (after == HWND_TOP || after == HWND_TOPMOST || after == HWND_NOTOPMOST) {
                    order.push_back(w);
                } else {
                    // With siblings A, B, C from the bottom, placing C after B gives A, C, B. If
                    // `after` is not a sibling, or is w itself (already taken out of the copy), w
                    // goes to the top.
                    auto it = std::find(order.begin(), order.end(), static_cast<Window*>(after));
                    if (it == order.end())
                        order.push_back(w);
                    else
                        order.insert(it, w);   // just below `after`
                }
                if (order != sib) {
                    sib.swap(order);
                    zChanged = true;
                    if (w->style & WS_VISIBLE) exposeInParent(w, w->rect);
                    invalidateTree(w, true);
                }
            }
        }
        bool moved = newRect.left != oldRect.left || newRect.top != oldRect.top;
        bool sized = newRect.width() != oldRect.width() || newRect.height() != oldRect.height();
        if (top && w->fullscreen) {
            // The switched display decides the size; keep it.
            newRect.right = newRect.left + oldRect.width();
            newRect.bottom = newRect.top + oldRect.height();
            sized = false;
        }
        if (moved || sized) {
            changed = true;
            w->rect = newRect;
            // Both places need painting: the old one shows what was beneath, and the new one may
            // overlap other siblings.
            if (!top && (w->style & WS_VISIBLE)) {
                exposeInParent(w, oldRect);
                exposeInParent(w, newRect);
            }
            // A moved child is painted again because its pixels lie in the top-level's framebuffer
            // at the old place. A top-level window that only moves takes its framebuffer along.
            if (sized) invalidateTree(w, true);
            else if (!top) invalidateTree(w, true);
        }
    }
    if (top && changed && w->sdl && !w->fullscreen) {
        bool sized = newRect.width() != oldRect.width() || newRect.height() != oldRect.height();
        Point at;
        int vw, vh;
        {
            Lock g(mutex);
            // The checks on the old size prevent a division by zero, and the 64-bit product cannot
            // overflow. A view 1280 wide over a client 640 wide becomes 1600 when the client grows
            // to 800.
            if (sized && w->viewW > 0 && oldRect.width() > 0 && oldRect.height() > 0) {
                // A scaled view keeps its scale.
                w->viewW = std::max(1, int(int64_t(w->viewW) * newRect.width() / oldRect.width()));
                w->viewH = std::max(1, int(int64_t(w->viewH) * newRect.height() / oldRect.height()));
            }
            viewSizeLocked(w, &vw, &vh);
            // Asked after the view size is updated, since the position centres the client area in
            // its view.
            at = viewPosFor(w, newRect.left, newRect.top);
        }
        if (sized) {
            // The client rect may be empty, but the SDL window is kept at least 1 by 1.
            SDL_SetWindowSize(w->sdl, std::max(vw, 1), std::max(vh, 1));
            resizeFramebuffer(w, newRect.width(), newRect.height());
        }
        SDL_SetWindowPosition(w->sdl, at.x, at.y);
    }
    if (setTopmost && w->sdl) SDL_SetWindowAlwaysOnTop(w->sdl, topmostValue ? SDL_TRUE : SDL_FALSE);
    wake();
    // If both flags are given, hiding wins. showWindow sends its own position message, which is
    // why these two flags are removed from the one below.
    if (flags & SWP_HIDEWINDOW) showWindow(w, SW_HIDE);
    else if (flags & SWP_SHOWWINDOW) showWindow(w, (flags & SWP_NOACTIVATE) ? SW_SHOWNA : SW_SHOW);
    if (changed || zChanged) {
        uint32_t f = flags & ~(SWP_SHOWWINDOW | SWP_HIDEWINDOW);
        // The flags describe what really happened: a call asking for a move to the current place
        // is reported with SWP_NOMOVE.
        if (newRect.left == oldRect.left && newRect.top == oldRect.top) f |= SWP_NOMOVE;
        if (newRect.width() == oldRect.width() && newRect.height() == oldRect.height()) f |= SWP_NOSIZE;
        if (!zChanged) f |= SWP_NOZORDER;
        sendWindowPosChanged(w, f);
    }
    return true;
}

bool getClientRect(Hwnd hwnd, Rect* rc) {
    Window* w = asWindow(hwnd);
    Lock g(mutex);
    if (!live(w) || !rc) return false;
    *rc = Rect{0, 0, w->rect.width(), w->rect.height()};
    return true;
}

bool getWindowRect(Hwnd hwnd, Rect* rc) {
    Window* w = asWindow(hwnd);
    Lock g(mutex);
    if (!live(w) || !rc) return false;
    // A child's rect is relative to its parent, so the origin is found through its ancestors. A
    // child at (10,20) in a top-level at (100,50), 30 by 40 in size, gives {110,70,140,110}.
    Point o = clientOriginOnScreen(w);
    *rc = Rect{o.x, o.y, o.x + w->rect.width(), o.y + w->rect.height()};
    return true;
}

bool clientToScreen(Hwnd hwnd, Point* pt) {
    Window* w = asWindow(hwnd);
    Lock g(mutex);
    if (!live(w) || !pt) return false;
    Point o = clientOriginOnScreen(w);
    pt->x += o.x;
    pt->y += o.y;
    return true;
}

bool screenToClient(Hwnd hwnd, Point* pt) {
    Window* w = asWindow(hwnd);
    Lock g(mutex);
    if (!live(w) || !pt) return false;
    Point o = clientOriginOnScreen(w);
    pt->x -= o.x;
    pt->y -= o.y;
    return true;
}

// Window rects here hold the client area without a frame, so there is nothing to add and the
// rectangle stays as it was.
bool adjustWindowRectEx(Rect* rc, uint32_t, bool, uint32_t) { return rc != nullptr; }

}  // namespace plat
