#include "platform/Startup.h"

#include <SDL.h>
#include <stdlib.h>

namespace plat {

namespace {

bool isSet(const char* name) {
    const char* v = SDL_getenv(name);
    return v && *v;
}

}  // namespace

bool openDisplay(std::string* reason) {
    // Read by SDL's X11 and Wayland drivers when they create a window; an
    // explicit setting in the environment wins.
    setenv("SDL_VIDEO_X11_WMCLASS", "Quadrill", 0);
    setenv("SDL_VIDEO_WAYLAND_WMCLASS", "com.marbelton.Quadrill", 0);
    const char* chosen = SDL_getenv("SDL_VIDEODRIVER");
    bool none = false;
    if (!chosen || !*chosen) {
        // Only the desktops the environment names: a Wayland library asked
        // for a display nobody announced complains on stderr itself.
        bool x11 = isSet("DISPLAY"), wayland = isSet("WAYLAND_DISPLAY");
        none = !x11 && !wayland;
        SDL_SetHint(SDL_HINT_VIDEODRIVER, x11 && wayland ? "x11,wayland" : wayland ? "wayland" : "x11");
    }
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        if (reason) {
            *reason = SDL_GetError();
            if (none) *reason += " (neither DISPLAY nor WAYLAND_DISPLAY is set)";
        }
        return false;
    }
    // This reference stays for the program's life; the window layer takes
    // its own when it starts, and finds video already up.
    return true;
}

}  // namespace plat
