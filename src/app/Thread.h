// A system thread that runs a Runnable: the loader's, and the base of the
// canvas's input and render threads.
#pragma once
#include "lang/Object.h"

#include <atomic>

namespace lang { class Exception; }
namespace plat { struct ThreadData; }

class Thread : public lang::Object, public lang::Runnable {
public:
    // For subclasses that supply their own run(). The name ("loader",
    // "input", "render") is the thread's in error reports; it is not copied.
    explicit Thread(const char* name = "worker");
    // Runs r (a counted reference is kept).
    explicit Thread(lang::Runnable* r, const char* name = "worker");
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
    const char* getName() const { return name; }

    // Reports an error that reached the top of a thread's work: one line on
    // standard error with the name of the thread it happened on, and only
    // the first one of each thread, so a loop that keeps failing does not
    // flood the log. Loops that go on after a failure call it; whatever
    // escapes run() is reported here too, and ends the thread.
    static void reportUnexpected(const char* what);
    static void reportUnexpected(lang::Exception* e);

private:
    const char* name;
    std::atomic<bool> errorReported;
    lang::Runnable* runnable;
    std::atomic<bool> started;
    plat::ThreadData* handle;

    static unsigned threadProc(void* arg);
};
