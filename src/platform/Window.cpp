// Windows, the message queue, timers, painting and the framebuffers.
#include "platform/Window.h"

#include "platform/Cursor.h"
#include "platform/Display.h"
#include "platform/Gdi.h"
#include "platform/Input.h"
#include "platform/Region.h"
#include "platform/Sync.h"
#include "platform/WindowInternal.h"
#include "platform/WindowTarget.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <atomic>
#include <chrono>
#include <cstring>
#include <unistd.h>
#include <unordered_set>

namespace plat {
namespace wm {

// Immortal: threads that outlive main() may still post or draw.
std::recursive_mutex& mutex = *new std::recursive_mutex;
std::condition_variable_any& cv = *new std::condition_variable_any;
// Window records live as long as the process (handles stay recognisable),
// so the lists that hold them are never destroyed either.
std::deque<QueuedMsg>& queue = *new std::deque<QueuedMsg>;
std::deque<SentCall*>& sentCalls = *new std::deque<SentCall*>;
std::vector<Timer>& timers = *new std::vector<Timer>;
bool quitPosted = false;
int quitCode = 0;
std::vector<Window*>& allWindows = *new std::vector<Window*>;
std::unordered_set<Window*>& windowSet = *new std::unordered_set<Window*>;
std::vector<Window*>& topLevels = *new std::vector<Window*>;
Window* capture = nullptr;
Window* focus = nullptr;
Window* active = nullptr;
uint8_t keyState[256];
Point mouseScreen;
Hcursor currentCursor = nullptr;
std::atomic<uint32_t> mainThread{0};
bool videoUp = false;
std::string videoDriver;
uint32_t wakeEvent = 0;

namespace {
std::atomic<bool> videoReady{false};   // videoUp, for other threads
std::atomic<bool> wakePending{false};
bool videoTried = false;
uintptr_t nextThreadTimerId = 0x10000;
}  // namespace

uint64_t nowMs() {
    using namespace std::chrono;
    return uint64_t(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

void pumpSentCallsOnMain();

bool ensureStarted() {
    uint32_t me = currentThreadId();
    uint32_t expected = 0;
    if (mainThread.compare_exchange_strong(expected, me)) setJoinPump(pumpSentCallsOnMain);
    return mainThread.load() == me;
}

bool onMainThread() {
    uint32_t m = mainThread.load();
    return m != 0 && m == currentThreadId();
}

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
    uint32_t ev = SDL_RegisterEvents(1);
    if (ev == uint32_t(-1)) {
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return false;
    }
    const char* drv = SDL_GetCurrentVideoDriver();
    videoDriver = drv ? drv : "";
    SDL_StartTextInput();
    // Lock-key toggles as the desktop has them now.
    SDL_Keymod mod = SDL_GetModState();
    if (mod & KMOD_CAPS) keyState[VK_CAPITAL] |= 1;
    if (mod & KMOD_NUM) keyState[VK_NUMLOCK] |= 1;
    {
        std::lock_guard<std::recursive_mutex> g(mutex);
        wakeEvent = ev;
        videoUp = true;
    }
    videoReady.store(true);
    // A program that ends while the display is switched gives the desktop
    // its mode back.
    std::atexit([] {
        if (!videoReady.load() || !onMainThread()) return;
        std::vector<Window*> tops;
        {
            std::lock_guard<std::recursive_mutex> g(mutex);
            tops = topLevels;
        }
        for (Window* t : tops)
            if (t->fullscreen && t->sdl) SDL_SetWindowFullscreen(t->sdl, 0);
    });
    return true;
}

void wake() {
    cv.notify_all();
    if (onMainThread()) return;
    if (videoReady.load() && !wakePending.exchange(true)) {
        SDL_Event e;
        std::memset(&e, 0, sizeof e);
        e.type = wakeEvent;
        if (SDL_PushEvent(&e) < 0) wakePending.store(false);
    }
}

void wakeConsumed() { wakePending.store(false); }

bool videoAvailable() { return videoReady.load(); }

bool live(Window* w) { return w && w->alive && !w->internal; }

Window* topOf(Window* w) {
    while (w && w->parent) w = w->parent;
    return w;
}

bool visibleChain(Window* w) {
    for (; w; w = w->parent)
        if (!(w->style & WS_VISIBLE)) return false;
    return true;
}

Point clientOriginInTop(Window* w) {
    Point p;
    for (; w && w->parent; w = w->parent) {
        p.x += w->rect.left;
        p.y += w->rect.top;
    }
    return p;
}

Point clientOriginOnScreen(Window* w) {
    Point p = clientOriginInTop(w);
    Window* t = topOf(w);
    if (t) {
        p.x += t->rect.left;
        p.y += t->rect.top;
    }
    return p;
}

Window* windowFromSdlId(uint32_t id) {
    if (id == 0) return nullptr;
    for (Window* t : topLevels)
        if (t->alive && t->sdlId == id) return t;
    return nullptr;
}

static bool contains(const Rect& r, int x, int y) {
    return x >= r.left && x < r.right && y >= r.top && y < r.bottom;
}

static Window* hitChildren(Window* w, int x, int y) {
    for (auto it = w->children.rbegin(); it != w->children.rend(); ++it) {
        Window* c = *it;
        if (!c->alive || !(c->style & WS_VISIBLE) || (c->style & WS_DISABLED)) continue;
        if (contains(c->rect, x, y)) return hitChildren(c, x - c->rect.left, y - c->rect.top);
    }
    return w;
}

Window* hitTest(Window* top, int x, int y) {
    if (!live(top) || x < 0 || y < 0 || x >= top->rect.width() || y >= top->rect.height())
        return nullptr;
    return hitChildren(top, x, y);
}

Rect intersect(const Rect& a, const Rect& b) {
    Rect r{std::max(a.left, b.left), std::max(a.top, b.top),
           std::min(a.right, b.right), std::min(a.bottom, b.bottom)};
    if (r.empty()) return Rect{};
    return r;
}

void subtractRect(std::vector<Rect>& list, const Rect& cut) {
    if (cut.empty()) return;
    std::vector<Rect> out;
    out.reserve(list.size() + 4);
    for (const Rect& r : list) {
        Rect i = intersect(r, cut);
        if (i.empty()) {
            out.push_back(r);
            continue;
        }
        if (r.top < i.top) out.push_back({r.left, r.top, r.right, i.top});
        if (i.bottom < r.bottom) out.push_back({r.left, i.bottom, r.right, r.bottom});
        if (r.left < i.left) out.push_back({r.left, i.top, i.left, i.bottom});
        if (i.right < r.right) out.push_back({i.right, i.top, r.right, i.bottom});
    }
    list.swap(out);
}

static Rect boundingBox(const std::vector<Rect>& list) {
    Rect b;
    bool any = false;
    for (const Rect& r : list) {
        if (r.empty()) continue;
        if (!any) {
            b = r;
            any = true;
        } else {
            b.left = std::min(b.left, r.left);
            b.top = std::min(b.top, r.top);
            b.right = std::max(b.right, r.right);
            b.bottom = std::max(b.bottom, r.bottom);
        }
    }
    return b;
}

static bool inside(const Rect& inner, const Rect& outer) {
    return inner.left >= outer.left && inner.top >= outer.top &&
           inner.right <= outer.right && inner.bottom <= outer.bottom;
}

// Adds r to a list of rectangles whose union is an area, keeping the list
// short: rectangles covered by another go, and a long list becomes its box.
static void addArea(std::vector<Rect>& list, const Rect& r) {
    if (r.empty()) return;
    for (const Rect& e : list)
        if (inside(r, e)) return;
    list.erase(std::remove_if(list.begin(), list.end(),
                              [&](const Rect& e) { return inside(e, r); }),
               list.end());
    list.push_back(r);
    if (list.size() > 32) {
        Rect b = boundingBox(list);
        list.assign(1, b);
    }
}

void invalidateLocked(Window* w, const Rect* rc, bool erase, bool children) {
    if (!live(w) || !visibleChain(w)) return;
    Rect client{0, 0, w->rect.width(), w->rect.height()};
    Rect r = rc ? intersect(*rc, client) : client;
    if (r.empty()) return;
    addArea(w->invalid, r);
    if (erase) w->eraseNeeded = true;
    if (children && !(w->style & WS_CLIPCHILDREN)) {
        for (Window* c : w->children) {
            if (!live(c) || !(c->style & WS_VISIBLE)) continue;
            Rect cr = intersect(r, c->rect);
            if (cr.empty()) continue;
            cr.left -= c->rect.left;
            cr.right -= c->rect.left;
            cr.top -= c->rect.top;
            cr.bottom -= c->rect.top;
            invalidateLocked(c, &cr, erase, true);
        }
    }
}

// The whole window and everything in it needs painting (it was shown or
// resized).
static void invalidateTree(Window* w, bool erase) {
    if (!live(w)) return;
    invalidateLocked(w, nullptr, erase, false);
    for (Window* c : w->children) invalidateTree(c, erase);
}

// Where w may draw, in framebuffer pixels (under mutex).
static std::vector<Rect> visibleRects(Window* w) {
    std::vector<Rect> out;
    if (!live(w) || !visibleChain(w)) return out;
    Window* top = topOf(w);
    Point o = clientOriginInTop(w);
    Rect r{o.x, o.y, o.x + w->rect.width(), o.y + w->rect.height()};
    for (Window* a = w->parent; a; a = a->parent) {
        Point ao = clientOriginInTop(a);
        r = intersect(r, Rect{ao.x, ao.y, ao.x + a->rect.width(), ao.y + a->rect.height()});
    }
    r = intersect(r, Rect{0, 0, top->fb.width, top->fb.height});
    if (r.empty()) return out;
    out.push_back(r);
    if (w->style & WS_CLIPCHILDREN) {
        for (Window* c : w->children) {
            if (!live(c) || !(c->style & WS_VISIBLE)) continue;
            subtractRect(out, Rect{o.x + c->rect.left, o.y + c->rect.top,
                                   o.x + c->rect.right, o.y + c->rect.bottom});
        }
    }
    for (Window* n = w; n->parent; n = n->parent) {
        if (!(n->style & WS_CLIPSIBLINGS)) continue;
        Window* p = n->parent;
        Point po = clientOriginInTop(p);
        auto it = std::find(p->children.begin(), p->children.end(), n);
        if (it == p->children.end()) continue;
        for (++it; it != p->children.end(); ++it) {
            Window* s = *it;
            if (!live(s) || !(s->style & WS_VISIBLE)) continue;
            subtractRect(out, Rect{po.x + s->rect.left, po.y + s->rect.top,
                                   po.x + s->rect.right, po.y + s->rect.bottom});
        }
    }
    return out;
}

void resizeFramebuffer(Window* top, int w, int h) {
    w = std::max(w, 0);
    h = std::max(h, 0);
    std::lock_guard<std::recursive_mutex> g(top->fb.lock);
    Framebuffer& fb = top->fb;
    if (fb.width == w && fb.height == h) return;
    std::vector<uint32_t> px(size_t(w) * size_t(h), 0xFF000000u);
    for (int y = 0; y < std::min(h, fb.height); ++y)
        std::memcpy(&px[size_t(y) * w], &fb.pixels[size_t(y) * fb.width],
                    sizeof(uint32_t) * size_t(std::min(w, fb.width)));
    fb.pixels.swap(px);
    fb.width = w;
    fb.height = h;
    fb.dirty.clear();
    fb.dirtyAll = true;
}

void markAllDirty(Window* top) {
    std::lock_guard<std::recursive_mutex> g(top->fb.lock);
    top->fb.dirtyAll = true;
}

}  // namespace wm

using namespace wm;

namespace {

using Lock = std::unique_lock<std::recursive_mutex>;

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
std::string classKey(const char* name) {
    std::string k = name ? name : "";
    for (char& c : k) c = char(std::tolower(static_cast<unsigned char>(c)));
    return k;
}

Window* asWindow(Hwnd h) {
    // Only handles this layer made are looked at.
    if (!h) return nullptr;
    Lock g(mutex);
    return windowSet.count(h) ? h : nullptr;
}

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

// Calls the window procedure now, with no lock held (main thread).
LResult callProc(Window* w, uint32_t msg, WParam wp, LParam lp) {
    WndProc p;
    {
        Lock g(mutex);
        if (!w || !w->alive || w->internal) return 0;
        p = w->proc;
    }
    return p ? p(w, msg, wp, lp) : 0;
}

void pushQueued(QueuedMsg q, bool front = false) {
    if (q.msg.time == 0) q.msg.time = tickCount();
    q.msg.pt = mouseScreen;
    if (front)
        queue.push_front(q);
    else
        queue.push_back(q);
}

// The next thing the main thread should wake for, in steady milliseconds.
uint64_t nextTimerDue() {
    uint64_t due = UINT64_MAX;
    for (const Timer& t : timers) due = std::min(due, t.due);
    return due;
}

bool matches(Window* filter, const Msg& m, uint32_t minMsg, uint32_t maxMsg) {
    if (filter && !isDescendantOrSelf(m.hwnd, filter)) return false;
    if (minMsg == 0 && maxMsg == 0) return true;
    return m.message >= minMsg && m.message <= maxMsg;
}

// Windows in paint order: top-levels in creation order, parents before
// children, lower siblings first.
Window* findPaint(Window* w, Window* filter, uint32_t minMsg, uint32_t maxMsg) {
    if (!live(w) || !(w->style & WS_VISIBLE)) return nullptr;
    if (!w->invalid.empty()) {
        Msg m;
        m.hwnd = w;
        m.message = WM_PAINT;
        if (matches(filter, m, minMsg, maxMsg)) return w;
    }
    for (Window* c : w->children)
        if (Window* p = findPaint(c, filter, minMsg, maxMsg)) return p;
    return nullptr;
}

struct LastKey {
    bool valid = false;
    uint32_t vk = 0, sc = 0;
    int ch = -1;
};
LastKey lastKey;   // main thread

void applyInputState(const QueuedMsg& q) {
    if (q.stateVk > 0 && q.stateVk < 256) {
        uint8_t& s = keyState[q.stateVk];
        if (q.stateDown) {
            if (!(s & 0x80)) s ^= 1;
            s |= 0x80;
        } else {
            s &= uint8_t(~0x80);
        }
        // The combined keys follow their left and right halves.
        auto combine = [](int vk, int l, int r) {
            bool down = (keyState[l] & 0x80) || (keyState[r] & 0x80);
            uint8_t& c = keyState[vk];
            if (down && !(c & 0x80)) c ^= 1;
            c = uint8_t(down ? (c | 0x80) : (c & ~0x80));
        };
        combine(VK_SHIFT, VK_LSHIFT, VK_RSHIFT);
        combine(VK_CONTROL, VK_LCONTROL, VK_RCONTROL);
        combine(VK_MENU, VK_LMENU, VK_RMENU);
    }
    if (q.buttons >= 0) {
        auto set = [](int vk, bool down) {
            uint8_t& s = keyState[vk];
            if (down && !(s & 0x80)) s ^= 1;
            s = uint8_t(down ? (s | 0x80) : (s & ~0x80));
        };
        set(VK_LBUTTON, q.buttons & SDL_BUTTON_LMASK);
        set(VK_RBUTTON, q.buttons & SDL_BUTTON_RMASK);
        set(VK_MBUTTON, q.buttons & SDL_BUTTON_MMASK);
    }
    if (q.mods >= 0) {
        keyState[VK_CAPITAL] = uint8_t((keyState[VK_CAPITAL] & 0x80) | ((q.mods & KMOD_CAPS) ? 1 : 0));
        keyState[VK_NUMLOCK] = uint8_t((keyState[VK_NUMLOCK] & 0x80) | ((q.mods & KMOD_NUM) ? 1 : 0));
    }
    if (q.msg.message == WM_KEYDOWN || q.msg.message == WM_SYSKEYDOWN) {
        lastKey.valid = true;
        lastKey.vk = uint32_t(q.msg.wParam);
        lastKey.sc = uint32_t(q.msg.lParam >> 16) & 0xFF;
        lastKey.ch = q.ch;
    }
}

void processSentCalls() {
    for (;;) {
        SentCall* c;
        {
            Lock g(mutex);
            if (sentCalls.empty()) return;
            c = sentCalls.front();
            sentCalls.pop_front();
        }
        LResult r = c->fn ? c->fn() : callProc(c->hwnd, c->msg, c->wParam, c->lParam);
        {
            Lock g(mutex);
            c->result = r;
            c->done = true;
        }
        cv.notify_all();
    }
}

// Whether fetch would find something (under mutex).
bool retrievableLocked(Window* filter = nullptr, uint32_t minMsg = 0, uint32_t maxMsg = 0) {
    if (!sentCalls.empty() || quitPosted) return true;
    for (const QueuedMsg& q : queue)
        if (!q.stateOnly && (q.raw ? !filter : matches(filter, q.msg, minMsg, maxMsg))) return true;
    for (Window* t : topLevels)
        if (!t->minimized && findPaint(t, filter, minMsg, maxMsg)) return true;
    uint64_t now = nowMs();
    for (const Timer& t : timers) {
        if (t.due > now) continue;
        Msg m;
        m.hwnd = t.hwnd;
        m.message = WM_TIMER;
        if (matches(filter, m, minMsg, maxMsg)) return true;
    }
    return false;
}

// One look at the queue (main thread). The order: sent calls, posted and
// input messages, quit, paint, timers.
bool fetch(Msg* out, Window* filter, uint32_t minMsg, uint32_t maxMsg, bool remove) {
    processSentCalls();
    if (videoUp) {
        pumpSdl();
        applyCursor();
    }
    presentWindows();
    std::vector<CursorAsk> asks;
    // Asks for cursors that routing made go out before the message is
    // handed over, with no lock held.
    struct AskSender {
        std::vector<CursorAsk>& asks;
        ~AskSender() {
            for (const CursorAsk& a : asks) callProc(a.w, WM_SETCURSOR, WParam(a.w), a.lp);
        }
    } sender{asks};
    Lock g(mutex);
    while (!queue.empty() && (queue.front().stateOnly || queue.front().raw)) {
        if (queue.front().raw) {
            routeRawLocked(queue.front(), asks);
            if (!queue.front().stateOnly) break;
        }
        applyInputState(queue.front());
        queue.pop_front();
    }
    for (auto it = queue.begin(); it != queue.end(); ++it) {
        if (it->raw) routeRawLocked(*it, asks);
        if (it->stateOnly || !matches(filter, it->msg, minMsg, maxMsg)) continue;
        *out = it->msg;
        if (remove) {
            // Input state that came before this message applies first.
            for (auto jt = queue.begin(); jt != it;) {
                if (jt->stateOnly) {
                    applyInputState(*jt);
                    jt = queue.erase(jt);
                } else {
                    ++jt;
                }
            }
            QueuedMsg q = *it;
            queue.erase(it);
            applyInputState(q);
        }
        g.unlock();
        return true;
    }
    if (quitPosted) {
        *out = Msg{};
        out->message = WM_QUIT;
        out->wParam = WParam(quitCode);
        out->time = tickCount();
        out->pt = mouseScreen;
        if (remove) quitPosted = false;
        return true;
    }
    for (Window* t : topLevels) {
        if (t->minimized) continue;
        if (Window* w = findPaint(t, filter, minMsg, maxMsg)) {
            *out = Msg{};
            out->hwnd = w;
            out->message = WM_PAINT;
            out->time = tickCount();
            out->pt = mouseScreen;
            return true;
        }
    }
    uint64_t now = nowMs();
    for (Timer& t : timers) {
        if (t.due > now) continue;
        Msg m;
        m.hwnd = t.hwnd;
        m.message = WM_TIMER;
        m.wParam = t.id;
        if (!matches(filter, m, minMsg, maxMsg)) continue;
        m.time = tickCount();
        m.pt = mouseScreen;
        *out = m;
        if (remove) {
            t.due += t.period;
            if (t.due <= now) t.due = now + t.period;   // fell behind: no burst
        }
        return true;
    }
    return false;
}

// Sleeps until something may have arrived (main thread).
void waitForWork(Window* filter = nullptr, uint32_t minMsg = 0, uint32_t maxMsg = 0) {
    // Ready for the next wake event even if the last one never reached us
    // (something else flushed SDL's queue), before looking at the queue.
    wakeConsumed();
    uint64_t due;
    {
        Lock g(mutex);
        if (retrievableLocked(filter, minMsg, maxMsg)) return;
        due = nextTimerDue();
    }
    uint64_t now = nowMs();
    int timeout = 1000;   // a safety net; posts wake us at once
    if (due != UINT64_MAX) timeout = int(std::min<uint64_t>(due > now ? due - now : 0, 1000));
    if (videoUp) {
        SDL_Event e;
        if (SDL_WaitEventTimeout(&e, timeout)) handleSdlEvent(e);
    } else {
        Lock g(mutex);
        if (!retrievableLocked(filter, minMsg, maxMsg))
            cv.wait_for(g, std::chrono::milliseconds(timeout));
    }
}

std::string titleOf(const char* t) { return t ? std::string(t) : std::string(); }

void applyIcon(Window* w) {
    if (!w->sdl) return;
    Hicon ic = w->iconBig ? w->iconBig : w->iconSmall;
    int iw = 0, ih = 0;
    if (!ic || !iconSize(ic, &iw, &ih)) return;
    if (SDL_Surface* s = iconSurface(ic)) SDL_SetWindowIcon(w->sdl, s);
}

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

void destroyTree(Window* w) {
    callProc(w, WM_DESTROY, 0, 0);
    std::vector<Window*> kids;
    {
        Lock g(mutex);
        kids = w->children;
    }
    for (auto it = kids.rbegin(); it != kids.rend(); ++it) {
        Window* c = *it;
        {
            Lock g(mutex);
            if (!c->alive || c->destroying) continue;
            c->destroying = true;
        }
        destroyTree(c);
    }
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
        if (capture == w) capture = nullptr;
        if (focus == w) focus = nullptr;
        if (active == w) active = nullptr;
    }
    purgeWindow(w);
    if (top) {
        fullscreenOnDestroy(top);
        if (top->sdl) SDL_DestroyWindow(top->sdl);
        top->sdl = nullptr;
        top->sdlId = 0;
        std::lock_guard<std::recursive_mutex> fg(top->fb.lock);
        std::vector<uint32_t>().swap(top->fb.pixels);
        top->fb.width = top->fb.height = 0;
        top->fb.dirty.clear();
    }
}

// Invalidates the area a child covers (its rect in parent coordinates) in
// its parent, so that what lies beneath is painted again.
void exposeInParent(Window* w, const Rect& r) {
    if (!w->parent) return;
    invalidateLocked(w->parent, &r, true, true);
}

}  // namespace

namespace wm {

int lastKeyChar(uint32_t vk, uint32_t sc) {
    if (!lastKey.valid || lastKey.vk != vk || lastKey.sc != sc) return -1;
    return lastKey.ch;
}

void sendWindowPosChanged(Window* w, uint32_t swpFlags) {
    WindowPos wp;
    {
        Lock g(mutex);
        if (!live(w)) return;
        wp.hwnd = w;
        wp.x = w->rect.left;
        wp.y = w->rect.top;
        wp.cx = w->rect.width();
        wp.cy = w->rect.height();
        wp.flags = swpFlags;
    }
    callProc(w, WM_WINDOWPOSCHANGED, 0, LParam(&wp));
}

void desktopMovedOrSized(Window* top, int x, int y, int w, int h, uint32_t swpFlags) {
    bool resized;
    {
        Lock g(mutex);
        if (!live(top)) return;
        resized = w != top->rect.width() || h != top->rect.height();
        top->rect = Rect{x, y, x + w, y + h};
    }
    if (resized) {
        resizeFramebuffer(top, w, h);
        Lock g(mutex);
        invalidateTree(top, true);
    }
    sendWindowPosChanged(top, swpFlags);
}

}  // namespace wm

// ---- classes ----

bool registerClass(const WndClass& wc) {
    if (!wc.proc || !wc.name || !*wc.name) return false;
    std::lock_guard<std::mutex> g(classLock());
    auto& m = classes();
    std::string k = classKey(wc.name);
    if (m.count(k)) return false;
    ClassInfo ci;
    ci.proc = wc.proc;
    ci.cursor = wc.cursor;
    ci.icon = wc.icon;
    m[k] = ci;
    return true;
}

bool unregisterClass(const char* name) {
    std::lock_guard<std::mutex> g(classLock());
    return classes().erase(classKey(name)) > 0;
}

// ---- creation ----

Hwnd createWindow(uint32_t exStyle, const char* className, const char* title,
                  uint32_t style, int x, int y, int width, int height,
                  Hwnd parentHandle, void* param, intptr_t id) {
    if (!ensureStarted()) return nullptr;
    ClassInfo ci;
    {
        std::lock_guard<std::mutex> g(classLock());
        auto it = classes().find(classKey(className));
        if (it == classes().end()) return nullptr;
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
            delete w;
            return nullptr;
        }
        w->owner = parent ? topOf(parent) : nullptr;
        if (x == CW_USEDEFAULT) {
            Rect wa;
            getWorkArea(&wa);
            x = wa.left + (wa.width() - width) / 2;
            y = wa.top + (wa.height() - height) / 2;
        }
        w->rect = Rect{x, y, x + width, y + height};
        uint32_t flags = SDL_WINDOW_HIDDEN;
        if (!(style & WS_CAPTION)) flags |= SDL_WINDOW_BORDERLESS;
        if (style & (WS_THICKFRAME | WS_MAXIMIZEBOX)) flags |= SDL_WINDOW_RESIZABLE;
        if (w->topmost) flags |= SDL_WINDOW_ALWAYS_ON_TOP;
        w->sdl = SDL_CreateWindow(w->title.c_str(), x, y, std::max(width, 1), std::max(height, 1), flags);
        if (!w->sdl) {
            std::fprintf(stderr, "window: cannot create: %s\n", SDL_GetError());
            delete w;
            return nullptr;
        }
        w->sdlId = SDL_GetWindowID(w->sdl);
        resizeFramebuffer(w, width, height);
    }
    {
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
    cs.style = style | (wantVisible ? uint32_t(WS_VISIBLE) : 0u);
    cs.name = w->title.c_str();
    cs.className = className;
    cs.exStyle = exStyle;
    std::string nameCopy = w->title, classCopy = className;
    cs.name = nameCopy.c_str();
    cs.className = classCopy.c_str();

    {
        Lock g(mutex);
        w->destroying = true;   // a failed creation is torn down here, not by the procedure
    }
    if (callProc(w, WM_NCCREATE, 0, LParam(&cs)) == 0) {
        // Refused: the window only hears WM_NCDESTROY.
        callProc(w, WM_NCDESTROY, 0, 0);
        {
            Lock g(mutex);
            w->alive = false;
            if (w->parent) {
                auto& sib = w->parent->children;
                sib.erase(std::remove(sib.begin(), sib.end(), w), sib.end());
            } else {
                topLevels.erase(std::remove(topLevels.begin(), topLevels.end(), w), topLevels.end());
            }
        }
        purgeWindow(w);
        if (w->sdl) SDL_DestroyWindow(w->sdl);
        w->sdl = nullptr;
        return nullptr;
    }
    w->created = true;
    {
        Lock g(mutex);
        w->destroying = false;
    }
    if (callProc(w, WM_CREATE, 0, LParam(&cs)) == -1) {
        destroyWindow(w);
        return nullptr;
    }
    if (!isWindow(w)) return nullptr;
    callProc(w, WM_SIZE, SIZE_RESTORED, makeLParam(width, height));
    if (!isWindow(w)) return nullptr;
    callProc(w, WM_MOVE, 0, makeLParam(x, y));
    if (!isWindow(w)) return nullptr;
    if (wantVisible) showWindow(w, SW_SHOW);
    return isWindow(w) ? w : nullptr;
}

bool destroyWindow(Hwnd h) {
    if (!onMainThread()) return false;
    Window* w = liveWindow(h);
    if (!w) return false;
    {
        Lock g(mutex);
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
        if (focus && isDescendantOrSelf(focus, w)) focus = nullptr;
    }
    if (act == w) {
        {
            Lock g(mutex);
            active = nullptr;
        }
        callProc(w, WM_ACTIVATE, WA_INACTIVE, 0);
    }
    destroyTree(w);
    return true;
}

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
        switch (uint32_t(wp) & 0xFFF0) {
        case SC_CLOSE:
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
        if (s && onMainThread()) SDL_SetWindowTitle(s, titleOf(t).c_str());
        return 1;
    }
    case WM_SETICON: {
        Hicon old;
        {
            Lock g(mutex);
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
        if (value) w->proc = reinterpret_cast<WndProc>(value);
        break;
    case GWLP_ID:
        old = w->id;
        w->id = value;
        break;
    case GWL_STYLE:
        old = intptr_t(w->style);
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
    return live(w) && w->parent && live(w->parent) ? w->parent : nullptr;
}

Hwnd getTopLevel(Hwnd h) {
    Window* w = asWindow(h);
    Lock g(mutex);
    return live(w) ? topOf(w) : nullptr;
}

bool setWindowText(Hwnd h, const char* text) {
    if (!isWindow(h)) return false;
    return sendMessage(h, WM_SETTEXT, 0, LParam(text)) != 0;
}

int getWindowText(Hwnd h, char* buf, int size) {
    Window* w = asWindow(h);
    Lock g(mutex);
    if (!live(w) || !buf || size <= 0) {
        if (buf && size > 0) buf[0] = 0;
        return 0;
    }
    int n = int(std::min<size_t>(w->title.size(), size_t(size - 1)));
    std::memcpy(buf, w->title.data(), size_t(n));
    buf[n] = 0;
    return n;
}

// ---- messages ----

int getMessage(Msg* msg, Hwnd hwnd, uint32_t minMsg, uint32_t maxMsg) {
    if (!msg || !ensureStarted()) return -1;
    Window* filter = hwnd ? asWindow(hwnd) : nullptr;
    if (hwnd && !filter) return -1;
    for (;;) {
        if (fetch(msg, filter, minMsg, maxMsg, true)) return msg->message == WM_QUIT ? 0 : 1;
        if (filter && !isWindow(filter)) return -1;
        waitForWork(filter, minMsg, maxMsg);
    }
}

bool peekMessage(Msg* msg, Hwnd hwnd, uint32_t minMsg, uint32_t maxMsg, uint32_t removeFlags) {
    if (!msg || !ensureStarted()) return false;
    Window* filter = hwnd ? asWindow(hwnd) : nullptr;
    if (hwnd && !filter) return false;
    return fetch(msg, filter, minMsg, maxMsg, (removeFlags & PM_REMOVE) != 0);
}

bool waitMessage() {
    if (!ensureStarted()) return false;
    for (;;) {
        processSentCalls();
        if (videoUp) pumpSdl();
        presentWindows();
        {
            Lock g(mutex);
            if (retrievableLocked()) return true;
        }
        waitForWork();
    }
}

bool translateMessage(const Msg* m) {
    if (!m || (m->message != WM_KEYDOWN && m->message != WM_SYSKEYDOWN)) return false;
    uint8_t state[256];
    getKeyboardState(state);
    uint16_t ch = 0;
    if (toAscii(uint32_t(m->wParam), uint32_t(m->lParam), state, &ch, 0) != 1) return false;
    QueuedMsg q;
    q.msg.hwnd = m->hwnd;
    q.msg.message = m->message == WM_KEYDOWN ? WM_CHAR : WM_SYSCHAR;
    q.msg.wParam = WParam(ch & 0xFF);
    q.msg.lParam = m->lParam;
    Lock g(mutex);
    pushQueued(q, true);
    return true;
}

LResult dispatchMessage(const Msg* m) {
    if (!m || !m->hwnd) return 0;
    Window* w = liveWindow(m->hwnd);
    if (!w) return 0;
    return callProc(w, m->message, m->wParam, m->lParam);
}

bool postMessage(Hwnd hwnd, uint32_t msg, WParam wp, LParam lp) {
    {
        Window* w = nullptr;
        if (hwnd) {
            w = asWindow(hwnd);
            if (!w) return false;
        }
        Lock g(mutex);
        if (w && !live(w)) return false;
        QueuedMsg q;
        q.msg.hwnd = w;
        q.msg.message = msg;
        q.msg.wParam = wp;
        q.msg.lParam = lp;
        pushQueued(q);
    }
    wake();
    return true;
}

LResult sendMessage(Hwnd hwnd, uint32_t msg, WParam wp, LParam lp) {
    Window* w = liveWindow(hwnd);
    if (!w) return 0;
    if (onMainThread() || mainThread.load() == 0) return callProc(w, msg, wp, lp);
    SentCall call;
    call.hwnd = w;
    call.msg = msg;
    call.wParam = wp;
    call.lParam = lp;
    {
        Lock g(mutex);
        sentCalls.push_back(&call);
    }
    wake();
    Lock g(mutex);
    cv.wait(g, [&] { return call.done; });
    return call.result;
}

namespace wm {
LResult callOnMainThread(std::function<LResult()> fn) {
    SentCall call;
    call.fn = std::move(fn);
    {
        Lock g(mutex);
        sentCalls.push_back(&call);
    }
    wake();
    Lock g(mutex);
    cv.wait(g, [&] { return call.done; });
    return call.result;
}
}  // namespace wm

void postQuitMessage(int exitCode) {
    {
        Lock g(mutex);
        quitPosted = true;
        quitCode = exitCode;
    }
    wake();
}

// ---- timers ----

uintptr_t setTimer(Hwnd hwnd, uintptr_t id, uint32_t ms) {
    Window* w = nullptr;
    if (hwnd) {
        w = asWindow(hwnd);
        if (!w) return 0;
    }
    {
        Lock g(mutex);
        if (w && !live(w)) return 0;
        if (!w) id = nextThreadTimerId++;
        uint32_t period = std::max<uint32_t>(ms, 1);
        uint64_t due = nowMs() + period;
        bool found = false;
        for (Timer& t : timers) {
            if (t.hwnd == w && t.id == id) {
                t.period = period;
                t.due = due;
                found = true;
            }
        }
        if (!found) timers.push_back(Timer{w, id, period, due});
    }
    wake();
    return id == 0 && w ? uintptr_t(1) : id;
}

bool killTimer(Hwnd hwnd, uintptr_t id) {
    Window* w = hwnd ? asWindow(hwnd) : nullptr;
    if (hwnd && !w) return false;
    Lock g(mutex);
    auto it = std::remove_if(timers.begin(), timers.end(),
                             [&](const Timer& t) { return t.hwnd == w && t.id == id; });
    bool found = it != timers.end();
    timers.erase(it, timers.end());
    return found;
}

// ---- painting ----

bool invalidateRect(Hwnd hwnd, const Rect* rc, bool erase) {
    Window* w = asWindow(hwnd);
    {
        Lock g(mutex);
        if (!live(w)) return false;
        invalidateLocked(w, rc, erase, true);
    }
    wake();
    return true;
}

bool validateRect(Hwnd hwnd, const Rect* rc) {
    Window* w = asWindow(hwnd);
    Lock g(mutex);
    if (!live(w)) return false;
    if (!rc) {
        w->invalid.clear();
    } else {
        subtractRect(w->invalid, *rc);
        if (w->invalid.size() > 32) {
            Rect b = boundingBox(w->invalid);
            w->invalid.assign(1, b);
        }
    }
    if (w->invalid.empty()) w->eraseNeeded = false;
    return true;
}

bool getUpdateRect(Hwnd hwnd, Rect* rc) {
    Window* w = asWindow(hwnd);
    Lock g(mutex);
    Rect b;
    if (live(w)) b = boundingBox(w->invalid);
    if (rc) *rc = b;
    return !b.empty();
}

bool updateWindow(Hwnd hwnd) {
    Window* w = asWindow(hwnd);
    bool need;
    {
        Lock g(mutex);
        if (!live(w)) return false;
        need = !w->invalid.empty() && visibleChain(w);
    }
    if (need) callProc(w, WM_PAINT, 0, 0);
    return true;
}

Hdc beginPaint(Hwnd hwnd, PaintStruct* ps) {
    PaintStruct local;
    if (!ps) ps = &local;
    *ps = PaintStruct{};
    Window* w = asWindow(hwnd);
    std::vector<Rect> area;
    bool erase;
    {
        Lock g(mutex);
        if (!live(w)) return nullptr;
        area.swap(w->invalid);
        erase = w->eraseNeeded;
        w->eraseNeeded = false;
    }
    Hrgn rgn = createRectRgn(0, 0, 0, 0);
    for (const Rect& r : area) {
        Hrgn one = createRectRgn(r.left, r.top, r.right, r.bottom);
        combineRgn(rgn, rgn, one, RGN_OR);
        deleteRgn(one);
    }
    Hdc hdc = getDCEx(w, rgn);
    deleteRgn(rgn);
    ps->hdc = hdc;
    ps->rcPaint = boundingBox(area);
    ps->erase = false;
    if (erase && hdc) ps->erase = callProc(w, WM_ERASEBKGND, WParam(hdc), 0) == 0;
    return hdc;
}

bool endPaint(Hwnd hwnd, const PaintStruct* ps) {
    if (!ps || !ps->hdc) return false;
    releaseDC(hwnd, ps->hdc);
    return true;
}

// ---- showing and placing ----

bool showWindow(Hwnd hwnd, int cmd) {
    // As on the original system, another thread's call is carried out by the
    // window's own thread.
    if (!onMainThread()) {
        if (!mainThread.load()) return false;
        return wm::callOnMainThread([hwnd, cmd] { return LResult(showWindow(hwnd, cmd)); }) != 0;
    }
    Window* w = liveWindow(hwnd);
    if (!w) return false;
    bool wasVisible, top;
    {
        Lock g(mutex);
        wasVisible = (w->style & WS_VISIBLE) != 0;
        top = w->parent == nullptr;
    }
    if (cmd == SW_HIDE) {
        if (!wasVisible) return false;
        callProc(w, WM_SHOWWINDOW, 0, 0);
        {
            Lock g(mutex);
            if (!live(w)) return true;
            exposeInParent(w, w->rect);
            w->style &= ~WS_VISIBLE;
        }
        if (w->sdl) SDL_HideWindow(w->sdl);
        wake();
        sendWindowPosChanged(w, SWP_HIDEWINDOW | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER);
        return true;
    }
    bool minimize = cmd == SW_MINIMIZE || cmd == SW_SHOWMINIMIZED || cmd == SW_SHOWMINNOACTIVE;
    bool restore = cmd == SW_RESTORE || cmd == SW_SHOWNORMAL || cmd == SW_MAXIMIZE;
    bool activate = cmd == SW_SHOW || cmd == SW_SHOWNORMAL || cmd == SW_RESTORE || cmd == SW_MAXIMIZE;
    bool changed = false;
    if (!wasVisible) {
        callProc(w, WM_SHOWWINDOW, 1, 0);
        {
            Lock g(mutex);
            if (!live(w)) return false;
            w->style |= WS_VISIBLE;
            invalidateTree(w, true);
        }
        if (w->sdl) {
            SDL_ShowWindow(w->sdl);
            markAllDirty(w);
            fullscreenOnShow(w);
        }
        changed = true;
    }
    if (top) {
        bool wasMin;
        {
            Lock g(mutex);
            wasMin = w->minimized;
        }
        if (minimize && !wasMin) {
            {
                Lock g(mutex);
                w->minimized = true;
            }
            if (w->sdl) SDL_MinimizeWindow(w->sdl);
            changed = true;
        } else if (restore && wasMin) {
            {
                Lock g(mutex);
                w->minimized = false;
                invalidateTree(w, true);
            }
            if (w->sdl) SDL_RestoreWindow(w->sdl);
            changed = true;
        }
        if (cmd == SW_MAXIMIZE && w->sdl && (w->style & WS_THICKFRAME)) SDL_MaximizeWindow(w->sdl);
    }
    wake();
    if (changed)
        sendWindowPosChanged(w, (wasVisible ? 0u : uint32_t(SWP_SHOWWINDOW)) | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER);
    if (top && activate && isWindow(w) && !isIconic(w)) sendActivate(w, nullptr);
    return wasVisible;
}

bool isWindowVisible(Hwnd hwnd) {
    Window* w = asWindow(hwnd);
    Lock g(mutex);
    return live(w) && visibleChain(w);
}

bool isIconic(Hwnd hwnd) {
    Window* w = asWindow(hwnd);
    Lock g(mutex);
    return live(w) && w->minimized;
}

bool setWindowPos(Hwnd hwnd, Hwnd after, int x, int y, int cx, int cy, uint32_t flags) {
    if (!onMainThread()) {
        if (!mainThread.load()) return false;
        return wm::callOnMainThread([=] { return LResult(setWindowPos(hwnd, after, x, y, cx, cy, flags)); }) != 0;
    }
    Window* w = liveWindow(hwnd);
    if (!w) return false;
    Rect oldRect, newRect;
    bool top, changed = false, zChanged = false;
    bool setTopmost = false, topmostValue = false;
    {
        Lock g(mutex);
        top = !w->parent;
        oldRect = w->rect;
        newRect = oldRect;
        if (!(flags & SWP_NOMOVE)) {
            newRect.right = x + oldRect.width();
            newRect.bottom = y + oldRect.height();
            newRect.left = x;
            newRect.top = y;
        }
        if (!(flags & SWP_NOSIZE)) {
            newRect.right = newRect.left + std::max(cx, 0);
            newRect.bottom = newRect.top + std::max(cy, 0);
        }
        if (!(flags & SWP_NOZORDER)) {
            if (top) {
                if (after == HWND_TOPMOST || after == HWND_NOTOPMOST) {
                    bool want = after == HWND_TOPMOST;
                    if (want != w->topmost) {
                        w->topmost = want;
                        setTopmost = true;
                        topmostValue = want;
                        zChanged = true;
                    }
                }
            } else {
                auto& sib = w->parent->children;
                std::vector<Window*> order = sib;
                order.erase(std::remove(order.begin(), order.end(), w), order.end());
                if (after == HWND_BOTTOM) {
                    order.insert(order.begin(), w);
                } else if (after == HWND_TOP || after == HWND_TOPMOST || after == HWND_NOTOPMOST) {
                    order.push_back(w);
                } else {
                    auto it = std::find(order.begin(), order.end(), static_cast<Window*>(after));
                    if (it == order.end())
                        order.push_back(w);
                    else
                        order.insert(it, w);   // just below `after`
                }
                if (order != sib) {
                    sib.swap(order);
                    zChanged = true;
                    if (w->style & WS_VISIBLE) exposeInParent(w, w->rect);
                    invalidateTree(w, true);
                }
            }
        }
        bool moved = newRect.left != oldRect.left || newRect.top != oldRect.top;
        bool sized = newRect.width() != oldRect.width() || newRect.height() != oldRect.height();
        if (top && w->fullscreen) {
            // The switched display decides the size; keep it.
            newRect.right = newRect.left + oldRect.width();
            newRect.bottom = newRect.top + oldRect.height();
            sized = false;
        }
        if (moved || sized) {
            changed = true;
            w->rect = newRect;
            if (!top && (w->style & WS_VISIBLE)) {
                exposeInParent(w, oldRect);
                exposeInParent(w, newRect);
            }
            if (sized) invalidateTree(w, true);
            else if (!top) invalidateTree(w, true);
        }
    }
    if (top && changed && w->sdl && !w->fullscreen) {
        if (newRect.left != oldRect.left || newRect.top != oldRect.top)
            SDL_SetWindowPosition(w->sdl, newRect.left, newRect.top);
        if (newRect.width() != oldRect.width() || newRect.height() != oldRect.height()) {
            SDL_SetWindowSize(w->sdl, std::max(newRect.width(), 1), std::max(newRect.height(), 1));
            resizeFramebuffer(w, newRect.width(), newRect.height());
        }
    }
    if (setTopmost && w->sdl) SDL_SetWindowAlwaysOnTop(w->sdl, topmostValue ? SDL_TRUE : SDL_FALSE);
    wake();
    if (flags & SWP_HIDEWINDOW) showWindow(w, SW_HIDE);
    else if (flags & SWP_SHOWWINDOW) showWindow(w, (flags & SWP_NOACTIVATE) ? SW_SHOWNA : SW_SHOW);
    if (changed || zChanged) {
        uint32_t f = flags & ~(SWP_SHOWWINDOW | SWP_HIDEWINDOW);
        if (newRect.left == oldRect.left && newRect.top == oldRect.top) f |= SWP_NOMOVE;
        if (newRect.width() == oldRect.width() && newRect.height() == oldRect.height()) f |= SWP_NOSIZE;
        if (!zChanged) f |= SWP_NOZORDER;
        sendWindowPosChanged(w, f);
    }
    return true;
}

bool moveWindow(Hwnd hwnd, int x, int y, int width, int height, bool repaint) {
    return setWindowPos(hwnd, nullptr, x, y, width, height,
                        SWP_NOZORDER | SWP_NOACTIVATE | (repaint ? 0u : uint32_t(SWP_NOREDRAW)));
}

bool getClientRect(Hwnd hwnd, Rect* rc) {
    Window* w = asWindow(hwnd);
    Lock g(mutex);
    if (!live(w) || !rc) return false;
    *rc = Rect{0, 0, w->rect.width(), w->rect.height()};
    return true;
}

bool getWindowRect(Hwnd hwnd, Rect* rc) {
    Window* w = asWindow(hwnd);
    Lock g(mutex);
    if (!live(w) || !rc) return false;
    Point o = clientOriginOnScreen(w);
    *rc = Rect{o.x, o.y, o.x + w->rect.width(), o.y + w->rect.height()};
    return true;
}

bool clientToScreen(Hwnd hwnd, Point* pt) {
    Window* w = asWindow(hwnd);
    Lock g(mutex);
    if (!live(w) || !pt) return false;
    Point o = clientOriginOnScreen(w);
    pt->x += o.x;
    pt->y += o.y;
    return true;
}

bool screenToClient(Hwnd hwnd, Point* pt) {
    Window* w = asWindow(hwnd);
    Lock g(mutex);
    if (!live(w) || !pt) return false;
    Point o = clientOriginOnScreen(w);
    pt->x -= o.x;
    pt->y -= o.y;
    return true;
}

bool adjustWindowRectEx(Rect* rc, uint32_t, bool, uint32_t) { return rc != nullptr; }

// ---- threads ----

uint32_t getWindowThreadProcessId(Hwnd hwnd, uint32_t* processId) {
    Window* w = asWindow(hwnd);
    Lock g(mutex);
    bool ok = w && w->alive;
    if (processId) *processId = ok ? uint32_t(getpid()) : 0;
    return ok ? w->ownerThread : 0;
}

uint32_t mainThreadId() { return mainThread.load(); }

// ---- test support ----

bool readWindowPixels(Hwnd hwnd, int* width, int* height, uint32_t* pixels, int capacity) {
    Window* w = asWindow(hwnd);
    Window* top;
    {
        Lock g(mutex);
        if (!live(w)) return false;
        top = topOf(w);
    }
    std::lock_guard<std::recursive_mutex> fg(top->fb.lock);
    if (width) *width = top->fb.width;
    if (height) *height = top->fb.height;
    if (pixels) {
        size_t n = std::min<size_t>(top->fb.pixels.size(), size_t(std::max(capacity, 0)));
        std::memcpy(pixels, top->fb.pixels.data(), n * sizeof(uint32_t));
    }
    return true;
}

uint32_t sdlWindowId(Hwnd hwnd) {
    Window* w = asWindow(hwnd);
    Lock g(mutex);
    return live(w) ? w->sdlId : 0;
}

void presentWindows() {
    if (!onMainThread() || !videoUp) return;
    std::vector<Window*> tops;
    {
        Lock g(mutex);
        tops = topLevels;
    }
    for (Window* t : tops) {
        if (!t->sdl) continue;
        std::vector<SDL_Rect> rects;
        {
            std::lock_guard<std::recursive_mutex> fg(t->fb.lock);
            Framebuffer& fb = t->fb;
            if (!fb.dirtyAll && fb.dirty.empty()) continue;
            SDL_Surface* s = SDL_GetWindowSurface(t->sdl);
            if (!s) {
                fb.dirty.clear();
                fb.dirtyAll = false;
                continue;
            }
            Rect bounds{0, 0, std::min(fb.width, s->w), std::min(fb.height, s->h)};
            std::vector<Rect> list;
            if (fb.dirtyAll)
                list.push_back(bounds);
            else
                for (const Rect& r : fb.dirty) {
                    Rect i = intersect(r, bounds);
                    if (!i.empty()) list.push_back(i);
                }
            fb.dirty.clear();
            fb.dirtyAll = false;
            if (list.empty()) continue;
            if (SDL_MUSTLOCK(s)) SDL_LockSurface(s);
            uint32_t fmt = s->format->format;
            for (const Rect& r : list) {
                const uint32_t* src = &fb.pixels[size_t(r.top) * fb.width + r.left];
                uint8_t* dst = static_cast<uint8_t*>(s->pixels) + size_t(r.top) * s->pitch +
                               size_t(r.left) * s->format->BytesPerPixel;
                if (fmt == SDL_PIXELFORMAT_ARGB8888 || fmt == SDL_PIXELFORMAT_RGB888) {
                    // Opaque on screen whatever the drawing left in the alpha byte.
                    for (int y = 0; y < r.height(); ++y) {
                        auto* d = reinterpret_cast<uint32_t*>(dst + size_t(y) * s->pitch);
                        const uint32_t* p = src + size_t(y) * fb.width;
                        for (int x = 0; x < r.width(); ++x) d[x] = p[x] | 0xFF000000u;
                    }
                } else {
                    SDL_ConvertPixels(r.width(), r.height(), SDL_PIXELFORMAT_ARGB8888, src,
                                      fb.width * 4, fmt, dst, s->pitch);
                }
                rects.push_back(SDL_Rect{r.left, r.top, r.width(), r.height()});
            }
            if (SDL_MUSTLOCK(s)) SDL_UnlockSurface(s);
        }
        if (!rects.empty()) SDL_UpdateWindowSurfaceRects(t->sdl, rects.data(), int(rects.size()));
    }
}

// ---- the window target ----

bool lockWindowTarget(Hwnd hwnd, WindowTarget& out) {
    Window* w = asWindow(hwnd);
    Window* top;
    {
        Lock g(mutex);
        if (!live(w)) return false;
        top = topOf(w);
    }
    top->fb.lock.lock();
    Lock g(mutex);
    if (!live(w)) {
        top->fb.lock.unlock();
        return false;
    }
    Framebuffer& fb = top->fb;
    out.pixels = fb.pixels.empty() ? nullptr : fb.pixels.data();
    out.stride = fb.width;
    out.fbWidth = fb.width;
    out.fbHeight = fb.height;
    Point o = clientOriginInTop(w);
    out.originX = o.x;
    out.originY = o.y;
    out.clientWidth = w->rect.width();
    out.clientHeight = w->rect.height();
    out.visible = visibleRects(w);
    return true;
}

void unlockWindowTarget(Hwnd hwnd, const Rect& changed) {
    Window* w = asWindow(hwnd);
    if (!w) return;
    Window* top;
    {
        Lock g(mutex);
        top = topOf(w);
    }
    Framebuffer& fb = top->fb;
    bool any = false;
    Rect r = intersect(changed, Rect{0, 0, fb.width, fb.height});
    if (!r.empty()) {
        addArea(fb.dirty, r);
        any = true;
    }
    fb.lock.unlock();
    if (any) wake();
}

}  // namespace plat

namespace plat {
namespace wm {
// While the main thread joins a worker, the worker may be waiting for a call
// it sent here (a show or a move made off the main thread).
void pumpSentCallsOnMain() {
    if (onMainThread()) processSentCalls();
}
}  // namespace wm
}  // namespace plat
