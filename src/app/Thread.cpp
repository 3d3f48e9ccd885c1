/*
 * Runs a counted object on a system thread. start() takes a reference and creates the thread;
 * threadProc() calls run(), reports whatever escapes it and gives the reference back. The base
 * run() forwards to the Runnable it was given, while subclasses override it.
 */
#include "app/Thread.h"
#include "lang/Exception.h"
#include "platform/Sync.h"

#include <cstdio>
#include <exception>

namespace {
// The Thread object whose run() this system thread is in; null on the main thread.
thread_local Thread* currentThread = nullptr;
// Used in place of errorReported when no Thread object is current.
std::atomic<bool> mainReported{false};
}  // namespace

Thread::Thread(const char* n)
    : name(n ? n : "worker"), errorReported(false), runnable(this), started(false), handle(nullptr) {}

Thread::Thread(lang::Runnable* r, const char* n)
    : name(n ? n : "worker"), errorReported(false), runnable(r), started(false), handle(nullptr) {
    // Counted only for a separate Runnable; a thread that held a reference to itself would never
    // be freed.
    if (runnable) runnable->addRef();
}

void Thread::reportUnexpected(const char* what) {
    Thread* t = currentThread;
    std::atomic<bool>& once = t ? t->errorReported : mainReported;
    // exchange returns the old value, so just the first caller gets past this line.
    if (once.exchange(true)) return;
    std::fprintf(stderr, "Quadrill: unexpected error on the %s thread: %s\n", t ? t->name : "main",
                 what && *what ? what : "(no message)");
}

void Thread::reportUnexpected(lang::Exception* e) {
    reportUnexpected(e ? e->getMessage().text() : nullptr);
}

Thread::~Thread() {
    if (runnable && runnable != static_cast<lang::Runnable*>(this)) runnable->release();
    if (handle) plat::closeThread(handle);
}

unsigned Thread::threadProc(void* arg) {
    Thread* t = static_cast<Thread*>(arg);
    lang::Runnable* r = t;
    // The reference taken by start() keeps the object alive while run() runs.
    currentThread = t;
    try {
        r->run();
    } catch (lang::Exception* e) {
        reportUnexpected(e);
        e->release();
    } catch (const std::exception& e) {
        reportUnexpected(e.what());
    } catch (...) {
        reportUnexpected("an exception of unknown type");
    }
    currentThread = nullptr;
    // May destroy the object, so nothing may touch t or r after it.
    r->release();
    return 0;
}

void Thread::start() {
    if (started) return;
    started = true;
    // Left from an earlier run that has finished; closed before the new handle replaces it.
    if (handle) {
        plat::closeThread(handle);
        handle = nullptr;
    }
    // Taken before the thread exists, since it could finish and release before createThread
    // returns.
    addRef();
    handle = plat::createThread(threadProc, this);
    if (!handle) {
        started = false;
        // No thread will run threadProc(), so its reference is given back here.
        release();
    }
}

bool Thread::join(int ms) {
    if (!handle) return true;
    return plat::joinThread(handle, ms == 0 ? -1 : ms);
}

void Thread::run() {
    if (runnable && runnable != static_cast<lang::Runnable*>(this)) runnable->run();
    // Allows another start(). The flag is private, so a subclass whose run() does not call this
    // one can start only once.
    started = false;
}

bool Thread::isInstanceOf(const char* name) {
    return lang::classNameIs(name, "Thread") || Object::isInstanceOf(name) || Runnable::isInstanceOf(name);
}
