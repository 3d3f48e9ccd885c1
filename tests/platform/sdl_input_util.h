// SDL input events for a top-level window, as the window layer reads them:
// the tests push these instead of moving a real mouse or keyboard.
#pragma once
#include "platform/Window.h"

#include <SDL.h>

#include <cstdint>
#include <cstring>

namespace wtest {

inline void pushButton(plat::Hwnd top, bool down, int x, int y) {
    SDL_Event e{};
    e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
    e.button.windowID = plat::sdlWindowId(top);
    e.button.button = SDL_BUTTON_LEFT;
    e.button.state = down ? SDL_PRESSED : SDL_RELEASED;
    e.button.clicks = 1;
    e.button.x = x;
    e.button.y = y;
    SDL_PushEvent(&e);
}

// buttons: SDL's button mask (SDL_BUTTON_LMASK for a drag).
inline void pushMotion(plat::Hwnd top, int x, int y, uint32_t buttons) {
    SDL_Event e{};
    e.type = SDL_MOUSEMOTION;
    e.motion.windowID = plat::sdlWindowId(top);
    e.motion.state = buttons;
    e.motion.x = x;
    e.motion.y = y;
    SDL_PushEvent(&e);
}

// A key event, and the text SDL would send with it when text is given.
inline void pushKey(plat::Hwnd top, bool down, SDL_Scancode sc, SDL_Keycode kc, uint16_t mod,
                    const char* text = nullptr, bool repeat = false) {
    SDL_Event e{};
    e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    e.key.windowID = plat::sdlWindowId(top);
    e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    e.key.repeat = repeat ? 1 : 0;
    e.key.keysym.scancode = sc;
    e.key.keysym.sym = kc;
    e.key.keysym.mod = mod;
    SDL_PushEvent(&e);
    if (text) {
        SDL_Event t{};
        t.type = SDL_TEXTINPUT;
        t.text.windowID = e.key.windowID;
        std::strncpy(t.text.text, text, sizeof t.text.text - 1);
        SDL_PushEvent(&t);
    }
}

// One of SDL's virtual pads, with every game-controller button and axis so
// that SDL maps its button i to controller button i. No hardware; SDL's
// joystick calls lock its joystick list, so any thread may drive it.
class VirtualPad {
public:
    explicit VirtualPad(const char* name = "Quadrill test pad") {
        SDL_VirtualJoystickDesc d;
        SDL_zero(d);
        d.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
        d.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
        d.naxes = SDL_CONTROLLER_AXIS_MAX;
        d.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
        d.button_mask = (1u << SDL_CONTROLLER_BUTTON_MAX) - 1;
        d.axis_mask = (1u << SDL_CONTROLLER_AXIS_MAX) - 1;
        d.name = name;
        int index = SDL_JoystickAttachVirtualEx(&d);
        if (index >= 0) {
            joystick = SDL_JoystickOpen(index);
            id = joystick ? SDL_JoystickInstanceID(joystick) : -1;
        }
    }
    ~VirtualPad() { detach(); }
    VirtualPad(const VirtualPad&) = delete;
    VirtualPad& operator=(const VirtualPad&) = delete;
    bool ok() const { return joystick != nullptr; }
    void button(SDL_GameControllerButton b, bool down) {
        if (joystick) SDL_JoystickSetVirtualButton(joystick, b, down ? 1 : 0);
    }
    void axis(SDL_GameControllerAxis a, int value) {
        if (joystick) SDL_JoystickSetVirtualAxis(joystick, a, Sint16(value));
    }
    // Pulled out: the game sees the pad go.
    void detach() {
        if (!joystick) return;
        SDL_JoystickClose(joystick);
        joystick = nullptr;
        for (int i = 0; i < SDL_NumJoysticks(); i++)
            if (SDL_JoystickIsVirtual(i) && SDL_JoystickGetDeviceInstanceID(i) == id) SDL_JoystickDetachVirtual(i);
    }

private:
    SDL_Joystick* joystick = nullptr;
    SDL_JoystickID id = -1;
};

}  // namespace wtest
