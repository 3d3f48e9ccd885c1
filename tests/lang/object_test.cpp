/*
 * Checks what lang::Object gives its subclasses: a recursive monitor with wait and notify, a
 * thread-safe reference count, and class names. The monitor tests run helper threads that signal
 * through atomics, then read the owner and hold count, where owner 0 means nobody holds it. The
 * lifetime tests count destructor runs in static counters, which each test resets before it
 * creates objects. An object starts with one reference, owned by its creator.
 */
#include "lang/Exception.h"
#include "lang/Geometry.h"
#include "lang/Object.h"
#include "lang/String.h"
#include "platform/Sync.h"

#include <gtest/gtest.h>

#include "lang/expect_throws.h"

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

using namespace lang;

namespace {

// The steady clock never goes back, so a change of the system time can't upset the measured waits.
long long msSince(std::chrono::steady_clock::time_point t0) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - t0).count();
}


// Tells whether a second thread gets into the monitor within about 100 ms (50 sleeps of 2 ms). On
// false it has also given up every hold of the calling thread, so the caller must not unsync
// afterwards.
bool otherThreadCanEnter(Object& o) {
    // tryLock is not exposed, so a helper thread enters with a deadline.
    std::atomic<bool> entered{false};
    std::thread t([&] {
        o.sync();
        entered = true;
        o.unsync();
    });
    for (int i = 0; i < 50 && !entered; i++) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    // Copied before the holds are released, because the helper sets entered as soon as it gets in.
    bool result = entered;
    if (!result) {
        // Let it through so the thread can end: the caller still holds the monitor.
        while (o.monitorOwner() == plat::currentThreadId()) o.unsync();
    }
    // The helper uses o and entered by reference, so it has to end before this function returns.
    t.join();
    return result;
}

// The counter is atomic because the last release, and with it the destructor, may run on any
// thread.
struct Counted : Object {
    static std::atomic<int> destroyed;
    ~Counted() override { destroyed++; }
};
std::atomic<int> Counted::destroyed{0};

}  // namespace

TEST(Monitor, RecursionNeedsAsManyUnsyncs) {
    Object o;
    o.sync();
    o.sync();
    o.sync();
    EXPECT_EQ(o.monitorHoldCount(), 3);
    o.unsync();
    o.unsync();
    // Two of three holds are gone, and the remaining one still keeps the monitor ours.
    EXPECT_EQ(o.monitorOwner(), plat::currentThreadId());
    EXPECT_FALSE(otherThreadCanEnter(o));   // this releases our last hold itself
    EXPECT_EQ(o.monitorOwner(), 0u);
    EXPECT_TRUE(otherThreadCanEnter(o));
}

TEST(Monitor, OperationsWithoutHoldingThrowAndChangeNothing) {
    Object o;
    expectThrows([&] { o.unsync(); }, "unsync called without sync");
    expectThrows([&] { o.wait(10); }, "wait called without sync");
    expectThrows([&] { o.notify(); }, "notify called without sync");
    expectThrows([&] { o.notifyAll(); }, "notify called without sync");
    // The failed calls didn't create a lock either.
    EXPECT_FALSE(o.hasMonitorLock());

    // Held by another thread: still not ours.
    std::atomic<bool> held{false}, done{false};
    std::thread t([&] {
        o.sync();
        held = true;
        while (!done) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        o.unsync();
    });
    while (!held) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    expectThrows([&] { o.unsync(); }, "unsync called without sync");
    // The count belongs to the helper's hold, which the refused unsync left alone.
    EXPECT_EQ(o.monitorHoldCount(), 1);
    // Must come before the join, or the helper would loop for ever.
    done = true;
    t.join();
    EXPECT_EQ(o.monitorOwner(), 0u);
}

TEST(Monitor, TimedWaitReturnsHoldingAsDeeplyAsBefore) {
    Object o;
    o.sync();
    o.sync();
    auto t0 = std::chrono::steady_clock::now();
    // Nobody notifies, so this runs to its time limit. It gives up both holds while waiting and
    // takes both back before it returns.
    o.wait(100);
    EXPECT_GE(msSince(t0), 90);
    EXPECT_EQ(o.monitorHoldCount(), 2);
    EXPECT_EQ(o.monitorOwner(), plat::currentThreadId());
    o.unsync();
    o.unsync();
    EXPECT_EQ(o.monitorOwner(), 0u);
}

