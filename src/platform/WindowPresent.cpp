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
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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
    if (!asked || SDL_strcasecmp(asked, "software") != 0) r = SDL_CreateRenderer(t->sdl, -1, asked ? 0 : SDL_RENDERER_ACCELERATED);
    if (!r) r = SDL_CreateRenderer(t->sdl, -1, 0);
    if (!r) std::fprintf(stderr, "window: no renderer: %s\n", SDL_GetError());
    return r;
}

bool plainFormat(uint32_t f) { return f == SDL_PIXELFORMAT_RGB888 || f == SDL_PIXELFORMAT_ARGB8888; }

// How the window is presented: with a GPU (or a renderer the user asked
// for) through a renderer; without one into the window's own surface, by
// our own scaling, which costs a fraction of SDL's software renderer and
// loads no OpenGL. Wayland windows have no surface of their own: they
// always take a renderer.
void choosePresenter(Window* t) {
    using P = Window::Presenter;
    if (t->presenter != P::Undecided) return;
    if (!SDL_GetHint(SDL_HINT_RENDER_DRIVER) && !gpuPresent(t)) {
        // No OpenGL probe for SDL to decide how to give us the surface.
        SDL_SetHintWithPriority(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0", SDL_HINT_DEFAULT);
        SDL_Surface* s = SDL_GetWindowSurface(t->sdl);
        if (s && plainFormat(s->format->format)) {
            t->presenter = P::Surface;
            return;
        }
    }
    t->renderer = makeRenderer(t);
    t->presenter = t->renderer ? P::Renderer : P::None;
}

// A texture of the framebuffer's size (under the framebuffer lock); *fresh
// when it was (re)made: all of it is due.
bool ensureTexture(Window* t, int w, int h, bool* fresh) {
    *fresh = false;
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

void drawWithRenderer(Window* t) {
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

// One framebuffer row of w pixels, each k times across, opaque whatever
// the drawing left in the top byte: at memory speed, four pixels a store.
void widenRow(const uint32_t* src, int w, int k, uint32_t* d) {
    if (k == 1) return opaqueRow(src, w, d);
    int x = 0;
#if defined(__SSE2__)
    const __m128i opaque = _mm_set1_epi32(int(0xFF000000u));
    auto load = [&](int i) { return _mm_or_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i)), opaque); };
    auto put = [](uint32_t* at, __m128i v) { _mm_storeu_si128(reinterpret_cast<__m128i*>(at), v); };
    if (k == 2) {
        for (; x + 4 <= w; x += 4) {
            const __m128i p = load(x);
            put(d + 2 * x, _mm_unpacklo_epi32(p, p));
            put(d + 2 * x + 4, _mm_unpackhi_epi32(p, p));
        }
    } else if (k == 3) {
        for (; x + 4 <= w; x += 4) {
            const __m128i p = load(x);
            put(d + 3 * x, _mm_shuffle_epi32(p, _MM_SHUFFLE(1, 0, 0, 0)));
            put(d + 3 * x + 4, _mm_shuffle_epi32(p, _MM_SHUFFLE(2, 2, 1, 1)));
            put(d + 3 * x + 8, _mm_shuffle_epi32(p, _MM_SHUFFLE(3, 3, 3, 2)));
        }
    } else {
        // Whole stores of a splatted pixel; the last pixel's tail goes one by one.
        for (; x + 1 < w; ++x) {
            const __m128i p = _mm_set1_epi32(int(src[x] | 0xFF000000u));
            for (int i = 0; i < k; i += 4) put(d + size_t(x) * k + i, p);   // the next pixel's stores overwrite the overshoot
        }
    }
#endif
    for (; x < w; ++x) {
        const uint32_t p = src[x] | 0xFF000000u;
        for (int i = 0; i < k; ++i) d[size_t(x) * k + i] = p;
    }
}

// Client rectangle r of the framebuffer, each pixel k x k, to (dx, dy) of
// the surface: one row widened, then copied to the rows below it.
void copyScaled(const Framebuffer& fb, const Rect& r, int k, SDL_Surface* s, int dx, int dy) {
    const int w = r.width();
    for (int y = r.top; y < r.bottom; ++y) {
        const uint32_t* src = &fb.pixels[size_t(y) * fb.width + r.left];
        auto* first = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(s->pixels) +
                                                  size_t(dy + (y - r.top) * k) * s->pitch) + dx;
        widenRow(src, w, k, first);
        for (int i = 1; i < k; ++i)
            std::memcpy(reinterpret_cast<uint8_t*>(first) + size_t(i) * s->pitch, first, size_t(w) * k * 4);
    }
}

void fillBlack(SDL_Surface* s, const Rect& r) {
    if (r.empty()) return;
    SDL_Rect sr{r.left, r.top, r.width(), r.height()};
    SDL_FillRect(s, &sr, SDL_MapRGB(s->format, 0, 0, 0));
}

