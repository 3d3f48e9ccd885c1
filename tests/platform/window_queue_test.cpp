// The message queue: posts and sends across threads, quit, timers.
#include "window_test_util.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

using namespace plat;
using namespace wtest;

namespace {

using Clock = std::chrono::steady_clock;

// These tests post, send and set timers, partly from other threads, and check what the main thread
// reads from its queue and when. Posted messages are examined straight from getMessage and
// peekMessage, while sent messages and timers are mostly judged through testProc, by way of the
// shared hook and log. The main thread has to keep reading messages for a send from another thread
// to finish. Time limits are loose, so that a busy machine does not fail them. SetUp and TearDown
// clear the hook because it refers to locals of a test body.
class WindowQueue : public ::testing::Test {
protected:
    void SetUp() override {
        log().clear();
        hook() = nullptr;
    }
    void TearDown() override { hook() = nullptr; }
};

// A message posted from another thread ends a getMessage that is waiting,
// soon. The bound is only "did not hang"; the measured latency is printed.
TEST_F(WindowQueue, PostFromAnotherThreadWakesAWaitingLoop) {
    Hwnd w = makeTop();
    ASSERT_NE(w, nullptr);
    pumpFor(20);   // nothing pending any more
    for (int round = 0; round < 3; ++round) {
        std::atomic<int64_t> postedAt{0};
        std::thread poster([&] {
            // Gives the main thread time to enter getMessage, so that the post has to end a wait
            // and is not simply found in the queue.
            std::this_thread::sleep_for(std::chrono::milliseconds(80));
            // Taken before the post, so the measured latency includes the call itself.
            postedAt = Clock::now().time_since_epoch().count();
            postMessage(w, WM_USER + 5, WParam(round), 0);
        });
        Msg m;
        int got;
        // Skips unrelated messages without dispatching them. A result of 0 or less ends the loop
        // too, and the check for 1 below then fails.
        do {
            got = getMessage(&m, nullptr, 0, 0);
        } while (got > 0 && m.message != WM_USER + 5);
        // Read before the join, so that the thread's shutdown is not counted.
        int64_t now = Clock::now().time_since_epoch().count();
        poster.join();
        ASSERT_EQ(got, 1);
        EXPECT_EQ(m.hwnd, w);
        // The round number shows that this is the current round's message and not one left from
        // before.
        EXPECT_EQ(m.wParam, WParam(round));
        auto latency = std::chrono::duration_cast<std::chrono::microseconds>(
            Clock::duration(now - postedAt.load()));
        std::printf("wake latency %lld us\n", static_cast<long long>(latency.count()));
        EXPECT_LT(latency.count(), 500000);
    }
}

TEST_F(WindowQueue, WaitMessageReturnsForAThreadMessageAndQuitEndsTheLoop) {
    ASSERT_NE(makeTop(), nullptr);   // starts the layer with video up
    pumpFor(20);
    std::thread t([] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        postMessage(nullptr, WM_USER + 9, 3, 4);
        postQuitMessage(17);
    });
    auto t0 = Clock::now();
    // Waiting removes nothing: the message that ended it is still there for getMessage below.
    EXPECT_TRUE(waitMessage());
    EXPECT_LT(Clock::now() - t0, std::chrono::milliseconds(2000));
    // After the join both the message and the quit request are in place, so the reads below do not
    // depend on timing.
    t.join();
    Msg m;
    ASSERT_EQ(getMessage(&m, nullptr, 0, 0), 1);
    EXPECT_EQ(m.hwnd, nullptr);
    EXPECT_EQ(m.message, WM_USER + 9u);
    EXPECT_EQ(m.wParam, 3u);
    // A message without a window has no procedure to run, and dispatching it gives 0.
    EXPECT_EQ(dispatchMessage(&m), 0);
    // The quit comes after the message posted before it, returns 0 and carries the exit code 17.
    // Reading it uses it up, so the final peek finds nothing.
    ASSERT_EQ(getMessage(&m, nullptr, 0, 0), 0);
    EXPECT_EQ(m.message, WM_QUIT);
    EXPECT_EQ(m.wParam, 17u);
    EXPECT_FALSE(peekMessage(&m, nullptr, 0, 0, PM_REMOVE));
}

