/*
 * Builds locks, events, thread handles and timing on the C++ standard library and the monotonic
 * clock. A started thread and its handle share one ThreadState: the thread publishes its id there,
 * runs the procedure, then sets `done`, which joinThread waits for. Threads are detached at once,
 * so closing a handle neither stops nor waits for them. joinThread waits in short steps to run the
 * installed pump in between.
 */
#include "platform/Sync.h"

#include <SDL.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <time.h>

namespace plat {

struct RecursiveLock::Impl { std::recursive_mutex m; };
RecursiveLock::RecursiveLock() : impl(new Impl) {}
RecursiveLock::~RecursiveLock() { delete impl; }
void RecursiveLock::lock() { impl->m.lock(); }
void RecursiveLock::unlock() { impl->m.unlock(); }
bool RecursiveLock::tryLock() { return impl->m.try_lock(); }

// `m` guards `signalled`; `manual` is set in the constructor and not changed after.
struct Event::Impl {
    std::mutex m;
    std::condition_variable cv;
    bool manual;
    bool signalled;
};

Event::Event(bool manualReset, bool initiallySet) : impl(new Impl) {
    impl->manual = manualReset;
    impl->signalled = initiallySet;
}
Event::~Event() { delete impl; }

void Event::set() {
    std::lock_guard<std::mutex> g(impl->m);
    // The flag stays set when nobody is waiting, so a later wait() returns at once. Two set()
    // calls before a wait count as one.
    impl->signalled = true;
    if (impl->manual) impl->cv.notify_all(); else impl->cv.notify_one();
}

void Event::reset() {
    std::lock_guard<std::mutex> g(impl->m);
    impl->signalled = false;
}

bool Event::wait(int milliseconds) {
    std::unique_lock<std::mutex> g(impl->m);
    auto ready = [this] { return impl->signalled; };
    bool ok;
    if (milliseconds < 0) {
        impl->cv.wait(g, ready);
        ok = true;
    } else {
        // The predicate is tested first, so 0 milliseconds just polls, and a spurious wake-up does
        // not count as a signal.
        ok = impl->cv.wait_for(g, std::chrono::milliseconds(milliseconds), ready);
    }
    // Cleared under the same lock that saw it set, so one set() of an auto-reset event lets only
    // one waiter through.
    if (ok && !impl->manual) impl->signalled = false;
    return ok;
}

uint32_t currentThreadId() {
    // Starts at 1, which leaves 0 free to mean "not started yet" in ThreadState::id.
    static std::atomic<uint32_t> next{1};
    thread_local uint32_t id = next.fetch_add(1);
    return id;
}

void sleep(int milliseconds) {
    if (milliseconds > 0) std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
    else std::this_thread::yield();
}

uint32_t tickCount() {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    uint64_t ms = uint64_t(ts.tv_sec) * 1000u + uint64_t(ts.tv_nsec) / 1000000u;
    // Subtract two ticks as uint32_t and the wrap does no harm: from 4294967290 to 4 gives 10.
    return uint32_t(ms);
}

// Shared between the handle and the running thread, so whichever lets go
// last frees it; a closed handle never leaves a dangling thread.
struct ThreadState {
    std::mutex m;
    std::condition_variable cv;
    bool done = false;
    uint32_t id = 0;
};

struct ThreadData {
    std::shared_ptr<ThreadState> state;
};

Hthread createThread(ThreadProc proc, void* arg) {
    auto state = std::make_shared<ThreadState>();
    try {
        std::thread t([state, proc, arg] {
            {
                std::lock_guard<std::mutex> g(state->m);
                state->id = currentThreadId();
            }
            state->cv.notify_all();
            proc(arg);
            // SDL keeps per-thread error text; free it before the thread goes.
            SDL_TLSCleanup();
            {
                std::lock_guard<std::mutex> g(state->m);
                state->done = true;
            }
            state->cv.notify_all();
        });
        t.detach();
    } catch (...) {
        return nullptr;
    }
    std::unique_lock<std::mutex> g(state->m);
    // Waiting for the id here is what lets threadId() read it later without the lock, as it is not
    // written again.
    state->cv.wait(g, [&] { return state->id != 0; });
    return new ThreadData{state};
}

namespace {
std::atomic<void (*)()> joinPump{nullptr};
}

void setJoinPump(void (*pump)()) { joinPump.store(pump); }

bool joinThread(Hthread t, int milliseconds) {
    if (!t) return true;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds < 0 ? 0 : milliseconds);
    std::unique_lock<std::mutex> g(t->state->m);
    for (;;) {
        // Tested before the deadline, so a thread that ended during the pump counts as joined, and
        // a limit of 0 is a plain check.
        if (t->state->done) return true;
        auto step = std::chrono::milliseconds(5);
        if (milliseconds >= 0) {
            auto left = deadline - std::chrono::steady_clock::now();
            if (left <= std::chrono::steady_clock::duration::zero()) return false;
            // The cast rounds down, so 1 ms is added: 0.3 ms left becomes a 1 ms wait instead of a
            // busy loop of zero waits.
            if (left < step) step = std::chrono::duration_cast<std::chrono::milliseconds>(left) + std::chrono::milliseconds(1);
        }
        if (t->state->cv.wait_for(g, step, [t] { return t->state->done; })) return true;
        if (void (*pump)() = joinPump.load()) {
            // The thread needs this mutex to set `done`, and the pump may run for long, so it is
            // released meanwhile. The handle must stay open until joinThread returns.
            g.unlock();
            pump();
            g.lock();
        }
    }
}

void closeThread(Hthread t) { delete t; }

uint32_t threadId(Hthread t) { return t ? t->state->id : 0; }

}  // namespace plat
