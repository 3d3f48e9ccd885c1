// Game controllers through SDL's game-controller API: hot-plugged pads are
// opened and closed as they come and go, and their input becomes
// WM_PADDOWN messages for the focus window.
#include "platform/Pad.h"

#include "platform/Window.h"
#include "platform/WindowInternal.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace plat {

using namespace wm;

namespace {

// Indexed by the PAD_ values, so the order must follow that enum. Slot 0 stays null for PAD_NONE,
// and padButtonFromName starts past it because strcmp must not get a null.
const char* const kNames[PAD_BUTTON_COUNT] = {nullptr, "a",     "b",    "y",     "start",     "back",
                                              "up",    "down",  "left", "right", "lshoulder", "rshoulder"};

}  // namespace

const char* padButtonName(int button) {
    return button > PAD_NONE && button < PAD_BUTTON_COUNT ? kNames[button] : nullptr;
}

int padButtonFromName(const char* name) {
    if (!name) return PAD_NONE;
    for (int b = PAD_NONE + 1; b < PAD_BUTTON_COUNT; b++)
        if (std::strcmp(name, kNames[b]) == 0) return b;
    return PAD_NONE;
}

// The dead zone is a square: one axis reaching deadZone is enough. With the default 8000, (-12000,
// 5000) reads as left; a tie such as (9000, 9000) goes to the vertical axis and reads as down.
int padStickDirection(int x, int y, int deadZone) {
    int ax = std::abs(x), ay = std::abs(y);
    if (ax < deadZone && ay < deadZone) return PAD_NONE;
    if (ax > ay) return x < 0 ? PAD_LEFT : PAD_RIGHT;
    return y < 0 ? PAD_UP : PAD_DOWN;
}

int PadRepeat::hold(int d, uint64_t now) {
    // An unchanged direction leaves the repeat clock alone, so a stream of small stick movements
    // does not keep restarting the delay.
    if (d == direction) return PAD_NONE;
    direction = d;
    next = now + REPEAT_DELAY;
    return d;
}

int PadRepeat::due(uint64_t now) {
    if (direction == PAD_NONE) return 0;
    int n = 0;
    // Counts each missed period and leaves next later than now. Held at 1000, the first repeat is
    // due at 1400; a call at 1650 counts 1400, 1500 and 1600, returns 3 and sets next to 1700.
    while (next <= now) {
        n++;
        next += REPEAT_PERIOD;
    }
    return n;
}

uint64_t PadRepeat::nextDue() const { return direction == PAD_NONE ? UINT64_MAX : next; }

namespace {

struct Pad {
    SDL_GameController* controller;
    // SDL's instance id, which stays with the pad while it is connected, unlike a device index.
    SDL_JoystickID id;
    // Indexed by button - PAD_UP, so the order must match PAD_UP to PAD_RIGHT.
    bool dpad[4];        // up, down, left, right held
    int dpadLast;        // the D-pad direction pressed last and still held
    int stickX, stickY;
    PadRepeat repeat;
};

std::vector<Pad>& pads() {
    static std::vector<Pad>* p = new std::vector<Pad>();
    return *p;
}

// The pointer is good only until a pad is added or removed, since either can move the vector's
// elements.
Pad* padOf(SDL_JoystickID id) {
    for (Pad& p : pads())
        if (p.id == id) return &p;
    return nullptr;
}

// Where keys go: the focus window, else the active one, else the first
// top-level window.
Window* padTarget() {
    Lock g(mutex);
    if (live(focus)) return focus;
    if (live(active)) return active;
    for (Window* t : topLevels)
        if (live(t)) return t;
    return nullptr;
}

void deliver(int button, bool repeat) {
    if (Window* w = padTarget()) postMessage(w, WM_PADDOWN, WParam(button), repeat ? 1 : 0);
}

int buttonOf(int sdlButton) {
    switch (sdlButton) {
    case SDL_CONTROLLER_BUTTON_A: return PAD_A;
    case SDL_CONTROLLER_BUTTON_B: return PAD_B;
    case SDL_CONTROLLER_BUTTON_Y: return PAD_Y;
    case SDL_CONTROLLER_BUTTON_START: return PAD_START;
    case SDL_CONTROLLER_BUTTON_BACK: return PAD_BACK;
    case SDL_CONTROLLER_BUTTON_LEFTSHOULDER: return PAD_LSHOULDER;
    case SDL_CONTROLLER_BUTTON_RIGHTSHOULDER: return PAD_RSHOULDER;
    case SDL_CONTROLLER_BUTTON_DPAD_UP: return PAD_UP;
    case SDL_CONTROLLER_BUTTON_DPAD_DOWN: return PAD_DOWN;
    case SDL_CONTROLLER_BUTTON_DPAD_LEFT: return PAD_LEFT;
    case SDL_CONTROLLER_BUTTON_DPAD_RIGHT: return PAD_RIGHT;
    default: return PAD_NONE;
    }
}

// The D-pad wins over the stick while it is held.
void steer(Pad& p, uint64_t now) {
    // With left held on the D-pad, pushing the stick right changes nothing; letting go of the
    // D-pad then makes right a new press with its own delay.
    int d = p.dpadLast != PAD_NONE ? p.dpadLast : padStickDirection(p.stickX, p.stickY);
    int press = p.repeat.hold(d, now);
    if (press != PAD_NONE) deliver(press, false);
}

// Call it after the list has changed, because the message carries the new pad count.
void announce(bool added) {
    if (Window* w = padTarget()) postMessage(w, WM_PADDEVICE, added ? 1 : 0, LParam(pads().size()));
}

}  // namespace

