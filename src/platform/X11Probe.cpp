// X11 questions through a libX11 loaded at run time.
#include "platform/X11Probe.h"

#include <SDL.h>
#include <SDL_syswm.h>

#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <type_traits>

namespace plat {
namespace wm {

#if defined(SDL_VIDEO_DRIVER_X11)
namespace {

// Answers questions about an SDL window's X11 side through function pointers fetched from libX11
// at run time. xlib() fills one process-wide table on first use, and x11Info turns an SDL window
// into a display and a window id, failing when the basic functions are not all there. The window
// queries borrow SDL's connection; x11FocusNewWindow opens and closes a private one. In a build
// without SDL's X11 driver the same functions are stubs answering false or 0.
struct Xlib {
    bool ok = false;
    decltype(&XInternAtom) internAtom = nullptr;
    decltype(&XGetWindowProperty) getWindowProperty = nullptr;
    decltype(&XFree) free = nullptr;
    decltype(&XGetGeometry) getGeometry = nullptr;
    decltype(&XTranslateCoordinates) translateCoordinates = nullptr;
    decltype(&XQueryExtension) queryExtension = nullptr;
    // For a connection of our own (x11FocusNewWindow).
    decltype(&XOpenDisplay) openDisplay = nullptr;
    decltype(&XCloseDisplay) closeDisplay = nullptr;
    decltype(&XDefaultRootWindow) defaultRootWindow = nullptr;
    decltype(&XQueryTree) queryTree = nullptr;
    decltype(&XGetWindowAttributes) getWindowAttributes = nullptr;
    decltype(&XSetInputFocus) setInputFocus = nullptr;
    decltype(&XSync) sync = nullptr;
    // True when ok holds and the seven private-connection functions were found too. The window
    // queries need only ok, so they still work when this is false.
    bool own = false;
};

// A function-local static is initialised once even when two threads arrive together, and the table
// is const afterwards, so the thread waiting for a window can read it without a lock.
const Xlib& xlib() {
    static const Xlib lib = [] {
        Xlib l;
        void* so = SDL_LoadObject("libX11.so.6");   // kept for the process: SDL holds it too
        if (!so) return l;
        auto get = [so](auto& fn, const char* name) {
            fn = reinterpret_cast<std::remove_reference_t<decltype(fn)>>(SDL_LoadFunction(so, name));
            return fn != nullptr;
        };
        // The chain stops at the first missing name and leaves the later pointers null, so nothing
        // in the table may be called before ok (or own) has been tested.
        l.ok = get(l.internAtom, "XInternAtom") && get(l.getWindowProperty, "XGetWindowProperty") &&
               get(l.free, "XFree") && get(l.getGeometry, "XGetGeometry") &&
               get(l.translateCoordinates, "XTranslateCoordinates") && get(l.queryExtension, "XQueryExtension");
        l.own = l.ok && get(l.openDisplay, "XOpenDisplay") && get(l.closeDisplay, "XCloseDisplay") &&
                get(l.defaultRootWindow, "XDefaultRootWindow") && get(l.queryTree, "XQueryTree") &&
                get(l.getWindowAttributes, "XGetWindowAttributes") && get(l.setInputFocus, "XSetInputFocus") && get(l.sync, "XSync");
        return l;
    }();
    return lib;
}

bool x11Info(SDL_Window* w, Display** dpy, ::Window* win) {
    if (!w) return false;
    SDL_SysWMinfo info;
    // SDL reads this version to learn which layout of the structure the caller was compiled with,
    // so it must be set before the query.
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(w, &info) || info.subsystem != SDL_SYSWM_X11 || !xlib().ok) return false;
    *dpy = info.info.x11.display;
    *win = info.info.x11.window;
    return *dpy != nullptr;
}

bool rootHasWindowManager(Display* dpy, ::Window root) {
    const Xlib& x = xlib();
    // True means "only if it exists": None says no client ever created this atom, so no window
    // manager can have set the property.
    Atom check = x.internAtom(dpy, "_NET_SUPPORTING_WM_CHECK", True);
    if (check == None) return false;
    Atom type = None;
    int format = 0;
    unsigned long n = 0, after = 0;
    unsigned char* data = nullptr;
    // A missing property also returns Success, with type None and no items, so the type and count
    // tests are what decide.
    bool found = x.getWindowProperty(dpy, root, check, 0, 1, False, XA_WINDOW, &type, &format, &n, &after,
                                     &data) == Success &&
                 type == XA_WINDOW && n == 1;
    if (data) x.free(data);
    return found;
}

}  // namespace

bool x11HasWindowManager(SDL_Window* w) {
    Display* dpy;
    ::Window win;
    if (!x11Info(w, &dpy, &win)) return false;
    ::Window root;
    int rx, ry;
    unsigned rw, rh, border, depth;
    // Only the root is wanted here: it belongs to the screen the window is on, which need not be
    // the default screen.
    if (!xlib().getGeometry(dpy, win, &root, &rx, &ry, &rw, &rh, &border, &depth)) return false;
    return rootHasWindowManager(dpy, root);
}

uint64_t x11WindowId(SDL_Window* w) {
    Display* dpy;
    ::Window win;
    return x11Info(w, &dpy, &win) ? uint64_t(win) : 0;
}

bool x11FocusNewWindow(const char* name, const std::vector<uint64_t>& own, const std::atomic<bool>& stop,
                       int ms) {
    const Xlib& x = xlib();
    if (!name || !x.own) return false;
    // Our own connection: SDL's may be in use on the main thread.
    Display* dpy = x.openDisplay(nullptr);
    if (!dpy) return false;
    ::Window root = x.defaultRootWindow(dpy);
    bool focused = false;
    auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    if (!rootHasWindowManager(dpy, root)) {
        // The tree is queried afresh each round, because the window may appear at any time. With
        // ms at 0 or below no round runs.
        while (!focused && !stop.load() && std::chrono::steady_clock::now() < until) {
            ::Window r, parent, *kids = nullptr;
            unsigned n = 0;
            ::Window found = None;
            if (x.queryTree(dpy, root, &r, &parent, &kids, &n)) {
                // Topmost first: the newest window of that name.
                for (unsigned i = n; i-- > 0 && found == None;) {
                    ::Window k = kids[i];
                    bool ours = false;
                    for (uint64_t o : own) ours = ours || o == uint64_t(k);
                    if (ours) continue;
                    XWindowAttributes a;
                    // Setting the focus to a window that is not viewable is an X protocol error,
                    // so unmapped windows are passed over until a later round.
                    if (!x.getWindowAttributes(dpy, k, &a) || a.map_state != IsViewable) continue;
                    // SDL names its box in UTF-8, which XFetchName does not read.
                    Atom type = None;
                    int format = 0;
                    unsigned long len = 0, after = 0;
                    unsigned char* title = nullptr;
                    // The length is in four-byte units, so up to 1024 bytes of title are read. The
                    // whole title must equal name; a common beginning is not enough.
                    if (x.getWindowProperty(dpy, k, XA_WM_NAME, 0, 256, False, AnyPropertyType, &type, &format,
                                            &len, &after, &title) == Success &&
                        title && format == 8 && std::string(reinterpret_cast<char*>(title), len) == name)
                        found = k;
                    if (title) x.free(title);
                }
                if (kids) x.free(kids);
            }
            if (found != None) {
                x.setInputFocus(dpy, found, RevertToPointerRoot, CurrentTime);
                // Waits until the server has handled the focus request before the connection goes
                // away.
                x.sync(dpy, False);
                focused = true;
            } else {
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
        }
    }
    x.closeDisplay(dpy);
    return focused;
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
    // XGetGeometry gives a position relative to the parent, which may be a window manager's frame,
    // so the client's (0,0) is translated to the root. A client at (4, 24) in a borderless frame
    // at (100, 50) yields (104, 74), and a 640x480 size makes the right and bottom edges 744 and
    // 554.
    if (!x.translateCoordinates(dpy, win, root, 0, 0, &rx, &ry, &child)) return false;
    *screen = Rect{rx, ry, rx + int(gw), ry + int(gh)};
    return true;
}

bool x11DirectRendering(SDL_Window* w) {
    Display* dpy;
    ::Window win;
    if (!x11Info(w, &dpy, &win)) return false;
    int op, ev, err;
    return xlib().queryExtension(dpy, "DRI3", &op, &ev, &err) || xlib().queryExtension(dpy, "DRI2", &op, &ev, &err);
}

#else
bool x11HasWindowManager(SDL_Window*) { return false; }
bool x11WindowRect(SDL_Window*, Rect*) { return false; }
bool x11DirectRendering(SDL_Window*) { return false; }
uint64_t x11WindowId(SDL_Window*) { return 0; }
bool x11FocusNewWindow(const char*, const std::vector<uint64_t>&, const std::atomic<bool>&, int) { return false; }
#endif

}  // namespace wm
}  // namespace plat
