// Display modes, full-screen switching, work area and colour depth.
#include "platform/Display.h"

#include "platform/Sync.h"
#include "platform/Window.h"
#include "platform/WindowInternal.h"

#include <cstdio>

namespace plat {

using namespace wm;

namespace {

void toDevMode(const SDL_DisplayMode& m, DevMode* out) {
    *out = DevMode{};
    out->fields = DM_BITSPERPEL | DM_PELSWIDTH | DM_PELSHEIGHT | DM_DISPLAYFLAGS | DM_DISPLAYFREQUENCY;
    // Bits of storage, not of colour: a 24-bit desktop in 4-byte pixels is 32.
    out->bitsPerPel = uint32_t(SDL_BYTESPERPIXEL(m.format) * 8);
    out->pelsWidth = uint32_t(m.w);
    out->pelsHeight = uint32_t(m.h);
    out->displayFrequency = uint32_t(m.refresh_rate > 0 ? m.refresh_rate : 0);
}

int displayOf(Window* w) {
    int d = w && w->sdl ? SDL_GetWindowDisplayIndex(w->sdl) : 0;
    return d < 0 ? 0 : d;
}

// The window a switch applies to.
Window* switchTarget() {
    Lock g(mutex);
    if (live(active) && !active->parent) return active;
    for (Window* t : topLevels)
        if (live(t) && (t->style & WS_VISIBLE)) return t;
    for (Window* t : topLevels)
        if (live(t)) return t;
    return nullptr;
}

// Whether the window really has the switched size: the display must be in
// a mode of that size and the window as large. SDL reports the mode's size
// for the window at once, so give the desktop a moment and look at what it
// did to the display.
bool switchHeld(Window* w, int width, int height) {
    uint64_t until = nowMs() + 400;
    for (;;) {
        SDL_PumpEvents();   // no messages are sent from here
        SDL_DisplayMode cur;
        int ww = 0, wh = 0;
        SDL_GetWindowSize(w->sdl, &ww, &wh);
        bool ok = SDL_GetCurrentDisplayMode(displayOf(w), &cur) == 0 && cur.w == width &&
                  cur.h == height && ww == width && wh == height;
        if (ok) return true;
        if (nowMs() >= until) return false;
        sleep(10);
    }
}

void leaveFullscreen(Window* w) {
    if (w->sdl) SDL_SetWindowFullscreen(w->sdl, 0);
    Rect back;
    {
        Lock g(mutex);
        w->fullscreen = false;
        w->fullscreenPending = false;
        back = w->windowedRect;
        if (!back.empty()) w->rect = back;
    }
    if (!back.empty()) {
        resizeFramebuffer(w, back.width(), back.height());
        if (w->sdl) {
            SDL_SetWindowSize(w->sdl, std::max(back.width(), 1), std::max(back.height(), 1));
            SDL_SetWindowPosition(w->sdl, back.left, back.top);
        }
        Lock g(mutex);
        invalidateLocked(w, nullptr, true, true);
    }
}

}  // namespace

bool enumDisplaySettings(int index, DevMode* mode) {
    if (!mode || !ensureVideo()) return false;
    SDL_DisplayMode m;
    if (index == ENUM_CURRENT_SETTINGS) {
        if (SDL_GetCurrentDisplayMode(0, &m) != 0) return false;
    } else {
        if (index < 0 || index >= SDL_GetNumDisplayModes(0)) return false;
        if (SDL_GetDisplayMode(0, index, &m) != 0) return false;
    }
    toDevMode(m, mode);
    return true;
}

int changeDisplaySettings(const DevMode* mode, uint32_t flags) {
    // Display and window state belong to the main thread: another thread's
    // request is carried out there.
    if (!onMainThread() && mainThreadId() != 0) {
        DevMode copy;
        if (mode) copy = *mode;
        const DevMode* m = mode ? &copy : nullptr;
        return int(wm::callOnMainThread([m, flags] { return LResult(changeDisplaySettings(m, flags)); }));
    }
    if (!ensureVideo()) return DISP_CHANGE_FAILED;
    if (!mode) {
        std::vector<Window*> tops;
        {
            Lock g(mutex);
            tops = topLevels;
        }
        for (Window* t : tops)
            if (t->fullscreen || t->fullscreenPending) leaveFullscreen(t);
        return DISP_CHANGE_SUCCESSFUL;
    }
    if ((mode->fields & (DM_PELSWIDTH | DM_PELSHEIGHT)) != (DM_PELSWIDTH | DM_PELSHEIGHT))
        return DISP_CHANGE_BADMODE;
    int width = int(mode->pelsWidth), height = int(mode->pelsHeight);
    Window* w = switchTarget();
    int display = displayOf(w);
    // A mode of exactly that size, preferring the asked bits per pixel.
    SDL_DisplayMode chosen{};
    bool found = false;
    int n = SDL_GetNumDisplayModes(display);
    for (int i = 0; i < n; ++i) {
        SDL_DisplayMode m;
        if (SDL_GetDisplayMode(display, i, &m) != 0 || m.w != width || m.h != height) continue;
        bool bppMatch = !(mode->fields & DM_BITSPERPEL) ||
                        uint32_t(SDL_BYTESPERPIXEL(m.format) * 8) == mode->bitsPerPel;
        if (!found || bppMatch) {
            chosen = m;
            if (bppMatch) {
                found = true;
                break;
            }
            found = true;
        }
    }
    if (!found) return DISP_CHANGE_BADMODE;
    if (!w || !w->sdl) return DISP_CHANGE_FAILED;
    bool visible;
    {
        Lock g(mutex);
        if (w->fullscreen && w->fullscreenW == width && w->fullscreenH == height)
            return DISP_CHANGE_SUCCESSFUL;
        if (!w->fullscreen) w->windowedRect = w->rect;
        visible = (w->style & WS_VISIBLE) != 0;
    }
    chosen.refresh_rate = 0;   // the system picks the frequency
    if (SDL_SetWindowDisplayMode(w->sdl, &chosen) != 0 ||
        SDL_SetWindowFullscreen(w->sdl, SDL_WINDOW_FULLSCREEN) != 0) {
        SDL_SetWindowFullscreen(w->sdl, 0);
        return DISP_CHANGE_FAILED;
    }
    {
        Lock g(mutex);
        w->fullscreen = true;
        w->fullscreenW = width;
        w->fullscreenH = height;
        w->fullscreenPending = !visible;
    }
    if (!visible) return DISP_CHANGE_SUCCESSFUL;   // checked when shown
    if (!switchHeld(w, width, height)) {
        leaveFullscreen(w);
        return DISP_CHANGE_FAILED;
    }
    return DISP_CHANGE_SUCCESSFUL;
}

bool isDisplaySwitched() {
    Lock g(mutex);
    for (Window* t : topLevels)
        if (t->fullscreen) return true;
    return false;
}

namespace wm {

void fullscreenOnShow(Window* w) {
    int width, height;
    {
        Lock g(mutex);
        if (!w->fullscreenPending) return;
        w->fullscreenPending = false;
        width = w->fullscreenW;
        height = w->fullscreenH;
    }
    if (!switchHeld(w, width, height)) {
        std::fprintf(stderr, "window: the display kept its mode; staying windowed\n");
        leaveFullscreen(w);
    }
}

void fullscreenOnDestroy(Window* w) {
    if (w->fullscreen && w->sdl) SDL_SetWindowFullscreen(w->sdl, 0);
    Lock g(mutex);
    w->fullscreen = false;
    w->fullscreenPending = false;
}

bool fullscreenSwitchActive(Window* w) {
    Lock g(mutex);
    return w->fullscreen;
}

}  // namespace wm

bool getWorkArea(Rect* rc) {
    if (!rc) return false;
    SDL_Rect r;
    if (!ensureVideo() || SDL_GetDisplayUsableBounds(0, &r) != 0) {
        *rc = Rect{0, 0, 640, 480};
        return false;
    }
    *rc = Rect{r.x, r.y, r.x + r.w, r.y + r.h};
    return true;
}

bool systemParametersInfo(uint32_t action, uint32_t, void* pv, uint32_t) {
    if (action == SPI_GETWORKAREA) return getWorkArea(static_cast<Rect*>(pv));
    return false;
}

int getSystemMetrics(int index) {
    SDL_Rect r;
    if ((index != SM_CXSCREEN && index != SM_CYSCREEN) || !ensureVideo() ||
        SDL_GetDisplayBounds(0, &r) != 0)
        return 0;
    return index == SM_CXSCREEN ? r.w : r.h;
}

int screenBitsPerPixel() {
    SDL_DisplayMode m;
    if (!ensureVideo() || SDL_GetDesktopDisplayMode(0, &m) != 0) return 32;
    int bits = SDL_BYTESPERPIXEL(m.format) * 8;
    return bits > 0 ? bits : 32;
}

int screenPlanes() { return 1; }

}  // namespace plat
