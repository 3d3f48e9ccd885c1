// The root of every class: reference counts, monitors, run-time class names.
#pragma once
#include <atomic>
#include <cstdint>

namespace plat { class RecursiveLock; class Event; }

namespace lang {

class String;
class Object;

// The common operations, in their fixed order.
class ObjectI {
public:
    virtual void addRef() = 0;
    virtual void release() = 0;
    virtual void sync() = 0;
    virtual void unsync() = 0;
    virtual int hashCode() = 0;
    virtual bool equals(Object* other) = 0;
    virtual String toString() = 0;
    virtual void wait(int milliseconds) = 0;
    virtual void wait() = 0;
    virtual void notify() = 0;
    virtual void notifyAll() = 0;
    virtual bool isInstanceOf(const char* name) = 0;
protected:
    virtual ~ObjectI() {}
};

// Case-insensitive class-name comparison used by every isInstanceOf.
bool classNameIs(const char* asked, const char* name);

class Object : public virtual ObjectI {
public:
    Object();
    // A by-value copy starts with its own, unlocked monitor.
    Object(const Object&);
    Object& operator=(const Object&) { return *this; }

    void addRef() override;
    void release() override;
    void sync() override;
    void unsync() override;
    int hashCode() override;
    bool equals(Object* other) override;
    String toString() override;
    void wait(int milliseconds) override;
    void wait() override;
    void notify() override;
    void notifyAll() override;
    bool isInstanceOf(const char* name) override;
    virtual ~Object();

    int referenceCount() const { return refCount.load(); }
    // Who holds the monitor (0: nobody) and how deeply; for tests and asserts.
    uint32_t monitorOwner() const { return owner.load(); }
    int monitorHoldCount() const { return holdCount; }
    bool hasMonitorLock() const { return lockCreated.load(); }

private:
    std::atomic<int> refCount;
    plat::RecursiveLock* lock;
    std::atomic<bool> lockCreated;
    std::atomic<plat::Event*> wakeEvent;
    std::atomic<uint32_t> owner;
    int holdCount;

    void ensureLock();
};

// The operation a thread runs.
class Runnable : public virtual ObjectI {
public:
    bool isInstanceOf(const char* name) override;
    virtual void run() = 0;
};

// A synchronized scope: reference and monitor taken on entry, given back
// on every exit.
class SyncLock {
public:
    explicit SyncLock(ObjectI* o) : obj(o) {
        obj->addRef();
        obj->sync();
    }
    ~SyncLock() {
        obj->unsync();
        obj->release();
    }
    SyncLock(const SyncLock&) = delete;
    SyncLock& operator=(const SyncLock&) = delete;
private:
    ObjectI* obj;
};

// Holds one counted reference for a field or a local, so no path forgets
// the release. Adopting takes over a reference the caller already owns.
template <class T>
class Ref {
public:
    Ref() : p(nullptr) {}
    static Ref adopt(T* t) { Ref r; r.p = t; return r; }
    explicit Ref(T* t) : p(t) { if (p) p->addRef(); }
    Ref(const Ref& o) : p(o.p) { if (p) p->addRef(); }
    // A reference to a subclass is one to its base.
    template <class U>
    Ref(const Ref<U>& o) : p(o.get()) { if (p) p->addRef(); }
    Ref(Ref&& o) noexcept : p(o.p) { o.p = nullptr; }
    ~Ref() { if (p) p->release(); }
    Ref& operator=(const Ref& o) { reset(o.p); return *this; }
    Ref& operator=(Ref&& o) noexcept {
        if (this != &o) { T* old = p; p = o.p; o.p = nullptr; if (old) old->release(); }
        return *this;
    }
    // Takes a new reference on t and lets go of the old one.
    void reset(T* t = nullptr) {
        if (t) t->addRef();
        T* old = p;
        p = t;
        if (old) old->release();
    }
    // Hands the reference to the caller.
    T* detach() { T* t = p; p = nullptr; return t; }
    T* get() const { return p; }
    T* operator->() const { return p; }
    T& operator*() const { return *p; }
    explicit operator bool() const { return p != nullptr; }
    bool operator==(const T* t) const { return p == t; }
    bool operator!=(const T* t) const { return p != t; }
private:
    T* p;
};

// A new object held by the Ref that gets its first reference.
template <class T, class... Args>
Ref<T> newRef(Args&&... args) {
    return Ref<T>::adopt(new T(static_cast<Args&&>(args)...));
}

}  // namespace lang
