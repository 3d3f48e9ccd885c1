// The message queue: reading (sent calls, posted and input messages, quit,
// paint, timers, in that order), posting and sending.
#include "platform/Window.h"

#include "platform/Cursor.h"
#include "platform/Input.h"
#include "platform/Sync.h"
#include "platform/WindowInternal.h"

#include <algorithm>
#include <chrono>

namespace plat {
namespace wm {

// A null filter takes messages for every window, and a set one also takes those for its
// descendants. A range of 0 to 0 means no range at all; otherwise both ends are included.
bool matches(Window* filter, const Msg& m, uint32_t minMsg, uint32_t maxMsg) {
    if (filter && !isDescendantOrSelf(m.hwnd, filter)) return false;
    if (minMsg == 0 && maxMsg == 0) return true;
    return m.message >= minMsg && m.message <= maxMsg;
}

// Drains calls queued by callOnMainThread. Each runs with the mutex released, since it may run a
// window procedure that posts messages or takes the mutex itself. The list is looked at afresh
// each round, so calls added meanwhile are also run.
void processSentCalls() {
    for (;;) {
        SentCall* c;
        {
            Lock g(mutex);
            if (sentCalls.empty()) return;
            c = sentCalls.front();
            sentCalls.pop_front();
        }
        LResult r = c->fn();
        {
            Lock g(mutex);
            c->result = r;
            // The result must be stored before done is set, both under the mutex the sender waits
            // with. Once that is released the sender may return and its SentCall is gone, so c
            // must not be touched below here.
            c->done = true;
        }
        cv.notify_all();
    }
}

// While the main thread joins a worker, the worker may be waiting for a call
// it sent here (a show or a move made off the main thread).
void pumpSentCallsOnMain() {
    if (onMainThread()) processSentCalls();
}


}  // namespace wm

using namespace wm;

namespace {

// The caller holds the mutex. A time of 0 means not yet stamped; a time already set is kept.
void pushQueued(QueuedMsg q, bool front = false) {
    if (q.msg.time == 0) q.msg.time = tickCount();
    q.msg.pt = mouseScreen;
    if (front)
        queue.push_front(q);
    else
        queue.push_back(q);
}

// Windows in paint order: top-levels in creation order, parents before
// children, lower siblings first.
Window* findPaint(Window* w, Window* filter, uint32_t minMsg, uint32_t maxMsg) {
    // A hidden window hides its whole subtree from painting. WM_PAINT is never queued here: it is
    // derived from the invalid region, so the same window is found again until that region is
    // emptied.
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

// Brings keyState up to the message being taken, so handlers see the keys as they were at that
// point of the queue. Bit 0x80 means down, bit 1 is the toggle.
void applyInputState(const QueuedMsg& q) {
    if (q.stateVk > 0 && q.stateVk < 256) {
        uint8_t& s = keyState[q.stateVk];
        if (q.stateDown) {
            // Only a change from up to down flips the toggle, so auto-repeat doesn't. Two presses
            // with their releases go 0x00, 0x81, 0x01, 0x80, 0x00.
            if (!(s & 0x80)) s ^= 1;
            s |= 0x80;
        } else {
            s &= uint8_t(~0x80);
        }
        // The combined keys follow their left and right halves.
        auto combine = [](int vk, int l, int r) {
            // With both halves held, releasing one leaves the combined key down.
            bool down = (keyState[l] & 0x80) || (keyState[r] & 0x80);
            uint8_t& c = keyState[vk];
            if (down && !(c & 0x80)) c ^= 1;
            c = uint8_t(down ? (c | 0x80) : (c & ~0x80));
        };
        combine(VK_SHIFT, VK_LSHIFT, VK_RSHIFT);
        combine(VK_CONTROL, VK_LCONTROL, VK_RCONTROL);
        combine(VK_MENU, VK_LMENU, VK_RMENU);
    }
    // A negative value means the entry says nothing about the buttons; the same goes for mods
    // below.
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
        // The lock state reported with the input replaces the toggle bit, overruling the flip made
        // above; the down bit is kept.
        keyState[VK_CAPITAL] = uint8_t((keyState[VK_CAPITAL] & 0x80) | ((q.mods & KMOD_CAPS) ? 1 : 0));
        keyState[VK_NUMLOCK] = uint8_t((keyState[VK_NUMLOCK] & 0x80) | ((q.mods & KMOD_NUM) ? 1 : 0));
    }
    if (q.msg.message == WM_KEYDOWN || q.msg.message == WM_SYSKEYDOWN) {
        lastKey.valid = true;
        lastKey.vk = uint32_t(q.msg.wParam);
        // Bits 16 to 23 of lParam hold the scan code: 0x001E0001 gives 0x1E.
        lastKey.sc = uint32_t(q.msg.lParam >> 16) & 0xFF;
        lastKey.ch = q.ch;
    }
}

// Whether fetch would find something (under mutex).
bool retrievableLocked(Window* filter = nullptr, uint32_t minMsg = 0, uint32_t maxMsg = 0) {
    // Has to agree with what fetch returns, or a waiting loop would spin or oversleep. A raw entry
    // has not been routed to a window yet, so it counts only when there is no filter. The timer
    // query at the end takes nothing.
    if (!sentCalls.empty() || quitPosted) return true;
    for (const QueuedMsg& q : queue)
        if (!q.stateOnly && (q.raw ? !filter : matches(filter, q.msg, minMsg, maxMsg))) return true;
    for (Window* t : topLevels)
        if (!t->minimized && findPaint(t, filter, minMsg, maxMsg)) return true;
    return dueTimerLocked(filter, minMsg, maxMsg, false, nullptr);
}

// One look at the queue (main thread). The order: sent calls, posted and
// input messages, quit, paint, timers.
bool fetch(Msg* out, Window* filter, uint32_t minMsg, uint32_t maxMsg, bool remove) {
    // This and the presenting below come before the mutex is taken, because they lock it
    // themselves.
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
    // Declared after sender, so it is destroyed first and the mutex is free when the cursor asks
    // call window procedures. Swapping the two would run those under the lock.
    Lock g(mutex);
    // State-only entries at the head have no message before them, so they are applied even on a
    // peek or when nothing matches the filter.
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
            // Copied because erasing destroys the entry, whose own state is still to be applied. A
            // peek skips this whole block and leaves the message's state pending.
            QueuedMsg q = *it;
            queue.erase(it);
            applyInputState(q);
        }
        g.unlock();
        return true;
    }
    // Quit is a flag rather than a queue entry: it waits until no queued message matches, and
    // ignores both filter and range. A peek without removal leaves it set.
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
    return dueTimerLocked(filter, minMsg, maxMsg, remove, out);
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
    // A held pad direction repeats on time, as a held key does.
    due = std::min(due, padNextDue());
    uint64_t now = nowMs();
    int timeout = 1000;   // a safety net; posts wake us at once
    // With now at 1000, a due time of 1250 sleeps 250 ms, 900 sleeps 0 and 5000 is cut to 1000.
    // UINT64_MAX means nothing is due.
    if (due != UINT64_MAX) timeout = int(std::min<uint64_t>(due > now ? due - now : 0, 1000));
    if (videoUp) {
        SDL_Event e;
        if (SDL_WaitEventTimeout(&e, timeout)) handleSdlEvent(e);
        padRepeats(nowMs());
    } else {
        Lock g(mutex);
        // Looks again because a message may have arrived since the mutex was released above.
        // wait_for gives the mutex up only as it goes to sleep, so nothing slips in between.
        if (!retrievableLocked(filter, minMsg, maxMsg))
            cv.wait_for(g, std::chrono::milliseconds(timeout));
    }
}

}  // namespace

