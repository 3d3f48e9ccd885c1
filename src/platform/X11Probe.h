// Questions only the X server can answer, asked through SDL's own libX11
// (loaded on demand: nothing is linked, and other video drivers never load
// it). Every answer is false when the window is not on X11.
#pragma once
#include "platform/Types.h"

#include <atomic>
#include <cstdint>
#include <vector>

struct SDL_Window;

namespace plat {
namespace wm {

// A window manager runs (it would carry out a full-screen request).
bool x11HasWindowManager(SDL_Window* w);
// Where the X window really is, in root coordinates.
bool x11WindowRect(SDL_Window* w, Rect* screen);
// The server renders directly on a GPU (DRI3 or DRI2): Xvfb and servers
// without a GPU do not, and OpenGL there is a software rasteriser.
bool x11DirectRendering(SDL_Window* w);
// The X window of an SDL window (0 when not on X11).
uint64_t x11WindowId(SDL_Window* w);
// On an X server with no window manager a new top-level window never gets
// the keyboard. This waits, on its own connection to $DISPLAY, until a
// mapped top-level window called `name` that is none of `own` appears, and
// gives it the focus. Returns at once where a window manager runs; gives
// up when `stop` is set or after `ms` milliseconds. True when it focused one.
bool x11FocusNewWindow(const char* name, const std::vector<uint64_t>& own, const std::atomic<bool>& stop,
                       int ms);

}  // namespace wm
}  // namespace plat
