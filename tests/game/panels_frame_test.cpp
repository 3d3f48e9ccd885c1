// The application frame on the dummy video driver with the real resource
// library: the logo slide, and closing the window in the middle of it.
#include "app/GameCanvas.h"
#include "app/MyFrame.h"
#include "app/User.h"
#include "game/QuadrillCanvas.h"
#include "gfx/Image.h"
#include "lang/Geometry.h"
#include "lang/Streams.h"
#include "platform/Messages.h"
#include "platform/Window.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>
#include <unistd.h>
#include "scratch_dir.h"

namespace {

// Records the logo's top edge at every paint of the loading screen; may
// close its window at a chosen paint.
class RecordingFrame : public MyFrame {
public:
    RecordingFrame() : MyFrame([]() -> GameCanvas* { return new QuadrillCanvas(); }) {}
    std::vector<int> tops;
    int closeAtPaint = -1;
    int viewW = 0, viewH = 0;   // the window's size on the desktop at the first paint
    void update(Graphics* g) override {
        if (tops.empty()) plat::getViewSize(getHwnd(), &viewW, &viewH);
        bool loading = getLogo() != nullptr;
        MyFrame::update(g);
        if (!loading) return;
        tops.push_back(getLogoY());
        if (int(tops.size()) == closeAtPaint) plat::postMessage(getHwnd(), plat::WM_CLOSE, 0, 0);
    }
};

// Ends the test process if a loop that should end does not (a hang would
// otherwise only show as the CTest timeout).
class Watchdog {
public:
    explicit Watchdog(int seconds) : done(false), t([this, seconds] {
        for (int i = 0; i < seconds * 10 && !done; i++) std::this_thread::sleep_for(std::chrono::milliseconds(100));
        if (!done) {
            fprintf(stderr, "watchdog: the loop did not end\n");
            _exit(3);
        }
    }) {}
    ~Watchdog() {
        done = true;
        t.join();
    }

private:
    std::atomic<bool> done;
    std::thread t;
};

class FrameTest : public ::testing::Test {
protected:
    std::string home;
    void SetUp() override {
        home = testutil::makeScratchDir("frame");
        ASSERT_FALSE(home.empty());
        setenv("XDG_CONFIG_HOME", home.c_str(), 1);
        lang::resourceLibraryName = "Quadrill.dll";
    }
    void TearDown() override { testutil::removeScratchDir(home); }
};

TEST_F(FrameTest, LogoSlidesInTwentyPixelStepsAndRestsAtSixty) {
    RecordingFrame* f = new RecordingFrame();
    lang::Rectangle area(0, 0, 640, 480);
    {
        Watchdog w(30);
        EXPECT_TRUE(f->create(nullptr, &area));
    }
    ASSERT_NE(f->getHwnd(), nullptr);
    EXPECT_FALSE(f->wasClosedDuringSlide());
    ASSERT_GT(f->getLogo() ? f->getLogo()->getWidth() : 1, 0) << "the library's logo loaded";

    std::vector<int> expected;
    for (int y = -460; y <= 60; y += 20) expected.push_back(y);
    ASSERT_EQ(expected.size(), 27u);
    ASSERT_GE(f->tops.size(), expected.size());
    EXPECT_EQ(std::vector<int>(f->tops.begin(), f->tops.begin() + 27), expected);

    // More paints leave it at rest (while the loading screen still shows).
    for (int i = 0; i < 3; i++) {
        plat::invalidateRect(f->getHwnd(), nullptr, false);
        plat::updateWindow(f->getHwnd());
    }
    for (size_t i = 27; i < f->tops.size(); i++) EXPECT_EQ(f->tops[i], 60) << "paint " << i;
    EXPECT_EQ(f->getLogoY(), 60);

    // The close box ends the program's loop with code 0.
    plat::postMessage(f->getHwnd(), plat::WM_CLOSE, 0, 0);
    int code;
    {
        Watchdog w(30);
        code = MyFrame::runMessageLoop();
        f->finish();
    }
    EXPECT_EQ(code, 0);
    EXPECT_EQ(f->getHwnd(), nullptr);
    f->release();
}

TEST_F(FrameTest, ClosingDuringTheSlideEndsSlideAndLoop) {
    RecordingFrame* f = new RecordingFrame();
    f->closeAtPaint = 5;
    lang::Rectangle area(0, 0, 640, 480);
    {
        Watchdog w(20);
        EXPECT_TRUE(f->create(nullptr, &area));
    }
    EXPECT_TRUE(f->wasClosedDuringSlide());
    EXPECT_EQ(f->getHwnd(), nullptr) << "the window is gone";
    ASSERT_GE(f->tops.size(), 5u);
    EXPECT_LT(f->tops.back(), 60) << "the slide stopped early";
    EXPECT_EQ(f->getLoaderThread(), nullptr) << "no loading after the window went";
    ASSERT_NE(f->getCanvas(), nullptr);
    EXPECT_FALSE(f->getCanvas()->isRunning());

    int code;
    {
        Watchdog w(10);
        code = MyFrame::runMessageLoop();
        f->finish();
    }
    EXPECT_EQ(code, 0);
    f->release();
}


// The window's size on the desktop is the player's from the last run
// while it fits; F11 and Alt+Enter switch full screen for this run only.
TEST_F(FrameTest, RemembersTheWindowSizeAndSwitchesFullScreenByKeyForTheRunOnly) {
    {
        User u;
        u.open(lang::String("Quadrill"));
        u.setInt(lang::String("WINDOWWIDTH"), 960);
        u.setInt(lang::String("WINDOWHEIGHT"), 720);
    }
    RecordingFrame* f = new RecordingFrame();
    lang::Rectangle area(0, 0, 640, 480);
    {
        Watchdog w(30);
        ASSERT_TRUE(f->create(nullptr, &area));
    }
    plat::Hwnd h = f->getHwnd();
    ASSERT_NE(h, nullptr);
    int vw = 0, vh = 0;
    ASSERT_TRUE(plat::getViewSize(h, &vw, &vh));
    EXPECT_EQ(vw, 960);
    EXPECT_EQ(vh, 720);
    plat::Rect rc;
    plat::getClientRect(h, &rc);
    EXPECT_EQ(rc.width(), 640);

    const uint32_t altDown = plat::KF_ALTDOWN | 1;
    plat::sendMessage(h, plat::WM_KEYDOWN, plat::VK_F11, 1);
    EXPECT_TRUE(f->isFullScreen());
    plat::sendMessage(h, plat::WM_KEYDOWN, plat::VK_F11, plat::KF_REPEAT | 1);   // held: once
    EXPECT_TRUE(f->isFullScreen());
    plat::sendMessage(h, plat::WM_SYSKEYDOWN, plat::VK_RETURN, altDown);
    EXPECT_FALSE(f->isFullScreen());
    plat::sendMessage(h, plat::WM_SYSKEYDOWN, plat::VK_RETURN, altDown);
    EXPECT_TRUE(f->isFullScreen());
    plat::sendMessage(h, plat::WM_KEYDOWN, plat::VK_ESCAPE, 1);
    EXPECT_FALSE(f->isFullScreen());
    // Return without Alt is the game's key, not a switch.
    plat::sendMessage(h, plat::WM_KEYDOWN, plat::VK_RETURN, 1);
    EXPECT_FALSE(f->isFullScreen());
    EXPECT_EQ(f->getUser()->getInt(lang::String("FULLSCREEN"), -1), -1) << "the keys store nothing";
    ASSERT_TRUE(plat::getViewSize(h, &vw, &vh));
    EXPECT_EQ(vw, 960) << "the windowed size came back";

    // The player resizes the window; the next start gets that size.
    SDL_SetWindowSize(SDL_GetWindowFromID(plat::sdlWindowId(h)), 800, 600);
    plat::postMessage(h, plat::WM_CLOSE, 0, 0);
    {
        Watchdog w(30);
        EXPECT_EQ(MyFrame::runMessageLoop(), 0);
        f->finish();
    }
    f->release();
    User u;
    u.open(lang::String("Quadrill"));
    EXPECT_EQ(u.getInt(lang::String("WINDOWWIDTH"), 0), 800);
    EXPECT_EQ(u.getInt(lang::String("WINDOWHEIGHT"), 0), 600);
    EXPECT_EQ(u.getInt(lang::String("FULLSCREEN"), -1), -1);
}

// A remembered size that no longer fits the screen gives the first size.
TEST_F(FrameTest, ASizeThatNoLongerFitsGivesTheFirstSize) {
    {
        User u;
        u.open(lang::String("Quadrill"));
        u.setInt(lang::String("WINDOWWIDTH"), 5000);
        u.setInt(lang::String("WINDOWHEIGHT"), 4000);
    }
    RecordingFrame* f = new RecordingFrame();
    f->closeAtPaint = 2;   // no need to wait for the slide
    lang::Rectangle area(0, 0, 640, 480);
    {
        Watchdog w(30);
        f->create(nullptr, &area);
    }
    {
        Watchdog w(10);
        MyFrame::runMessageLoop();
        f->finish();
    }
    SDL_Rect usable;
    ASSERT_EQ(SDL_GetDisplayUsableBounds(0, &usable), 0);
    int k = std::max(1, std::min(int(usable.w * 0.85) / 640, int(usable.h * 0.85) / 480));
    EXPECT_EQ(f->viewW, 640 * k);
    EXPECT_EQ(f->viewH, 480 * k);
    f->release();
    User u;
    u.open(lang::String("Quadrill"));
    EXPECT_EQ(u.getInt(lang::String("WINDOWWIDTH"), 0), 5000) << "a size the player did not change is not stored";
}

}  // namespace
