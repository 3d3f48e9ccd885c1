// Window device contexts on real windows (SDL's dummy video driver):
// drawing lands in the top-level framebuffer, clipped to what is visible,
// from any thread, and reaches the SDL window when the main thread presents.
#include "platform/Font.h"
#include "platform/Gdi.h"
#include "platform/Messages.h"
#include "platform/Region.h"
#include "platform/Sync.h"
#include "platform/Window.h"
#include "platform/WindowTarget.h"
#include "platform/window_test_util.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <thread>
#include <vector>

using namespace plat;

namespace {

// Draws through DCs on a real top-level window and its child, then reads the framebuffer they
// share back with grab. gdiTestProc passes WM_PAINT to the function held by paintHook, or to the
// default procedure when it is empty, so a test can take over painting. That hook is one static
// object shared by every window of the class; SetUp and TearDown clear it because a hook may refer
// to a test's locals. Painting and presenting are waited for with the wtest pump functions, so a
// test must pump before it checks either.
std::function<void(Hwnd)>& paintHook() {
    static std::function<void(Hwnd)> h;
    return h;
}

LResult gdiTestProc(Hwnd h, uint32_t m, WParam w, LParam l) {
    // A hook replaces the default procedure entirely, so it has to call beginPaint and endPaint
    // itself for the window to be validated.
    if (m == WM_PAINT && paintHook()) {
        paintHook()(h);
        return 0;
    }
    return defWindowProc(h, m, w, l);
}

const char* gdiTestClass() {
    // The static initializer registers the class on the first call only; later calls just return
    // the name.
    static bool registered = [] {
        WndClass wc;
        wc.proc = gdiTestProc;
        wc.name = "GDITESTWND";
        return registerClass(wc);
    }();
    (void)registered;
    return "GDITESTWND";
}

// A copy of hwnd's top-level framebuffer and where hwnd's client area is.
struct Frame {
    std::vector<uint32_t> px;
    int width = 0, height = 0, ox = 0, oy = 0;
    // Takes framebuffer coordinates, so callers add ox and oy to a client point. Rows are packed
    // at width, without the source's padding.
    uint32_t at(int fx, int fy) const { return px[size_t(fy) * width + fx]; }
};
Frame grab(Hwnd hwnd) {
    Frame f;
    WindowTarget t;
    // A failed lock gives a Frame of width 0 with no pixels, on which at() must not be called;
    // there is then nothing to unlock.
    if (!lockWindowTarget(hwnd, t)) return f;
    f.width = t.fbWidth;
    f.height = t.fbHeight;
    f.ox = t.originX;
    f.oy = t.originY;
    for (int y = 0; y < t.fbHeight; ++y)
        f.px.insert(f.px.end(), t.pixels + size_t(y) * t.stride, t.pixels + size_t(y) * t.stride + t.fbWidth);
    // Passes an empty rectangle because the pixels were only read.
    unlockWindowTarget(hwnd, Rect{});
    return f;
}

bool inRect(int x, int y, const Rect& r) { return x >= r.left && x < r.right && y >= r.top && y < r.bottom; }

// A shown 64x48 top-level window that clips its children, with a visible
// 16x12 child at (40, 30).
struct WindowPair : ::testing::Test {
    Hwnd top = nullptr, child = nullptr;
    const Rect childRect{40, 30, 56, 42};
    void SetUp() override {
        paintHook() = nullptr;
        // Created hidden and shown only once the child exists, so both appear together. A popup
        // has no frame, which makes the client area the full 64x48.
        top = createWindow(0, gdiTestClass(), "gdi", WS_POPUP | WS_CLIPCHILDREN, 100, 100, 64, 48, nullptr, nullptr);
        ASSERT_NE(top, nullptr);
        child = createWindow(0, gdiTestClass(), "", WS_CHILD | WS_VISIBLE, 40, 30, 16, 12, top, nullptr);
        ASSERT_NE(child, nullptr);
        showWindow(top, SW_SHOW);
        // Pumping here also keeps those first paints from reaching a hook that a test sets later.
        wtest::pumpFor(50);   // first paints, validated by the default procedure
    }
    void TearDown() override {
        // Cleared before the window goes, because the test body has ended and a hook's captured
        // locals are gone with it.
        paintHook() = nullptr;
        if (isWindow(top)) destroyWindow(top);
        wtest::pumpFor(20);
    }
    void fillClient(Hwnd h, uint32_t color) {
        Hdc dc = getDC(h);
        ASSERT_NE(dc, nullptr);
        // Far larger than either window, so clipping alone decides what is filled.
        fillRect(dc, Rect{0, 0, 1000, 1000}, color);
        releaseDC(h, dc);
    }
};

}  // namespace