namespace wm {
// Gives the character stored with the last key-down applied, or -1 if the key or scan code differs
// from it.
int lastKeyChar(uint32_t vk, uint32_t sc) {
    if (!lastKey.valid || lastKey.vk != vk || lastKey.sc != sc) return -1;
    return lastKey.ch;
}
}  // namespace wm

// Returns 1 for a message, 0 for WM_QUIT and -1 for bad arguments or a failed start.
int getMessage(Msg* msg, Hwnd hwnd, uint32_t minMsg, uint32_t maxMsg) {
    if (!msg || !ensureStarted()) return -1;
    Window* filter = hwnd ? asWindow(hwnd) : nullptr;
    if (hwnd && !filter) return -1;
    for (;;) {
        if (fetch(msg, filter, minMsg, maxMsg, true)) return msg->message == WM_QUIT ? 0 : 1;
        // The filter window may have been destroyed by a handler run during fetch; waiting on for
        // its messages could then go on forever.
        if (filter && !isWindow(filter)) return -1;
        waitForWork(filter, minMsg, maxMsg);
    }
}

bool peekMessage(Msg* msg, Hwnd hwnd, uint32_t minMsg, uint32_t maxMsg, uint32_t removeFlags) {
    if (!msg || !ensureStarted()) return false;
    Window* filter = hwnd ? asWindow(hwnd) : nullptr;
    if (hwnd && !filter) return false;
    // One look without waiting, though sent calls still run and windows are still presented.
    // WM_QUIT counts as true here, unlike in getMessage.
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
    // Anything but exactly one character, such as a key that yields none, posts nothing.
    if (toAscii(uint32_t(m->wParam), uint32_t(m->lParam), state, &ch, 0) != 1) return false;
    QueuedMsg q;
    q.msg.hwnd = m->hwnd;
    q.msg.message = m->message == WM_KEYDOWN ? WM_CHAR : WM_SYSCHAR;
    q.msg.wParam = WParam(ch & 0xFF);
    q.msg.lParam = m->lParam;
    Lock g(mutex);
    // Goes to the front so that the character is read before input already queued: with the key's
    // WM_KEYUP waiting, WM_CHAR still comes first.
    pushQueued(q, true);
    return true;
}

LResult dispatchMessage(const Msg* m) {
    if (!m || !m->hwnd) return 0;
    // The window may have been destroyed since the message was read; the message is then dropped
    // with result 0.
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
        // The check and the push share one lock, so the window can't die between them. A null hwnd
        // is accepted and queues a message that belongs to no window.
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
    // Runs directly on the main thread, or while none is recorded yet. Any other thread blocks
    // until the main thread has run the call.
    if (onMainThread() || mainThread.load() == 0) return callProc(w, msg, wp, lp);
    return callOnMainThread([=] { return callProc(w, msg, wp, lp); });
}

namespace wm {
// Must not be called on the main thread, which would wait for a call only it can run. The queue
// holds a pointer to this stack object, which stays valid because the function returns only once
// done is set.
LResult callOnMainThread(std::function<LResult()> fn) {
    SentCall call;
    call.fn = std::move(fn);
    {
        Lock g(mutex);
        sentCalls.push_back(&call);
    }
    wake();
    Lock g(mutex);
    // notify_all wakes every waiting sender, so each checks its own flag. The test also covers a
    // call finished before the wait began.
    cv.wait(g, [&] { return call.done; });
    return call.result;
}
}  // namespace wm

void postQuitMessage(int exitCode) {
    {
        Lock g(mutex);
        // A second call before the quit is read replaces the exit code; it does not queue another
        // quit.
        quitPosted = true;
        quitCode = exitCode;
    }
    wake();
}

}  // namespace plat
