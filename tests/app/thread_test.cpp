/*
 * Checks how a Thread runs its target, how long the two stay alive, and what becomes of errors
 * that leave run(). Job counts its runs and can be held inside run(), so a test can look at a
 * thread that surely has not finished. Body carries a function onto a thread, and stderrOfThread
 * joins that thread before it reads the capture, so the text is complete. References are counted
 * by hand: the test releases each Job, Body and Thread it makes once, and a Thread holds its own
 * reference to its target.
 */
#include "app/Thread.h"
#include "lang/Exception.h"
#include "platform/Sync.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <stdexcept>
#include <string>

namespace {

struct Job : lang::Object, lang::Runnable {
    std::atomic<int> runs{0};
    // Atomic because the test clears it while the job's thread polls it.
    std::atomic<bool> hold{false};
    // Static so that it can be read after the job is gone; tests that use it set it to 0 first.
    static std::atomic<int> destroyed;
    ~Job() override { destroyed++; }
    void run() override {
        while (hold) plat::sleep(1);
        runs++;
    }
    // Both bases have this method, so the override answers for the names of either.
    bool isInstanceOf(const char* n) override {
        return Object::isInstanceOf(n) || Runnable::isInstanceOf(n);
    }
};
std::atomic<int> Job::destroyed{0};

// Runs a function; what it throws reaches the thread's top.
struct Body : lang::Object, lang::Runnable {
    std::function<void()> fn;
    explicit Body(std::function<void()> f) : fn(std::move(f)) {}
    void run() override { fn(); }
    bool isInstanceOf(const char* n) override {
        return Object::isInstanceOf(n) || Runnable::isInstanceOf(n);
    }
};

// Runs fn on a thread of that name and gives what it wrote to standard error.
std::string stderrOfThread(const char* name, std::function<void()> fn) {
    Body* body = new Body(std::move(fn));
    Thread* t = new Thread(body, name);
    // The thread holds its own reference, so the body lives on until t is released.
    body->release();
    testing::internal::CaptureStderr();
    t->start();
    bool ended = t->join(5000);
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_TRUE(ended);
    t->release();
    return err;
}

size_t count(const std::string& text, const std::string& part) {
    size_t n = 0;
    // Moves on by one character, so overlapping matches count: "aa" is found twice in "aaa".
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) n++;
    return n;
}

}  // namespace

TEST(ThreadErrors, WhatEscapesRunIsReportedOnceWithTheThreadsName) {
    struct Case {
        const char* thread;
        std::function<void()> body;
        const char* line;
    } cases[] = {
        {"loader", [] { throw new lang::Exception("no such archive"); },
         "Quadrill: unexpected error on the loader thread: no such archive\n"},
        {"render", [] { throw std::runtime_error("out of pixels"); },
         "Quadrill: unexpected error on the render thread: out of pixels\n"},
        {"input", [] { throw 42; }, "Quadrill: unexpected error on the input thread: an exception of unknown type\n"},
    };
    // Comparing the whole text also proves that nothing is printed twice, whether a pointer, a
    // standard exception or a plain int was thrown.
    for (const Case& c : cases) EXPECT_EQ(stderrOfThread(c.thread, c.body), c.line) << c.thread;
}

TEST(ThreadErrors, ALoopThatKeepsFailingReportsOnlyItsFirstError) {
    std::string err = stderrOfThread("render", [] {
        for (int i = 0; i < 50; i++) {
            lang::Exception* e = new lang::Exception(i == 0 ? "first" : "again");
            Thread::reportUnexpected(e);
            // The loop still owns its reference after the report and gives it back itself.
            e->release();
        }
    });
    EXPECT_EQ(err, "Quadrill: unexpected error on the render thread: first\n");
    // Each thread reports its own first error.
    EXPECT_EQ(count(stderrOfThread("input", [] { Thread::reportUnexpected("stuck"); }), "input thread: stuck"), 1u);
}

TEST(Thread, RunsTargetOnceAndCanStartAgain) {
    Job::destroyed = 0;
    Job* job = new Job;
    Thread* t = new Thread(job);
    EXPECT_EQ(job->referenceCount(), 2);
    // Set before start(), or the job could end before the second start() and the short join are
    // tried.
    job->hold = true;
    t->start();
    t->start();   // started already: nothing
    EXPECT_FALSE(t->join(30));
    job->hold = false;
    // The job may still be in its 1 ms sleep, so a timeout of 0 has to wait for the end, not just
    // poll.
    EXPECT_TRUE(t->join(0));
    EXPECT_EQ(job->runs, 1);
    EXPECT_FALSE(t->isStarted());
    t->start();
    EXPECT_TRUE(t->join(5000));
    EXPECT_EQ(job->runs, 2);
    EXPECT_TRUE(t->isInstanceOf("thread"));
    EXPECT_TRUE(t->isInstanceOf("Runnable"));
    t->release();
    EXPECT_EQ(job->referenceCount(), 1);
    job->release();
    EXPECT_EQ(Job::destroyed, 1);
}

TEST(Thread, RunningThreadKeepsItsObjectAlive) {
    Job::destroyed = 0;
    Job* job = new Job;
    job->hold = true;
    Thread* t = new Thread(job);
    job->release();         // the thread holds the only reference to the job
    t->start();
    t->release();           // and the running system thread the only one to itself
    EXPECT_EQ(Job::destroyed, 0);
    // The last use of job: once hold is false its thread may delete it at any moment, so the loop
    // below reads only the static counter.
    job->hold = false;
    // No thread reference is left to join, so this polls for about a second at most (500 times 2
    // ms).
    for (int i = 0; i < 500 && Job::destroyed == 0; i++) plat::sleep(2);
    EXPECT_EQ(Job::destroyed, 1);
}

// With no target and no start there is nothing to wait for, so even the unlimited join(0) must not
// block.
TEST(Thread, JoinWithoutStartReturnsAtOnce) {
    Thread* t = new Thread(static_cast<lang::Runnable*>(nullptr));
    EXPECT_TRUE(t->join(0));
    t->release();
}
