// Timers: WM_TIMER becomes available when a timer is due (read by the
// queue, WindowQueue.cpp).
#include "platform/Window.h"

#include "platform/Sync.h"
#include "platform/WindowInternal.h"

#include <algorithm>

namespace plat {
namespace wm {

namespace {
// Keeps one shared list of timers, each with its period and next due time, under the mutex. No
// thread runs them: the queue asks nextTimerDue how long to sleep and dueTimerLocked for a message
// once the time has come.
uintptr_t nextThreadTimerId = 0x10000;   // under mutex
}  // namespace

uint64_t nextTimerDue() {
    // Stays at the maximum when there are no timers, which the waiting code takes as no deadline.
    uint64_t due = UINT64_MAX;
    for (const Timer& t : timers) due = std::min(due, t.due);
    return due;
}

bool dueTimerLocked(Window* filter, uint32_t minMsg, uint32_t maxMsg, bool remove, Msg* out) {
    uint64_t now = nowMs();
    for (Timer& t : timers) {
        // The first matching due timer in list order wins, not the one longest overdue.
        if (t.due > now) continue;
        Msg m;
        m.hwnd = t.hwnd;
        m.message = WM_TIMER;
        m.wParam = t.id;
        if (!matches(filter, m, minMsg, maxMsg)) continue;
        if (out) {
            m.time = tickCount();
            m.pt = mouseScreen;
            *out = m;
        }
        if (remove) {
            t.due += t.period;
            // With period 100 and due 1000, a read at 1030 gives 1100; a read at 1250 gives 1350.
            if (t.due <= now) t.due = now + t.period;   // fell behind: no burst
        }
        return true;
    }
    return false;
}

}  // namespace wm

using namespace wm;

uintptr_t setTimer(Hwnd hwnd, uintptr_t id, uint32_t ms) {
    Window* w = nullptr;
    if (hwnd) {
        w = asWindow(hwnd);
        if (!w) return 0;
    }
    {
        Lock g(mutex);
        if (w && !live(w)) return 0;
        // Without a window the caller's id is ignored and a new one is handed out.
        if (!w) id = nextThreadTimerId++;
        uint32_t period = std::max<uint32_t>(ms, 1);
        uint64_t due = nowMs() + period;
        bool found = false;
        for (Timer& t : timers) {
            // Setting an existing timer again restarts it with the new period.
            if (t.hwnd == w && t.id == id) {
                t.period = period;
                t.due = due;
                found = true;
            }
        }
        if (!found) timers.push_back(Timer{w, id, period, due});
    }
    wake();
    // Zero means failure, so id 0 on a window reports 1.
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

}  // namespace plat
