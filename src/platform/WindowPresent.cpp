// Presentation: each top-level framebuffer goes into a streaming texture
// (only its changed rectangles) and is drawn scaled into the window's
// view, aspect kept, black bars where the shapes differ; the mouse is
// mapped back through the same geometry.
#include "platform/Window.h"

#include "platform/Display.h"
#include "platform/WindowInternal.h"
#include "platform/X11Probe.h"

#include <algorithm>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace plat {
namespace wm {

namespace {

// A DRM render node we may open: a GPU a Wayland or KMS renderer can use.
bool renderNodeUsable() {
    for (int i = 128; i < 136; ++i) {
        char path[32];
        std::snprintf(path, sizeof path, "/dev/dri/renderD%d", i);
        int fd = ::open(path, O_RDWR | O_CLOEXEC);
        if (fd >= 0) {
            ::close(fd);
            return true;
        }
    }
    return false;
}

// Whether an accelerated renderer would really run on a GPU. Without one
// (Xvfb, a server without direct rendering) SDL's OpenGL path is a
// software rasteriser that costs ~90 MB to draw 640 by 480 pixels.
bool gpuPresent(Window* t) {
    if (videoDriver == "x11") return x11DirectRendering(t->sdl);
    if (videoDriver == "wayland" || videoDriver == "kmsdrm") return renderNodeUsable();
    return false;
}

SDL_Renderer* makeRenderer(Window* t) {
    SDL_Renderer* r = nullptr;
    const char* asked = SDL_GetHint(SDL_HINT_RENDER_DRIVER);   // the user's choice wins
    bool software = asked ? SDL_strcasecmp(asked, "software") == 0 : !gpuPresent(t);
    if (!software) r = SDL_CreateRenderer(t->sdl, -1, asked ? 0 : SDL_RENDERER_ACCELERATED);
    if (!r) {
        // The window's own framebuffer, without SDL probing OpenGL to decide.
        SDL_SetHintWithPriority(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0", SDL_HINT_DEFAULT);
        r = SDL_CreateRenderer(t->sdl, -1, SDL_RENDERER_SOFTWARE);
    }
    // Wayland windows have no framebuffer of their own: whatever renders.
    if (!r) r = SDL_CreateRenderer(t->sdl, -1, 0);
    if (!r) std::fprintf(stderr, "window: no renderer: %s\n", SDL_GetError());
    return r;
}

// A renderer and a texture of the framebuffer's size (under the
// framebuffer lock); *fresh when the texture was (re)made: all of it is due.
bool ensurePresenter(Window* t, int w, int h, bool* fresh) {
    *fresh = false;
    if (!t->renderer && !t->presenterFailed) {
        t->renderer = makeRenderer(t);
        t->presenterFailed = t->renderer == nullptr;
    }
    if (!t->renderer) return false;
    if (t->texture && (t->textureW != w || t->textureH != h)) {
        SDL_DestroyTexture(t->texture);
        t->texture = nullptr;
    }
    if (!t->texture && w > 0 && h > 0) {
        // No alpha: the picture is opaque whatever the drawing left in the top byte.
        t->texture = SDL_CreateTexture(t->renderer, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STREAMING, w, h);
        if (!t->texture) return false;
        SDL_SetTextureBlendMode(t->texture, SDL_BLENDMODE_NONE);
        t->textureW = w;
        t->textureH = h;
        *fresh = true;
    }
    return t->texture != nullptr;
}

void draw(Window* t) {
    View v = currentView(t);
    SDL_SetRenderDrawColor(t->renderer, 0, 0, 0, 255);
    SDL_RenderClear(t->renderer);
    if (!v.picture.empty()) {
        SDL_SetTextureScaleMode(t->texture, v.wholeFactor ? SDL_ScaleModeNearest : SDL_ScaleModeLinear);
        SDL_Rect dst{v.picture.left, v.picture.top, v.picture.width(), v.picture.height()};
        SDL_RenderCopy(t->renderer, t->texture, nullptr, &dst);
    }
    SDL_RenderPresent(t->renderer);
}

}  // namespace

bool scaledView(Window* top) { return !(top->style & WS_THICKFRAME); }

void viewSizeLocked(Window* top, int* w, int* h) {
    bool own = scaledView(top) && top->viewW > 0 && top->viewH > 0;
    *w = own ? top->viewW : top->rect.width();
    *h = own ? top->viewH : top->rect.height();
}

Point viewPosFor(Window* top, int x, int y) {
    int vw, vh;
    viewSizeLocked(top, &vw, &vh);
    return Point{x - (vw - top->rect.width()) / 2, y - (vh - top->rect.height()) / 2};
}

Point clientPosFor(Window* top, int viewX, int viewY) {
    int vw, vh;
    viewSizeLocked(top, &vw, &vh);
    return Point{viewX + (vw - top->rect.width()) / 2, viewY + (vh - top->rect.height()) / 2};
}

View currentView(Window* top) {
    int cw, ch;
    {
        Lock g(mutex);
        cw = top->rect.width();
        ch = top->rect.height();
    }
    int ww = 0, wh = 0, pw = 0, ph = 0;
    if (top->sdl) {
        SDL_GetWindowSize(top->sdl, &ww, &wh);
        if (!top->renderer || SDL_GetRendererOutputSize(top->renderer, &pw, &ph) != 0)
            SDL_GetWindowSizeInPixels(top->sdl, &pw, &ph);
    }
    return makeView(cw, ch, ww, wh, pw, ph);
}

Point mouseToClient(Window* top, int x, int y) { return viewToClient(currentView(top), x, y); }

void viewResized(Window* top, int, int) {
    if (!top->sdl) return;
    bool whole = (SDL_GetWindowFlags(top->sdl) & SDL_WINDOW_FULLSCREEN) != 0;
    Point to;
    bool moved = false;
    Rect r;
    {
        Lock g(mutex);
        if (!live(top)) return;
        whole = whole || top->fullscreen || top->covering;
        if (!whole) {
            // The size SDL has now, not the event's: later events may be queued behind it.
            int w = 0, h = 0, x = 0, y = 0;
            SDL_GetWindowSize(top->sdl, &w, &h);
            SDL_GetWindowPosition(top->sdl, &x, &y);
            top->viewW = std::max(w, 1);
            top->viewH = std::max(h, 1);
            to = clientPosFor(top, x, y);
            r = top->rect;
            moved = to.x != r.left || to.y != r.top;
        }
    }
    markAllDirty(top);
    // The client area stays at the view's centre.
    if (moved)
        desktopMovedOrSized(top, to.x, to.y, r.width(), r.height(), SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void dropPresenter(Window* top) {
    if (top->texture) SDL_DestroyTexture(top->texture);
    if (top->renderer) SDL_DestroyRenderer(top->renderer);
    top->texture = nullptr;
    top->renderer = nullptr;
    top->textureW = top->textureH = 0;
}

}  // namespace wm

using namespace wm;

void presentWindows() {
    if (!onMainThread() || !videoUp) return;
    std::vector<Window*> tops;
    {
        Lock g(mutex);
        tops = topLevels;
    }
    for (Window* t : tops) {
        if (!t->sdl) continue;
        {
            std::lock_guard<std::recursive_mutex> fg(t->fb.lock);
            Framebuffer& fb = t->fb;
            if (!fb.dirtyAll && fb.dirty.empty()) continue;
            bool fresh = false;
            if (!ensurePresenter(t, fb.width, fb.height, &fresh)) {
                fb.dirty.clear();
                fb.dirtyAll = false;
                continue;
            }
            Rect bounds{0, 0, fb.width, fb.height};
            std::vector<Rect> list;
            if (fb.dirtyAll || fresh)
                list.push_back(bounds);
            else
                for (const Rect& r : fb.dirty) {
                    Rect i = intersect(r, bounds);
                    if (!i.empty()) list.push_back(i);
                }
            fb.dirty.clear();
            fb.dirtyAll = false;
            for (const Rect& r : list) {
                SDL_Rect sr{r.left, r.top, r.width(), r.height()};
                SDL_UpdateTexture(t->texture, &sr, &fb.pixels[size_t(r.top) * fb.width + r.left], fb.width * 4);
            }
        }
        draw(t);
    }
}

bool getViewSize(Hwnd hwnd, int* width, int* height) {
    Window* w = asWindow(hwnd);
    Lock g(mutex);
    if (!live(w) || w->parent) return false;
    int vw, vh;
    viewSizeLocked(w, &vw, &vh);
    if (width) *width = vw;
    if (height) *height = vh;
    return true;
}

bool setViewSize(Hwnd hwnd, int width, int height) {
    if (!onMainThread()) return false;
    Window* w = liveWindow(hwnd);
    if (!w || width <= 0 || height <= 0) return false;
    Point at;
    bool apply;
    {
        Lock g(mutex);
        if (w->parent || !scaledView(w)) return false;
        w->viewW = width;
        w->viewH = height;
        at = viewPosFor(w, w->rect.left, w->rect.top);
        apply = !w->fullscreen && w->sdl;
    }
    if (apply) {
        SDL_SetWindowSize(w->sdl, width, height);
        SDL_SetWindowPosition(w->sdl, at.x, at.y);
        markAllDirty(w);
    }
    wake();
    return true;
}

namespace {
// The usable area of the display the window is on.
bool usableArea(Window* w, Rect* area) {
    if (!ensureVideo()) return false;
    int d = w && w->sdl ? SDL_GetWindowDisplayIndex(w->sdl) : 0;
    SDL_Rect r;
    if (SDL_GetDisplayUsableBounds(d < 0 ? 0 : d, &r) != 0) return false;
    *area = Rect{r.x, r.y, r.x + r.w, r.y + r.h};
    return true;
}
}  // namespace

bool defaultViewSize(Hwnd hwnd, int* width, int* height) {
    Window* w = liveWindow(hwnd);
    if (!w) return false;
    Rect area;
    if (!usableArea(w, &area)) return false;
    int cw, ch;
    {
        Lock g(mutex);
        cw = w->rect.width();
        ch = w->rect.height();
    }
    // About 85% of the screen: room for panels and the window's frame.
    int k = fittingFactor(cw, ch, area.width(), area.height(), 0.85);
    if (width) *width = cw * k;
    if (height) *height = ch * k;
    return true;
}

bool viewFits(Hwnd hwnd, int width, int height) {
    Window* w = liveWindow(hwnd);
    Rect area;
    if (!w || width <= 0 || height <= 0 || !usableArea(w, &area)) return false;
    return width <= area.width() && height <= area.height();
}

}  // namespace plat
