// Windows, window procedures, the message queue, timers and painting.
//
// Model:
//  - Every window belongs to the main thread: the thread that first uses the
//    window layer (creates a window, reads a message, asks the display).
//    Only that thread touches SDL video. createWindow, destroyWindow,
//    showWindow, setWindowPos and the message readers (getMessage,
//    peekMessage, waitMessage) must be called there.
//  - Safe from any thread: postMessage, postQuitMessage (it ends the main
//    loop), sendMessage (waits for the main thread when called elsewhere),
//    invalidateRect, isWindow, the geometry getters,
//    getWindowLongPtr/setWindowLongPtr, getWindowThreadProcessId, and the
//    window target of WindowTarget.h. A post wakes a waiting main thread
//    at once.
//  - A top-level window (no parent, or WS_POPUP with an owner) is one SDL
//    window with its own framebuffer. Child windows (WS_CHILD) are
//    rectangles inside their parent's client area, stacked by the layer
//    (later siblings above earlier ones) and clipped by it.
//  - The layer draws no non-client area: the desktop's window manager puts
//    caption and border around the client area. So a window's rectangle is
//    its client rectangle (adjustWindowRectEx changes nothing), and a
//    top-level window's x, y is where its client area sits on the screen.
//  - One queue, read by the main thread. Order: messages sent from other
//    threads, then posted and input messages in arrival order, then the
//    quit request, then WM_PAINT for visible windows with an invalid area
//    (parents before children), then WM_TIMER for due timers.
//  - Input gets its window when the queue reaches it: the capture holder,
//    else the window under the mouse (mouse), or the focus window, else the
//    active one (keys). So a capture or focus change made while handling
//    one input message counts for the next, and getKeyState agrees with the
//    message being handled. Runs of mouse moves keep only the newest.
//  - A filtered read (hwnd or a message range) does not wake for input
//    that has not been given a window yet; read unfiltered to wait on input.
//  - WM_PAINT stays available until the window's invalid area is
//    validated (beginPaint/endPaint, or defWindowProc).
#pragma once
#include "platform/Messages.h"
#include "platform/Types.h"
#include <cstdint>

