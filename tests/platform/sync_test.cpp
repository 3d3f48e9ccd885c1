/*
 * Exercises locks, events, threads, the tick counter, the periodic timer and the address checks
 * against real threads, real time and a real folder tree. The timing tests give a long limit to a
 * wait that should succeed and a short one to a wait that should run out, so a slow machine rarely
 * changes the outcome. Threads report through variables that outlive them, because each is joined
 * before its test ends. The address tests compare tables of spellings with the expected answer,
 * first by scheme alone and then against files and links created for the purpose.
 */
#include "platform/Process.h"
#include "platform/Shell.h"
#include "platform/Sync.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <thread>
#include "scratch_dir.h"

using namespace plat;

// Two locks need two unlocks: after the first unlock the count is still 1, so the second probe
// must fail as well.
TEST(Sync, RecursiveLockReentersAndExcludesOthers) {
    RecursiveLock l;
    l.lock();
    l.lock();
    std::atomic<bool> got{true};
    // The probe needs a thread of its own, since the owner would simply re-enter. It gives back
    // what it gets, and the join completes it before got is read.
    std::thread([&] { got = l.tryLock(); if (got) l.unlock(); }).join();
    EXPECT_FALSE(got);
    l.unlock();
    std::thread([&] { got = l.tryLock(); if (got) l.unlock(); }).join();
    EXPECT_FALSE(got);   // still held once
    l.unlock();
    std::thread([&] { got = l.tryLock(); if (got) l.unlock(); }).join();
    EXPECT_TRUE(got);
}

TEST(Sync, ManualEventReleasesAllAndStaysSet) {
    Event e(true);
    EXPECT_FALSE(e.wait(10));
    std::atomic<int> woken{0};
    std::thread a([&] { if (e.wait(5000)) woken++; });
    std::thread b([&] { if (e.wait(5000)) woken++; });
    // Gives both threads time to start waiting. A late one still passes, because the event stays
    // set until reset.
    sleep(20);
    e.set();
    a.join();
    b.join();
    EXPECT_EQ(woken, 2);
    EXPECT_TRUE(e.wait(0));
    e.reset();
    EXPECT_FALSE(e.wait(0));
}

TEST(Sync, AutoEventReleasesOneWaiterAndResets) {
    Event e(false, true);
    // Created already set: the first wait takes the signal and the second finds none.
    EXPECT_TRUE(e.wait(0));
    EXPECT_FALSE(e.wait(0));
    std::atomic<int> woken{0};
    // One of the two has to run into its 300 ms limit, so this test lasts at least about that
    // long.
    std::thread a([&] { if (e.wait(300)) woken++; });
    std::thread b([&] { if (e.wait(300)) woken++; });
    sleep(20);
    e.set();
    a.join();
    b.join();
    EXPECT_EQ(woken, 1);
}

TEST(Sync, ThreadJoinWithTimeLimit) {
    std::atomic<bool> go{false};
    // The thread writes id without synchronisation, so it may be read only after a successful
    // join.
    struct Arg { std::atomic<bool>* go; uint32_t id; } arg{&go, 0};
    Hthread t = createThread([](void* p) -> unsigned {
        Arg* a = static_cast<Arg*>(p);
        a->id = currentThreadId();
        while (!*a->go) sleep(1);
        return 0;
    }, &arg);
    ASSERT_NE(t, nullptr);
    EXPECT_NE(threadId(t), 0u);
    EXPECT_NE(threadId(t), currentThreadId());
    // The thread loops until go is true, so this join must time out, and the handle has to stay
    // usable for the next one.
    EXPECT_FALSE(joinThread(t, 30));
    go = true;
    EXPECT_TRUE(joinThread(t, 5000));
    EXPECT_EQ(arg.id, threadId(t));
    closeThread(t);
}

TEST(Sync, TicksAreMonotonicMilliseconds) {
    uint32_t a = tickCount();
    sleep(30);
    uint32_t b = tickCount();
    // Unsigned subtraction survives a wrap of the counter: from 0xFFFFFFF0 to 0x0000000E it still
    // gives 30.
    EXPECT_GE(b - a, 25u);
    EXPECT_LT(b - a, 5000u);
}

TEST(Process, ProgramPathNamesThisTest) {
    std::string p = programPath();
    EXPECT_EQ(p.substr(p.rfind('/') + 1), "platform_sync_tests");
}

#include "platform/MmTimer.h"
#include "platform/Shell.h"