TEST(Monitor, WaitFreesTheMonitorForOthers) {
    Object o;
    std::atomic<bool> otherEntered{false};
    o.sync();
    o.sync();
    // The helper blocks in sync until the wait below frees both holds; freeing just one would keep
    // it out until the time limit.
    std::thread t([&] {
        o.sync();
        otherEntered = true;
        o.notify();
        o.unsync();
    });
    // The notify ends this wait early, but it can return only after the helper's unsync.
    o.wait(5000);
    EXPECT_TRUE(otherEntered);
    EXPECT_EQ(o.monitorHoldCount(), 2);
    o.unsync();
    o.unsync();
    t.join();
}

TEST(Monitor, NotifyBeforeWaitIsNotRemembered) {
    Object o;
    o.sync();
    o.wait(1);   // makes the event exist, so the notify below signals it
    o.notify();
    auto t0 = std::chrono::steady_clock::now();
    o.wait(50);
    // Had the earlier notify been kept, this wait would end at once. The 5 ms of slack allow for
    // timer precision.
    EXPECT_GE(msSince(t0), 45);
    o.unsync();
}

TEST(Monitor, OneNotifyReleasesEveryWaiter) {
    Object o;
    std::atomic<int> waiting{0}, woken{0};
    auto waiter = [&] {
        o.sync();
        // Counted while holding the monitor, which is next given up inside wait. Whoever then
        // holds the monitor and reads 2 knows that both threads are waiting.
        waiting++;
        o.wait(10000);
        woken++;
        o.unsync();
    };
    std::thread a(waiter), b(waiter);
    // Both are in wait() once they gave the monitor back with waiting == 2.
    for (;;) {
        o.sync();
        bool ready = waiting == 2;
        if (ready) {
            o.notify();
            o.unsync();
            break;
        }
        // Given back before the sleep, so that waiters not yet counted can get in.
        o.unsync();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    auto t0 = std::chrono::steady_clock::now();
    a.join();
    b.join();
    EXPECT_EQ(woken, 2);
    // The waiters' own limit is 10000 ms, so a join in under 5000 shows that the single notify
    // woke both.
    EXPECT_LT(msSince(t0), 5000);   // released by the notify, not by their time limit
}

TEST(ReferenceCount, ConcurrentAddRefAndReleaseDestroyOnce) {
    Counted::destroyed = 0;
    Counted* c = new Counted;
    const int threads = 8, rounds = 20000;
    std::vector<std::thread> ts;
    for (int i = 0; i < threads; i++)
        ts.emplace_back([c] {
            for (int r = 0; r < rounds; r++) {
                // The creator's reference stays throughout, so the count can't reach zero during
                // the 160000 pairs. A lost update would show in the final count or destroy the
                // object early.
                c->addRef();
                c->release();
            }
        });
    for (auto& t : ts) t.join();
    EXPECT_EQ(c->referenceCount(), 1);
    EXPECT_EQ(Counted::destroyed, 0);
    c->release();
    EXPECT_EQ(Counted::destroyed, 1);
}

TEST(ReferenceCount, NeverSynchronisedObjectHasNoLock) {
    Counted::destroyed = 0;
    Counted* c = new Counted;
    EXPECT_FALSE(c->hasMonitorLock());
    c->release();
    EXPECT_EQ(Counted::destroyed, 1);
}

TEST(ReferenceCount, RefHolderReleasesOnEveryPath) {
    Counted::destroyed = 0;
    {
        // adopt takes over the reference that new gave, while building a Ref from a plain pointer,
        // as for b, adds one.
        Ref<Counted> a = Ref<Counted>::adopt(new Counted);
        Ref<Counted> b(a.get());
        EXPECT_EQ(a->referenceCount(), 2);
        b.reset();
        EXPECT_EQ(a->referenceCount(), 1);
    }
    EXPECT_EQ(Counted::destroyed, 1);
    try {
        Ref<Counted> a = Ref<Counted>::adopt(new Counted);
        throw 1;
    } catch (int) {
    }
    // The counter wasn't reset after the first block, so 2 means one more object, released as the
    // exception unwound the scope.
    EXPECT_EQ(Counted::destroyed, 2);
}

TEST(ReferenceCount, RefMadeNewConvertsToItsBaseAndHandsOver) {
    Counted::destroyed = 0;
    {
        Ref<Counted> a = lang::newRef<Counted>();
        EXPECT_EQ(a->referenceCount(), 1);
        Ref<Object> base = a;                 // a second reference, to the base
        EXPECT_EQ(a->referenceCount(), 2);
        EXPECT_TRUE(base == a.get());
        a = Ref<Counted>();                   // move-assigned away: the base's stays
        EXPECT_EQ(Counted::destroyed, 0);
        EXPECT_EQ(base->referenceCount(), 1);
        // detach empties the holder without releasing, so the release below is needed to destroy
        // the object.
        Object* raw = base.detach();          // the caller owns it now
        EXPECT_FALSE(base);
        EXPECT_EQ(Counted::destroyed, 0);
        raw->release();
    }
    EXPECT_EQ(Counted::destroyed, 1);
}

TEST(ObjectBasics, EqualsTextAndClassNames) {
    Object o;
    // The base equals is false even for the object itself, so it can't serve as an identity test.
    EXPECT_FALSE(o.equals(&o));
    EXPECT_STREQ(o.toString().text(), "lang.Object");
    EXPECT_TRUE(o.isInstanceOf("object"));
    EXPECT_TRUE(o.isInstanceOf("OBJECT"));
    // The text from toString isn't a class name here; isInstanceOf wants the short name, in either
    // case.
    EXPECT_FALSE(o.isInstanceOf("lang.Object"));
    EXPECT_FALSE(o.isInstanceOf("Objec"));
    EXPECT_FALSE(o.isInstanceOf(nullptr));

    Exception* e = new Exception(String("boom"));
    EXPECT_STREQ(e->toString().text(), "boom");
    EXPECT_TRUE(e->isInstanceOf("exception"));
    EXPECT_TRUE(e->isInstanceOf("Object"));
    EXPECT_FALSE(e->isInstanceOf("String"));
    e->release();
}

TEST(ObjectBasics, ByValueCopyHasItsOwnMonitor) {
    Rectangle r(1, 2, 3, 4);
    r.sync();
    // Copies the fields, but the copy starts with no lock and a count of 1, even though r is held
    // at this point.
    Rectangle copy(r);
    EXPECT_EQ(copy.x, 1);
    EXPECT_FALSE(copy.hasMonitorLock());
    EXPECT_EQ(copy.monitorOwner(), 0u);
    EXPECT_EQ(copy.referenceCount(), 1);
    r.unsync();
}

// Both bases declare isInstanceOf, so the override asks each in turn after its own name.
struct Job : Object, Runnable {
    int ran = 0;
    void run() override { ran++; }
    bool isInstanceOf(const char* name) override {
        return classNameIs(name, "Job") || Object::isInstanceOf(name) || Runnable::isInstanceOf(name);
    }
};

TEST(ObjectBasics, RunnableSideSharesTheOneCountAndMonitor) {
    Job* j = new Job;
    // Runnable is the second base, so r may hold another address than j, yet its calls must reach
    // the same count and monitor.
    Runnable* r = j;
    r->addRef();
    EXPECT_EQ(j->referenceCount(), 2);
    r->sync();
    EXPECT_EQ(j->monitorHoldCount(), 1);
    r->unsync();
    r->run();
    EXPECT_EQ(j->ran, 1);
    EXPECT_TRUE(r->isInstanceOf("runnable"));
    EXPECT_TRUE(r->isInstanceOf("Job"));
    // One reference was added through r and one came from new. Either side may drop either of
    // them.
    r->release();
    j->release();
}

namespace {
struct LocksInItsDestructor : Object {
    static int destroyed;
    ~LocksInItsDestructor() override {
        SyncLock s(this);   // a scope in the destructor must not delete again
        destroyed++;
    }
};
int LocksInItsDestructor::destroyed = 0;
}  // namespace

TEST(ReferenceCount, SynchronizedScopeInsideTheDestructorIsSafe) {
    LocksInItsDestructor::destroyed = 0;
    (new LocksInItsDestructor)->release();
    // A scope that took and dropped a reference here could bring the count to zero again and run
    // the destructor twice, giving more than 1.
    EXPECT_EQ(LocksInItsDestructor::destroyed, 1);
}
