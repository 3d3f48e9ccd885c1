/*
 * Implements reference counting and a re-entrant monitor with wait and notify, plus the small
 * Exception and Runnable methods. The lock and the wake event are created on first use, under one
 * global lock. wait(), notify() and unsync() must run on the thread that holds the monitor, and
 * throw otherwise.
 */
#include "lang/Object.h"
#include "lang/Exception.h"
#include "lang/String.h"
#include "platform/Sync.h"

#include <cctype>

namespace lang {

namespace {
// Serialises the lazy creation of every object's lock and wake event.
plat::RecursiveLock& monitorCreationLock() {
    static plat::RecursiveLock* l = new plat::RecursiveLock;   // lives to exit, used by static objects' teardown
    return *l;
}
}  // namespace

bool classNameIs(const char* asked, const char* name) {
    // A null name matches nothing.
    if (!asked) return false;
    while (*asked && *name) {
        if (std::tolower((unsigned char)*asked) != std::tolower((unsigned char)*name)) return false;
        ++asked;
        ++name;
    }
    // Both strings must end together, so a mere prefix such as "Colo" does not match "Color".
    return *asked == 0 && *name == 0;
}

// The count starts at 1: the creator owns that reference, which Ref::adopt takes over without
// adding another.
Object::Object() : refCount(1), lock(nullptr), lockCreated(false), wakeEvent(nullptr), owner(0), holdCount(0) {}

Object::Object(const Object&) : ObjectI(), refCount(1), lock(nullptr), lockCreated(false), wakeEvent(nullptr), owner(0), holdCount(0) {}

Object::~Object() {
    if (lockCreated.load()) delete lock;
    delete wakeEvent.load();
}

void Object::addRef() { refCount.fetch_add(1, std::memory_order_relaxed); }

void Object::release() {
    // fetch_sub returns the old count, hence the extra - 1: the caller that drops 1 to 0 destroys
    // the object.
    if (refCount.fetch_sub(1, std::memory_order_acq_rel) - 1 <= 0) {
        // A destructor may still take a synchronized scope on the object
        // (addRef, then release): that must not delete it a second time.
        refCount.store(1 << 30, std::memory_order_relaxed);
        delete this;
    }
}

// Double-checked creation. The release store publishes the finished lock, so a thread that sees
// the flag through the acquire load also sees the pointer.
void Object::ensureLock() {
    if (lockCreated.load(std::memory_order_acquire)) return;
    monitorCreationLock().lock();
    if (!lockCreated.load(std::memory_order_relaxed)) {
        lock = new plat::RecursiveLock;
        lockCreated.store(true, std::memory_order_release);
    }
    monitorCreationLock().unlock();
}

void Object::sync() {
    ensureLock();
    lock->lock();
    // A plain int is enough for these updates, as they happen only while the lock is held.
    holdCount++;
    owner.store(plat::currentThreadId(), std::memory_order_relaxed);
}

void Object::unsync() {
    if (owner.load(std::memory_order_relaxed) != plat::currentThreadId())
        throw new Exception("unsync called without sync");
    // Only the outermost unsync clears the owner, and does so before unlocking; afterwards it
    // could erase the next holder's id.
    if (--holdCount == 0) owner.store(0, std::memory_order_relaxed);
    lock->unlock();
}

int Object::hashCode() { return 0; }

bool Object::equals(Object*) { return false; }

String Object::toString() { return String("lang.Object"); }

// Gives up the monitor completely while waiting, then takes it back to the same depth before
// returning.
void Object::wait(int milliseconds) {
    if (owner.load(std::memory_order_relaxed) != plat::currentThreadId())
        throw new Exception("wait called without sync");
    plat::Event* ev = wakeEvent.load(std::memory_order_acquire);
    if (!ev) {
        monitorCreationLock().lock();
        ev = wakeEvent.load(std::memory_order_relaxed);
        if (!ev) {
            ev = new plat::Event(true, false);
            wakeEvent.store(ev, std::memory_order_release);
        }
        monitorCreationLock().unlock();
    }
    // Reset before letting go of the monitor, so a notify that comes
    // between the release and the wait is not lost.
    ev->reset();
    // Copied first because unsync() counts holdCount down. At depth 3 it releases three times,
    // waits, then locks three times.
    int n = holdCount;
    for (int i = 0; i < n; i++) unsync();
    ev->wait(milliseconds);
    for (int i = 0; i < n; i++) sync();
}

void Object::wait() { wait(-1); }

void Object::notify() {
    if (owner.load(std::memory_order_relaxed) != plat::currentThreadId())
        throw new Exception("notify called without sync");
    plat::Event* ev = wakeEvent.load(std::memory_order_acquire);
    // No event means nobody has ever waited on this object, so there is nothing to wake.
    if (ev) ev->set();
}

// Same effect as notify(), since all waiters on an object share one event.
void Object::notifyAll() { notify(); }

bool Object::isInstanceOf(const char* name) { return classNameIs(name, "Object"); }

bool Runnable::isInstanceOf(const char* name) { return classNameIs(name, "Runnable"); }

Exception::Exception(const char* m) : message(m) {}
Exception::Exception(const String& m) : message(m) {}
String Exception::toString() { return message; }
bool Exception::isInstanceOf(const char* name) {
    return classNameIs(name, "Exception") || Object::isInstanceOf(name);
}

}  // namespace lang
