/*
 * Creates the top-level window and moves it between a centred or remembered windowed place and a
 * 640 by 480 display mode. The fullScreen flag links the parts: setFullScreen changes the display
 * mode and the flag, then place positions an existing window to match, while create reads the flag
 * for a new one. Closing destroys the window directly, whereas dispose only posts a message to it.
 */
#include "gfx/Frame.h"

#include "gfx/Graphics.h"
#include "platform/Window.h"
#include <vector>

using lang::classNameIs;

const uint32_t Frame::FRAME_STYLE = plat::WS_POPUP | plat::WS_CLIPCHILDREN | plat::WS_CAPTION |
                                    plat::WS_SYSMENU | plat::WS_MINIMIZEBOX | plat::WS_MAXIMIZEBOX;

Frame::Frame() : fullScreen(false), windowedAllowed(true) { focusWindow.store(nullptr); }

bool Frame::isInstanceOf(const char* name) {
    return classNameIs(name, "Frame") || Component::isInstanceOf(name);
}

void Frame::eraseBackground(Graphics* g) {
    g->setColor(&background);
    g->fillRect(0, 0, boundsRect.width, boundsRect.height);
}

// A null r gives a client area of zero size. With a work area of 1920 by 1040 at (0, 0) and a 640
// by 480 client, left is 960 - 320 = 640 and top is 520 - 240 = 280; the caption and border are
// then added around that.
bool Frame::create(Component* owner, lang::Rectangle* r) {
    int width = r ? r->width : 0, height = r ? r->height : 0;
    plat::Rect work;
    plat::systemParametersInfo(plat::SPI_GETWORKAREA, 0, &work, 0);
    int left = 0, top = 0;
    if (!fullScreen) {
        left = work.left + (work.right - work.left) / 2 - width / 2;
        top = work.top + (work.bottom - work.top) / 2 - height / 2;
    }
    plat::Rect rc{left, top, left + width, top + height};
    plat::adjustWindowRectEx(&rc, FRAME_STYLE, false, 0);

    // A desktop we cannot show a window on properly keeps us full-screen.
    int depth = plat::screenPlanes() * plat::screenBitsPerPixel();
    // An 8-bit desktop ends up here. Nothing in this class sets the flag back to true, so
    // setFullScreen(false) then leaves the mode as it is.
    if (depth != 16 && depth != 24 && depth != 32) windowedAllowed = false;

    plat::createWindow(fullScreen ? uint32_t(plat::WS_EX_TOPMOST) : 0u, CLASS_NAME, "", FRAME_STYLE, rc.left,
                       rc.top, rc.width(), rc.height(), owner ? owner->getHwnd() : nullptr,
                       static_cast<void*>(static_cast<Component*>(this)), 0);
    return hwnd != nullptr;
}

void Frame::dispose() {
    // Posting returns at once, so the window can still exist when dispose returns.
    if (plat::Hwnd h = hwnd) plat::postMessage(h, UM_DESTROY, 0, 0);
}

void Frame::onDestroy() {}

void Frame::onClose() {
    if (hwnd) plat::destroyWindow(hwnd);
}

void Frame::fullScreenKey() {}

void Frame::activate(bool active) {
    plat::Hwnd f = focusWindow.load();
    if (active && f) plat::postMessage(f, UM_SETFOCUS, 0, 0);
}

int Frame::chooseMode(const plat::DevMode* modes, int count) {
    int chosen = -1;
    for (int i = 0; i < count; i++) {
        const plat::DevMode& m = modes[i];
        if (m.pelsWidth != FULL_WIDTH || m.pelsHeight != FULL_HEIGHT) continue;
        if (m.bitsPerPel != 16 && m.bitsPerPel != 32) continue;
        if (chosen < 0) {
            chosen = i;
            continue;
        }
        const plat::DevMode& c = modes[chosen];
        if ((m.displayFlags & plat::DM_GRAYSCALE) && !(c.displayFlags & plat::DM_GRAYSCALE)) continue;
        if ((m.displayFlags & plat::DM_INTERLACED) && !(c.displayFlags & plat::DM_INTERLACED)) continue;
        // Going from 16 to 32 bits wins even at a lower refresh rate: 16 bits at 75 Hz followed by
        // 32 bits at 60 Hz gives index 1. In other cases only a higher rate replaces the choice,
        // so ties keep the earlier mode.
        if (c.bitsPerPel == 16 && m.bitsPerPel == 32)
            chosen = i;
        else if (m.displayFrequency > c.displayFrequency)
            chosen = i;
    }
    return chosen;
}

namespace {

bool requestMode(uint32_t bits) {
    plat::DevMode req;
    // Only the members named here are requested; the refresh rate of the chosen mode is not passed
    // on.
    req.fields = plat::DM_BITSPERPEL | plat::DM_PELSWIDTH | plat::DM_PELSHEIGHT;
    req.bitsPerPel = bits;
    req.pelsWidth = Frame::FULL_WIDTH;
    req.pelsHeight = Frame::FULL_HEIGHT;
    return plat::changeDisplaySettings(&req, plat::CDS_FULLSCREEN) == plat::DISP_CHANGE_SUCCESSFUL;
}

}  // namespace

void Frame::setFullScreen(bool on) {
    if (on == fullScreen) return;
    if (on) {
        plat::Rect was;
        // Read before the mode changes, because the switch itself can move or resize windows.
        bool known = hwnd && plat::getWindowRect(hwnd, &was);
        std::vector<plat::DevMode> modes;
        plat::DevMode m;
        for (int i = 0; plat::enumDisplaySettings(i, &m); i++) modes.push_back(m);
        int chosen = chooseMode(modes.data(), int(modes.size()));
        if (chosen >= 0 && requestMode(modes[size_t(chosen)].bitsPerPel)) fullScreen = true;
        // Reached when no listed mode qualified or the chosen one was refused.
        if (!fullScreen && requestMode(16)) fullScreen = true;
        if (fullScreen && known) {
            windowedPlace = was;
            haveWindowedPlace = true;
        }
    } else if (windowedAllowed) {
        plat::changeDisplaySettings(nullptr, 0);
        fullScreen = false;
    }
    place();
}

void Frame::place() {
    // Without a window the flag still counts: create reads it later.
    if (!hwnd) return;
    plat::Rect rc;
    plat::Hwnd after;
    if (fullScreen) {
        rc = plat::Rect{0, 0, FULL_WIDTH, FULL_HEIGHT};
        after = plat::HWND_TOPMOST;
    } else if (haveWindowedPlace) {
        // The player's place, not the centre: the window may have been moved.
        rc = windowedPlace;
        haveWindowedPlace = false;
        after = plat::HWND_NOTOPMOST;
        // This rectangle came from getWindowRect and already includes caption and border, so
        // adjusting it again would enlarge the window on each return.
        plat::setWindowPos(hwnd, after, rc.left, rc.top, rc.width(), rc.height(), 0);
        return;
    } else {
        plat::Rect work;
        plat::getWorkArea(&work);
        int left = work.left + (work.right - work.left) / 2 - clientSize.width / 2;
        int top = work.top + (work.bottom - work.top) / 2 - clientSize.height / 2;
        rc = plat::Rect{left, top, left + FULL_WIDTH, top + FULL_HEIGHT};
        after = plat::HWND_NOTOPMOST;
    }
    // Caption and border fall outside the screen in full-screen mode.
    plat::adjustWindowRectEx(&rc, FRAME_STYLE | plat::WS_VISIBLE, false, 0);
    plat::setWindowPos(hwnd, after, rc.left, rc.top, rc.width(), rc.height(), 0);
}
