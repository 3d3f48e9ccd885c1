// Full-screen switching on a real X server whose only mode is 640 by 480,
// so the layer can grant the switch. Starts its own Xvfb.
#include "gfx/Frame.h"
#include "platform/Display.h"
#include "platform/Sync.h"
#include "platform/Window.h"
#include "platform/window_test_util.h"

#include <gtest/gtest.h>
#include <atomic>
#include <csignal>
#include <cstdlib>
#include <string>
#include <thread>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Stays 0 until a server has reported its display number. The test skips on 0, and TearDown then
// has nothing to stop.
pid_t xvfb = 0;

class XvfbEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        // Xvfb picks a free display itself and writes its number to the pipe,
        // so parallel runs never share a server.
        int fds[2];
        if (pipe(fds) != 0) return;
        pid_t pid = fork();
        if (pid == 0) {
            // The child keeps only the write end, which stays open across exec and is passed to
            // the server by number.
            close(fds[0]);
            std::string fd = std::to_string(fds[1]);
            execl("/usr/bin/Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "640x480x24", "-nolisten",
                  "tcp", static_cast<char*>(nullptr));
            // Reached only if exec fails. _exit avoids running the parent's exit handlers in the
            // forked copy.
            _exit(127);
        }
        // The parent must close its own write end, or the read loop below would never see end of
        // file when the server dies early.
        close(fds[1]);
        std::string number;
        char c;
        while (read(fds[0], &c, 1) == 1 && c != '\n') number += c;
        close(fds[0]);
        if (pid < 0 || number.empty()) {
            if (pid > 0) {
                // A child that gave no number is stopped and reaped, so none is left behind.
                kill(pid, SIGTERM);
                waitpid(pid, nullptr, 0);
            }
            return;
        }
        xvfb = pid;
        std::string name = ":" + number;
        // Both variables must be set before the first window starts SDL's video driver.
        setenv("DISPLAY", name.c_str(), 1);
        setenv("SDL_VIDEODRIVER", "x11", 1);
    }
    void TearDown() override {
        if (xvfb) {
            kill(xvfb, SIGTERM);
            waitpid(xvfb, nullptr, 0);
        }
    }
};
// Registered during static initialisation, before the tests run; the framework takes ownership.
const auto* env = ::testing::AddGlobalTestEnvironment(new XvfbEnvironment);

using wtest::pumpFor;

}  // namespace

TEST(FullScreen, MaximiseSwitchesTo640By480AndLeavingRestoresTheDesktop) {
    if (!xvfb) GTEST_SKIP() << "no Xvfb";
    std::vector<plat::DevMode> modes;
    plat::DevMode m;
    for (int i = 0; plat::enumDisplaySettings(i, &m); i++) modes.push_back(m);
    // Checked first so that an unsuitable mode list is not mistaken for a failed switch.
    ASSERT_GE(Frame::chooseMode(modes.data(), int(modes.size())), 0);

    Frame* f = new Frame();
    lang::Rectangle r(0, 0, 640, 480);
    ASSERT_TRUE(f->create(nullptr, &r));
    f->show(true);
    pumpFor(100);
    plat::sendMessage(f->getHwnd(), plat::WM_SYSCOMMAND, plat::SC_MAXIMIZE, 0);
    pumpFor(200);
    EXPECT_TRUE(f->isFullScreen());
    EXPECT_TRUE(plat::isDisplaySwitched());
    plat::Rect wr;
    plat::getWindowRect(f->getHwnd(), &wr);
    EXPECT_EQ(wr.left, 0);
    EXPECT_EQ(wr.top, 0);
    EXPECT_EQ(wr.width(), 640);
    EXPECT_EQ(wr.height(), 480);
    // A second request changes nothing.
    f->setFullScreen(true);
    EXPECT_TRUE(f->isFullScreen());

    // Leaving must undo both states: the frame's own flag and the display switch.
    f->setFullScreen(false);
    pumpFor(100);
    EXPECT_FALSE(f->isFullScreen());
    EXPECT_FALSE(plat::isDisplaySwitched());
    // The window holds a reference to its frame, so it goes before ours is released.
    plat::destroyWindow(f->getHwnd());
    f->release();
}

// Back from full screen the window is where the player had put it, not
// centred; asked from the main thread (keys) or another one (the options
// panel's mark, clicked on the input thread).
TEST(FullScreen, LeavingGoesBackToTheWindowsPlace) {
    if (!xvfb) GTEST_SKIP() << "no Xvfb";
    Frame* f = new Frame();
    lang::Rectangle r(0, 0, 640, 480);
    ASSERT_TRUE(f->create(nullptr, &r));
    f->show(true);
    pumpFor(100);
    for (bool otherThread : {false, true}) {
        SCOPED_TRACE(otherThread ? "another thread" : "main thread");
        plat::setWindowPos(f->getHwnd(), nullptr, 37, 21, 0, 0, plat::SWP_NOSIZE | plat::SWP_NOZORDER);
        pumpFor(100);
        auto set = [&](bool on) {
            if (!otherThread) {
                f->setFullScreen(on);
                return;
            }
            std::atomic<bool> done{false};
            std::thread t([&] {
                f->setFullScreen(on);
                done = true;
            });
            while (!done) pumpFor(10);
            t.join();
        };
        set(true);
        pumpFor(100);
        ASSERT_TRUE(f->isFullScreen());
        set(false);
        pumpFor(200);
        plat::Rect wr;
        ASSERT_TRUE(plat::getWindowRect(f->getHwnd(), &wr));
        EXPECT_EQ(wr.left, 37);
        EXPECT_EQ(wr.top, 21);
        EXPECT_EQ(wr.width(), 640);
        EXPECT_EQ(wr.height(), 480);
    }
    plat::destroyWindow(f->getHwnd());
    f->release();
}
