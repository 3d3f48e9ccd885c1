// Display modes, full-screen switching, work area, colour depth and message
// boxes under the dummy video driver.
#include "window_test_util.h"

#include "platform/Display.h"
#include "platform/MessageBox.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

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

TEST(WindowDisplay, SwitchWithoutSuchModeIsRefusedAndChangesNothing) {
    Hwnd w = makeTop(640, 480);
    ASSERT_NE(w, nullptr);
    showWindow(w, SW_SHOW);
    pumpFor(20);
    bool has640 = false;
    DevMode m;
    for (int i = 0; enumDisplaySettings(i, &m); ++i)
        if (m.pelsWidth == 640 && m.pelsHeight == 480) has640 = true;
    ASSERT_FALSE(has640) << "the dummy driver offers one large mode";
    DevMode want;
    want.fields = DM_BITSPERPEL | DM_PELSWIDTH | DM_PELSHEIGHT;
    want.pelsWidth = 640;
    want.pelsHeight = 480;
    for (uint32_t bpp : {32u, 16u}) {
        want.bitsPerPel = bpp;
        EXPECT_EQ(changeDisplaySettings(&want, CDS_FULLSCREEN), DISP_CHANGE_BADMODE);
    }
    EXPECT_FALSE(isDisplaySwitched());
    pumpFor(20);
    Rect r;
    getWindowRect(w, &r);
    EXPECT_EQ(r.left, 10);
    EXPECT_EQ(r.width(), 640);
    EXPECT_EQ(r.height(), 480);
    EXPECT_EQ(changeDisplaySettings(nullptr, 0), DISP_CHANGE_SUCCESSFUL);
}

// The dummy display's own mode can be switched to: the window then covers
// it, and switching back restores the window.
TEST(WindowDisplay, GrantedSwitchCoversTheDisplayAndRestores) {
    Hwnd w = makeTop(320, 240);
    ASSERT_NE(w, nullptr);
    showWindow(w, SW_SHOW);
    pumpFor(20);
    DevMode cur;
    ASSERT_TRUE(enumDisplaySettings(ENUM_CURRENT_SETTINGS, &cur));
    DevMode want = cur;
    want.fields = DM_BITSPERPEL | DM_PELSWIDTH | DM_PELSHEIGHT;
    ASSERT_EQ(changeDisplaySettings(&want, CDS_FULLSCREEN), DISP_CHANGE_SUCCESSFUL);
    EXPECT_TRUE(isDisplaySwitched());
    pumpFor(30);
    Rect rc;
    getClientRect(w, &rc);
    EXPECT_EQ(rc.width(), int(cur.pelsWidth));
    EXPECT_EQ(rc.height(), int(cur.pelsHeight));
    int fw = 0, fh = 0;
    readWindowPixels(w, &fw, &fh, nullptr, 0);
    EXPECT_EQ(fw, int(cur.pelsWidth));
    EXPECT_EQ(changeDisplaySettings(nullptr, 0), DISP_CHANGE_SUCCESSFUL);
    EXPECT_FALSE(isDisplaySwitched());
    pumpFor(30);
    getClientRect(w, &rc);
    EXPECT_EQ(rc.width(), 320);
    EXPECT_EQ(rc.height(), 240);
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

// The frame's full-screen attempt: every 640x480 request refused, so the
// maximise command leaves a window of the old size.
TEST(WindowDisplay, MaximiseCommandWithRefusedSwitchStaysWindowed) {
    log().clear();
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
}

}  // namespace
