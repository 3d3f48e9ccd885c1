// Game controllers (SDL's game-controller API and its mapping database):
// every pad's buttons, D-pad and left stick become WM_PADDOWN messages to
// the window that has the keyboard focus, so that all pads drive the one
// game. The stick reads as four directions past a dead zone; a direction
// held repeats as a held key does.
#pragma once
#include <cstdint>

namespace plat {

// The buttons the game knows (wParam of WM_PADDOWN).
enum : int {
    PAD_NONE = 0,
    PAD_A,
    PAD_B,
    PAD_Y,
    PAD_START,
    PAD_BACK,
    PAD_UP,
    PAD_DOWN,
    PAD_LEFT,
    PAD_RIGHT,
    PAD_LSHOULDER,
    PAD_RSHOULDER,
    PAD_BUTTON_COUNT,
};

// "a", "b", "y", "start", "back", "up", "down", "left", "right",
// "lshoulder", "rshoulder"; null for anything else.
const char* padButtonName(int button);
// The button of such a name (lower case), PAD_NONE for any other text.
int padButtonFromName(const char* name);

// The stick's reading as a direction: PAD_NONE inside the dead zone, else
// the axis that leans further (SDL's y grows downward).
enum : int { PAD_DEAD_ZONE = 8000 };   // of 32767
int padStickDirection(int x, int y, int deadZone = PAD_DEAD_ZONE);

// A held direction's repeat, as a held key's: the press at once, the first
// repeat after REPEAT_DELAY ms, then one every REPEAT_PERIOD ms.
class PadRepeat {
public:
    enum : int { REPEAT_DELAY = 400, REPEAT_PERIOD = 100 };
    // The direction held from now on (PAD_NONE: let go). Returns the press
    // to deliver now: the new direction when it changed, else PAD_NONE.
    int hold(int direction, uint64_t now);
    // The repeats due by now (each one advances the clock of the next).
    int due(uint64_t now);
    // When the next repeat is due; UINT64_MAX when nothing is held.
    uint64_t nextDue() const;
    int held() const { return direction; }

private:
    int direction = PAD_NONE;
    uint64_t next = 0;
};

// Pads open now.
int padCount();

}  // namespace plat
