// Display modes, full-screen switching, work area and colour depth.
#include "platform/Display.h"

#include "platform/Sync.h"
#include "platform/Window.h"
#include "platform/WindowInternal.h"
#include "platform/X11Probe.h"

#include <algorithm>
#include <cstdio>
#include <vector>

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

// The modes a display offers the program: its own, and the picture's
// 640 by 480 at 32 bits wherever the display has no such mode: switching
// to any of them covers the screen with the scaled picture, so a monitor
// never changes its real mode.
std::vector<SDL_DisplayMode> offeredModes(int display) {
    std::vector<SDL_DisplayMode> out;
    int n = SDL_GetNumDisplayModes(display);
    bool picture = false;
    for (int i = 0; i < n; ++i) {
        SDL_DisplayMode m;
        if (SDL_GetDisplayMode(display, i, &m) != 0) continue;
        out.push_back(m);
        if (m.w == 640 && m.h == 480 && SDL_BYTESPERPIXEL(m.format) == 4) picture = true;
    }
    if (!picture) {
        SDL_DisplayMode m{};
        SDL_GetDesktopDisplayMode(display, &m);
        m.format = SDL_PIXELFORMAT_RGB888;
        m.w = 640;
        m.h = 480;
        out.push_back(m);
    }
    return out;
}

bool refuseForTesting = false;

// The screen the window covers: the display's bounds.
Rect displayRect(Window* w) {
    SDL_Rect b{0, 0, 0, 0};
    SDL_GetDisplayBounds(displayOf(w), &b);
    return Rect{b.x, b.y, b.x + b.w, b.y + b.h};
}

// Where the window really is. SDL reports a full-screen window's new size
// at once, whatever the desktop did; on X11 the server knows.
Rect realRect(Window* w) {
    Rect r;
    if (x11WindowRect(w->sdl, &r)) return r;
    int x = 0, y = 0, ww = 0, wh = 0;
    SDL_GetWindowPosition(w->sdl, &x, &y);
    SDL_GetWindowSize(w->sdl, &ww, &wh);
    return Rect{x, y, x + ww, y + wh};
}

// Whether the window really covers its screen; give the desktop a moment.
bool switchHeld(Window* w) {
    uint64_t until = nowMs() + 400;
    bool x11 = videoDriver == "x11";
    for (;;) {
        SDL_PumpEvents();   // no messages are sent from here
        Rect want = displayRect(w), got = realRect(w);
        bool ok = got.width() == want.width() && got.height() == want.height() &&
                  (!x11 || (got.left == want.left && got.top == want.top));
        if (ok) return true;
        if (nowMs() >= until) return false;
        sleep(10);
    }
}

// Covers the screen: SDL's desktop full screen, or, where no window
// manager would carry that out (a bare X server), a borderless window over
// the display.
bool cover(Window* w) {
    if (videoDriver == "x11" && !x11HasWindowManager(w->sdl)) {
        Rect d = displayRect(w);
        {
            Lock g(mutex);
            w->covering = true;
        }
        SDL_SetWindowBordered(w->sdl, SDL_FALSE);
        SDL_SetWindowPosition(w->sdl, d.left, d.top);
        SDL_SetWindowSize(w->sdl, d.width(), d.height());
        return true;
    }
    return SDL_SetWindowFullscreen(w->sdl, SDL_WINDOW_FULLSCREEN_DESKTOP) == 0;
}

void leaveFullscreen(Window* w) {
    bool covered;
    {
        Lock g(mutex);
        covered = w->covering;
        w->covering = false;
    }
    if (w->sdl) {
        if (covered)
            SDL_SetWindowBordered(w->sdl, (w->style & WS_CAPTION) ? SDL_TRUE : SDL_FALSE);
        else
            SDL_SetWindowFullscreen(w->sdl, 0);
    }
    Rect back;
    int vw, vh;
    Point at;
    {
        Lock g(mutex);
        w->fullscreen = false;
        w->fullscreenPending = false;
        back = w->windowedRect;
        if (!back.empty()) w->rect = back;
        viewSizeLocked(w, &vw, &vh);
        at = viewPosFor(w, w->rect.left, w->rect.top);
    }
    if (!back.empty()) resizeFramebuffer(w, back.width(), back.height());
    if (w->sdl) {
        SDL_SetWindowSize(w->sdl, std::max(vw, 1), std::max(vh, 1));
        SDL_SetWindowPosition(w->sdl, at.x, at.y);
    }
    markAllDirty(w);
    Lock g(mutex);
    invalidateLocked(w, nullptr, true, true);
}

}  // namespace

bool enumDisplaySettings(int index, DevMode* mode) {
    if (!mode || !ensureVideo()) return false;
    SDL_DisplayMode m;
    if (index == ENUM_CURRENT_SETTINGS) {
        if (SDL_GetCurrentDisplayMode(0, &m) != 0) return false;
    } else {
        std::vector<SDL_DisplayMode> modes = offeredModes(0);
        if (index < 0 || index >= int(modes.size())) return false;
        m = modes[size_t(index)];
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
    bool offered = false;
    for (const SDL_DisplayMode& m : offeredModes(displayOf(w)))
        if (m.w == width && m.h == height) offered = true;
    if (!offered) return DISP_CHANGE_BADMODE;
    if (!w || !w->sdl) return DISP_CHANGE_FAILED;
    bool visible;
    {
        Lock g(mutex);
        if (w->fullscreen) return DISP_CHANGE_SUCCESSFUL;   // every mode looks the same: the screen, covered
        w->windowedRect = w->rect;
        visible = (w->style & WS_VISIBLE) != 0;
    }
    if (refuseForTesting || !cover(w)) {
        leaveFullscreen(w);
        return DISP_CHANGE_FAILED;
    }
    {
        Lock g(mutex);
        w->fullscreen = true;
        w->fullscreenW = width;
        w->fullscreenH = height;
        w->fullscreenPending = !visible;
    }
    markAllDirty(w);
    if (!visible) return DISP_CHANGE_SUCCESSFUL;   // checked when shown
    if (!switchHeld(w)) {
        leaveFullscreen(w);
        return DISP_CHANGE_FAILED;
    }
    return DISP_CHANGE_SUCCESSFUL;
}

void refuseFullScreenForTesting(bool refuse) { refuseForTesting = refuse; }

bool isDisplaySwitched() {
    Lock g(mutex);
    for (Window* t : topLevels)
        if (t->fullscreen) return true;
    return false;
}

namespace wm {

void fullscreenOnShow(Window* w) {
    {
        Lock g(mutex);
        if (!w->fullscreenPending) return;
        w->fullscreenPending = false;
    }
    if (!switchHeld(w)) {
        std::fprintf(stderr, "window: the desktop kept the window from covering the screen; staying windowed\n");
        leaveFullscreen(w);
    }
}

void fullscreenOnDestroy(Window* w) {
    if (w->fullscreen && !w->covering && w->sdl) SDL_SetWindowFullscreen(w->sdl, 0);
    Lock g(mutex);
    w->fullscreen = false;
    w->covering = false;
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
