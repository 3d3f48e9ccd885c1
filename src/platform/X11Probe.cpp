// X11 questions through a libX11 loaded at run time.
#include "platform/X11Probe.h"

#include <SDL.h>
#include <SDL_syswm.h>

#include <cstring>
#include <type_traits>

namespace plat {
namespace wm {

#if defined(SDL_VIDEO_DRIVER_X11)
namespace {

// Entry points looked up by name. decltype only borrows their signatures from the X headers, so
// nothing has to be linked. The pointers may be called only when ok is true, which means all of
// them were found.
struct Xlib {
    bool ok = false;
    decltype(&XInternAtom) internAtom = nullptr;
    decltype(&XGetWindowProperty) getWindowProperty = nullptr;
    decltype(&XFree) free = nullptr;
    decltype(&XGetGeometry) getGeometry = nullptr;
    decltype(&XTranslateCoordinates) translateCoordinates = nullptr;
    decltype(&XQueryExtension) queryExtension = nullptr;
};

// The static is initialised once, thread-safely, on the first call. A failed load is remembered
// too, so later calls get the same table with ok false.
const Xlib& xlib() {
    static const Xlib lib = [] {
        Xlib l;
        void* so = SDL_LoadObject("libX11.so.6");   // kept for the process: SDL holds it too
        if (!so) return l;
        auto get = [so](auto& fn, const char* name) {
            fn = reinterpret_cast<std::remove_reference_t<decltype(fn)>>(SDL_LoadFunction(so, name));
            return fn != nullptr;
        };
        l.ok = get(l.internAtom, "XInternAtom") && get(l.getWindowProperty, "XGetWindowProperty") &&
               get(l.free, "XFree") && get(l.getGeometry, "XGetGeometry") &&
               get(l.translateCoordinates, "XTranslateCoordinates") && get(l.queryExtension, "XQueryExtension");
        return l;
    }();
    return lib;
}

bool x11Info(SDL_Window* w, Display** dpy, ::Window* win) {
    if (!w) return false;
    SDL_SysWMinfo info;
    // SDL reads the version in the struct before filling it, so it must be set before the query.
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(w, &info) || info.subsystem != SDL_SYSWM_X11 || !xlib().ok) return false;
    *dpy = info.info.x11.display;
    *win = info.info.x11.window;
    return *dpy != nullptr;
}

}  // namespace

bool x11HasWindowManager(SDL_Window* w) {
    Display* dpy;
    ::Window win;
    if (!x11Info(w, &dpy, &win)) return false;
    const Xlib& x = xlib();
    // True means "only if it exists": an atom nobody has interned yields None, so no root property
    // can carry it and the question is settled here.
    Atom check = x.internAtom(dpy, "_NET_SUPPORTING_WM_CHECK", True);
    if (check == None) return false;
    ::Window root, child;
    int rx, ry;
    unsigned rw, rh, border, depth;
    if (!x.getGeometry(dpy, win, &root, &rx, &ry, &rw, &rh, &border, &depth)) return false;
    Atom type = None;
    int format = 0;
    unsigned long n = 0, after = 0;
    unsigned char* data = nullptr;
    // A missing property also returns Success, with type None and n 0, hence the checks on type
    // and count.
    bool found = x.getWindowProperty(dpy, root, check, 0, 1, False, XA_WINDOW, &type, &format, &n, &after,
                                     &data) == Success &&
                 type == XA_WINDOW && n == 1;
    if (data) x.free(data);
    (void)child;
    return found;
}

bool x11WindowRect(SDL_Window* w, Rect* screen) {
    Display* dpy;
    ::Window win;
    if (!screen || !x11Info(w, &dpy, &win)) return false;
    const Xlib& x = xlib();
    ::Window root, child;
    int gx, gy, rx = 0, ry = 0;
    unsigned gw, gh, border, depth;
    if (!x.getGeometry(dpy, win, &root, &gx, &gy, &gw, &gh, &border, &depth)) return false;
    // XGetGeometry positions are relative to the parent, often a window manager's frame.
    // Translating the window's own 0,0 gives root coordinates: a borderless window at 4,24 in a
    // frame at 100,50 lands at 104,74.
    if (!x.translateCoordinates(dpy, win, root, 0, 0, &rx, &ry, &child)) return false;
    *screen = Rect{rx, ry, rx + int(gw), ry + int(gh)};
    return true;
}

bool x11DirectRendering(SDL_Window* w) {
    Display* dpy;
    ::Window win;
    if (!x11Info(w, &dpy, &win)) return false;
    int op, ev, err;
    // DRI2 is asked for only when DRI3 is absent.
    return xlib().queryExtension(dpy, "DRI3", &op, &ev, &err) || xlib().queryExtension(dpy, "DRI2", &op, &ev, &err);
}

#else
bool x11HasWindowManager(SDL_Window*) { return false; }
bool x11WindowRect(SDL_Window*, Rect*) { return false; }
bool x11DirectRendering(SDL_Window*) { return false; }
#endif

}  // namespace wm
}  // namespace plat
