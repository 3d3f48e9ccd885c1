// What the program settles with the desktop before its first window.
#pragma once
#include <string>

namespace plat {

// Starts SDL video on a real display (X11 or Wayland) and names the
// program's windows for the desktop (X11 class "Quadrill", Wayland app id
// com.marbelton.Quadrill, matching the desktop entry). SDL would otherwise
// fall back to its offscreen driver and run invisibly; only a driver chosen
// in SDL_VIDEODRIVER (dummy or offscreen, as the tests use) runs without a
// display. False, with SDL's reason, when no display answers. Call it on
// the main thread before any window is made.
bool openDisplay(std::string* reason);

}  // namespace plat
