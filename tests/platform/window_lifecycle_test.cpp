// Creation and destruction of windows: message order, refusal, handles.
#include "window_test_util.h"

#include <gtest/gtest.h>

#include <thread>
#include <unistd.h>

using namespace plat;
using namespace wtest;

namespace {

// These tests create, change and destroy windows through the platform layer and check which
// messages the window procedure gets, what the calls return and when a handle stops being valid.
// Windows made by makeTop and makeChild report to testProc, which adds each message to the shared
// log, then offers it to the shared hook, and passes it to the default procedure if the hook
// returns false. SetUp empties both shared objects. TearDown drops the hook again because the
// lambdas capture locals of the test body, which are gone by the next message.
class WindowLifecycle : public ::testing::Test {
protected:
    void SetUp() override {
        log().clear();
        hook() = nullptr;
    }
    void TearDown() override { hook() = nullptr; }
};

TEST_F(WindowLifecycle, CreationAndDestructionMessagesComeInOrder) {
    int param = 42;
    void* seenParam = nullptr;
    CreateStruct seenCreate;
    // Runs inside makeTop, before it returns. It only observes: returning false leaves the answer
    // to the default procedure, so creation goes on.
    hook() = [&](Hwnd, uint32_t m, WParam, LParam l, LResult*) {
        if (m == WM_NCCREATE) seenParam = reinterpret_cast<CreateStruct*>(l)->createParams;
        if (m == WM_CREATE) seenCreate = *reinterpret_cast<CreateStruct*>(l);
        return false;
    };
    Hwnd top = makeTop(320, 240, WS_POPUP | WS_CAPTION, &param);
    ASSERT_NE(top, nullptr);
    EXPECT_EQ(seenParam, &param);
    EXPECT_EQ(seenCreate.x, 10);
    EXPECT_EQ(seenCreate.y, 20);
    EXPECT_EQ(seenCreate.cx, 320);
    EXPECT_EQ(seenCreate.cy, 240);
    Hwnd child = makeChild(top, 5, 6, 100, 50);
    ASSERT_NE(child, nullptr);

    EXPECT_EQ(messagesOf(top), (std::vector<uint32_t>{WM_NCCREATE, WM_CREATE, WM_SIZE, WM_MOVE}));
    EXPECT_EQ(messagesOf(child), (std::vector<uint32_t>{WM_NCCREATE, WM_CREATE, WM_SIZE, WM_MOVE}));
    // WM_SIZE and WM_MOVE carry the client size and the position.
    for (const Logged& l : log()) {
        if (l.hwnd == child && l.msg == WM_SIZE) {
            EXPECT_EQ(loWord(uintptr_t(l.lp)), 100u);
            EXPECT_EQ(hiWord(uintptr_t(l.lp)), 50u);
        }
        if (l.hwnd == child && l.msg == WM_MOVE) {
            EXPECT_EQ(loWordSigned(uintptr_t(l.lp)), 5);
            EXPECT_EQ(hiWordSigned(uintptr_t(l.lp)), 6);
        }
    }
    EXPECT_EQ(getParent(child), top);
    EXPECT_EQ(getParent(top), nullptr);

    // The creation messages go first, so the sequence below holds destruction alone.
    log().clear();
    ASSERT_TRUE(destroyWindow(top));
    // The parent hears WM_DESTROY first and WM_NCDESTROY last; the child
    // gets both in between.
    std::vector<std::pair<Hwnd, uint32_t>> seq;
    for (const Logged& l : log())
        if (l.msg == WM_DESTROY || l.msg == WM_NCDESTROY) seq.push_back({l.hwnd, l.msg});
    std::vector<std::pair<Hwnd, uint32_t>> want{
        {top, WM_DESTROY}, {child, WM_DESTROY}, {child, WM_NCDESTROY}, {top, WM_NCDESTROY}};
    EXPECT_EQ(seq, want);
    EXPECT_FALSE(isWindow(top));
    EXPECT_FALSE(isWindow(child));
    // The handle is now stale, and posting to it or destroying it again must fail with false.
    EXPECT_FALSE(postMessage(top, WM_USER, 0, 0));
    EXPECT_FALSE(destroyWindow(top));
}

// Refusing at WM_NCCREATE with 0 skips WM_DESTROY, since WM_CREATE was not reached. Refusing at
// WM_CREATE with -1 brings both destruction messages.
TEST_F(WindowLifecycle, RefusedCreationGivesNullAndEndsWithNcDestroy) {
    struct Case {
        uint32_t refuse;
        LResult answer;
        std::vector<uint32_t> heard;
    };
    const Case cases[] = {
        {WM_NCCREATE, 0, {WM_NCCREATE, WM_NCDESTROY}},
        {WM_CREATE, -1, {WM_NCCREATE, WM_CREATE, WM_DESTROY, WM_NCDESTROY}},
    };
    for (const Case& c : cases) {
        log().clear();
        // makeTop returns null in both cases, so the hook is the one place where the test can
        // learn the handle that was briefly in use.
        Hwnd made = nullptr;
        hook() = [&](Hwnd h, uint32_t m, WParam, LParam, LResult* r) {
            made = h;
            if (m != c.refuse) return false;
            *r = c.answer;
            return true;
        };
        EXPECT_EQ(makeTop(), nullptr);
        ASSERT_NE(made, nullptr);
        EXPECT_EQ(messagesOf(made), c.heard);
        EXPECT_FALSE(isWindow(made));
    }
}

TEST_F(WindowLifecycle, UserDataStyleAndTitle) {
    Hwnd w = makeTop();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(getWindowLongPtr(w, GWLP_USERDATA), 0);
    // The setter returns the value it replaces: 0 at first, then 1234 when 99 is stored.
    EXPECT_EQ(setWindowLongPtr(w, GWLP_USERDATA, 1234), 0);
    EXPECT_EQ(setWindowLongPtr(w, GWLP_USERDATA, 99), 1234);
    EXPECT_EQ(getWindowLongPtr(w, GWLP_USERDATA), 99);
    EXPECT_TRUE(getWindowLongPtr(w, GWL_STYLE) & WS_CAPTION);
    EXPECT_FALSE(getWindowLongPtr(w, GWL_STYLE) & WS_VISIBLE);
    EXPECT_TRUE(setWindowText(w, "Marbelton Quadrill!"));
    char buf[64];
    EXPECT_EQ(getWindowText(w, buf, sizeof buf), 19);
    EXPECT_STREQ(buf, "Marbelton Quadrill!");
    // The size counts the terminator: a buffer of 5 takes four characters and the closing zero,
    // and the result is 4.
    EXPECT_EQ(getWindowText(w, buf, 5), 4);
    EXPECT_STREQ(buf, "Marb");
    destroyWindow(w);
    // Reading through a stale handle gives 0, not the 99 stored before.
    EXPECT_EQ(getWindowLongPtr(w, GWLP_USERDATA), 0);
}

TEST_F(WindowLifecycle, ClassesAndThreads) {
    // Makes sure TESTWND is registered, so that the second registration below fails as a
    // duplicate.
    testClass();
    WndClass wc;
    wc.proc = testProc;
    wc.name = "testwnd";   // names compare without case
    EXPECT_FALSE(registerClass(wc));
    EXPECT_EQ(createWindow(0, "NOSUCHCLASS", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr), nullptr);
    // A WS_CHILD window needs a parent; with null the creation is refused.
    EXPECT_EQ(createWindow(0, testClass(), "", WS_CHILD, 0, 0, 10, 10, nullptr, nullptr), nullptr);

    Hwnd w = makeTop();
    ASSERT_NE(w, nullptr);
    uint32_t pid = 0;
    EXPECT_EQ(getWindowThreadProcessId(w, &pid), currentThreadId());
    EXPECT_EQ(pid, uint32_t(getpid()));
    EXPECT_EQ(mainThreadId(), currentThreadId());
    // A null window gives thread 0 and also overwrites pid, which still held the real process id.
    EXPECT_EQ(getWindowThreadProcessId(nullptr, &pid), 0u);
    EXPECT_EQ(pid, 0u);

    // Windows belong to the main thread: another thread cannot make or
    // destroy them.
    Hwnd made = reinterpret_cast<Hwnd>(1);
    bool destroyed = true;
    std::thread t([&] {
        made = makeTop();
        destroyed = destroyWindow(w);
    });
    t.join();
    EXPECT_EQ(made, nullptr);
    EXPECT_FALSE(destroyed);
    EXPECT_TRUE(isWindow(w));
}

TEST_F(WindowLifecycle, QueuedMessagesOfADestroyedWindowAreDropped) {
    Hwnd a = makeTop(), b = makeTop();
    ASSERT_TRUE(a && b);
    postMessage(a, WM_USER + 1, 0, 0);
    postMessage(b, WM_USER + 2, 0, 0);
    // With a period of 1 ms this timer would be due many times during the 30 ms pump if it
    // outlived its window.
    setTimer(a, 7, 1);
    destroyWindow(a);
    // Removes what a logged while being destroyed; from here on a single entry for a is a failure.
    log().clear();
    pumpFor(30);
    EXPECT_EQ(countOf(b, WM_USER + 2), 1);
    for (const Logged& l : log()) EXPECT_NE(l.hwnd, a);
}

TEST_F(WindowLifecycle, DestroyFromTheProcedureDuringCloseIsSafe) {
    // WM_CLOSE's default destroys the window; destroying again inside
    // WM_DESTROY must do nothing.
    hook() = [&](Hwnd h, uint32_t m, WParam, LParam, LResult*) {
        if (m == WM_DESTROY) {
            // The outer destruction is still running, for the parent or for its child, so the
            // nested call must report false and must not start a second round of messages.
            EXPECT_FALSE(destroyWindow(h));
        }
        return false;
    };
    Hwnd w = makeTop();
    Hwnd c = makeChild(w, 0, 0, 10, 10);
    ASSERT_TRUE(w && c);
    sendMessage(w, WM_CLOSE, 0, 0);
    EXPECT_FALSE(isWindow(w));
    EXPECT_FALSE(isWindow(c));
    // The log keeps handle values, so messages can still be counted after the windows are gone.
    EXPECT_EQ(countOf(w, WM_NCDESTROY), 1);
    EXPECT_EQ(countOf(c, WM_NCDESTROY), 1);
}

}  // namespace