TEST_F(WindowPair, BlitThroughTwoRectanglesChangesOnlyThoseVisiblePixels) {
    fillClient(child, 0x00FF00);
    fillClient(top, 0x0000FF);   // clips the child away
    const Frame before = grab(top);
    ASSERT_EQ(before.width, 64);
    // Framebuffer point (45, 35) of the client lies inside the child, so blue here would mean that
    // the parent's fill had run over it.
    ASSERT_EQ(before.at(before.ox + 45, before.oy + 35), 0xFF00FF00u);   // the child kept its colour
    ASSERT_EQ(before.at(before.ox + 5, before.oy + 5), 0xFF0000FFu);

    Hdc mem = createCompatibleDC(nullptr);
    uint32_t* px = nullptr;
    Hbitmap bmp = createDIBSection(64, 48, &px);
    selectBitmap(mem, bmp);
    // Every source pixel is distinct and has 80 in its top byte, so none can equal a filled pixel,
    // whose top byte is FF.
    for (int i = 0; i < 64 * 48; ++i) px[i] = 0x80000000u | uint32_t(i);
    Hdc dc = getDC(top);
    // The first part gives 200 pixels. The second has 600, of which (40, 30)-(56, 40) is under the
    // child, so 440 of them change.
    const Rect parts[] = {{0, 0, 20, 10}, {30, 20, 60, 40}};   // the second runs under the child
    Hrgn clip = createRectsRgn(parts, 2);
    selectClipRgn(dc, clip);
    // Deleted before the blit, which therefore depends on the DC having its own copy of the
    // region.
    deleteRgn(clip);
    EXPECT_TRUE(bitBlt(dc, 0, 0, 64, 48, mem, 0, 0));
    releaseDC(top, dc);

    const Frame after = grab(top);
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 64; ++x) {
            const bool blitted = (inRect(x, y, parts[0]) || inRect(x, y, parts[1])) && !inRect(x, y, childRect);
            // Pixels outside the parts are compared with the earlier frame, so the child's green
            // has to survive as well as the blue.
            const uint32_t want = blitted ? px[y * 64 + x] : before.at(before.ox + x, before.oy + y);
            ASSERT_EQ(after.at(after.ox + x, after.oy + y), want) << x << "," << y;
        }
    selectBitmap(mem, getStockBitmap());
    deleteDC(mem);
    deleteBitmap(bmp);
}

TEST_F(WindowPair, ChildDcDrawsInChildCoordinatesOnTheChildOnly) {
    fillClient(top, 0x000000);
    Hdc dc = getDC(child);
    Rect box;
    EXPECT_EQ(getClipBox(dc, &box), SIMPLEREGION);
    EXPECT_EQ(box.right, 16);
    EXPECT_EQ(box.bottom, 12);
    // Clipped to (0, 0)-(4, 4) in the child, which is (40, 30)-(44, 34) in the parent. The next
    // fill is cut to (14, 10)-(16, 12), which lands at (54, 40)-(56, 42).
    fillRect(dc, Rect{-5, -5, 4, 4}, 0xFFFFFF);
    fillRect(dc, Rect{14, 10, 100, 100}, 0xFFFFFF);
    releaseDC(child, dc);
    const Frame f = grab(top);
    int white = 0;
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 64; ++x) {
            const bool want = inRect(x, y, Rect{40, 30, 44, 34}) || inRect(x, y, Rect{54, 40, 56, 42});
            ASSERT_EQ(f.at(f.ox + x, f.oy + y) == 0xFFFFFFFFu, want) << x << "," << y;
            white += want;
        }
    EXPECT_EQ(white, 16 + 4);
}

TEST_F(WindowPair, PaintDcIsLimitedToTheInvalidArea) {
    fillClient(top, 0x000000);
    bool painted = false;
    // Runs for whichever window gets WM_PAINT, so it begins and ends the paint for the child too
    // but draws only on top.
    paintHook() = [&](Hwnd h) {
        PaintStruct ps;
        Hdc dc = beginPaint(h, &ps);
        if (h == top && dc) {
            fillRect(dc, Rect{0, 0, 64, 48}, 0xFF0000);
            selectClipRgn(dc, nullptr);   // cannot widen the paint area
            fillRect(dc, Rect{0, 0, 64, 48}, 0xFF0000);
            painted = true;
        }
        endPaint(h, &ps);
    };
    const Rect inval{5, 6, 15, 16};
    invalidateRect(top, &inval, false);
    // WM_PAINT arrives while pumping; the time limit turns a paint that never comes into a
    // failure, not a hang.
    wtest::pumpUntil([&] { return painted; }, 2000);
    ASSERT_TRUE(painted);
    const Frame f = grab(top);
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 64; ++x)
            ASSERT_EQ(f.at(f.ox + x, f.oy + y), inRect(x, y, inval) ? 0xFFFF0000u : 0xFF000000u) << x << "," << y;
}

