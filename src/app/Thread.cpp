#include "app/Thread.h"
#include "lang/Exception.h"
#include "platform/Sync.h"

Thread::Thread() : runnable(this), started(false), handle(nullptr) {}

Thread::Thread(lang::Runnable* r) : runnable(r), started(false), handle(nullptr) {
    if (runnable) runnable->addRef();
}

Thread::~Thread() {
    if (runnable && runnable != static_cast<lang::Runnable*>(this)) runnable->release();
    if (handle) plat::closeThread(handle);
}

unsigned Thread::threadProc(void* arg) {
    Thread* t = static_cast<Thread*>(arg);
    lang::Runnable* r = t;
    // The reference taken by start() keeps the object alive while run() runs.
    try {
        r->run();
    } catch (lang::Exception* e) {
        e->release();
    }
    r->release();
    return 0;
}

void Thread::start() {
    if (started) return;
    started = true;
    if (handle) {
        plat::closeThread(handle);
        handle = nullptr;
    }
    addRef();
    handle = plat::createThread(threadProc, this);
    if (!handle) {
        started = false;
        release();
    }
}

bool Thread::join(int ms) {
    if (!handle) return true;
    return plat::joinThread(handle, ms == 0 ? -1 : ms);
}

void Thread::run() {
    if (runnable && runnable != static_cast<lang::Runnable*>(this)) runnable->run();
    started = false;
}

bool Thread::isInstanceOf(const char* name) {
    return lang::classNameIs(name, "Thread") || Object::isInstanceOf(name) || Runnable::isInstanceOf(name);
}
