// The input and notification record handed to the window hooks.
#pragma once
#include "lang/Object.h"
#include <cstdint>

class Event : public lang::Object {
public:
    enum : int {
        MOUSE_DOWN = 1,
        MOUSE_MOVE = 2,
        MOUSE_UP = 3,
        MOUSE_DRAG = 4,
        KEY_PRESS = 5,
        KEY_RELEASE = 6,
        ANIMATION_END = 7,
    };
    // Key values (the character of a key press) the game reacts to by code.
    enum : int {
        KEY_BACKSPACE = 8,
        KEY_RETURN = 13,
        KEY_ESCAPE = 27,
    };

    // Takes a reference on target and source (either may be null); x, y,
    // key and when start at 0 and are filled in by whoever raises it.
    Event(lang::Object* target, lang::Object* source, int id);
    ~Event() override;
    Event(const Event&) = delete;
    Event& operator=(const Event&) = delete;
    bool isInstanceOf(const char* name) override;

    int id;
    int x;
    int y;
    int key;              // character, or virtual-key code
    uint32_t when;        // tick count at creation by the window layer
    lang::Object* target; // holds a reference
    lang::Object* source; // holds a reference
};

// The ids without the class prefix, for code written in the game's style.
constexpr int MOUSE_DOWN = Event::MOUSE_DOWN;
constexpr int MOUSE_MOVE = Event::MOUSE_MOVE;
constexpr int MOUSE_UP = Event::MOUSE_UP;
constexpr int MOUSE_DRAG = Event::MOUSE_DRAG;
constexpr int KEY_PRESS = Event::KEY_PRESS;
constexpr int KEY_RELEASE = Event::KEY_RELEASE;
constexpr int ANIMATION_END = Event::ANIMATION_END;