int padCount() { return int(pads().size()); }

namespace wm {

void padStart() {
    // Pads are a way in, never a reason not to start.
    if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0) return;
    SDL_GameControllerEventState(SDL_ENABLE);
}

// True means the event was a controller event dealt with here, even if it was ignored; false
// leaves it to the caller.
bool padEvent(const SDL_Event& e) {
    uint64_t now = nowMs();
    switch (e.type) {
    case SDL_CONTROLLERDEVICEADDED: {
        // In this event which is a device index; in the removal, button and axis events it is the
        // instance id.
        SDL_JoystickID id = SDL_JoystickGetDeviceInstanceID(e.cdevice.which);
        if (id < 0 || padOf(id)) return true;
        SDL_GameController* c = SDL_GameControllerOpen(e.cdevice.which);
        if (!c) return true;
        pads().push_back(Pad{c, id, {false, false, false, false}, PAD_NONE, 0, 0, PadRepeat()});
        announce(true);
        return true;
    }
    case SDL_CONTROLLERDEVICEREMOVED: {
        std::vector<Pad>& list = pads();
        for (size_t i = 0; i < list.size(); i++) {
            if (list[i].id != e.cdevice.which) continue;
            SDL_GameControllerClose(list[i].controller);
            // The pad's repeat state goes with it, so a direction held at unplugging stops
            // repeating.
            list.erase(list.begin() + long(i));
            announce(false);
            break;
        }
        return true;
    }
    case SDL_CONTROLLERBUTTONDOWN:
    case SDL_CONTROLLERBUTTONUP: {
        Pad* p = padOf(e.cbutton.which);
        int b = buttonOf(e.cbutton.button);
        if (!p || b == PAD_NONE) return true;
        bool down = e.type == SDL_CONTROLLERBUTTONDOWN;
        if (b >= PAD_UP && b <= PAD_RIGHT) {
            p->dpad[b - PAD_UP] = down;
            if (down) {
                p->dpadLast = b;
            } else if (p->dpadLast == b) {
                p->dpadLast = PAD_NONE;
                // Falls back to a direction still held. The loop runs to the end, so the last in
                // order wins: with up and left both down, left is taken.
                for (int i = 0; i < 4; i++)
                    if (p->dpad[i]) p->dpadLast = PAD_UP + i;
            }
            steer(*p, now);
        } else if (down) {
            deliver(b, false);
        }
        return true;
    }
    case SDL_CONTROLLERAXISMOTION: {
        Pad* p = padOf(e.caxis.which);
        if (!p) return true;
        // Each event carries one axis, so the other keeps its last value for steer.
        if (e.caxis.axis == SDL_CONTROLLER_AXIS_LEFTX) p->stickX = e.caxis.value;
        else if (e.caxis.axis == SDL_CONTROLLER_AXIS_LEFTY) p->stickY = e.caxis.value;
        else return true;
        steer(*p, now);
        return true;
    }
    default:
        return false;
    }
}

void padRepeats(uint64_t now) {
    for (Pad& p : pads()) {
        int n = p.repeat.due(now);
        // A late look delivers one repeat, as a slow key repeat would.
        if (n > 0) deliver(p.repeat.held(), true);
    }
}

// The earliest repeat over the open pads, or UINT64_MAX when no direction is held.
uint64_t padNextDue() {
    uint64_t due = UINT64_MAX;
    for (const Pad& p : pads()) due = std::min(due, p.repeat.nextDue());
    return due;
}

}  // namespace wm

}  // namespace plat
