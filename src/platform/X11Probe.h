// Questions only the X server can answer, asked through SDL's own libX11
// (loaded on demand: nothing is linked, and other video drivers never load
// it). Every answer is false when the window is not on X11.
#pragma once
#include "platform/Types.h"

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

}  // namespace wm
}  // namespace plat