TEST(MmTimer, PeriodicTimerSetsTheEventOnAFixedSchedule) {
    Event e(false);
    uint32_t t0 = timeGetTime();
    unsigned id = timeSetEvent(10, &e);
    ASSERT_NE(id, 0u);
    int sets = 0;
    // Sets that fall between two waits merge into one, so the count can stay below 300 / 10 = 30.
    // The 50 ms limit lets the loop end even if the timer stalls.
    while (timeGetTime() - t0 < 300)
        if (e.wait(50)) sets++;
    timeKillEvent(id);
    // About 30 periods; loose bounds, this is a behaviour check, not a benchmark.
    EXPECT_GE(sets, 15);
    EXPECT_LE(sets, 31);
    // Must follow the kill: a last period may have left the event set, which the next wait would
    // take for a new one.
    e.reset();
    EXPECT_FALSE(e.wait(40));   // nothing after the kill
    timeKillEvent(id);          // twice is harmless
    EXPECT_EQ(timeSetEvent(10, nullptr), 0u);
}

TEST(Shell, OnlyWebAndFileAddressesOpen) {
    struct { const char* url; bool ok; } cases[] = {
        {"https://example.org/quadrill", true}, {"HTTP://x", true}, {"file:///usr/share/doc", false},
        {"ftp://x", false}, {"javascript:alert(1)", false}, {"--help", false}, {"", false},
        {"/etc/passwd", false}, {"https://x\n--version", false}, {nullptr, false},
    };
    for (auto& c : cases) EXPECT_EQ(isOpenableUrl(c.url), c.ok) << (c.url ? c.url : "null");
    EXPECT_FALSE(openUrl("ftp://x"));
}

// file: only for a file inside the data folder, however the path is spelt.
TEST(Shell, FileAddressesOnlyInsideTheDataFolder) {
    testutil::ScratchDir scratch("shell");
    ASSERT_TRUE(scratch.ok());
    std::string dir = scratch.path;
    std::string data = dir + "/data";
    ASSERT_EQ(mkdir(data.c_str(), 0700), 0);
    ASSERT_EQ(mkdir((data + "/sub").c_str(), 0700), 0);
    // One name has a space, to be spelt %20. outside.html really exists, so refusing it depends on
    // its place and not on its absence.
    for (const char* f : {"/data/page one.html", "/data/sub/p.html", "/outside.html"}) {
        FILE* fp = std::fopen((dir + f).c_str(), "w");
        ASSERT_TRUE(fp);
        std::fclose(fp);
    }
    // Both links lie inside the folder but lead out of it, so comparing the path's text alone
    // would accept them.
    ASSERT_EQ(symlink("/etc/passwd", (data + "/link.html").c_str()), 0);
    ASSERT_EQ(symlink((dir + "/outside.html").c_str(), (data + "/out.html").c_str()), 0);
    struct { std::string url; bool ok; } cases[] = {
        {"file://" + data + "/page%20one.html", true},
        {"file://localhost" + data + "/sub/p.html", true},
        {"FILE:" + data + "/sub/p.html", true},
        {"file://" + data + "/sub/../page%20one.html", true},   // still inside
        {"file://" + data + "/../outside.html", false},
        {"file://" + data + "/%2e%2e/outside.html", false},
        {"file://" + data + "/link.html", false},                // a link out of the folder
        {"file://" + data + "/out.html", false},
        {"file://" + data + "/sub", false},                      // a folder, not a file
        {"file://" + data + "/missing.html", false},
        {"file://" + data, false},
        {"file://" + dir + "/data2/x", false},
        {"file:///etc/shadow", false},
        {"file:///etc/passwd", false},
        {"file:page%20one.html", false},                         // relative
        {"file://otherhost" + data + "/page%20one.html", false},
        {"file://" + data + "/page%20one.html?x=1", false},
        {"file://" + data + "/page%00.html", false},
        {"file://" + data + "/page%2", false},
        {"https://example.org/", true},
    };
    for (auto& c : cases) EXPECT_EQ(isOpenableUrlIn(c.url.c_str(), data), c.ok) << c.url;
    // Without a folder argument the folder is the program's own.
    char exe[4096];
    // readlink adds no terminating zero, so the string below is built from the returned length.
    ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
    ASSERT_GT(n, 0);
    EXPECT_TRUE(isOpenableUrl(("file://" + std::string(exe, size_t(n))).c_str()));
    EXPECT_FALSE(isOpenableUrl(("file://" + data + "/sub/p.html").c_str()));
    // rm removes the links themselves and leaves their targets alone.
    std::string cmd = "rm -rf '" + dir + "'";
    EXPECT_EQ(std::system(cmd.c_str()), 0);
}
