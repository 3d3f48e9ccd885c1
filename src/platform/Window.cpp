// The window layer's start-up, window classes, creation and destruction,
// the default window procedure and window data. The queue, timers,
// painting and placing live in the other Window*.cpp files.
#include "platform/Window.h"

#include "platform/Cursor.h"
#include "platform/Display.h"
#include "platform/Input.h"
#include "platform/Sync.h"
#include "platform/WindowInternal.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>
#include <unordered_set>

namespace plat {
namespace wm {

// Immortal: threads that outlive main() may still post or draw.
std::recursive_mutex& mutex = *new std::recursive_mutex;
// The _any kind, because waiters hold a std::recursive_mutex, and a plain condition_variable
// accepts only a unique_lock on std::mutex.
std::condition_variable_any& cv = *new std::condition_variable_any;
// Window records live as long as the process (handles stay recognisable),
// so the lists that hold them are never destroyed either.
std::deque<QueuedMsg>& queue = *new std::deque<QueuedMsg>;
std::deque<SentCall*>& sentCalls = *new std::deque<SentCall*>;
std::vector<Timer>& timers = *new std::vector<Timer>;
bool quitPosted = false;
int quitCode = 0;
std::vector<Window*>& allWindows = *new std::vector<Window*>;
// destroyTree leaves its window in this set, so a stale handle is still found by asWindow and then
// turned down by its alive flag.
std::unordered_set<Window*>& windowSet = *new std::unordered_set<Window*>;
std::vector<Window*>& topLevels = *new std::vector<Window*>;
Window* capture = nullptr;
Window* focus = nullptr;
Window* active = nullptr;
uint8_t keyState[256];
Point mouseScreen;
Hcursor currentCursor = nullptr;
// 0 means that no thread has claimed the role yet; currentThreadId never returns 0, so the two
// cannot be confused.
std::atomic<uint32_t> mainThread{0};
bool videoUp = false;
std::string videoDriver;
uint32_t wakeEvent = 0;

namespace {
std::atomic<bool> videoReady{false};   // videoUp, for other threads
// True from the push of a wake event until wakeConsumed, so a burst of posts puts one event in
// SDL's queue instead of hundreds.
std::atomic<bool> wakePending{false};
// Remembers a failed start too: without it every later createWindow would try to bring video up
// again and print the same error.
bool videoTried = false;
}  // namespace


uint64_t nowMs() {
    using namespace std::chrono;
    return uint64_t(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

// The first thread to get here becomes the main thread for good. If thread 3 comes first, the
// exchange turns 0 into 3 and installs the join pump; when thread 5 calls later the exchange
// fails, the value stays 3 and the result is false.
bool ensureStarted() {
    uint32_t me = currentThreadId();
    uint32_t expected = 0;
    if (mainThread.compare_exchange_strong(expected, me)) setJoinPump(pumpSentCallsOnMain);
    return mainThread.load() == me;
}

// Unlike ensureStarted this claims nothing, so before the first claim it is false on every thread.
bool onMainThread() {
    uint32_t m = mainThread.load();
    return m != 0 && m == currentThreadId();
}

// Gets one attempt per process, on the main thread. True means that SDL video, the wake event and
// the atexit handler are all in place.
bool ensureVideo() {
    if (!ensureStarted()) return false;
    if (videoUp) return true;
    if (videoTried) return false;
    videoTried = true;
    // The layer decides about quitting, minimising and clicks itself.
    SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
    SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
    SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
    SDL_SetHint(SDL_HINT_MOUSE_AUTO_CAPTURE, "1");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        std::fprintf(stderr, "window: no video: %s\n", SDL_GetError());
        return false;
    }
    // SDL hands out event numbers from a limited range and returns the largest uint32_t when none
    // is left. Without a number other threads could not wake the event loop, so video is given
    // back and the start counts as failed.
    uint32_t ev = SDL_RegisterEvents(1);
    if (ev == uint32_t(-1)) {
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return false;
    }
    const char* drv = SDL_GetCurrentVideoDriver();
    videoDriver = drv ? drv : "";
    SDL_StartTextInput();
    padStart();
    // Lock-key toggles as the desktop has them now.
    SDL_Keymod mod = SDL_GetModState();
    // Bit 0 of a key's entry is its toggle state; it is or-ed in so that the other bits stay as
    // they are.
    if (mod & KMOD_CAPS) keyState[VK_CAPITAL] |= 1;
    if (mod & KMOD_NUM) keyState[VK_NUMLOCK] |= 1;
    {
        std::lock_guard<std::recursive_mutex> g(mutex);
        wakeEvent = ev;
        videoUp = true;
    }
    // Stored last: wake reads wakeEvent without the mutex on other threads, and seeing true here
    // guarantees that it sees the number written above.
    videoReady.store(true);
    // A program that ends while the display is switched gives the desktop
    // its mode back.
    std::atexit([] {
        // Exit handlers run on whichever thread calls exit, and SDL window calls belong to the
        // main thread, so any other thread leaves the display alone.
        if (!videoReady.load() || !onMainThread()) return;
        std::vector<Window*> tops;
        {
            // Copied so that the mutex is not held during the SDL calls below, which may take a
            // while when the mode changes.
            std::lock_guard<std::recursive_mutex> g(mutex);
            tops = topLevels;
        }
        for (Window* t : tops)
            if (t->fullscreen && t->sdl) SDL_SetWindowFullscreen(t->sdl, 0);
    });
    return true;
}

// Reaches both kinds of sleeper: threads waiting on cv, and the main thread when it is waiting
// inside SDL, which cv cannot interrupt. The main thread itself returns early, since it cannot be
// asleep while it runs this.
void wake() {
    cv.notify_all();
    if (onMainThread()) return;
    // exchange tests and sets in one step, so of two threads arriving together only one pushes the
    // event.
    if (videoReady.load() && !wakePending.exchange(true)) {
        SDL_Event e;
        std::memset(&e, 0, sizeof e);
        e.type = wakeEvent;
        // If the push fails no event will arrive to clear the flag, and leaving it set would
        // silence all later wakes.
        if (SDL_PushEvent(&e) < 0) wakePending.store(false);
    }
}

// Must be called when the wake event is taken from SDL's queue; until then other threads' calls to
// wake push nothing more.
void wakeConsumed() { wakePending.store(false); }

bool videoAvailable() { return videoReady.load(); }

bool live(Window* w) { return w && w->alive && !w->internal; }

// Follows parent links, not owner links, so an owned dialog is its own top. Null gives null.
Window* topOf(Window* w) {
    while (w && w->parent) w = w->parent;
    return w;
}

// One hidden ancestor is enough to make the result false, whatever the window's own style says.
bool visibleChain(Window* w) {
    for (; w; w = w->parent)
        if (!(w->style & WS_VISIBLE)) return false;
    return true;
}

// Sums the offsets of the window and its parents but leaves out the top-level window's own
// position. A child at (10, 20) inside a child at (5, 5) gives (15, 25); a top-level window gives
// (0, 0).
Point clientOriginInTop(Window* w) {
    Point p;
    for (; w && w->parent; w = w->parent) {
        p.x += w->rect.left;
        p.y += w->rect.top;
    }
    return p;
}

// Adds the position left out above: with the top-level window at (100, 50), the child at (15, 25)
// in it lies at (115, 75).
Point clientOriginOnScreen(Window* w) {
    Point p = clientOriginInTop(w);
    Window* t = topOf(w);
    if (t) {
        p.x += t->rect.left;
        p.y += t->rect.top;
    }
    return p;
}

// 0 is never a real SDL window id, and destroyTree resets sdlId to it, so it has to be refused
// before the search.
Window* windowFromSdlId(uint32_t id) {
    if (id == 0) return nullptr;
    for (Window* t : topLevels)
        if (t->alive && t->sdlId == id) return t;
    return nullptr;
}

Window* asWindow(Hwnd h) {
    // Only handles this layer made are looked at.
    if (!h) return nullptr;
    Lock g(mutex);
    // The lookup compares addresses and never follows h, so a stray pointer gives null instead of
    // a crash. A destroyed window is still returned; callers that need a living one test live() or
    // use liveWindow.
    return windowSet.count(h) ? h : nullptr;
}

// The lock may be dropped between the two steps because a record in windowSet is not deleted: the
// window can die in between, but w stays readable and live() then says no.
Window* liveWindow(Hwnd h) {
    Window* w = asWindow(h);
    Lock g(mutex);
    return live(w) ? w : nullptr;
}

bool isDescendantOrSelf(Window* w, Window* ancestor) {
    for (; w; w = w->parent)
        if (w == ancestor) return true;
    return false;
}

// The procedure pointer is read under the lock and called after this lock is released, so a slow
// procedure does not block threads that post. A dead or internal window, or one with no procedure,
// answers 0, which the caller cannot tell from a procedure's own 0.
LResult callProc(Window* w, uint32_t msg, WParam wp, LParam lp) {
    WndProc p;
    {
        Lock g(mutex);
        if (!live(w)) return 0;
        p = w->proc;
    }
    return p ? p(w, msg, wp, lp) : 0;
}

}  // namespace wm

using namespace wm;

namespace {

struct ClassInfo {
    WndProc proc = nullptr;
    Hcursor cursor = nullptr;
    Hicon icon = nullptr;
};

// Registration can happen during static initialisation, before this file's
// globals exist: keep the table and its lock in function statics.
std::mutex& classLock() {
    static auto* m = new std::mutex;
    return *m;
}
std::map<std::string, ClassInfo>& classes() {
    static auto* m = new std::map<std::string, ClassInfo>;
    return *m;
}
// Folds case, so "Button" and "BUTTON" are one class. A null name becomes the empty key, which
// registerClass refuses to store, so looking it up finds nothing.
std::string classKey(const char* name) {
    std::string k = name ? name : "";
    for (char& c : k) c = char(std::tolower(static_cast<unsigned char>(c)));
    return k;
}

std::string titleOf(const char* t) { return t ? std::string(t) : std::string(); }

void applyIcon(Window* w) {
    if (!w->sdl) return;
    Hicon ic = w->iconBig ? w->iconBig : w->iconSmall;
    int iw = 0, ih = 0;
    if (!ic || !iconSize(ic, &iw, &ih)) return;
    if (SDL_Surface* s = iconSurface(ic)) SDL_SetWindowIcon(w->sdl, s);
}

// Runs after the destroy messages, so whatever their handlers posted to the window or timed on it
// goes too, and nothing queued is later delivered to a dead window.
void purgeWindow(Window* w) {
    Lock g(mutex);
    queue.erase(std::remove_if(queue.begin(), queue.end(),
                               [&](const QueuedMsg& q) { return q.msg.hwnd == w; }),
                queue.end());
    timers.erase(std::remove_if(timers.begin(), timers.end(),
                                [&](const Timer& t) { return t.hwnd == w; }),
                 timers.end());
    w->invalid.clear();
    w->eraseNeeded = false;
}

// Tears a window and its descendants down: WM_DESTROY parents first (not to
// a window whose creation was refused), WM_NCDESTROY children first; then
// its records, its SDL window and its framebuffer go.
void destroyTree(Window* w, bool sendDestroy = true) {
    if (sendDestroy) callProc(w, WM_DESTROY, 0, 0);
    std::vector<Window*> kids;
    {
        // A copy is walked because each child removes itself from w->children during its own
        // teardown, which would invalidate the iterators.
        Lock g(mutex);
        kids = w->children;
    }
    for (auto it = kids.rbegin(); it != kids.rend(); ++it) {
        Window* c = *it;
        {
            Lock g(mutex);
            // A WM_DESTROY handler may already have destroyed this child, or be in the middle of
            // doing so; a second teardown would send its messages twice.
            if (!c->alive || c->destroying) continue;
            c->destroying = true;
        }
        destroyTree(c);
    }
    // Has to come before alive is cleared, since callProc delivers nothing to a dead window.
    callProc(w, WM_NCDESTROY, 0, 0);
    Window* top = nullptr;
    {
        Lock g(mutex);
        w->alive = false;
        if (w->parent) {
            auto& sib = w->parent->children;
            sib.erase(std::remove(sib.begin(), sib.end(), w), sib.end());
        } else {
            topLevels.erase(std::remove(topLevels.begin(), topLevels.end(), w), topLevels.end());
            top = w;
        }
        // A last guard for paths that skip destroyWindow, such as a refused creation or a child
        // torn down with its parent: none of the three may go on pointing at a dead window. No
        // messages are sent here.
        if (capture == w) capture = nullptr;
        if (focus == w) focus = nullptr;
        if (active == w) active = nullptr;
    }
    purgeWindow(w);
    // Children have no SDL window of their own, so this part is for top-level windows. What draws
    // into the SDL window is dropped before the window itself is destroyed.
    if (top) {
        fullscreenOnDestroy(top);
        dropPresenter(top);
        if (top->sdl) SDL_DestroyWindow(top->sdl);
        top->sdl = nullptr;
        top->sdlId = 0;
        std::lock_guard<std::recursive_mutex> fg(top->fb.lock);
        // Swapping with an empty vector really frees the pixels; clear() would keep the memory,
        // and the record stays for the life of the process.
        std::vector<uint32_t>().swap(top->fb.pixels);
        top->fb.width = top->fb.height = 0;
        top->fb.dirty.clear();
    }
}

}  // namespace

// ---- classes ----

bool registerClass(const WndClass& wc) {
    if (!wc.proc || !wc.name || !*wc.name) return false;
    std::lock_guard<std::mutex> g(classLock());
    auto& m = classes();
    std::string k = classKey(wc.name);
    // A second registration under the same name fails and leaves the first in force.
    if (m.count(k)) return false;
    ClassInfo ci;
    ci.proc = wc.proc;
    ci.cursor = wc.cursor;
    ci.icon = wc.icon;
    m[k] = ci;
    return true;
}

// Windows already made keep working, because createWindow copied the procedure and cursor into
// them.
bool unregisterClass(const char* name) {
    std::lock_guard<std::mutex> g(classLock());
    return classes().erase(classKey(name)) > 0;
}

// ---- creation ----

Hwnd createWindow(uint32_t exStyle, const char* className, const char* title,
                  uint32_t style, int x, int y, int width, int height,
                  Hwnd parentHandle, void* param, intptr_t id) {
    // Windows are made on the main thread only; if no thread has that role yet, this call claims
    // it.
    if (!ensureStarted()) return nullptr;
    ClassInfo ci;
    {
        std::lock_guard<std::mutex> g(classLock());
        auto it = classes().find(classKey(className));
        if (it == classes().end()) return nullptr;
        // Copied so that the class lock is released before any message is sent. It is not
        // recursive, and a WM_CREATE handler that makes a child window would otherwise lock up
        // here.
        ci = it->second;
    }
    Window* parent = nullptr;
    if (parentHandle) {
        parent = liveWindow(parentHandle);
        if (!parent) return nullptr;
    }
    bool child = (style & WS_CHILD) != 0;
    if (child && !parent) return nullptr;
    width = std::max(width, 0);
    height = std::max(height, 0);
    bool wantVisible = (style & WS_VISIBLE) != 0;
    // Kept out of the record until showWindow at the end, so the creation messages reach a window
    // that is still hidden.
    style &= ~WS_VISIBLE;

    Window* w = new Window;
    w->ownerThread = currentThreadId();
    w->proc = ci.proc;
    w->className = className;
    w->classCursor = ci.cursor;
    w->style = style;
    w->exStyle = exStyle;
    w->id = id;
    w->title = titleOf(title);
    w->topmost = (exStyle & WS_EX_TOPMOST) != 0;

    if (child) {
        w->parent = parent;
        w->rect = Rect{x, y, x + width, y + height};
    } else {
        if (!ensureVideo()) {
            // Deleting is allowed here and after a failed SDL_CreateWindow because the record is
            // in no list yet and no one has its handle.
            delete w;
            return nullptr;
        }
        // For a window without WS_CHILD the given parent becomes the owner, and always its
        // top-level window; w->parent stays null.
        w->owner = parent ? topOf(parent) : nullptr;
        // A default x centres the window both ways and overrides y as well. In a work area 1920
        // wide starting at 0, a window 800 wide gets x = (1920 - 800) / 2 = 560.
        if (x == CW_USEDEFAULT) {
            Rect wa;
            getWorkArea(&wa);
            x = wa.left + (wa.width() - width) / 2;
            y = wa.top + (wa.height() - height) / 2;
        }
        w->rect = Rect{x, y, x + width, y + height};
        uint32_t flags = SDL_WINDOW_HIDDEN | SDL_WINDOW_ALLOW_HIGHDPI;
        if (!(style & WS_CAPTION)) flags |= SDL_WINDOW_BORDERLESS;
        if (style & (WS_THICKFRAME | WS_MAXIMIZEBOX)) flags |= SDL_WINDOW_RESIZABLE;
        if (w->topmost) flags |= SDL_WINDOW_ALWAYS_ON_TOP;
        // SDL gets at least 1 x 1, while w->rect keeps a requested size of 0.
        w->sdl = SDL_CreateWindow(w->title.c_str(), x, y, std::max(width, 1), std::max(height, 1), flags);
        if (!w->sdl) {
            std::fprintf(stderr, "window: cannot create: %s\n", SDL_GetError());
            delete w;
            return nullptr;
        }
        w->sdlId = SDL_GetWindowID(w->sdl);
        // A scaled view may shrink to half the picture, not to nothing.
        if (!(style & WS_THICKFRAME)) SDL_SetWindowMinimumSize(w->sdl, std::max(width / 2, 1), std::max(height / 2, 1));
        resizeFramebuffer(w, width, height);
    }
    {
        // Listed before the first message, because calls that the procedure makes with this handle
        // find it through windowSet.
        Lock g(mutex);
        allWindows.push_back(w);
        windowSet.insert(w);
        if (child)
            parent->children.push_back(w);
        else
            topLevels.push_back(w);
    }
    if (!child && ci.icon) {
        w->iconBig = ci.icon;
        applyIcon(w);
    }

    CreateStruct cs;
    cs.createParams = param;
    cs.parent = parent;
    cs.cy = height;
    cs.cx = width;
    cs.y = y;
    cs.x = x;
    // Tells the procedure what the caller asked for, WS_VISIBLE included, although the window is
    // not shown yet.
    cs.style = style | (wantVisible ? uint32_t(WS_VISIBLE) : 0u);
    cs.exStyle = exStyle;
    // Copies, so that the pointers in cs stay valid if a handler changes the title. They live
    // until this function returns; a procedure that wants the strings for longer must copy them.
    std::string nameCopy = w->title, classCopy = className;
    cs.name = nameCopy.c_str();
    cs.className = classCopy.c_str();

    {
        Lock g(mutex);
        // While this is set destroyWindow returns false, so a WM_NCCREATE handler cannot tear the
        // window down under the code below.
        w->destroying = true;   // a failed creation is torn down here, not by the procedure
    }
    if (callProc(w, WM_NCCREATE, 0, LParam(&cs)) == 0) {
        destroyTree(w, false);   // refused: the window only hears WM_NCDESTROY
        return nullptr;
    }
    w->created = true;
    {
        Lock g(mutex);
        // Cleared before WM_CREATE: from here on the handler may destroy the window, and the
        // failure path below needs destroyWindow to accept it.
        w->destroying = false;
    }
    if (callProc(w, WM_CREATE, 0, LParam(&cs)) == -1) {
        destroyWindow(w);
        return nullptr;
    }
    // Any handler may have destroyed the window, so it is checked again after each message. The
    // record outlives the window, which is why w can still be asked about.
    if (!isWindow(w)) return nullptr;
    callProc(w, WM_SIZE, SIZE_RESTORED, makeLParam(width, height));
    if (!isWindow(w)) return nullptr;
    callProc(w, WM_MOVE, 0, makeLParam(x, y));
    if (!isWindow(w)) return nullptr;
    if (wantVisible) showWindow(w, SW_SHOW);
    return isWindow(w) ? w : nullptr;
}

// Order matters: hide, give up capture, focus and activation, then tear down, so those handlers
// still find the window alive. False on another thread, for a dead handle, or when destruction has
// already begun.
bool destroyWindow(Hwnd h) {
    if (!onMainThread()) return false;
    Window* w = liveWindow(h);
    if (!w) return false;
    {
        Lock g(mutex);
        // Stops re-entry: a WM_DESTROY handler that calls destroyWindow on its own window gets
        // false instead of a second round.
        if (w->destroying) return false;
        w->destroying = true;
    }
    // Hide it first (the parent repaints what it covered).
    bool wasVisible;
    {
        Lock g(mutex);
        wasVisible = (w->style & WS_VISIBLE) != 0;
        if (wasVisible) {
            exposeInParent(w, w->rect);
            w->style &= ~WS_VISIBLE;
        }
    }
    if (wasVisible) {
        if (w->sdl) SDL_HideWindow(w->sdl);
        sendWindowPosChanged(w, SWP_HIDEWINDOW | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER);
    }
    Window *cap, *foc, *act;
    {
        // Taken as a snapshot so that the calls below, which can run window procedures, are made
        // without this lock.
        Lock g(mutex);
        cap = capture;
        foc = focus;
        act = active;
    }
    if (cap && isDescendantOrSelf(cap, w)) releaseCapture();
    if (foc && isDescendantOrSelf(foc, w)) {
        Window* p = w->parent;
        setFocus(p && live(p) ? p : nullptr);
        Lock g(mutex);
        // A focus handler may have put the focus back inside the dying tree; here it is simply
        // cleared, with no further message.
        if (focus && isDescendantOrSelf(focus, w)) focus = nullptr;
    }
    if (act == w) {
        {
            Lock g(mutex);
            // Cleared before the message, so the handler already finds that this window is no
            // longer the active one.
            active = nullptr;
        }
        callProc(w, WM_ACTIVATE, WA_INACTIVE, 0);
    }
    destroyTree(w);
    return true;
}

// Still true while WM_DESTROY and WM_NCDESTROY are being handled; false once destroyTree has
// cleared alive.
bool isWindow(Hwnd h) { return liveWindow(h) != nullptr; }

// ---- window procedure ----

LResult defWindowProc(Hwnd h, uint32_t msg, WParam wp, LParam lp) {
    Window* w = liveWindow(h);
    if (!w) return 0;
    switch (msg) {
    case WM_NCCREATE: {
        auto* cs = reinterpret_cast<CreateStruct*>(lp);
        if (cs && cs->name) {
            Lock g(mutex);
            w->title = cs->name;
        }
        // Non-zero lets creation go on. A procedure that handles WM_NCCREATE itself and returns 0
        // refuses the window.
        return 1;
    }
    case WM_CLOSE:
        destroyWindow(h);
        return 0;
    case WM_ERASEBKGND:
        return 0;
    case WM_PAINT: {
        PaintStruct ps;
        beginPaint(h, &ps);
        endPaint(h, &ps);
        return 0;
    }
    case WM_SETCURSOR: {
        Window* parent;
        Hcursor c;
        {
            Lock g(mutex);
            parent = w->parent;
            c = w->classCursor;
        }
        // The parent is asked first and can take over the cursor. If its procedure also ends up
        // here, the question climbs on to the top-level window before any class cursor is used.
        if (parent && callProc(parent, WM_SETCURSOR, wp, lp)) return 1;
        if (loWordSigned(uintptr_t(lp)) == HTCLIENT && c) {
            setCursor(c);
            return 1;
        }
        return 0;
    }
    case WM_WINDOWPOSCHANGED: {
        auto* pos = reinterpret_cast<WindowPos*>(lp);
        uint32_t f = pos ? pos->flags : 0;
        Rect r;
        bool mini;
        {
            Lock g(mutex);
            r = w->rect;
            mini = w->minimized;
        }
        // Size and move are each reported unless their NO flag is set, but a change that neither
        // shows nor hides reports both regardless. The hide in destroyWindow carries
        // SWP_HIDEWINDOW with both NO flags, so neither is sent; a null pos counts as flags 0 and
        // sends both.
        if (!(f & SWP_NOSIZE) || (f & (SWP_SHOWWINDOW | SWP_HIDEWINDOW)) == 0)
            callProc(w, WM_SIZE, mini ? SIZE_MINIMIZED : SIZE_RESTORED, makeLParam(r.width(), r.height()));
        if (!(f & SWP_NOMOVE) || (f & (SWP_SHOWWINDOW | SWP_HIDEWINDOW)) == 0)
            callProc(w, WM_MOVE, 0, makeLParam(r.left, r.top));
        return 0;
    }
    case WM_ACTIVATE: {
        if (loWord(wp) == WA_INACTIVE || isIconic(h)) return 0;
        Window* f;
        {
            Lock g(mutex);
            f = focus;
        }
        // The window takes the focus only if it lies elsewhere, so a child that already has it
        // keeps it when its top-level window is activated.
        if (!f || !live(f) || topOf(f) != w) setFocus(h);
        return 0;
    }
    case WM_SYSKEYDOWN:
        if (wp == VK_F4 && (uint32_t(lp) & KF_ALTDOWN)) {
            Window* top;
            {
                Lock g(mutex);
                top = topOf(w);
            }
            callProc(top, WM_SYSCOMMAND, SC_CLOSE, 0);
        }
        return 0;
    case WM_SYSCOMMAND:
        // The low four bits are not part of the command and are masked off: 0xF012 is read as
        // 0xF010.
        switch (uint32_t(wp) & 0xFFF0) {
        case SC_CLOSE:
            // Sends a request rather than destroying at once, so a procedure can handle WM_CLOSE
            // and keep the window open.
            callProc(w, WM_CLOSE, 0, 0);
            break;
        case SC_MINIMIZE:
            showWindow(h, SW_MINIMIZE);
            break;
        case SC_MAXIMIZE:
            showWindow(h, SW_MAXIMIZE);
            break;
        case SC_RESTORE:
            showWindow(h, SW_RESTORE);
            break;
        }
        return 0;
    case WM_SETTEXT: {
        const char* t = reinterpret_cast<const char*>(lp);
        SDL_Window* s;
        {
            Lock g(mutex);
            w->title = titleOf(t);
            s = w->sdl;
        }
        // The record is updated on any thread, but SDL is told only on the main one. The text
        // comes from t again because w->title may change once the lock is gone.
        if (s && onMainThread()) SDL_SetWindowTitle(s, titleOf(t).c_str());
        return 1;
    }
    case WM_SETICON: {
        Hicon old;
        {
            Lock g(mutex);
            // Anything other than ICON_SMALL sets the big icon. The previous icon is returned, so
            // the caller can still dispose of it.
            Hicon& slot = wp == ICON_SMALL ? w->iconSmall : w->iconBig;
            old = slot;
            slot = reinterpret_cast<Hicon>(lp);
        }
        if (onMainThread()) applyIcon(w);
        return LResult(old);
    }
    case WM_MOUSEWHEEL: {
        Window* parent;
        {
            Lock g(mutex);
            parent = w->parent;
        }
        // An unhandled wheel message climbs from parent to parent until a procedure deals with it,
        // and ends with 0 at the top-level window.
        return parent ? callProc(parent, msg, wp, lp) : 0;
    }
    default:
        return 0;
    }
}

// ---- window data ----

intptr_t getWindowLongPtr(Hwnd h, int index) {
    Window* w = asWindow(h);
    Lock g(mutex);
    // A dead handle and an unknown index both give 0, the same as a value that really is 0.
    if (!live(w)) return 0;
    switch (index) {
    case GWLP_USERDATA: return w->userData;
    case GWLP_WNDPROC: return reinterpret_cast<intptr_t>(w->proc);
    case GWLP_ID: return w->id;
    case GWL_STYLE: return intptr_t(w->style);
    case GWL_EXSTYLE: return intptr_t(w->exStyle);
    default: return 0;
    }
}

intptr_t setWindowLongPtr(Hwnd h, int index, intptr_t value) {
    Window* w = asWindow(h);
    Lock g(mutex);
    if (!live(w)) return 0;
    intptr_t old = 0;
    switch (index) {
    case GWLP_USERDATA:
        old = w->userData;
        w->userData = value;
        break;
    case GWLP_WNDPROC:
        old = reinterpret_cast<intptr_t>(w->proc);
        // A null procedure is ignored, though the current one is still returned.
        if (value) w->proc = reinterpret_cast<WndProc>(value);
        break;
    case GWLP_ID:
        old = w->id;
        w->id = value;
        break;
    case GWL_STYLE:
        old = intptr_t(w->style);
        // WS_VISIBLE keeps its current state whatever value says: a visible window given a style
        // without that bit stays visible. Showing and hiding go through showWindow, which has more
        // to do than change the bit.
        w->style = (uint32_t(value) & ~WS_VISIBLE) | (w->style & WS_VISIBLE);
        break;
    case GWL_EXSTYLE:
        old = intptr_t(w->exStyle);
        w->exStyle = uint32_t(value);
        break;
    }
    return old;
}

Hwnd getParent(Hwnd h) {
    Window* w = asWindow(h);
    Lock g(mutex);
    // An owner is not a parent: an owned top-level window gives null here.
    return live(w) && w->parent && live(w->parent) ? w->parent : nullptr;
}

Hwnd getTopLevel(Hwnd h) {
    Window* w = asWindow(h);
    Lock g(mutex);
    return live(w) ? topOf(w) : nullptr;
}

bool setWindowText(Hwnd h, const char* text) {
    if (!isWindow(h)) return false;
    // Goes through the window's procedure, which may act on the new text or refuse it by returning
    // 0; getWindowText reads the record directly.
    return sendMessage(h, WM_SETTEXT, 0, LParam(text)) != 0;
}

int getWindowText(Hwnd h, char* buf, int size) {
    Window* w = asWindow(h);
    Lock g(mutex);
    if (!live(w) || !buf || size <= 0) {
        if (buf && size > 0) buf[0] = 0;
        return 0;
    }
    // One byte is kept for the closing zero: with size 5 the title "Quadrill" is cut to "Quad" and
    // 4 is returned.
    int n = int(std::min<size_t>(w->title.size(), size_t(size - 1)));
    std::memcpy(buf, w->title.data(), size_t(n));
    buf[n] = 0;
    return n;
}

// ---- threads ----

uint32_t getWindowThreadProcessId(Hwnd hwnd, uint32_t* processId) {
    Window* w = asWindow(hwnd);
    Lock g(mutex);
    // Tests alive rather than live(), so internal windows get an answer here too.
    bool ok = w && w->alive;
    if (processId) *processId = ok ? uint32_t(getpid()) : 0;
    return ok ? w->ownerThread : 0;
}

// 0 until some thread has passed through ensureStarted.
uint32_t mainThreadId() { return mainThread.load(); }

uint32_t sdlWindowId(Hwnd hwnd) {
    Window* w = asWindow(hwnd);
    Lock g(mutex);
    return live(w) ? w->sdlId : 0;
}

}  // namespace plat