// Presents the framebuffer into the window surface (under the framebuffer
// lock), only the changed rectangles: at whole factors each pixel k x k,
// at other enlarging factors sharply (SharpScale.h), where every output
// pixel depends on at most two source pixels each way, so a part redrawn
// on its own meets its neighbours exactly. A picture smaller than the
// framebuffer is drawn whole, smoothly.
void presentToSurface(Window* t, Framebuffer& fb, std::vector<Rect> changed, bool all) {
    SDL_Surface* s = SDL_GetWindowSurface(t->sdl);   // made anew after a resize
    if (!s || !plainFormat(s->format->format) || fb.width <= 0 || fb.height <= 0) return;
    View v = currentView(t);
    v = makeView(fb.width, fb.height, v.windowW, v.windowH, s->w, s->h);
    const Rect& pic = v.picture;
    if (pic.empty()) return;
    if (s->w != t->shownW || s->h != t->shownH || pic.left != t->shownPicture.left ||
        pic.top != t->shownPicture.top || pic.width() != t->shownPicture.width() ||
        pic.height() != t->shownPicture.height())
        all = true;
    const bool sharp = !v.wholeFactor && pic.width() >= fb.width && pic.height() >= fb.height;
    if (!v.wholeFactor && !sharp) all = true;
    if (all) changed.assign(1, Rect{0, 0, fb.width, fb.height});
    std::vector<SDL_Rect> rects;
    if (SDL_MUSTLOCK(s)) SDL_LockSurface(s);
    if (all) {
        // The bars.
        fillBlack(s, Rect{0, 0, s->w, pic.top});
        fillBlack(s, Rect{0, pic.bottom, s->w, s->h});
        fillBlack(s, Rect{0, pic.top, pic.left, pic.bottom});
        fillBlack(s, Rect{pic.right, pic.top, s->w, pic.bottom});
    }
    if (v.wholeFactor) {
        int k = pic.width() / fb.width;
        for (const Rect& r : changed) {
            copyScaled(fb, r, k, s, pic.left + r.left * k, pic.top + r.top * k);
            rects.push_back(SDL_Rect{pic.left + r.left * k, pic.top + r.top * k, r.width() * k, r.height() * k});
        }
    } else if (sharp) {
        if (t->sharpX.srcLen != fb.width || t->sharpX.dstLen != pic.width()) t->sharpX = makeSharpAxis(fb.width, pic.width());
        if (t->sharpY.srcLen != fb.height || t->sharpY.dstLen != pic.height())
            t->sharpY = makeSharpAxis(fb.height, pic.height());
        auto* origin = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(s->pixels) + size_t(pic.top) * s->pitch) + pic.left;
        for (const Rect& r : changed) {
            int x0, x1, y0, y1;
            sharpSpan(t->sharpX, r.left, r.right, &x0, &x1);
            sharpSpan(t->sharpY, r.top, r.bottom, &y0, &y1);
            if (x0 >= x1 || y0 >= y1) continue;
            sharpScale(fb.pixels.data(), t->sharpX, t->sharpY, x0, x1, y0, y1, origin, s->pitch);
            rects.push_back(SDL_Rect{pic.left + x0, pic.top + y0, x1 - x0, y1 - y0});
        }
    } else {
        SDL_Surface* src = SDL_CreateRGBSurfaceWithFormatFrom(fb.pixels.data(), fb.width, fb.height, 32,
                                                              fb.width * 4, s->format->format);
        if (src) {
            SDL_Rect dst{pic.left, pic.top, pic.width(), pic.height()};
            SDL_SoftStretchLinear(src, nullptr, s, &dst);
            SDL_FreeSurface(src);
        }
    }
    if (SDL_MUSTLOCK(s)) SDL_UnlockSurface(s);
    t->shownW = s->w;
    t->shownH = s->h;
    t->shownPicture = pic;
    if (all)
        SDL_UpdateWindowSurface(t->sdl);
    else if (!rects.empty())
        SDL_UpdateWindowSurfaceRects(t->sdl, rects.data(), int(rects.size()));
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
        bool drawn = false;
        {
            std::lock_guard<std::recursive_mutex> fg(t->fb.lock);
            Framebuffer& fb = t->fb;
            if (!fb.dirtyAll && fb.dirty.empty()) continue;
            choosePresenter(t);
            Rect bounds{0, 0, fb.width, fb.height};
            bool all = fb.dirtyAll;
            std::vector<Rect> list;
            if (!all)
                for (const Rect& r : fb.dirty) {
                    Rect i = intersect(r, bounds);
                    if (!i.empty()) list.push_back(i);
                }
            fb.dirty.clear();
            fb.dirtyAll = false;
            if (t->presenter == Window::Presenter::Surface) {
                presentToSurface(t, fb, std::move(list), all);
            } else if (t->presenter == Window::Presenter::Renderer) {
                bool fresh = false;
                if (!ensureTexture(t, fb.width, fb.height, &fresh)) continue;
                if (all || fresh) list.assign(1, bounds);
                for (const Rect& r : list) {
                    SDL_Rect sr{r.left, r.top, r.width(), r.height()};
                    SDL_UpdateTexture(t->texture, &sr, &fb.pixels[size_t(r.top) * fb.width + r.left], fb.width * 4);
                }
                drawn = true;
            }
        }
        // The picture goes to the screen whole: a renderer's back buffer
        // holds nothing from the last frame.
        if (drawn) drawWithRenderer(t);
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
