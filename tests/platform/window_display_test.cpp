// Display modes, full-screen switching, work area, colour depth and message
// boxes under the dummy video driver.
#include "window_test_util.h"

#include "platform/Display.h"
#include "platform/MessageBox.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

using namespace plat;
using namespace wtest;

namespace {

TEST(WindowDisplay, ModesDepthAndWorkArea) {
    DevMode m;
    ASSERT_TRUE(enumDisplaySettings(0, &m));
    EXPECT_GT(m.pelsWidth, 0u);
    EXPECT_EQ(m.fields & (DM_BITSPERPEL | DM_PELSWIDTH | DM_PELSHEIGHT),
              DM_BITSPERPEL | DM_PELSWIDTH | DM_PELSHEIGHT);
    int n = 0;
    while (enumDisplaySettings(n, &m)) ++n;
    EXPECT_GE(n, 1);
    EXPECT_FALSE(enumDisplaySettings(-5, &m));
    DevMode cur;
    ASSERT_TRUE(enumDisplaySettings(ENUM_CURRENT_SETTINGS, &cur));
    // 24-bit colour in 4-byte pixels counts as 32.
    EXPECT_EQ(cur.bitsPerPel, 32u);
    EXPECT_EQ(screenBitsPerPixel() * screenPlanes(), 32);
    Rect wa;
    ASSERT_TRUE(systemParametersInfo(SPI_GETWORKAREA, 0, &wa, 0));
    EXPECT_FALSE(wa.empty());
    EXPECT_EQ(getSystemMetrics(SM_CXSCREEN), int(cur.pelsWidth));
    Rect rc{10, 20, 650, 500};
    EXPECT_TRUE(adjustWindowRectEx(&rc, WS_POPUP | WS_CAPTION | WS_SYSMENU, false, 0));
    EXPECT_EQ(rc.left, 10);
    EXPECT_EQ(rc.bottom, 500);
}

SDL_Window* sdlOf(Hwnd w) { return SDL_GetWindowFromID(sdlWindowId(w)); }

Rect sdlRect(Hwnd w) {
    int x = 0, y = 0, ww = 0, hh = 0;
    SDL_GetWindowPosition(sdlOf(w), &x, &y);
    SDL_GetWindowSize(sdlOf(w), &ww, &hh);
    return Rect{x, y, x + ww, y + hh};
}

DevMode request(uint32_t width, uint32_t height, uint32_t bpp) {
    DevMode want;
    want.fields = DM_BITSPERPEL | DM_PELSWIDTH | DM_PELSHEIGHT;
    want.pelsWidth = width;
    want.pelsHeight = height;
    want.bitsPerPel = bpp;
    return want;
}

// The dummy display's only real mode is large; the picture's 640x480 at
// 32 bits is offered as well, and switching to it covers the display with
// the window while the client keeps its size.
TEST(WindowDisplay, ThePictureModeIsOfferedAndCoversTheDisplay) {
    Hwnd w = makeTop(640, 480);
    ASSERT_NE(w, nullptr);
    showWindow(w, SW_SHOW);
    pumpFor(20);
    std::vector<DevMode> modes;
    DevMode m;
    for (int i = 0; enumDisplaySettings(i, &m); ++i) modes.push_back(m);
    ASSERT_GE(modes.size(), 2u);
    EXPECT_EQ(modes.back().pelsWidth, 640u);
    EXPECT_EQ(modes.back().pelsHeight, 480u);
    EXPECT_EQ(modes.back().bitsPerPel, 32u);
    SDL_Rect display;
    ASSERT_EQ(SDL_GetDisplayBounds(0, &display), 0);

    DevMode absent = request(641, 480, 32);
    EXPECT_EQ(changeDisplaySettings(&absent, CDS_FULLSCREEN), DISP_CHANGE_BADMODE);
    EXPECT_FALSE(isDisplaySwitched());

    DevMode want = request(640, 480, 32);
    ASSERT_EQ(changeDisplaySettings(&want, CDS_FULLSCREEN), DISP_CHANGE_SUCCESSFUL);
    EXPECT_TRUE(isDisplaySwitched());
    // A second request (another size, as the fallback would ask) changes nothing.
    DevMode again = request(640, 480, 16);
    EXPECT_EQ(changeDisplaySettings(&again, CDS_FULLSCREEN), DISP_CHANGE_SUCCESSFUL);
    pumpFor(30);
    Rect s = sdlRect(w);
    EXPECT_EQ(s.width(), display.w);
    EXPECT_EQ(s.height(), display.h);
    Rect rc;
    getClientRect(w, &rc);
    EXPECT_EQ(rc.width(), 640);
    EXPECT_EQ(rc.height(), 480);

    EXPECT_EQ(changeDisplaySettings(nullptr, 0), DISP_CHANGE_SUCCESSFUL);
    EXPECT_FALSE(isDisplaySwitched());
    pumpFor(30);
    getWindowRect(w, &rc);
    EXPECT_EQ(rc.left, 10);
    EXPECT_EQ(rc.top, 20);
    s = sdlRect(w);
    EXPECT_EQ(s.width(), 640);
    EXPECT_EQ(s.height(), 480);
    EXPECT_EQ(s.left, 10);
    destroyWindow(w);
}

// The display's own mode covers it the same way: the client keeps its
// size (the picture is scaled), and switching back restores the view.
TEST(WindowDisplay, GrantedSwitchCoversTheDisplayAndRestores) {
    Hwnd w = makeTop(320, 240);
    ASSERT_NE(w, nullptr);
    showWindow(w, SW_SHOW);
    pumpFor(20);
    ASSERT_TRUE(setViewSize(w, 640, 480));
    pumpFor(20);
    DevMode cur;
    ASSERT_TRUE(enumDisplaySettings(ENUM_CURRENT_SETTINGS, &cur));
    DevMode want = request(cur.pelsWidth, cur.pelsHeight, cur.bitsPerPel);
    ASSERT_EQ(changeDisplaySettings(&want, CDS_FULLSCREEN), DISP_CHANGE_SUCCESSFUL);
    EXPECT_TRUE(isDisplaySwitched());
    pumpFor(30);
    Rect rc;
    getClientRect(w, &rc);
    EXPECT_EQ(rc.width(), 320);
    EXPECT_EQ(rc.height(), 240);
    int fw = 0, fh = 0;
    readWindowPixels(w, &fw, &fh, nullptr, 0);
    EXPECT_EQ(fw, 320);
    EXPECT_EQ(sdlRect(w).width(), int(cur.pelsWidth));
    int vw = 0, vh = 0;
    ASSERT_TRUE(getViewSize(w, &vw, &vh));
    EXPECT_EQ(vw, 640);   // the windowed view is kept for the way back
    EXPECT_EQ(changeDisplaySettings(nullptr, 0), DISP_CHANGE_SUCCESSFUL);
    EXPECT_FALSE(isDisplaySwitched());
    pumpFor(30);
    getClientRect(w, &rc);
    EXPECT_EQ(rc.width(), 320);
    EXPECT_EQ(rc.height(), 240);
    Rect s = sdlRect(w);
    EXPECT_EQ(s.width(), 640);
    EXPECT_EQ(s.height(), 480);
    // The client area keeps its place at the view's centre.
    Rect wr;
    getWindowRect(w, &wr);
    EXPECT_EQ(s.left + 160, wr.left);
    EXPECT_EQ(s.top + 120, wr.top);
    destroyWindow(w);
}

// A desktop that refuses the switch leaves the window as it was.
TEST(WindowDisplay, RefusedSwitchLeavesTheWindowWhereItWas) {
    Hwnd w = makeTop(640, 480);
    ASSERT_NE(w, nullptr);
    showWindow(w, SW_SHOW);
    pumpFor(20);
    Rect before = sdlRect(w);
    refuseFullScreenForTesting(true);
    DevMode want = request(640, 480, 32);
    EXPECT_EQ(changeDisplaySettings(&want, CDS_FULLSCREEN), DISP_CHANGE_FAILED);
    refuseFullScreenForTesting(false);
    EXPECT_FALSE(isDisplaySwitched());
    pumpFor(20);
    Rect after = sdlRect(w), rc;
    EXPECT_EQ(after.left, before.left);
    EXPECT_EQ(after.top, before.top);
    EXPECT_EQ(after.width(), 640);
    getWindowRect(w, &rc);
    EXPECT_EQ(rc.left, 10);
    EXPECT_EQ(rc.width(), 640);
    destroyWindow(w);
}

TEST(WindowDisplay, MessageBoxWithoutDisplayWritesToStderrAndGivesTheDefault) {
    struct Case {
        uint32_t type;
        int answer;
    };
    const Case cases[] = {
        {MB_OK, IDOK},
        {MB_OK | MB_ICONERROR, IDOK},
        {MB_YESNO, IDYES},
        {MB_YESNO | MB_DEFBUTTON2, IDNO},
        {MB_OKCANCEL, IDOK},
        {MB_OKCANCEL | MB_DEFBUTTON2, IDCANCEL},
    };
    ASSERT_NE(makeTop(), nullptr);   // video up: the dummy driver
    for (const Case& c : cases) {
        testing::internal::CaptureStderr();
        int got = messageBox(nullptr, "Error Opening datfile", "Quadrill", c.type);
        std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(got, c.answer) << c.type;
        EXPECT_NE(err.find("Quadrill"), std::string::npos);
        EXPECT_NE(err.find("Error Opening datfile"), std::string::npos);
    }
    // From another thread the box is the main thread's business.
    std::atomic<int> answer{0};
    testing::internal::CaptureStderr();
    std::thread t([&] { answer = messageBox(nullptr, "from the loader", "Error", MB_YESNO | MB_DEFBUTTON2); });
    EXPECT_TRUE(pumpUntil([&] { return answer.load() != 0; }));
    t.join();
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(answer.load(), IDNO);
    EXPECT_NE(err.find("from the loader"), std::string::npos);
}

// The frame's full-screen attempt: every request refused, so the
// maximise command leaves a window of the old size.
TEST(WindowDisplay, MaximiseCommandWithRefusedSwitchStaysWindowed) {
    log().clear();
    refuseFullScreenForTesting(true);
    bool fullScreen = false;
    hook() = [&](Hwnd h, uint32_t m, WParam wp, LParam, LResult* r) {
        if (m == WM_SYSCOMMAND && (wp & 0xFFF0) == SC_MAXIMIZE) {
            DevMode want;
            want.fields = DM_BITSPERPEL | DM_PELSWIDTH | DM_PELSHEIGHT;
            want.pelsWidth = 640;
            want.pelsHeight = 480;
            want.bitsPerPel = 16;
            fullScreen = changeDisplaySettings(&want, CDS_FULLSCREEN) == DISP_CHANGE_SUCCESSFUL;
            *r = 0;
            (void)h;
            return true;
        }
        return false;
    };
    Hwnd w = makeTop(640, 480, WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_MAXIMIZEBOX);
    ASSERT_NE(w, nullptr);
    showWindow(w, SW_SHOW);
    pumpFor(10);
    postMessage(w, WM_SYSCOMMAND, SC_MAXIMIZE | 2, 0);   // hit-test bits in the low four
    pumpFor(30);
    EXPECT_FALSE(fullScreen);
    EXPECT_FALSE(isIconic(w));
    Rect rc;
    getClientRect(w, &rc);
    EXPECT_EQ(rc.width(), 640);
    EXPECT_EQ(rc.height(), 480);
    hook() = nullptr;
    refuseFullScreenForTesting(false);
}

}  // namespace