namespace plat {

using WndProc = LResult (*)(Hwnd hwnd, uint32_t msg, WParam wParam, LParam lParam);

// ---- window classes ----
struct WndClass {
    uint32_t style = 0;          // unused (there are no class styles that matter)
    WndProc proc = nullptr;
    Hcursor cursor = nullptr;    // shown over the client area by defWindowProc(WM_SETCURSOR)
    Hicon icon = nullptr;
    const char* name = nullptr;  // copied
};
// Works before anything else is initialised (for registration during
// static initialisation). False when the name is taken or proc is null.
bool registerClass(const WndClass& wc);
bool unregisterClass(const char* name);

// ---- creation and destruction ----
// lParam of WM_NCCREATE and WM_CREATE.
struct CreateStruct {
    void* createParams = nullptr;  // `param` of createWindow
    Hwnd parent = nullptr;
    int cy = 0, cx = 0, y = 0, x = 0;
    uint32_t style = 0;
    const char* name = nullptr;
    const char* className = nullptr;
    uint32_t exStyle = 0;
};

// Use for x (and then y) to let the system place a top-level window.
constexpr int CW_USEDEFAULT = int(0x80000000);

// Creates a window of a registered class. For a WS_CHILD window, parent is
// required and x, y are in the parent's client coordinates; otherwise
// parent (may be null) is only the owner and x, y are screen coordinates.
// Messages sent before createWindow returns, in order: WM_NCCREATE,
// WM_CREATE, WM_SIZE, WM_MOVE; then, with WS_VISIBLE, those of showing.
// A WM_NCCREATE that returns 0 or a WM_CREATE that returns -1 fails the
// creation (the window gets WM_DESTROY if WM_CREATE ran, then WM_NCDESTROY)
// and null is returned. Null also when called off the main thread, for an
// unknown class, or when the SDL window cannot be made.
Hwnd createWindow(uint32_t exStyle, const char* className, const char* title,
                  uint32_t style, int x, int y, int width, int height,
                  Hwnd parent, void* param, intptr_t id = 0);
// Hides the window, takes away capture and focus, sends WM_DESTROY to the
// window and then its descendants (parents first), then WM_NCDESTROY
// (children first), drops its timers and its queued messages. Main thread.
bool destroyWindow(Hwnd hwnd);
// True while hwnd names a live window (a handle stays recognisable after
// destruction; it is never reused for another window).
bool isWindow(Hwnd hwnd);

// ---- window procedure ----
// The default handling:
//  WM_NCCREATE: stores the title, returns 1.     WM_CLOSE: destroyWindow.
//  WM_ERASEBKGND: returns 0 (no class brush).    WM_PAINT: validates.
//  WM_SETCURSOR: asks the parent first (returns 1 when it did); otherwise
//    over the client area shows the class cursor and returns 1.
//  WM_WINDOWPOSCHANGED: sends WM_SIZE and WM_MOVE.
//  WM_ACTIVATE: gives the window the focus when it is activated (not
//    minimised) and the focus is not already inside it.
//  WM_SYSKEYDOWN with Alt+F4: sends WM_SYSCOMMAND SC_CLOSE to the top-level
//    window.
//  WM_SYSCOMMAND: SC_CLOSE sends WM_CLOSE; SC_MINIMIZE, SC_MAXIMIZE and
//    SC_RESTORE do what they say.
//  WM_SETTEXT: sets the title.  WM_SETICON: sets the icon, returns the old.
//  Everything else: returns 0.
LResult defWindowProc(Hwnd hwnd, uint32_t msg, WParam wParam, LParam lParam);

// ---- window data ----
// index: GWLP_USERDATA (any value, initially 0), GWLP_WNDPROC, GWLP_ID,
// GWL_STYLE, GWL_EXSTYLE. Setting returns the previous value. Changing the
// style changes the flags the layer reads (WS_VISIBLE is only changed by
// showWindow). 0 for a dead window or an unknown index.
intptr_t getWindowLongPtr(Hwnd hwnd, int index);
intptr_t setWindowLongPtr(Hwnd hwnd, int index, intptr_t value);

Hwnd getParent(Hwnd hwnd);     // the parent of a child window, else null (also for an owned window)
Hwnd getTopLevel(Hwnd hwnd);   // hwnd itself for a top-level window
bool setWindowText(Hwnd hwnd, const char* text);
// Copies the title, NUL-terminated, into buf (at most size-1 bytes); returns its length.
int getWindowText(Hwnd hwnd, char* buf, int size);

// ---- messages ----
struct Msg {
    Hwnd hwnd = nullptr;     // null for thread messages (WM_QUIT, posts to no window)
    uint32_t message = 0;
    WParam wParam = 0;
    LParam lParam = 0;
    uint32_t time = 0;       // tickCount() when the message was made
    Point pt;                // cursor position in screen coordinates then
};

// Waits for a message for hwnd (and its descendants; null: any) whose number
// lies in [minMsg, maxMsg] (0, 0: any) and removes it. Returns 0 for
// WM_QUIT, -1 when called off the main thread, otherwise 1.
int getMessage(Msg* msg, Hwnd hwnd, uint32_t minMsg, uint32_t maxMsg);
// As getMessage without waiting; false when there is none. With PM_REMOVE
// the message is removed (WM_PAINT is never removed: validate instead).
bool peekMessage(Msg* msg, Hwnd hwnd, uint32_t minMsg, uint32_t maxMsg, uint32_t removeFlags);
// Returns as soon as a message is available (at once when one already is).
bool waitMessage();
// For WM_KEYDOWN/WM_SYSKEYDOWN that give a character (toAscii), queues
// WM_CHAR/WM_SYSCHAR as the next message. True when it did.
bool translateMessage(const Msg* msg);
// Calls the window procedure of msg->hwnd and returns its result (0 for
// thread messages and dead windows).
LResult dispatchMessage(const Msg* msg);

// Any thread. hwnd null posts a thread message to the main thread. False
// for a dead window.
bool postMessage(Hwnd hwnd, uint32_t msg, WParam wParam, LParam lParam);
// Calls the window procedure now on the main thread; from another thread it
// queues the call, wakes the main thread and waits until it has been
// handled (the main thread handles such calls whenever it reads its queue
// or sends a message itself). 0 for a dead window.
LResult sendMessage(Hwnd hwnd, uint32_t msg, WParam wParam, LParam lParam);
// Any thread: the main thread's next read with nothing posted before it
// returns WM_QUIT with this code.
void postQuitMessage(int exitCode);

// ---- timers ----
// Every `milliseconds` (at least 1) a WM_TIMER with wParam = id (lParam 0)
// becomes available for hwnd; at most one is pending per timer, and due
// times advance by the period so they do not drift. A timer repeats until
// killTimer (kill it in its WM_TIMER for a one-shot). Setting an existing
// id restarts it. With hwnd null the layer picks a new id. Returns the id,
// 0 on failure. Any thread.
uintptr_t setTimer(Hwnd hwnd, uintptr_t id, uint32_t milliseconds);
bool killTimer(Hwnd hwnd, uintptr_t id);

// ---- painting ----
// Adds rc (client coordinates; null: the whole client area) to the window's
// invalid area; erase asks for WM_ERASEBKGND at the next beginPaint. A
// parent without WS_CLIPCHILDREN also invalidates its visible children
// under rc. Any thread; wakes the main thread.
bool invalidateRect(Hwnd hwnd, const Rect* rc, bool erase);
// The bounding box of the invalid area (empty rect and false when none).
bool getUpdateRect(Hwnd hwnd, Rect* rc);
// Sends WM_PAINT now when the window has an invalid area.
bool updateWindow(Hwnd hwnd);

struct PaintStruct {
    Hdc hdc = nullptr;
    bool erase = false;      // true when the background still needs erasing
    Rect rcPaint;            // bounding box of the area to paint, client coordinates
};
// Takes the invalid area (and validates it), returns a window DC whose
// drawing is limited to it and, when erasing was asked for, sends
// WM_ERASEBKGND with that DC first. Null (and ps->rcPaint empty) when the
// window is dead. endPaint releases the DC.
Hdc beginPaint(Hwnd hwnd, PaintStruct* ps);
bool endPaint(Hwnd hwnd, const PaintStruct* ps);

// ---- showing and placing ----
// SW_HIDE, SW_SHOW/SW_SHOWNORMAL/SW_SHOWNA/SW_SHOWNOACTIVATE, SW_MINIMIZE/
// SW_SHOWMINIMIZED/SW_SHOWMINNOACTIVE, SW_RESTORE, SW_MAXIMIZE. Sends
// WM_SHOWWINDOW and WM_WINDOWPOSCHANGED when the state changes; showing a
// top-level window (SW_SHOW, SW_SHOWNORMAL, SW_RESTORE) activates it.
// Returns whether the window was visible before. Main thread.
bool showWindow(Hwnd hwnd, int cmd);
bool isWindowVisible(Hwnd hwnd);   // the window and all its ancestors are shown
bool isIconic(Hwnd hwnd);          // minimised (top-level windows)

// insertAfter for setWindowPos.
inline Hwnd const HWND_TOP = nullptr;
inline Hwnd const HWND_BOTTOM = reinterpret_cast<Hwnd>(intptr_t(1));
inline Hwnd const HWND_TOPMOST = reinterpret_cast<Hwnd>(intptr_t(-1));
inline Hwnd const HWND_NOTOPMOST = reinterpret_cast<Hwnd>(intptr_t(-2));

struct WindowPos {           // lParam of WM_WINDOWPOSCHANGED
    Hwnd hwnd = nullptr;
    Hwnd insertAfter = nullptr;
    int x = 0, y = 0, cx = 0, cy = 0;
    uint32_t flags = 0;
};
// Moves, sizes and restacks (SWP_* flags). x, y are screen coordinates for
// a top-level window and parent client coordinates for a child. Sends
// WM_WINDOWPOSCHANGED when anything changed. While the display is switched
// to full-screen (Display.h), a top-level window placed at the mode's
// rectangle covers the screen. Main thread.
bool setWindowPos(Hwnd hwnd, Hwnd insertAfter, int x, int y, int cx, int cy, uint32_t flags);

// Client rectangle: (0, 0, width, height).
bool getClientRect(Hwnd hwnd, Rect* rc);
// Window rectangle in screen coordinates (equal to the client rectangle
// moved to the screen, as there is no non-client area).
bool getWindowRect(Hwnd hwnd, Rect* rc);
bool clientToScreen(Hwnd hwnd, Point* pt);
bool screenToClient(Hwnd hwnd, Point* pt);
// Grows a client rectangle to the window rectangle of that style: the
// layer draws no frame, so rc is left as it is. True.
bool adjustWindowRectEx(Rect* rc, uint32_t style, bool menu, uint32_t exStyle);

// ---- the view ----
// A top-level window without a sizing border (WS_THICKFRAME) keeps the
// client size it was made with whatever its size on the desktop, its view:
// the client area is shown scaled into the view with its aspect kept and
// black bars where the shapes differ (nearest neighbour at whole factors,
// smooth otherwise; on a HiDPI display the view's pixels count). The mouse
// is mapped back: a point on a bar lies outside the client area. The view
// starts at the client size and the desktop may resize it; the client area
// stays at its centre, which is where the window's position puts it. A
// window with a sizing border has a view of its client's size.
//
// The windowed view's size in desktop units (kept while full screen).
bool getViewSize(Hwnd hwnd, int* width, int* height);
// Sets it (main thread); false for a window with a sizing border.
bool setViewSize(Hwnd hwnd, int width, int height);
// The client size times the largest whole factor that fits in about 85%
// of the usable area of the window's display (at least 1).
bool defaultViewSize(Hwnd hwnd, int* width, int* height);
// Whether a view of that size fits in the usable area of the window's display.
bool viewFits(Hwnd hwnd, int width, int height);

// ---- threads and processes ----
// The thread that owns hwnd (the main thread, plat::currentThreadId() of
// Sync.h) and, in *processId when not null, its process id. 0 (and process
// id 0) for null or a dead window.
uint32_t getWindowThreadProcessId(Hwnd hwnd, uint32_t* processId);
// currentThreadId() of the main thread, 0 before the layer has started.
uint32_t mainThreadId();

// ---- test support ----
// The top-level framebuffer of hwnd's window, copied out (0xAARRGGBB);
// false for a dead window.
bool readWindowPixels(Hwnd hwnd, int* width, int* height, uint32_t* pixels, int capacity);
// SDL's id of the SDL window behind a top-level window (0 for children).
uint32_t sdlWindowId(Hwnd hwnd);
// Presents pending framebuffer changes now (main thread; also done
// whenever the queue is read).
void presentWindows();

}  // namespace plat
