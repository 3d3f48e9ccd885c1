// Window calls made from other threads are carried out by the main thread,
// also while the main thread is joining the very thread that asks.
#include "window_test_util.h"

#include <gtest/gtest.h>

#include <atomic>

using namespace plat;

namespace {

struct Windows {
    Hwnd top = nullptr, child = nullptr;
    Windows() {
        top = createWindow(0, wtest::testClass(), "top", WS_POPUP, 10, 10, 200, 100, nullptr, nullptr);
        child = createWindow(0, wtest::testClass(), "", WS_CHILD, 0, 0, 50, 50, top, nullptr);
        showWindow(top, SW_SHOW);
    }
    ~Windows() {
        destroyWindow(top);
        wtest::pumpFor(10);
    }
};

struct Ask {
    Hwnd child;
    std::atomic<bool> wasVisible{true}, moved{false};
};

unsigned showAndMove(void* p) {
    Ask* a = static_cast<Ask*>(p);
    a->wasVisible = showWindow(a->child, SW_SHOW);   // the earlier visibility, as on the original
    a->moved = setWindowPos(a->child, nullptr, 20, 30, 60, 40, SWP_NOZORDER);
    return 0;
}

}  // namespace

TEST(WindowThreads, ShowAndMoveFromAnotherThreadHappenOnTheMainThread) {
    Windows w;
    ASSERT_NE(w.child, nullptr);
    EXPECT_FALSE(isWindowVisible(w.child));
    Ask a;
    a.child = w.child;
    Hthread t = createThread(showAndMove, &a);
    ASSERT_TRUE(wtest::pumpUntil([&] { return joinThread(t, 0); }, 5000));
    closeThread(t);
    EXPECT_FALSE(a.wasVisible);
    EXPECT_TRUE(a.moved);
    EXPECT_TRUE(isWindowVisible(w.child));
    Rect rc;
    ASSERT_TRUE(getWindowRect(w.child, &rc));
    EXPECT_EQ(rc.right - rc.left, 60);
    EXPECT_EQ(rc.bottom - rc.top, 40);
}

TEST(WindowThreads, JoiningAThreadThatAsksTheMainThreadDoesNotDeadlock) {
    Windows w;
    Ask a;
    a.child = w.child;
    Hthread t = createThread(showAndMove, &a);
    // No message loop here: only the join, which must serve the thread's calls.
    EXPECT_TRUE(joinThread(t, 5000));
    closeThread(t);
    EXPECT_TRUE(a.moved);
    EXPECT_TRUE(isWindowVisible(w.child));
}
