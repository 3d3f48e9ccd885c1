#include "app/Thread.h"
#include "platform/Sync.h"

#include <gtest/gtest.h>

#include <atomic>

namespace {

struct Job : lang::Object, lang::Runnable {
    std::atomic<int> runs{0};
    std::atomic<bool> hold{false};
    static std::atomic<int> destroyed;
    ~Job() override { destroyed++; }
    void run() override {
        while (hold) plat::sleep(1);
        runs++;
    }
    bool isInstanceOf(const char* n) override {
        return Object::isInstanceOf(n) || Runnable::isInstanceOf(n);
    }
};
std::atomic<int> Job::destroyed{0};

}  // namespace

TEST(Thread, RunsTargetOnceAndCanStartAgain) {
    Job::destroyed = 0;
    Job* job = new Job;
    Thread* t = new Thread(job);
    EXPECT_EQ(job->referenceCount(), 2);
    job->hold = true;
    t->start();
    t->start();   // started already: nothing
    EXPECT_FALSE(t->join(30));
    job->hold = false;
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
    job->hold = false;
    for (int i = 0; i < 500 && Job::destroyed == 0; i++) plat::sleep(2);
    EXPECT_EQ(Job::destroyed, 1);
}

TEST(Thread, JoinWithoutStartReturnsAtOnce) {
    Thread* t = new Thread(static_cast<lang::Runnable*>(nullptr));
    EXPECT_TRUE(t->join(0));
    t->release();
}