TEST_F(WindowPair, DrawingFromAnotherThreadIsPresented) {
    fillClient(top, 0x000000);
    // Gives the black fill time to be presented, so that cyan on the surface later must come from
    // the other thread.
    wtest::pumpFor(50);
    std::thread render([&] {
        Hdc dc = getDC(top);
        fillRect(dc, Rect{2, 3, 12, 9}, 0x00FFFF);
        releaseDC(top, dc);
    });
    // The main thread waits without pumping, so a draw that needed its message loop would never
    // finish.
    render.join();
    const Frame f = grab(top);
    EXPECT_EQ(f.at(f.ox + 2, f.oy + 3), 0xFF00FFFFu);
    // The right edge is exclusive: x = 11 is the last filled column and 12 stays black.
    EXPECT_EQ(f.at(f.ox + 12, f.oy + 3), 0xFF000000u);

    // The main thread presents the change to the SDL window's surface.
    SDL_Window* sdl = nullptr;
    // SDL numbers its windows from 1; the wanted one is recognized by its 64x48 size.
    for (uint32_t id = 1; id < 256 && !sdl; ++id) {
        SDL_Window* w = SDL_GetWindowFromID(id);
        int ww = 0, hh = 0;
        if (w) SDL_GetWindowSize(w, &ww, &hh);
        if (ww == 64 && hh == 48) sdl = w;
    }
    ASSERT_NE(sdl, nullptr);
    // Fetches the surface anew for each read, since SDL may replace it. With no surface it returns
    // 0, which looks like black.
    auto surfacePixel = [&](int x, int y) {
        SDL_Surface* s = SDL_GetWindowSurface(sdl);
        if (!s) return 0u;
        Uint32 raw = 0;
        SDL_LockSurface(s);
        std::memcpy(&raw, static_cast<uint8_t*>(s->pixels) + y * s->pitch + x * s->format->BytesPerPixel,
                    s->format->BytesPerPixel);
        SDL_UnlockSurface(s);
        Uint8 r, g, b;
        SDL_GetRGB(raw, s->format, &r, &g, &b);
        return (uint32_t(r) << 16) | (uint32_t(g) << 8) | b;
    };
    // Point (5, 5) is inside the thread's rectangle (2, 3)-(12, 9). The check is repeated after
    // the wait so that a timeout reports the colour found.
    wtest::pumpUntil([&] { return surfacePixel(5, 5) == 0x00FFFFu; }, 2000);
    EXPECT_EQ(surfacePixel(5, 5), 0x00FFFFu);
    EXPECT_EQ(surfacePixel(20, 20), 0x000000u);
}

TEST_F(WindowPair, TextOnAWindowIsBlended) {
    fillClient(top, 0xFFFFFF);
    Hdc dc = getDC(top);
    // A negative height asks for the character height, not the height of the whole line cell.
    Hfont f = createFont("Arial", -14, FW_BOLD, false, false);
    selectFont(dc, f);
    setBkMode(dc, TRANSPARENT);
    // Makes y = 20 the baseline, so the O stands above it and the tail of the g hangs below, both
    // within the 30 rows searched.
    setTextAlign(dc, TA_BASELINE);
    EXPECT_TRUE(textOut(dc, 2, 20, "Og", 2));
    selectFont(dc, getStockFont());
    releaseDC(top, dc);
    deleteFont(f);
    const Frame fr = grab(top);
    bool black = false, grey = false;
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 30; ++x) {
            // Black text on white makes one channel enough: 0 is full ink, 255 is background, and
            // a value between them is a blended edge.
            const uint32_t p = fr.at(fr.ox + x, fr.oy + y) & 0xFF;
            black |= p == 0;
            grey |= p > 0 && p < 255;
        }
    EXPECT_TRUE(black);
    EXPECT_TRUE(grey);
}

TEST_F(WindowPair, DcOfADestroyedWindowDrawsNothing) {
    Hdc dc = getDC(child);
    ASSERT_NE(dc, nullptr);
    // The DC outlives its window on purpose: drawing must fail and the clip box be empty, yet the
    // DC can still be released.
    destroyWindow(child);
    EXPECT_FALSE(fillRect(dc, Rect{0, 0, 16, 12}, 0xFFFFFF));
    Rect box;
    EXPECT_EQ(getClipBox(dc, &box), NULLREGION);
    EXPECT_EQ(releaseDC(child, dc), 1);
    EXPECT_EQ(getDC(child), nullptr);
}
