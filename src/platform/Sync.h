// Locks, events, threads, sleep and tick counts.
#pragma once
#include <cstdint>

namespace plat {

// A lock the holding thread may enter again; it must leave as often.
class RecursiveLock {
public:
    RecursiveLock();
    ~RecursiveLock();
    RecursiveLock(const RecursiveLock&) = delete;
    RecursiveLock& operator=(const RecursiveLock&) = delete;
    void lock();
    void unlock();
    bool tryLock();
private:
    struct Impl;
    Impl* impl;
};

// A waitable event. Manual-reset events stay signalled until reset and
// release every waiter; auto-reset events release one waiter and reset.
class Event {
public:
    explicit Event(bool manualReset, bool initiallySet = false);
    ~Event();
    Event(const Event&) = delete;
    Event& operator=(const Event&) = delete;
    void set();
    void reset();
    // Waits until signalled or `milliseconds` passed (-1: no limit).
    // Returns true when signalled.
    bool wait(int milliseconds);
private:
    struct Impl;
    Impl* impl;
};

// A small non-zero number naming the calling thread for the whole process life.
uint32_t currentThreadId();

void sleep(int milliseconds);

// Milliseconds on the monotonic clock, wrapping at 2^32.
uint32_t tickCount();

// Threads that can be joined with a time limit.
struct ThreadData;
using Hthread = ThreadData*;
typedef unsigned (*ThreadProc)(void* arg);
// Starts proc(arg) on a new thread; null when the system refuses.
Hthread createThread(ThreadProc proc, void* arg);
// Waits at most `milliseconds` (-1: no limit) for the thread to end. While
// it waits, the joining thread keeps running the pump (if one is set), so a
// thread that is asking the joiner for something can finish.
bool joinThread(Hthread t, int milliseconds);
// The window layer installs its handler of calls sent to the main thread
// here; it does nothing on other threads.
void setJoinPump(void (*pump)());
// Forgets the handle; a thread still running goes on and cleans up after itself.
void closeThread(Hthread t);
uint32_t threadId(Hthread t);

}  // namespace plat
