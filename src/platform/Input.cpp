// Mouse and keyboard input: SDL events become window messages; capture,
// focus, activation, key state and key translation.
#include "platform/Input.h"

#include "platform/Cursor.h"
#include "platform/Sync.h"
#include "platform/Window.h"
#include "platform/WindowInternal.h"

#include <cstring>

namespace plat {

using namespace wm;

namespace {

// Turns SDL events into queued window messages and keeps the program's capture, focus and active
// window. pumpSdl drains SDL's queue into handleSdlEvent; key and mouse events become raw
// QueuedMsg entries that postInput appends to the shared queue, and routeRawLocked later picks
// their target window and fills in hwnd, wParam and lParam. Window events take a different path:
// they act at once, through setActive, the move and size calls or a posted message. The state in
// wm (queue, capture, focus, active, mouseScreen) is read and changed under the one mutex, and
// window procedures are called after that lock's scope has closed, so what was read before a call
// is checked again after it.
bool isExtended(int sc) {
    switch (sc) {
    case SDL_SCANCODE_INSERT: case SDL_SCANCODE_DELETE: case SDL_SCANCODE_HOME:
    case SDL_SCANCODE_END: case SDL_SCANCODE_PAGEUP: case SDL_SCANCODE_PAGEDOWN:
    case SDL_SCANCODE_LEFT: case SDL_SCANCODE_RIGHT: case SDL_SCANCODE_UP:
    case SDL_SCANCODE_DOWN: case SDL_SCANCODE_RCTRL: case SDL_SCANCODE_RALT:
    case SDL_SCANCODE_KP_ENTER: case SDL_SCANCODE_KP_DIVIDE: case SDL_SCANCODE_NUMLOCKCLEAR:
    case SDL_SCANCODE_PRINTSCREEN: case SDL_SCANCODE_LGUI: case SDL_SCANCODE_RGUI:
    case SDL_SCANCODE_APPLICATION:
        return true;
    default:
        return false;
    }
}

// Maps the character a key gives on the current layout to its punctuation key code. '+' is listed
// beside '=' so that a layout with an unshifted plus key still yields VK_OEM_PLUS. 0 means the
// character is not one of these, and vkFor goes on to the key's position.
uint32_t oemFromChar(int kc) {
    switch (kc) {
    case ';': return VK_OEM_1;
    case '=': case '+': return VK_OEM_PLUS;
    case ',': return VK_OEM_COMMA;
    case '-': return VK_OEM_MINUS;
    case '.': return VK_OEM_PERIOD;
    case '/': return VK_OEM_2;
    case '`': return VK_OEM_3;
    case '[': return VK_OEM_4;
    case '\\': return VK_OEM_5;
    case ']': return VK_OEM_6;
    case '\'': return VK_OEM_7;
    default: return 0;
    }
}

// The order of the tests decides the result. Letters go by the layout's character, so the key in
// the Q position of a French keyboard, which gives 'a', becomes 'A'. Digits go by position, so the
// top row gives '1' to '9' even where it types other characters unshifted. Then come named keys,
// function keys, punctuation by character, and position as the last resort. 0 means no key code,
// and handleKey drops such a key.
uint32_t vkFor(int sc, int kc, bool numLock) {
    if (kc >= 'a' && kc <= 'z') return uint32_t(kc - 'a' + 'A');
    if (sc >= SDL_SCANCODE_1 && sc <= SDL_SCANCODE_9) return uint32_t('1' + (sc - SDL_SCANCODE_1));
    if (sc == SDL_SCANCODE_0) return '0';
    switch (sc) {
    case SDL_SCANCODE_RETURN: case SDL_SCANCODE_RETURN2: case SDL_SCANCODE_KP_ENTER: return VK_RETURN;
    case SDL_SCANCODE_ESCAPE: return VK_ESCAPE;
    case SDL_SCANCODE_BACKSPACE: return VK_BACK;
    case SDL_SCANCODE_TAB: return VK_TAB;
    case SDL_SCANCODE_SPACE: return VK_SPACE;
    case SDL_SCANCODE_CAPSLOCK: return VK_CAPITAL;
    case SDL_SCANCODE_PRINTSCREEN: return VK_SNAPSHOT;
    case SDL_SCANCODE_SCROLLLOCK: return VK_SCROLL;
    case SDL_SCANCODE_PAUSE: return VK_PAUSE;
    case SDL_SCANCODE_INSERT: return VK_INSERT;
    case SDL_SCANCODE_HOME: return VK_HOME;
    case SDL_SCANCODE_PAGEUP: return VK_PRIOR;
    case SDL_SCANCODE_DELETE: return VK_DELETE;
    case SDL_SCANCODE_END: return VK_END;
    case SDL_SCANCODE_PAGEDOWN: return VK_NEXT;
    case SDL_SCANCODE_RIGHT: return VK_RIGHT;
    case SDL_SCANCODE_LEFT: return VK_LEFT;
    case SDL_SCANCODE_DOWN: return VK_DOWN;
    case SDL_SCANCODE_UP: return VK_UP;
    case SDL_SCANCODE_NUMLOCKCLEAR: return VK_NUMLOCK;
    case SDL_SCANCODE_KP_DIVIDE: return VK_DIVIDE;
    case SDL_SCANCODE_KP_MULTIPLY: return VK_MULTIPLY;
    case SDL_SCANCODE_KP_MINUS: return VK_SUBTRACT;
    case SDL_SCANCODE_KP_PLUS: return VK_ADD;
    // Without Num Lock the keypad gives the navigation codes: KP_7 is VK_NUMPAD0 + 7 with it and
    // VK_HOME without. The separate Home key has the same code, and only isExtended tells the two
    // apart in lParam.
    case SDL_SCANCODE_KP_PERIOD: return numLock ? VK_DECIMAL : VK_DELETE;
    case SDL_SCANCODE_KP_0: return numLock ? VK_NUMPAD0 : VK_INSERT;
    case SDL_SCANCODE_KP_1: return numLock ? VK_NUMPAD0 + 1 : VK_END;
    case SDL_SCANCODE_KP_2: return numLock ? VK_NUMPAD0 + 2 : VK_DOWN;
    case SDL_SCANCODE_KP_3: return numLock ? VK_NUMPAD0 + 3 : VK_NEXT;
    case SDL_SCANCODE_KP_4: return numLock ? VK_NUMPAD0 + 4 : VK_LEFT;
    case SDL_SCANCODE_KP_5: return numLock ? VK_NUMPAD0 + 5 : VK_CLEAR;
    case SDL_SCANCODE_KP_6: return numLock ? VK_NUMPAD0 + 6 : VK_RIGHT;
    case SDL_SCANCODE_KP_7: return numLock ? VK_NUMPAD0 + 7 : VK_HOME;
    case SDL_SCANCODE_KP_8: return numLock ? VK_NUMPAD0 + 8 : VK_UP;
    case SDL_SCANCODE_KP_9: return numLock ? VK_NUMPAD0 + 9 : VK_PRIOR;
    case SDL_SCANCODE_NONUSBACKSLASH: return VK_OEM_102;
    case SDL_SCANCODE_APPLICATION: return VK_APPS;
    case SDL_SCANCODE_LCTRL: case SDL_SCANCODE_RCTRL: return VK_CONTROL;
    case SDL_SCANCODE_LSHIFT: case SDL_SCANCODE_RSHIFT: return VK_SHIFT;
    case SDL_SCANCODE_LALT: case SDL_SCANCODE_RALT: return VK_MENU;
    case SDL_SCANCODE_LGUI: return VK_LWIN;
    case SDL_SCANCODE_RGUI: return VK_RWIN;
    case SDL_SCANCODE_SLEEP: return VK_SLEEP;
    default: break;
    }
    // SDL numbers F1 to F12 and F13 to F24 as two separate runs, while the VK codes are one run,
    // hence the + 12: F14 gives VK_F1 + 13.
    if (sc >= SDL_SCANCODE_F1 && sc <= SDL_SCANCODE_F12) return uint32_t(VK_F1 + (sc - SDL_SCANCODE_F1));
    if (sc >= SDL_SCANCODE_F13 && sc <= SDL_SCANCODE_F24) return uint32_t(VK_F1 + 12 + (sc - SDL_SCANCODE_F13));
    if (uint32_t v = oemFromChar(kc)) return v;
    // Letters of a non-Latin layout: by position.
    if (sc >= SDL_SCANCODE_A && sc <= SDL_SCANCODE_Z) return uint32_t('A' + (sc - SDL_SCANCODE_A));
    // Reached when the key's character matched nothing above, as on a non-Latin layout:
    // punctuation keys then get the code of their place on a US keyboard.
    switch (sc) {
    case SDL_SCANCODE_SEMICOLON: return VK_OEM_1;
    case SDL_SCANCODE_EQUALS: return VK_OEM_PLUS;
    case SDL_SCANCODE_COMMA: return VK_OEM_COMMA;
    case SDL_SCANCODE_MINUS: return VK_OEM_MINUS;
    case SDL_SCANCODE_PERIOD: return VK_OEM_PERIOD;
    case SDL_SCANCODE_SLASH: return VK_OEM_2;
    case SDL_SCANCODE_GRAVE: return VK_OEM_3;
    case SDL_SCANCODE_LEFTBRACKET: return VK_OEM_4;
    case SDL_SCANCODE_BACKSLASH: return VK_OEM_5;
    case SDL_SCANCODE_RIGHTBRACKET: return VK_OEM_6;
    case SDL_SCANCODE_APOSTROPHE: return VK_OEM_7;
    default: return 0;
    }
}

// The key whose state changes: the left/right halves of the modifiers.
int stateKeyFor(int sc, uint32_t vk) {
    // Messages carry the side-neutral VK_SHIFT, VK_CONTROL or VK_MENU from vkFor, but the state is
    // kept per side, so that releasing one Shift need not clear the other.
    switch (sc) {
    case SDL_SCANCODE_LSHIFT: return VK_LSHIFT;
    case SDL_SCANCODE_RSHIFT: return VK_RSHIFT;
    case SDL_SCANCODE_LCTRL: return VK_LCONTROL;
    case SDL_SCANCODE_RCTRL: return VK_RCONTROL;
    case SDL_SCANCODE_LALT: return VK_LMENU;
    case SDL_SCANCODE_RALT: return VK_RMENU;
    default: return int(vk);
    }
}

// One Latin-1 character from UTF-8 text; -2 when the text is anything else.
int latin1Of(const char* text) {
    const auto* s = reinterpret_cast<const unsigned char*>(text);
    // Empty text gives -2 as well, which differs from the -1 that lateText takes to mean "no text
    // yet".
    if (!s[0]) return -2;
    uint32_t cp;
    size_t n;
    if (s[0] < 0x80) {
        cp = s[0];
        n = 1;
    } else if ((s[0] & 0xE0) == 0xC0 && (s[1] & 0xC0) == 0x80) {
        // Joins five bits of the first byte with six of the second: C3 A9 gives (3 << 6) | 0x29 =
        // 0xE9, e with an acute accent.
        cp = (uint32_t(s[0] & 0x1F) << 6) | (s[1] & 0x3F);
        n = 2;
    } else {
        return -2;
    }
    // Refuses a second character after the first, and two-byte characters beyond U+00FF. s[n] is
    // the terminating zero at the latest, so the read stays within the string.
    if (s[n] != 0 || cp > 0xFF) return -2;
    return int(cp);
}

// Builds the MK_ flags of a mouse message. The buttons come from the event, but Shift and Ctrl are
// read from SDL at the moment of the call, which is when the message is routed and not when the
// event arrived.
uint32_t mouseKeys(uint32_t buttons) {
    uint32_t mk = 0;
    if (buttons & SDL_BUTTON_LMASK) mk |= MK_LBUTTON;
    if (buttons & SDL_BUTTON_RMASK) mk |= MK_RBUTTON;
    if (buttons & SDL_BUTTON_MMASK) mk |= MK_MBUTTON;
    SDL_Keymod mod = SDL_GetModState();
    if (mod & KMOD_SHIFT) mk |= MK_SHIFT;
    if (mod & KMOD_CTRL) mk |= MK_CONTROL;
    return mk;
}

// Wheel messages take their button flags from here, and a motion event whose buttons differ from
// it counts as a change even when the pointer rests.
uint32_t currentButtons = 0;   // main thread: the mouse buttons as SDL reported them
// Main thread: where on the desktop the pointer was at the last mouse
// event, and the window's place and size then, to tell the pointer moving
// from a window moving or growing under it.
struct DesktopPointer {
    // False until the first mouse event, so that one counts as movement wherever it is.
    bool known = false;
    int x = 0, y = 0;
    int wx = 0, wy = 0, ww = 0, wh = 0;
};
DesktopPointer lastPointer;

// Records the desktop position of a mouse event SDL gave in a window's view;
// false when it is where the last one was.
bool pointerMoved(uint32_t sdlId, int viewX, int viewY) {
    // Compares desktop positions, not view positions. With a window at (100, 50) and the pointer
    // at (20, 30) in it, the pointer is at (120, 80); if the window moves to (110, 50) and SDL
    // then reports (10, 30), that is still (120, 80) and the result is false.
    int wx = 0, wy = 0, ww = 0, wh = 0;
    if (SDL_Window* sw = SDL_GetWindowFromID(sdlId)) {
        SDL_GetWindowPosition(sw, &wx, &wy);
        SDL_GetWindowSize(sw, &ww, &wh);
    }
    DesktopPointer now{true, wx + viewX, wy + viewY, wx, wy, ww, wh};
    DesktopPointer was = lastPointer;
    bool viewChanged = wx != was.wx || wy != was.wy || ww != was.ww || wh != was.wh;
    // While the window changes, SDL reports the pointer against its old
    // size for a moment (clamped to its edge). X11 knows where the pointer
    // really is: if it is where it was, nothing moved.
    if (was.known && viewChanged && std::strcmp(SDL_GetCurrentVideoDriver() ? SDL_GetCurrentVideoDriver() : "", "x11") == 0) {
        int gx = 0, gy = 0;
        SDL_GetGlobalMouseState(&gx, &gy);
        if (gx == was.x && gy == was.y) {
            // Only the window's place and size are updated; x and y keep the true pointer
            // position. Storing the clamped one from this event would make the next correct report
            // look like a movement.
            lastPointer.wx = wx;
            lastPointer.wy = wy;
            lastPointer.ww = ww;
            lastPointer.wh = wh;
            return false;
        }
    }
    lastPointer = now;
    return !was.known || now.x != was.x || now.y != was.y;
}

// The window that receives keys: the focus window, else the active one,
// else the window SDL named.
Window* keyTarget(uint32_t sdlId) {
    // The result may be null when neither focus nor active window lives and SDL's id matches no
    // window; routeRawLocked then lets only the key state change.
    Lock g(mutex);
    if (live(focus)) return focus;
    if (live(active)) return active;
    return windowFromSdlId(sdlId);
}

void handleKey(const SDL_KeyboardEvent& k, bool down) {
    int sc = k.keysym.scancode;
    int kc = k.keysym.sym;
    uint16_t mod = k.keysym.mod;
    uint32_t vk = vkFor(sc, kc, (mod & KMOD_NUM) != 0);
    if (!vk) return;
    bool alt = (mod & KMOD_ALT) != 0;
    bool ctrl = (mod & KMOD_CTRL) != 0;
    // Chooses between the WM_SYSKEY and WM_KEY messages. Alt+X is a system key, but Ctrl+Alt+X is
    // an ordinary one. The Alt key is tested by its own code too, because on its release the
    // modifier flags no longer include it.
    bool sys = (alt && !ctrl) || vk == VK_F10 || (vk == VK_MENU && !ctrl);
    // Lays out lParam: a repeat count of 1 in the low word and the low eight bits of SDL's
    // scancode in bits 16 to 23. These are SDL's numbers, not a PC keyboard's, and toAscii relies
    // on that when it hands them back to SDL.
    uint32_t lp = 1u | (uint32_t(sc & 0xFF) << 16);
    if (isExtended(sc)) lp |= KF_EXTENDED;
    if (alt) lp |= KF_ALTDOWN;
    // By the Windows convention a release reports the key as previously down, so KF_REPEAT is set
    // together with KF_UP.
    if (!down) lp |= KF_REPEAT | KF_UP;
    else if (k.repeat) lp |= KF_REPEAT;
    QueuedMsg q;
    q.raw = QueuedMsg::Key;
    q.sdlId = k.windowID;
    q.msg.message = down ? (sys ? WM_SYSKEYDOWN : WM_KEYDOWN) : (sys ? WM_SYSKEYUP : WM_KEYUP);
    q.msg.wParam = vk;
    q.msg.lParam = LParam(lp);
    q.stateVk = stateKeyFor(sc, vk);
    q.stateDown = down;
    q.mods = mod;
    if (down) {
        // The desktop's text for this press follows it in SDL's queue.
        SDL_Event next;
        // Peeks at the very next event of whatever type, and takes the text only if it is that
        // one. Text further back may belong to a later key press and must stay queued.
        if (SDL_PeepEvents(&next, 1, SDL_PEEKEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) == 1 &&
            next.type == SDL_TEXTINPUT) {
            SDL_PeepEvents(&next, 1, SDL_GETEVENT, SDL_TEXTINPUT, SDL_TEXTINPUT);
            // Text that is not a single Latin-1 character stores -2, which also keeps lateText
            // from filling this press with something else.
            q.ch = latin1Of(next.text.text);
        }
    }
    postInput(q);
}

// Text that arrived on its own (an input method answers later): it belongs
// to the newest key press still waiting in the queue, if that has none.
void lateText(const char* text) {
    // Walks back from the newest entry, passing over mouse messages. A key release or a WM_CHAR
    // ends the search, so text is never attached to a press that lies before one of those.
    Lock g(mutex);
    for (auto it = queue.rbegin(); it != queue.rend(); ++it) {
        uint32_t m = it->msg.message;
        if (m == WM_KEYDOWN || m == WM_SYSKEYDOWN) {
            if (it->ch == -1) it->ch = latin1Of(text);
            return;
        }
        if (m == WM_KEYUP || m == WM_SYSKEYUP || m == WM_CHAR) return;
    }
}

// A mouse position SDL gave in a window's view, in its client coordinates.
Point fromView(uint32_t sdlId, int x, int y) {
    Window* top;
    {
        Lock g(mutex);
        top = windowFromSdlId(sdlId);
    }
    // When the id matches no window, the position is returned unconverted.
    return top ? mouseToClient(top, x, y) : Point{x, y};
}

// x, y: client coordinates of the top-level window SDL named.
void handleMouse(uint32_t sdlId, int x, int y, uint32_t message, uint32_t buttons, int wheel) {
    // Queues the event with client coordinates of the top-level window and no target yet;
    // routeRawLocked chooses the target later, with the capture and focus of that moment.
    QueuedMsg q;
    q.raw = QueuedMsg::Mouse;
    q.sdlId = sdlId;
    q.x = x;
    q.y = y;
    q.wheel = wheel;
    q.msg.message = message;
    q.buttons = int(buttons);
    {
        Lock g(mutex);
        // Must come before postInput, which stamps the message with mouseScreen. getCursorPos and
        // the wheel handling read the same value.
        if (Window* top = windowFromSdlId(sdlId)) mouseScreen = Point{top->rect.left + x, top->rect.top + y};
    }
    postInput(q);
}

// Deactivation by the desktop: is another window of ours about to be
// activated? Then that one is the other side of the change.
Window* pendingActivation(Window* losing) {
    SDL_Event ev[32];
    // Only looks at the events without removing them. The FOCUS_GAINED found here is still handled
    // later, and then does nothing if its window is already the active one.
    int n = SDL_PeepEvents(ev, 32, SDL_PEEKEVENT, SDL_WINDOWEVENT, SDL_WINDOWEVENT);
    for (int i = 0; i < n; ++i) {
        if (ev[i].window.event != SDL_WINDOWEVENT_FOCUS_GAINED) continue;
        Lock g(mutex);
        Window* w = windowFromSdlId(ev[i].window.windowID);
        if (w && w != losing) return w;
    }
    return nullptr;
}

void setActive(Window* newActive);

void handleWindowEvent(const SDL_WindowEvent& we) {
    Window* w;
    {
        Lock g(mutex);
        w = windowFromSdlId(we.windowID);
    }
    // Events can still arrive for a window that no longer exists.
    if (!w) return;
    switch (we.event) {
    case SDL_WINDOWEVENT_EXPOSED:
        markAllDirty(w);
        break;
    case SDL_WINDOWEVENT_MOVED: {
        Rect r;
        Point to;
        {
            Lock g(mutex);
            // A full-screen window's place is the program's, not the desktop's.
            if (w->fullscreen || w->covering) break;
            r = w->rect;
            to = clientPosFor(w, we.data1, we.data2);
        }
        // A report of the place the window already has sends nothing, so only a real difference
        // from w->rect leads to move messages. The size case below does the same for width and
        // height.
        if (to.x != r.left || to.y != r.top)
            desktopMovedOrSized(w, to.x, to.y, r.width(), r.height(), SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        break;
    }
    case SDL_WINDOWEVENT_SIZE_CHANGED: {
        Rect r;
        bool scaled;
        {
            Lock g(mutex);
            r = w->rect;
            scaled = scaledView(w);
        }
        if (scaled) {
            // The client keeps its size: the picture is scaled to the view.
            viewResized(w, we.data1, we.data2);
            break;
        }
        if (we.data1 != r.width() || we.data2 != r.height())
            desktopMovedOrSized(w, r.left, r.top, we.data1, we.data2,
                                SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
        break;
    }
    case SDL_WINDOWEVENT_MINIMIZED: {
        bool was;
        {
            Lock g(mutex);
            was = w->minimized;
            w->minimized = true;
        }
        // Sent only on the change into the minimized state, so a repeated event stays silent, and
        // after the lock's scope has closed, since it can run the window's own code.
        if (!was) sendWindowPosChanged(w, SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        break;
    }
    case SDL_WINDOWEVENT_MAXIMIZED: {
        uint32_t style;
        {
            Lock g(mutex);
            style = w->style;
        }
        // A window without a sizing frame is put back to its old size at once and gets SC_MAXIMIZE
        // as a request. One with WS_THICKFRAME keeps the desktop's maximising, and its new size
        // arrives through the size event.
        if (!(style & WS_THICKFRAME)) {
            // The maximise box asks; the window decides what maximising means.
            SDL_RestoreWindow(w->sdl);
            postMessage(w, WM_SYSCOMMAND, SC_MAXIMIZE, 0);
        }
        break;
    }
    case SDL_WINDOWEVENT_RESTORED: {
        bool was;
        {
            Lock g(mutex);
            // SDL also reports RESTORED when a window leaves the maximised state, as after the
            // SDL_RestoreWindow call above. Only a window that was minimized is invalidated and
            // told.
            was = w->minimized;
            w->minimized = false;
            if (was) invalidateLocked(w, nullptr, true, true);
        }
        if (was) sendWindowPosChanged(w, SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER);
        break;
    }
    case SDL_WINDOWEVENT_CLOSE:
        // Closing is only asked for here: the window's handling of SC_CLOSE decides what happens.
        postMessage(w, WM_SYSCOMMAND, SC_CLOSE, 0);
        break;
    case SDL_WINDOWEVENT_FOCUS_GAINED: {
        Window* a;
        {
            Lock g(mutex);
            a = active;
        }
        if (a != w) setActive(w);
        break;
    }
    case SDL_WINDOWEVENT_FOCUS_LOST: {
        Window* a;
        {
            Lock g(mutex);
            a = active;
        }
        // If the gain of another window was handled first, active already names that one, and this
        // late loss must not deactivate it.
        if (a != w) break;
        Window* next = pendingActivation(w);
        // Tried only when no other window of the program is about to gain the focus. A null result
        // goes to setActive as a loss to another program.
        if (!next) next = messageBoxStandIn();
        setActive(next);
        break;
    }
    case SDL_WINDOWEVENT_ENTER: {
        int mx = 0, my = 0;
        SDL_GetMouseState(&mx, &my);
        Point c = mouseToClient(w, mx, my);
        int x = c.x, y = c.y;
        Window* t;
        {
            Lock g(mutex);
            // While a window holds the capture, the cursor is not asked for, just as
            // routeRawLocked does not ask then.
            t = live(capture) ? nullptr : hitTest(w, x, y);
        }
        if (t) callProc(t, WM_SETCURSOR, WParam(t), makeLParam(HTCLIENT, WM_MOUSEMOVE));
        break;
    }
    default:
        break;
    }
}

void setActive(Window* newActive) {
    Window* old;
    {
        Lock g(mutex);
        old = active;
        // A repeated activation of the same window ends here without messages. Otherwise active
        // changes before the first message goes out, so getActiveWindow called from a WM_ACTIVATE
        // handler already gives the new window.
        if (old == newActive) return;
        active = newActive;
    }
    callProc(old, WM_ACTIVATE, WA_INACTIVE, LParam(newActive));
    bool programLost;
    {
        Lock g(mutex);
        // Asked after the old window's procedure has run, because that may have destroyed
        // newActive. Null and destroyed windows are treated alike. When another live window takes
        // over, capture and focus are left as they are.
        programLost = !live(newActive);
    }
    if (programLost) {
        // Another program (or our message box) took over: capture and focus go.
        Window *cap, *foc;
        {
            Lock g(mutex);
            cap = capture;
            foc = focus;
        }
        if (live(cap)) releaseCapture();
        if (foc) {
            {
                Lock g(mutex);
                // Cleared before WM_KILLFOCUS is sent, so the handler already sees getFocus return
                // null.
                focus = nullptr;
            }
            callProc(foc, WM_KILLFOCUS, 0, 0);
        }
    }
    callProc(newActive, WM_ACTIVATE, WA_ACTIVE, LParam(old));
}

}  // namespace

namespace wm {

// Expects the mutex to be held by the caller. Gives one raw entry its target and coordinates, or
// marks it stateOnly when no window takes it. Cursor requests are collected in asks, not sent,
// because sending would run window code under the lock.
void routeRawLocked(QueuedMsg& q, std::vector<CursorAsk>& asks) {
    QueuedMsg::Raw kind = q.raw;
    // Clearing raw marks the entry as routed.
    q.raw = QueuedMsg::NotRaw;
    if (kind == QueuedMsg::Key) {
        Window* t = keyTarget(q.sdlId);
        q.msg.hwnd = t;
        if (!t) q.stateOnly = true;   // nobody takes it, but the key state moves
        return;
    }
    uint32_t message = q.msg.message;
    Window* top = windowFromSdlId(q.sdlId);
    // If the window SDL named is gone, the top-level window of the capture stands in for it, so a
    // captured drag still gets its messages.
    if (!top && live(capture)) top = topOf(capture);
    if (!top) {
        q.stateOnly = true;
        return;
    }
    Point screen{top->rect.left + q.x, top->rect.top + q.y};
    q.msg.pt = screen;
    Window* target;
    bool captured = live(capture);
    // The wheel follows the focus and ignores the capture; without a live focus window it goes to
    // the window under the pointer.
    if (message == WM_MOUSEWHEEL)
        target = live(focus) ? focus : hitTest(top, q.x, q.y);
    else if (captured)
        target = capture;
    else
        target = hitTest(top, q.x, q.y);
    if (!target) {
        q.stateOnly = true;   // outside every window: only the buttons move
        return;
    }
    q.msg.hwnd = target;
    uint32_t buttons = uint32_t(q.buttons);
    if (message == WM_MOUSEWHEEL) {
        // One notch is 120 in the high word. The step through int16_t and uint16_t keeps a
        // negative turn in its 16 bits: -1 gives -120, stored as 0xFF88, and leaves the key flags
        // in the low word alone.
        q.msg.wParam = WParam(mouseKeys(buttons) | (uint32_t(uint16_t(int16_t(q.wheel * 120))) << 16));
        // Wheel messages carry screen coordinates, while the other mouse messages below carry
        // client ones: a pointer at screen (150, 80) over a client origin of (100, 50) becomes
        // (50, 30). With the capture these can be negative.
        q.msg.lParam = makeLParam(screen.x, screen.y);
        return;
    }
    Point origin = clientOriginOnScreen(target);
    q.msg.wParam = WParam(mouseKeys(buttons));
    q.msg.lParam = makeLParam(screen.x - origin.x, screen.y - origin.y);
    // Moves and presses ask for the cursor; releases and captured messages do not.
    if (!captured && message != WM_LBUTTONUP && message != WM_RBUTTONUP && message != WM_MBUTTONUP)
        asks.push_back(CursorAsk{target, makeLParam(HTCLIENT, int(message))});   // its cursor, please
}

// Stamps the entry with the time and the last known pointer position, for key messages too.
void postInput(const QueuedMsg& qIn) {
    QueuedMsg q = qIn;
    q.msg.time = tickCount();
    Lock g(mutex);
    q.msg.pt = mouseScreen;
    if (q.msg.message == WM_MOUSEMOVE && !queue.empty()) {
        // Only the last entry is compared, so order against clicks and keys is kept: move, move,
        // press, move is queued as move, press, move. Both moves must also come from the same SDL
        // window and have the same target.
        QueuedMsg& last = queue.back();
        if (last.msg.message == WM_MOUSEMOVE && last.raw == q.raw && last.sdlId == q.sdlId &&
            last.msg.hwnd == q.msg.hwnd) {
            last = q;   // only the newest position of a run of moves matters
            return;
        }
    }
    queue.push_back(q);
}

void pumpSdl() {
    SDL_Event e;
    while (SDL_PollEvent(&e)) handleSdlEvent(e);
    // Runs on each pump, even when SDL had no events.
    padRepeats(nowMs());
}

void handleSdlEvent(const SDL_Event& e) {
    if (e.type == wakeEvent) {
        wakeConsumed();
        return;
    }
    switch (e.type) {
    case SDL_WINDOWEVENT:
        handleWindowEvent(e.window);
        break;
    case SDL_MOUSEMOTION: {
        bool buttonsChanged = currentButtons != e.motion.state;
        currentButtons = e.motion.state;
        Point c = fromView(e.motion.windowID, e.motion.x, e.motion.y);
        // A window that grew, moved or went full screen under a resting
        // pointer makes SDL report a new place in the window: the pointer
        // did not move, so there is no move message, only its cursor.
        if (!pointerMoved(e.motion.windowID, e.motion.x, e.motion.y) && !buttonsChanged) {
            Window* t = nullptr;
            {
                Lock g(mutex);
                if (Window* top = windowFromSdlId(e.motion.windowID)) {
                    mouseScreen = Point{top->rect.left + c.x, top->rect.top + c.y};
                    if (!live(capture)) t = hitTest(top, c.x, c.y);
                }
            }
            if (t) callProc(t, WM_SETCURSOR, WParam(t), makeLParam(HTCLIENT, WM_MOUSEMOVE));
            break;
        }
        handleMouse(e.motion.windowID, c.x, c.y, WM_MOUSEMOVE, e.motion.state, 0);
        break;
    }
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
        bool down = e.type == SDL_MOUSEBUTTONDOWN;
        uint32_t bit = SDL_BUTTON(e.button.button);
        // Updated before the message is built, so a press includes its own button in the flags and
        // a release no longer does. Other buttons than these three are recorded here but send no
        // message.
        currentButtons = down ? (currentButtons | bit) : (currentButtons & ~bit);
        uint32_t msg;
        switch (e.button.button) {
        case SDL_BUTTON_LEFT: msg = down ? WM_LBUTTONDOWN : WM_LBUTTONUP; break;
        case SDL_BUTTON_RIGHT: msg = down ? WM_RBUTTONDOWN : WM_RBUTTONUP; break;
        case SDL_BUTTON_MIDDLE: msg = down ? WM_MBUTTONDOWN : WM_MBUTTONUP; break;
        default: return;
        }
        Point c = fromView(e.button.windowID, e.button.x, e.button.y);
        // Called for its record only: a motion event that follows at the same spot is then not
        // taken for a movement.
        pointerMoved(e.button.windowID, e.button.x, e.button.y);
        handleMouse(e.button.windowID, c.x, c.y, msg, currentButtons, 0);
        break;
    }
    case SDL_MOUSEWHEEL: {
        int dy = e.wheel.y;
        // SDL reverses the values when the desktop scrolls the other way round; negating them
        // restores the usual sense. A purely horizontal turn has dy 0 and is dropped.
        if (e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED) dy = -dy;
        if (dy == 0) break;
        Point p;
        Window* top;
        {
            Lock g(mutex);
            p = mouseScreen;
            top = windowFromSdlId(e.wheel.windowID);
        }
        // The wheel takes the last recorded pointer position. The window's origin is subtracted
        // because handleMouse adds it again.
        if (top) handleMouse(e.wheel.windowID, p.x - top->rect.left, p.y - top->rect.top,
                             WM_MOUSEWHEEL, currentButtons, dy);
        break;
    }
    case SDL_KEYDOWN:
        handleKey(e.key, true);
        break;
    case SDL_KEYUP:
        handleKey(e.key, false);
        break;
    case SDL_TEXTINPUT:
        lateText(e.text.text);
        break;
    case SDL_QUIT: {
        // Asked to end from outside (a signal): close the windows.
        std::vector<Window*> tops;
        {
            Lock g(mutex);
            // Works on a copy of the list, so the lock is not held while posting.
            tops = topLevels;
        }
        for (Window* t : tops) postMessage(t, WM_CLOSE, 0, 0);
        break;
    }
    default:
        padEvent(e);
        break;
    }
}

}  // namespace wm

// ---- capture ----

Hwnd setCapture(Hwnd hwnd) {
    // Null means a refusal (wrong thread, unknown or dead window) as well as no previous capture.
    // Setting the same window again returns it and sends no message.
    if (!onMainThread()) return nullptr;
    Window* w = nullptr;
    Window* old;
    {
        Lock g(mutex);
        if (windowSet.count(hwnd)) w = hwnd;
        if (!live(w)) return nullptr;
        old = capture;
        if (old == w) return old;
        // Set before WM_CAPTURECHANGED goes to the old window, so its handler already sees the new
        // holder.
        capture = w;
    }
    SDL_CaptureMouse(SDL_TRUE);   // unsupported by some drivers; the layer routes by itself
    callProc(old, WM_CAPTURECHANGED, 0, LParam(w));
    return old;
}

bool releaseCapture() {
    if (!onMainThread()) return false;
    Window* old;
    {
        Lock g(mutex);
        old = capture;
        capture = nullptr;
    }
    // With no capture there is nothing to tell anyone, and the call still succeeds.
    if (old) {
        SDL_CaptureMouse(SDL_FALSE);
        callProc(old, WM_CAPTURECHANGED, 0, 0);
    }
    return true;
}

Hwnd getCapture() {
    Lock g(mutex);
    return live(capture) ? capture : nullptr;
}

// ---- focus ----

Hwnd setFocus(Hwnd hwnd) {
    // Works in three steps: activate the top-level window, move the focus, then send WM_KILLFOCUS
    // and WM_SETFOCUS. Window code can run in between, so each step checks again what the one
    // before may have changed. A null hwnd takes the focus away without touching the activation.
    if (!onMainThread()) return nullptr;
    Window* w = nullptr;
    {
        Lock g(mutex);
        if (hwnd) {
            if (windowSet.count(hwnd)) w = hwnd;
            if (!live(w)) return nullptr;
        }
    }
    if (w) {
        Window *top, *a;
        {
            Lock g(mutex);
            top = topOf(w);
            a = active;
        }
        if (a != top) setActive(top);
    }
    Window* old;
    {
        Lock g(mutex);
        // The activation handlers may have destroyed w, or already given it the focus, in which
        // case nothing more is sent.
        if (w && !live(w)) return nullptr;
        old = focus;
        if (old == w) return old;
        focus = w;
    }
    callProc(old, WM_KILLFOCUS, WParam(w), 0);
    bool still;
    {
        Lock g(mutex);
        // The WM_KILLFOCUS handler may itself have moved the focus; w then gets no WM_SETFOCUS for
        // a focus it no longer has.
        still = focus == w;
    }
    if (w && still) callProc(w, WM_SETFOCUS, WParam(old), 0);
    Lock g(mutex);
    // The old window may have been destroyed by its own handler, so it is returned only while it
    // lives.
    return live(old) ? old : nullptr;
}

Hwnd getFocus() {
    Lock g(mutex);
    return live(focus) ? focus : nullptr;
}

// ---- activation ----

Hwnd getActiveWindow() {
    Lock g(mutex);
    return live(active) ? active : nullptr;
}

Hwnd setActiveWindow(Hwnd hwnd) {
    if (!onMainThread()) return nullptr;
    Window* w = nullptr;
    Window* old;
    {
        Lock g(mutex);
        if (windowSet.count(hwnd)) w = hwnd;
        if (!live(w)) return nullptr;
        // A child window stands for its top-level window, since only those are activated.
        w = topOf(w);
        old = active;
    }
    setActive(w);
    if (w->sdl) SDL_RaiseWindow(w->sdl);
    Lock g(mutex);
    return live(old) ? old : nullptr;
}

// Activation from showing a window does not raise it (the desktop does).
namespace wm {
void sendActivate(Window* newActive, Window*) { setActive(newActive); }
}  // namespace wm

// ---- key state ----

int16_t getKeyState(int vk) {
    if (vk < 0 || vk > 255) return 0;
    uint8_t s = keyState[vk];
    // Moves the down bit to the sign and keeps the toggle bit: a stored 0x81 gives 0x8001, which
    // is negative (down) and odd (toggled, as with Caps Lock on).
    return int16_t(uint16_t(((s & 0x80) ? 0x8000 : 0) | (s & 1)));
}

bool getKeyboardState(uint8_t state[256]) {
    if (!state) return false;
    std::memcpy(state, keyState, 256);
    return true;
}

int toAscii(uint32_t vk, uint32_t scanCode, const uint8_t state[256], uint16_t* out, uint32_t) {
    if (!out) return 0;
    // Accepts a whole key lParam or a bare scancode: 0x00140001 and 0x14 both give 0x14. Any bit
    // above the low byte selects the first reading.
    uint32_t sc = (scanCode & ~0xFFu) ? (scanCode >> 16) & 0xFF : scanCode & 0xFF;
    // The text the desktop delivered for the key wins over the rules below, as it reflects the
    // real layout. -2 means there was text but not one Latin-1 character, so no guess is made.
    int known = lastKeyChar(vk, sc);
    if (known >= 0) {
        out[0] = uint16_t(known);
        return 1;
    }
    if (known == -2) return 0;
    uint8_t none[256] = {};
    // A null state counts as no key held and no toggle on.
    if (!state) state = none;
    bool shift = state[VK_SHIFT] & 0x80;
    bool caps = state[VK_CAPITAL] & 1;
    bool ctrl = state[VK_CONTROL] & 0x80;
    bool alt = state[VK_MENU] & 0x80;
    int ch = -1;
    switch (vk) {
    case VK_RETURN: ch = 13; break;
    case VK_ESCAPE: ch = 27; break;
    case VK_BACK: ch = 8; break;
    case VK_TAB: ch = 9; break;
    case VK_SPACE: ch = 32; break;
    default: break;
    }
    // Ctrl with a letter gives the control characters 1 to 26, so Ctrl+C gives 3. With Alt held as
    // well there is no character.
    if (ch < 0 && ctrl && !alt && vk >= 'A' && vk <= 'Z') ch = int(vk - 'A' + 1);
    if (ch < 0 && !ctrl && !alt) {
        if (vk >= 'A' && vk <= 'Z') {
            // Shift and Caps Lock cancel each other out: with both on the letter is lower case.
            ch = (shift != caps) ? int(vk) : int(vk - 'A' + 'a');
        } else if (vk >= VK_NUMPAD0 && vk <= VK_NUMPAD9) {
            ch = int('0' + (vk - VK_NUMPAD0));
        } else if (vk == VK_MULTIPLY) {
            ch = '*';
        } else if (vk == VK_ADD) {
            ch = '+';
        } else if (vk == VK_SUBTRACT) {
            ch = '-';
        } else if (vk == VK_DECIMAL) {
            ch = '.';
        } else if (vk == VK_DIVIDE) {
            ch = '/';
        } else if (!shift) {
            // SDL gives the unshifted character of a key, so this is used only without Shift.
            // Codes outside printable Latin-1, such as those of function keys, yield nothing.
            SDL_Keycode kc = SDL_GetKeyFromScancode(SDL_Scancode(sc));
            if ((kc >= 32 && kc < 127) || (kc >= 160 && kc <= 255)) ch = int(kc);
        }
    }
    if (ch < 0) return 0;
    out[0] = uint16_t(ch);
    return 1;
}

bool getCursorPos(Point* pt) {
    if (!pt) return false;
    // Gives the position recorded from the latest mouse event; SDL is not asked for a newer one.
    Lock g(mutex);
    *pt = mouseScreen;
    return true;
}

uint32_t virtualKeyFromSdl(int sdlScancode, int sdlKeycode) {
    // Num Lock is taken as on, so keypad keys map to their digit codes and not to the navigation
    // keys.
    return vkFor(sdlScancode, sdlKeycode, true);
}

}  // namespace plat
