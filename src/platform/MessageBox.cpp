// Message boxes over SDL_ShowMessageBox, with a standard-error fallback.
#include "platform/MessageBox.h"

#include "platform/Input.h"
#include "platform/Language.h"
#include "platform/Sync.h"
#include "platform/Window.h"
#include "platform/WindowInternal.h"
#include "platform/X11Probe.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

namespace plat {

using namespace wm;

namespace {

// Shows a modal box through SDL and returns the id of the chosen button, or prints the text to
// standard error and answers with the default button. On the main thread messageBox runs showBox
// directly; from another thread it passes the call to the main thread while video is available.
// showBox turns the type bits into a Spec and updates these atomics around the SDL call, and
// messageBoxStandIn reads them to decide whether an activation change belongs to a box.
std::atomic<int> boxesUp{0};
std::atomic<uint32_t> lastClosed{0};
std::atomic<bool> anyClosed{false};

// Stands on the other side of activation changes while a box is up.
Window* standIn() {
    static Window* w = [] {
        auto* s = new Window;
        s->internal = true;
        s->className = "#messagebox";
        std::lock_guard<std::recursive_mutex> g(mutex);
        s->ownerThread = mainThread.load();
        allWindows.push_back(s);
        windowSet.insert(s);
        return s;
    }();
    return w;
}

bool haveDisplay() {
    const char* drv = nullptr;
    if (videoAvailable()) drv = videoDriver.c_str();
    if (!drv || !*drv) drv = std::getenv("SDL_VIDEODRIVER");
    if (drv && (!std::strcmp(drv, "dummy") || !std::strcmp(drv, "offscreen") ||
                !std::strcmp(drv, "evdev")))
        return false;
    const char* x = std::getenv("DISPLAY");
    const char* wl = std::getenv("WAYLAND_DISPLAY");
    return (x && *x) || (wl && *wl);
}

// The buttons of one box type and what each way of closing it answers.
struct BoxButtons {
    int ids[2];
    const char* labels[2];
    int count;
    int def;        // index of the default button (Return)
    int onClose;    // Escape, the close button or the window manager
};

// TRANSLATORS: a button of the game's message boxes: one short word.
const char kOk[] = N_("OK");
// TRANSLATORS: a button of the game's message boxes: one short word.
const char kCancel[] = N_("Cancel");
// TRANSLATORS: a button of the game's message boxes (the answer to a
// question such as the reset of the score table): one short word.
const char kYes[] = N_("Yes");
// TRANSLATORS: a button of the game's message boxes: one short word.
const char kNo[] = N_("No");

BoxButtons buttonsFor(uint32_t type) {
    BoxButtons s{};
    switch (type & 0xF) {
    case MB_OKCANCEL:
        s = BoxButtons{{IDOK, IDCANCEL}, {tr(kOk), tr(kCancel)}, 2, 0, IDCANCEL};
        break;
    case MB_YESNO:
        // Backing out of a question never says yes to it.
        s = BoxButtons{{IDYES, IDNO}, {tr(kYes), tr(kNo)}, 2, 0, IDNO};
        break;
    default:
        s = BoxButtons{{IDOK, 0}, {tr(kOk), nullptr}, 1, 0, IDOK};
        break;
    }
    if ((type & MB_DEFBUTTON2) && s.count > 1) s.def = 1;
    return s;
}

int toStderr(const char* text, const char* caption, const BoxButtons& s) {
    std::fprintf(stderr, "%s: %s\n", caption ? caption : "", text ? text : "");
    std::fflush(stderr);
    return s.ids[s.def];
}

int showBox(Hwnd owner, const char* text, const char* caption, uint32_t type) {
    BoxButtons s = buttonsFor(type);
    if (!haveDisplay()) return toStderr(text, caption, s);
    SDL_MessageBoxButtonData buttons[2];
    for (int i = 0; i < s.count; ++i) {
        buttons[i].flags = 0;
        if (i == s.def) buttons[i].flags |= SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT;
        if (s.ids[i] == s.onClose) buttons[i].flags |= SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT;
        buttons[i].buttonid = s.ids[i];
        buttons[i].text = s.labels[i];
    }
    SDL_MessageBoxData data{};
    uint32_t icon = type & 0xF0;
    data.flags = icon == MB_ICONERROR ? SDL_MESSAGEBOX_ERROR
               : icon == MB_ICONWARNING ? SDL_MESSAGEBOX_WARNING
                                        : SDL_MESSAGEBOX_INFORMATION;
    data.flags |= SDL_MESSAGEBOX_BUTTONS_LEFT_TO_RIGHT;
    data.window = nullptr;
    if (onMainThread() && owner) {
        std::lock_guard<std::recursive_mutex> g(mutex);
        if (windowSet.count(owner) && live(owner)) data.window = topOf(owner)->sdl;
    }
    data.title = caption ? caption : "";
    data.message = text ? text : "";
    data.numbuttons = s.count;
    data.buttons = buttons;
    data.colorScheme = nullptr;
    standIn();
    // With no window manager the box would never get the keyboard: a
    // helper hands it the focus once it is up, and the window that had
    // the focus gets it back afterwards.
    SDL_Window* hadFocus = nullptr;
    std::vector<uint64_t> own;
    bool bareX = false;
    if (onMainThread() && videoAvailable() && videoDriver == "x11") {
        hadFocus = SDL_GetKeyboardFocus();
        std::lock_guard<std::recursive_mutex> g(mutex);
        for (Window* t : topLevels)
            if (t->sdl) own.push_back(x11WindowId(t->sdl));
        if (!hadFocus && data.window) hadFocus = data.window;
        bareX = true;
    }
    std::atomic<bool> boxDone{false};
    std::thread focusHelper;
    if (bareX) {
        std::string name = data.title;
        focusHelper = std::thread([name, own, &boxDone] { x11FocusNewWindow(name.c_str(), own, boxDone, 5000); });
    }
    ++boxesUp;
    int hit = -1;
    int rc = SDL_ShowMessageBox(&data, &hit);
    boxDone.store(true);
    if (focusHelper.joinable()) focusHelper.join();
    if (bareX && hadFocus && !x11HasWindowManager(hadFocus)) SDL_SetWindowInputFocus(hadFocus);
    lastClosed.store(tickCount());
    anyClosed.store(true);
    --boxesUp;
    if (rc != 0) {
        std::fprintf(stderr, "window: no message box: %s\n", SDL_GetError());
        return toStderr(text, caption, s);
    }
    return hit < 0 ? s.onClose : hit;
}

}  // namespace

namespace wm {

Window* messageBoxStandIn() {
    if (boxesUp.load() > 0) return standIn();
    // anyClosed keeps the initial lastClosed of 0 from counting as a real closing during the first
    // 500 ms of the clock.
    if (anyClosed.load() && tickCount() - lastClosed.load() < 500) return standIn();
    return nullptr;
}

bool messageBoxShowing() { return boxesUp.load() > 0; }

}  // namespace wm

int messageBox(Hwnd owner, const char* text, const char* caption, uint32_t type) {
    if (onMainThread()) {
        releaseCapture();   // the box takes the mouse
        int r = showBox(owner, text, caption, type);
        // Let the desktop's focus changes around the box arrive while they
        // still count as the box's.
        if (videoUp && haveDisplay()) {
            // The 100 ms of pumping fits within the 500 ms that messageBoxStandIn allows. The
            // signed difference in the loop test stays right when the tick count wraps.
            uint32_t until = tickCount() + 100;
            do {
                pumpSdl();
                sleep(5);
            } while (int32_t(until - tickCount()) > 0);
        }
        return r;
    }
    // SDL's box touches the video state: it runs on the main thread, which
    // handles the call whenever it reads its queue.
    if (videoAvailable()) {
        // The strings are copied so the lambda owns its text, with null becoming empty. On the
        // main thread the same function then takes the first branch.
        std::string t = text ? text : "", c = caption ? caption : "";
        return int(callOnMainThread([=] { return LResult(messageBox(owner, t.c_str(), c.c_str(), type)); }));
    }
    return showBox(nullptr, text, caption, type);
}

}  // namespace plat
