// Shared state of the window layer (Window*.cpp, Input.cpp, Cursor.cpp,
// Display.cpp, MessageBox.cpp). Not for use outside src/platform/.
//
// Window.cpp        layer start-up, classes, creation and destruction, the
//                   default procedure, window data
// WindowQueue.cpp   the message queue: reading, posting, sending
// WindowTimers.cpp  timers
// WindowPaint.cpp   invalid areas, painting, framebuffers and presentation
// WindowGeometry.cpp showing, placing, hit testing, coordinates
#pragma once
#include "platform/Messages.h"
#include "platform/RectList.h"
#include "platform/SharpScale.h"
#include "platform/Types.h"
#include "platform/ViewGeometry.h"
#include "platform/Window.h"
#include <SDL.h>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <unordered_set>
#include <vector>

namespace plat {

// The pixels of one top-level window. Drawn on from any thread under
// `lock`; presented by the main thread.
struct Framebuffer {
    std::recursive_mutex lock;
    std::vector<uint32_t> pixels;
    int width = 0, height = 0;
    std::vector<Rect> dirty;       // framebuffer pixels waiting to be presented
    bool dirtyAll = false;
};

struct Window {
    bool alive = true;
    bool internal = false;          // stands for something that is not a window of ours (a message box)
    uint32_t ownerThread = 0;
    WndProc proc = nullptr;
    std::string className;
    Hcursor classCursor = nullptr;
    uint32_t style = 0, exStyle = 0;
    intptr_t id = 0;
    intptr_t userData = 0;
    std::string title;
    Window* parent = nullptr;       // child windows only
    Window* owner = nullptr;        // top-level windows only
    std::vector<Window*> children;  // bottom of the stack first
    Rect rect;                      // child: parent client coords; top-level: screen coords of the client area
    bool minimized = false;
    bool topmost = false;
    bool created = false;           // WM_NCCREATE has returned
    // invalid area, client coordinates
    std::vector<Rect> invalid;
    bool eraseNeeded = false;
    // top-level only
    SDL_Window* sdl = nullptr;
    uint32_t sdlId = 0;
    Framebuffer fb;
    // Presentation (main thread; WindowPresent.cpp): the framebuffer is
    // drawn scaled into the view, the SDL window, through a renderer and a
    // streaming texture, or with no GPU straight into the window's surface.
    enum class Presenter { Undecided, Surface, Renderer, None } presenter = Presenter::Undecided;
    SDL_Renderer* renderer = nullptr;
    SDL_Texture* texture = nullptr;
    int textureW = 0, textureH = 0;
    Rect shownPicture;              // the picture's place at the last present (surface)
    int shownW = 0, shownH = 0;     // the surface's size then
    SharpAxis sharpX, sharpY;       // the surface's scaling at factors that are not whole
    int viewW = 0, viewH = 0;       // the windowed view in desktop units (0: the client size)
    bool covering = false;          // full screen by a borderless window over the display
    Hicon iconBig = nullptr, iconSmall = nullptr;
    bool fullscreen = false;        // a full-screen switch is in force on it
    bool fullscreenPending = false; // switched while hidden: check when shown
    int fullscreenW = 0, fullscreenH = 0;
    Rect windowedRect;              // where it was before the switch
    bool destroying = false;
};

namespace wm {

// Everything below is guarded by `mutex` unless marked main thread only.
extern std::recursive_mutex& mutex;
extern std::condition_variable_any& cv;   // queue changes, sent-message results

struct QueuedMsg {
    Msg msg;
    int ch = -1;            // key presses: the text SDL gave (Latin-1), -2 text not Latin-1, -1 none
    // Input state that becomes the key state when the message is read
    // (so getKeyState agrees with the message being handled).
    int stateVk = 0;        // a key that went down or up (0: none)
    bool stateDown = false;
    int buttons = -1;       // SDL mouse button mask, -1: unchanged
    int mods = -1;          // SDL key modifiers (lock keys), -1: unchanged
    bool stateOnly = false; // carries only input state; never read as a message
    // Input not yet given to a window: the target is found when the queue
    // reaches it, so that capture and focus changes made while handling
    // earlier input count (as they would have on the original system).
    enum Raw { NotRaw, Mouse, Key } raw = NotRaw;
    uint32_t sdlId = 0;     // the SDL window it came from
    int x = 0, y = 0;       // mouse: position in that window's client area
    int wheel = 0;
};

// A WM_SETCURSOR that routing a mouse message asks for.
struct CursorAsk {
    Window* w;
    LParam lp;
};
// Gives a raw input entry its window (under mutex): it becomes a message,
// or state only when no window takes it.
void routeRawLocked(QueuedMsg& q, std::vector<CursorAsk>& asks);

// A call another thread waits for the main thread to make (a sent message,
// or a show, move or display switch asked for elsewhere).
struct SentCall {
    std::function<LResult()> fn;
    LResult result = 0;
    bool done = false;
};
// Runs fn on the main thread and waits for it (from another thread).
LResult callOnMainThread(std::function<LResult()> fn);
// Makes the calls other threads wait for (main thread).
void processSentCalls();
// The same, when the caller is the main thread (the join pump of Sync.h).
void pumpSentCallsOnMain();

struct Timer {
    Hwnd hwnd; uintptr_t id; uint32_t period; uint64_t due;   // due: milliseconds, steady clock
};

extern std::deque<QueuedMsg>& queue;
extern std::deque<SentCall*>& sentCalls;
extern std::vector<Timer>& timers;
extern bool quitPosted;
extern int quitCode;

extern std::vector<Window*>& allWindows;   // every window ever made (never freed: handles stay recognisable)
extern std::unordered_set<Window*>& windowSet;   // the same, for look-ups
extern std::vector<Window*>& topLevels;    // live top-level windows, in creation order

// Main thread state (read elsewhere only through the public getters).
extern Window* capture;
extern Window* focus;
extern Window* active;
extern uint8_t keyState[256];
extern Point mouseScreen;
extern Hcursor currentCursor;

// The main thread's id (0 before start) and whether SDL video is up.
extern std::atomic<uint32_t> mainThread;
extern bool videoUp;
extern std::string videoDriver;
// The SDL user event that wakes the main thread.
extern uint32_t wakeEvent;

// Starts the layer on the calling thread (which becomes the main thread)
// if it has not started yet. True when the caller is the main thread.
bool ensureStarted();
bool onMainThread();
// SDL video up (starting it on the main thread when needed).
bool ensureVideo();
// SDL video is up (any thread).
bool videoAvailable();
// Wakes the main thread if it is waiting (any thread).
void wake();

using Lock = std::unique_lock<std::recursive_mutex>;

bool live(Window* w);                   // under mutex
// A handle this layer made, else null (takes the mutex).
Window* asWindow(Hwnd h);
// A handle of a live window, else null (takes the mutex).
Window* liveWindow(Hwnd h);
bool isDescendantOrSelf(Window* w, Window* ancestor);
// Calls the window procedure now, with no lock held (main thread); 0 for
// a dead window.
LResult callProc(Window* w, uint32_t msg, WParam wp, LParam lp);
// Whether a message passes a reader's filter (hwnd and message range).
bool matches(Window* filter, const Msg& m, uint32_t minMsg, uint32_t maxMsg);
Window* topOf(Window* w);               // under mutex
bool visibleChain(Window* w);           // window and ancestors shown
Point clientOriginInTop(Window* w);     // client (0,0) in top-level client coordinates
Point clientOriginOnScreen(Window* w);
Window* windowFromSdlId(uint32_t id);
// The deepest shown window under a point of the top-level's client area.
Window* hitTest(Window* top, int x, int y);

// Posts an input message (main thread); a WM_MOUSEMOVE replaces a queued
// one of the same window that is still last in the queue.
void postInput(const QueuedMsg& m);
// Handles one SDL event (main thread; Input.cpp).
void handleSdlEvent(const SDL_Event& e);
// Pumps SDL events into the queue (main thread).
void pumpSdl();
void wakeConsumed();   // the wake event was taken off SDL's queue
// Game controllers (Pad.cpp, main thread): opened with video; SDL's pad
// events; the held directions' repeats due by now, and when the next is.
void padStart();
bool padEvent(const SDL_Event& e);
void padRepeats(uint64_t now);
uint64_t padNextDue();

// The character SDL gave for the key press read last, when (vk, scan code)
// is that press: >= 0 the character, -2 not Latin-1, -1 unknown.
int lastKeyChar(uint32_t vk, uint32_t sc);

// Attributes focus changes to a message box while one is up (or just was).
Window* messageBoxStandIn();

// Invalidation in client coordinates (under mutex).
void invalidateLocked(Window* w, const Rect* rc, bool erase, bool children);
// The whole window and everything in it needs painting (under mutex).
void invalidateTree(Window* w, bool erase);
// The parent repaints what the child covered at r, its rect in parent
// coordinates (under mutex).
void exposeInParent(Window* w, const Rect& r);
// Framebuffer handling (main thread).
void resizeFramebuffer(Window* top, int w, int h);
void markAllDirty(Window* top);
// Records a new size/position of a top-level window that the desktop made
// (main thread): updates the model and sends WM_WINDOWPOSCHANGED.
void desktopMovedOrSized(Window* top, int x, int y, int w, int h, uint32_t swpFlags);
void sendWindowPosChanged(Window* w, uint32_t swpFlags);
void sendActivate(Window* newActive, Window* other);

// Timers (under mutex): the earliest due time (UINT64_MAX: none), and the
// WM_TIMER of a due timer passing the filter; with remove its due time
// moves on. out may be null to only ask.
uint64_t nextTimerDue();
bool dueTimerLocked(Window* filter, uint32_t minMsg, uint32_t maxMsg, bool remove, Msg* out);

// The view (WindowPresent.cpp, main thread). A window without a sizing
// border keeps its client size and shows it scaled in a view of any size;
// one with a sizing border has a view of its client's size.
bool scaledView(Window* top);
// The windowed view's size (under mutex).
void viewSizeLocked(Window* top, int* w, int* h);
// The SDL window's position for a client area at (x, y) on the screen, and
// back (under mutex): the client area sits at the centre of its view.
Point viewPosFor(Window* top, int x, int y);
Point clientPosFor(Window* top, int viewX, int viewY);
// The view as it is now, and a mouse position in it as client coordinates.
View currentView(Window* top);
Point mouseToClient(Window* top, int x, int y);
// The desktop resized the view (main thread).
void viewResized(Window* top, int w, int h);
// Drops the renderer and texture (before the SDL window goes).
void dropPresenter(Window* top);

// Cursor (Cursor.cpp, main thread).
void applyCursor();
SDL_Surface* iconSurface(Hicon icon);   // owned by the icon
void cursorShutdown();
// Display (Display.cpp): full-screen check when a pending window is shown.
void fullscreenOnShow(Window* top);
void fullscreenOnDestroy(Window* top);
bool fullscreenSwitchActive(Window* top);

// Message boxes waiting or shown (MessageBox.cpp).
bool messageBoxShowing();

uint64_t nowMs();

}  // namespace wm
}  // namespace plat