TEST_F(WindowQueue, PostedMessagesKeepTheirOrderAndFiltersSelect) {
    Hwnd a = makeTop(), b = makeTop();
    ASSERT_TRUE(a && b);
    pumpFor(20);
    postMessage(a, WM_USER + 1, 0, 0);
    postMessage(b, WM_USER + 2, 0, 0);
    postMessage(a, WM_USER + 3, 0, 0);
    Msg m;
    // A window filter and a range both pick out of the middle.
    ASSERT_TRUE(peekMessage(&m, b, 0, 0, PM_REMOVE));
    EXPECT_EQ(m.message, WM_USER + 2u);
    ASSERT_TRUE(peekMessage(&m, nullptr, WM_USER + 3, WM_USER + 3, PM_NOREMOVE));
    EXPECT_EQ(m.message, WM_USER + 3u);
    ASSERT_TRUE(peekMessage(&m, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(m.message, WM_USER + 1u);
    ASSERT_TRUE(peekMessage(&m, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(m.message, WM_USER + 3u);
    // The range covers all three messages, so this shows that none was left behind or delivered
    // twice.
    EXPECT_FALSE(peekMessage(&m, nullptr, WM_USER, WM_USER + 100, PM_REMOVE));
}

TEST_F(WindowQueue, SendFromAnotherThreadRunsOnTheMainThread) {
    Hwnd w = makeTop();
    ASSERT_NE(w, nullptr);
    uint32_t ranOn = 0;
    hook() = [&](Hwnd, uint32_t m, WParam wp, LParam, LResult* r) {
        if (m != WM_USER + 7) return false;
        ranOn = currentThreadId();
        *r = LResult(wp * 2);
        return true;
    };
    LResult result = 0;
    std::atomic<bool> finished{false};
    std::thread t([&] {
        result = sendMessage(w, WM_USER + 7, 21, 0);
        finished = true;
    });
    // The sender is blocked until this thread handles its message, so pumping must come before the
    // join; joining first would leave each thread waiting for the other.
    EXPECT_TRUE(pumpUntil([&] { return finished.load(); }));
    t.join();
    // The hook doubles wParam, so 21 comes back as 42 through the other thread's sendMessage.
    EXPECT_EQ(result, 42);
    EXPECT_EQ(ranOn, currentThreadId());
}

// Timers: count over a time window with loose bounds.
TEST_F(WindowQueue, RepeatingTimerArrivesAtItsPeriod) {
    Hwnd w = makeTop();
    ASSERT_NE(w, nullptr);
    pumpFor(20);
    log().clear();
    ASSERT_EQ(setTimer(w, 3, 50), 3u);
    pumpFor(1000);
    killTimer(w, 3);
    int n = 0;
    for (const Logged& l : log())
        if (l.hwnd == w && l.msg == WM_TIMER) {
            EXPECT_EQ(l.wp, 3u);
            ++n;
        }
    std::printf("%d timer messages in 1000 ms at 50 ms\n", n);
    EXPECT_GE(n, 10);   // 20 expected; a loaded machine may lose some
    EXPECT_LE(n, 21);   // never more than one per period
    log().clear();
    // Three periods after killTimer, with an empty log: neither new timer messages nor ones still
    // waiting may arrive.
    pumpFor(150);
    EXPECT_EQ(countOf(w, WM_TIMER), 0);
}

TEST_F(WindowQueue, TimerKilledInItsHandlerFiresOnce) {
    Hwnd w = makeTop();
    ASSERT_NE(w, nullptr);
    hook() = [&](Hwnd h, uint32_t m, WParam wp, LParam, LResult*) {
        // wParam is the timer's id. Returning false still lets the default procedure see the
        // message.
        if (m == WM_TIMER) killTimer(h, wp);
        return false;
    };
    setTimer(w, 1, 20);
    // Setting it again restarts it rather than adding a second one.
    setTimer(w, 1, 20);
    // Long enough for fifteen periods of 20 ms, so a timer that survived killTimer would be
    // counted more than once.
    pumpFor(300);
    EXPECT_EQ(countOf(w, WM_TIMER), 1);
}

TEST_F(WindowQueue, TimerSetFromAnotherThreadWakesTheLoop) {
    Hwnd w = makeTop();
    ASSERT_NE(w, nullptr);
    pumpFor(20);
    std::thread t([&] { setTimer(w, 9, 30); });
    // The timer is fully set before the loop starts, and getMessage then has to wait until it
    // falls due.
    t.join();
    Msg m;
    auto t0 = Clock::now();
    do {
        ASSERT_EQ(getMessage(&m, nullptr, 0, 0), 1);
        // Other messages are dispatched as usual until WM_TIMER turns up; the time limit is
        // checked after that.
        dispatchMessage(&m);
    } while (m.message != WM_TIMER);
    EXPECT_EQ(m.wParam, 9u);
    EXPECT_LT(Clock::now() - t0, std::chrono::milliseconds(2000));
    // The timer repeats and the window is not destroyed here, so it would go on firing into later
    // tests.
    killTimer(w, 9);
}

}  // namespace
