// A system thread that runs a Runnable: the loader's, and the base of the
// canvas's input and render threads.
#pragma once
#include "lang/Object.h"

#include <atomic>

namespace plat { struct ThreadData; }

class Thread : public lang::Object, public lang::Runnable {
public:
    // For subclasses that supply their own run().
    Thread();
    // Runs r (a counted reference is kept).
    explicit Thread(lang::Runnable* r);
    ~Thread() override;
    Thread(const Thread&) = delete;
    Thread& operator=(const Thread&) = delete;

    void start();
    // Waits for the thread to end: at most ms milliseconds, 0 without limit.
    // True when it has ended (or never started).
    bool join(int ms);
    void run() override;
    bool isInstanceOf(const char* name) override;

    bool isStarted() const { return started; }

private:
    lang::Runnable* runnable;
    std::atomic<bool> started;
    plat::ThreadData* handle;

    static unsigned threadProc(void* arg);
};
