#include "platform/MmTimer.h"
#include "platform/Sync.h"

#include <chrono>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

namespace plat {

namespace {

struct Timer {
    std::mutex m;
    std::condition_variable cv;
    bool stop = false;
    std::thread worker;
};

// Never destroyed: a program that exits with a timer running (Xlib ends the
// process when the display goes away) must not destroy a running thread.
std::mutex& tableLock = *new std::mutex;
std::map<unsigned, std::unique_ptr<Timer>>& timers = *new std::map<unsigned, std::unique_ptr<Timer>>;
unsigned nextId = 1;

}  // namespace

uint32_t timeGetTime() { return tickCount(); }

unsigned timeSetEvent(unsigned periodMs, Event* event) {
    if (!event || periodMs == 0) return 0;
    auto t = std::make_unique<Timer>();
    Timer* raw = t.get();
    try {
        raw->worker = std::thread([raw, periodMs, event] {
            using clock = std::chrono::steady_clock;
            auto start = clock::now();
            auto period = std::chrono::milliseconds(periodMs);
            std::unique_lock<std::mutex> g(raw->m);
            for (uint64_t k = 1;; k++) {
                if (raw->cv.wait_until(g, start + period * k, [raw] { return raw->stop; })) return;
                event->set();
                // After a long stall, go on from now rather than firing a burst.
                auto now = clock::now();
                if (now > start + period * (k + 2)) k = uint64_t((now - start) / period);
            }
        });
    } catch (...) {
        return 0;
    }
    std::lock_guard<std::mutex> g(tableLock);
    unsigned id = nextId++;
    if (nextId == 0) nextId = 1;
    timers[id] = std::move(t);
    return id;
}

void timeKillEvent(unsigned id) {
    std::unique_ptr<Timer> t;
    {
        std::lock_guard<std::mutex> g(tableLock);
        auto it = timers.find(id);
        if (it == timers.end()) return;
        t = std::move(it->second);
        timers.erase(it);
    }
    {
        std::lock_guard<std::mutex> g(t->m);
        t->stop = true;
    }
    t->cv.notify_all();
    if (t->worker.joinable()) t->worker.join();
}

}  // namespace plat
