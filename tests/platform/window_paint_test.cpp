// Painting: invalid areas, WM_PAINT and its DC, erasing, child clipping,
// and presentation of the framebuffer.
#include "window_test_util.h"

#include "platform/Gdi.h"
#include "platform/WindowTarget.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <thread>

using namespace plat;
using namespace wtest;

namespace {

// These tests invalidate or draw on windows, pump messages and compare both the recorded paints
// and the resulting pixels. The fixture's hook answers WM_PAINT and WM_ERASEBKGND, storing what
// beginPaint reported in paints and the erase DCs in erases, and it fills the client with the
// window's colour if fill has one. A test usually shows the window and settles it first, then sets
// a colour and invalidates, so that the records and the new colour come from the step under test.
// Pixels are read from the framebuffer, and in the last test from the SDL surface as well.
constexpr uint32_t RED = 0xFF0000, GREEN = 0x00FF00, BLUE = 0x0000FF;

// One handled WM_PAINT. rcPaint and erase are copied from PaintStruct after beginPaint, and
// clipBox is the bounding box of what the paint DC may draw on.
struct Paint {
    Hwnd hwnd;
    Rect rcPaint;
    Rect clipBox;
    bool erase;
};

class WindowPaint : public ::testing::Test {
protected:
    std::vector<Paint> paints;
    std::vector<std::pair<Hwnd, Hdc>> erases;
    std::map<Hwnd, uint32_t> fill;   // colour each window paints its whole client with
    // The answer to WM_ERASEBKGND. Nonzero says the background was erased; 0 leaves
    // PaintStruct::erase true.
    LResult eraseAnswer = 1;

    void SetUp() override {
        log().clear();
        hook() = [this](Hwnd h, uint32_t m, WParam wp, LParam, LResult* r) {
            // Arrives while beginPaint below is still running, so this hook is entered a second
            // time from within its own WM_PAINT branch.
            if (m == WM_ERASEBKGND) {
                erases.push_back({h, reinterpret_cast<Hdc>(wp)});
                *r = eraseAnswer;
                return true;
            }
            if (m != WM_PAINT) return false;
            PaintStruct ps;
            Hdc dc = beginPaint(h, &ps);
            Paint p{h, ps.rcPaint, Rect{}, ps.erase};
            getClipBox(dc, &p.clipBox);
            paints.push_back(p);
            // Looked up with find so that a window without a colour gets no entry; it draws
            // nothing but still completes its paint.
            auto it = fill.find(h);
            if (it != fill.end()) {
                // The whole client is filled on purpose: pixels that keep their old colour show
                // that the DC clipped the drawing.
                Rect all;
                getClientRect(h, &all);
                fillRect(dc, all, it->second);
            }
            endPaint(h, &ps);
            *r = 0;
            return true;
        };
    }
    void TearDown() override { hook() = nullptr; }

    // Shows w and lets its first paints happen.
    void showAndSettle(Hwnd w) {
        showWindow(w, SW_SHOW);
        pumpFor(30);
        paints.clear();
        erases.clear();
    }

    // Reads the framebuffer in two calls, first without a buffer to learn its size, then for the
    // pixels. The mask drops the top byte so that the result compares with 0xRRGGBB values.
    static uint32_t pixel(Hwnd w, int x, int y) {
        int fw = 0, fh = 0;
        readWindowPixels(w, &fw, &fh, nullptr, 0);
        std::vector<uint32_t> px(size_t(fw) * fh);
        readWindowPixels(w, &fw, &fh, px.data(), int(px.size()));
        return px[size_t(y) * fw + x] & 0xFFFFFF;
    }
};

bool sameRect(const Rect& a, const Rect& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

TEST_F(WindowPaint, InvalidateFromAnotherThreadGivesOnePaintOfThatArea) {
    Hwnd w = makeTop(200, 150);
    ASSERT_NE(w, nullptr);
    showAndSettle(w);
    fill[w] = RED;
    std::thread t([&] {
        Rect r{10, 20, 60, 50};
        invalidateRect(w, &r, false);
    });
    // Joining before the pump means the invalidation is complete when the main thread starts to
    // look for paints.
    t.join();
    pumpFor(100);
    ASSERT_EQ(paints.size(), 1u);
    EXPECT_EQ(paints[0].hwnd, w);
    EXPECT_TRUE(sameRect(paints[0].rcPaint, Rect{10, 20, 60, 50}));
    EXPECT_TRUE(sameRect(paints[0].clipBox, Rect{10, 20, 60, 50}));
    EXPECT_TRUE(erases.empty());
    // The paint DC drew only there, though the whole client was filled.
    EXPECT_EQ(pixel(w, 10, 20), RED);
    // Right and bottom are exclusive: for 10,20 to 60,50 the last painted pixel is 59,49, and
    // column 60 and row 50 stay untouched.
    EXPECT_EQ(pixel(w, 59, 49), RED);
    EXPECT_NE(pixel(w, 9, 20), RED);
    EXPECT_NE(pixel(w, 60, 49), RED);
    EXPECT_NE(pixel(w, 30, 50), RED);
    Rect none;
    // The paint used up the invalid area, so no update area may remain.
    EXPECT_FALSE(getUpdateRect(w, &none));
}

TEST_F(WindowPaint, TwoAreasMakeOnePaintLimitedToBoth) {
    Hwnd w = makeTop(200, 150);
    ASSERT_NE(w, nullptr);
    showAndSettle(w);
    fill[w] = GREEN;
    Rect a{10, 10, 20, 20}, b{50, 50, 60, 60};
    invalidateRect(w, &a, false);
    invalidateRect(w, &b, false);
    pumpFor(50);
    ASSERT_EQ(paints.size(), 1u);
    // rcPaint is the box around both squares, 10,10 to 60,60, while the clipping keeps to the
    // squares themselves.
    EXPECT_TRUE(sameRect(paints[0].rcPaint, Rect{10, 10, 60, 60}));
    EXPECT_EQ(pixel(w, 15, 15), GREEN);
    EXPECT_EQ(pixel(w, 55, 55), GREEN);
    EXPECT_NE(pixel(w, 35, 35), GREEN);   // inside the box, outside both areas
}

TEST_F(WindowPaint, EraseComesBeforePaintWithThePaintDC) {
    Hwnd w = makeTop(100, 80);
    ASSERT_NE(w, nullptr);
    showAndSettle(w);
    Hdc paintDc = nullptr;
    // Copied before the hook is replaced, so that the fixture's handler still answers
    // WM_ERASEBKGND and the other messages.
    auto inner = hook();
    hook() = [&](Hwnd h, uint32_t m, WParam wp, LParam lp, LResult* r) {
        if (m == WM_PAINT) {
            EXPECT_TRUE(erases.empty());   // erasing happens inside beginPaint
            PaintStruct ps;
            paintDc = beginPaint(h, &ps);
            EXPECT_EQ(erases.size(), 1u);
            paints.push_back(Paint{h, ps.rcPaint, Rect{}, ps.erase});
            endPaint(h, &ps);
            return true;
        }
        return inner(h, m, wp, lp, r);
    };
    // Both answers take the same path: 1 must leave erase false in the PaintStruct, 0 must leave
    // it true.
    for (LResult answer : {LResult(1), LResult(0)}) {
        paints.clear();
        erases.clear();
        eraseAnswer = answer;
        invalidateRect(w, nullptr, true);
        pumpFor(40);
        ASSERT_EQ(paints.size(), 1u);
        ASSERT_EQ(erases.size(), 1u);
        // Only the handle values are compared; the DC itself was ended in the hook.
        EXPECT_EQ(erases[0].second, paintDc);
        // erase stays true when nobody erased.
        EXPECT_EQ(paints[0].erase, answer == 0);
        EXPECT_TRUE(sameRect(paints[0].rcPaint, Rect{0, 0, 100, 80}));
    }
}

TEST_F(WindowPaint, ChildrenPaintAfterTheirParentAndAreClippedOut) {
    Hwnd top = makeTop(200, 150, WS_POPUP | WS_CAPTION | WS_CLIPCHILDREN);
    ASSERT_NE(top, nullptr);
    Hwnd child = makeChild(top, 50, 40, 60, 30, WS_CHILD | WS_VISIBLE);
    ASSERT_NE(child, nullptr);
    fill[top] = BLUE;
    fill[child] = GREEN;
    showWindow(top, SW_SHOW);
    pumpFor(50);
    // Showing may bring further paints, so just the first two are checked for order.
    ASSERT_GE(paints.size(), 2u);
    EXPECT_EQ(paints[0].hwnd, top);
    EXPECT_EQ(paints[1].hwnd, child);
    EXPECT_TRUE(sameRect(paints[1].rcPaint, Rect{0, 0, 60, 30}));
    EXPECT_EQ(pixel(top, 10, 10), BLUE);
    EXPECT_EQ(pixel(top, 50, 40), GREEN);
    // The child covers 50 to 110 across and 40 to 70 down, so 109,69 is its last pixel and 110,70
    // belongs to the parent.
    EXPECT_EQ(pixel(top, 109, 69), GREEN);
    EXPECT_EQ(pixel(top, 110, 70), BLUE);

    // The parent repaints around the child; the child keeps its pixels.
    paints.clear();
    fill[top] = RED;
    invalidateRect(top, nullptr, false);
    pumpFor(40);
    // With WS_CLIPCHILDREN the parent's invalidation does not spread to the child, so one paint is
    // all there is.
    ASSERT_EQ(paints.size(), 1u);
    EXPECT_EQ(pixel(top, 10, 10), RED);
    EXPECT_EQ(pixel(top, 60, 50), GREEN);

    WindowTarget t;
    ASSERT_TRUE(lockWindowTarget(child, t));
    EXPECT_EQ(t.originX, 50);
    EXPECT_EQ(t.originY, 40);
    EXPECT_EQ(t.clientWidth, 60);
    ASSERT_EQ(t.visible.size(), 1u);
    // The visible area is in the top window's coordinates: the origin 50,40 plus the size 60x30
    // ends at 110,70.
    EXPECT_TRUE(sameRect(t.visible[0], Rect{50, 40, 110, 70}));
    // The test drew nothing while holding the lock, so it passes an empty rectangle. Each
    // successful lock is paired with an unlock.
    unlockWindowTarget(child, Rect{});

    // Hiding the child shows the parent beneath it again.
    paints.clear();
    showWindow(child, SW_HIDE);
    pumpFor(40);
    ASSERT_EQ(paints.size(), 1u);
    EXPECT_EQ(paints[0].hwnd, top);
    EXPECT_EQ(pixel(top, 60, 50), RED);
    // A hidden child can still be locked, but it has no visible rectangles to draw on.
    ASSERT_TRUE(lockWindowTarget(child, t));
    EXPECT_TRUE(t.visible.empty());
    unlockWindowTarget(child, Rect{});
}

TEST_F(WindowPaint, ParentWithoutClipChildrenInvalidatesItsChildren) {
    // WS_CLIPCHILDREN is left out here, which is what lets the parent's invalid area reach the
    // child.
    Hwnd top = makeTop(200, 150, WS_POPUP | WS_CAPTION);
    Hwnd child = makeChild(top, 100, 100, 50, 50, WS_CHILD | WS_VISIBLE);
    ASSERT_TRUE(top && child);
    showAndSettle(top);
    Rect r{90, 90, 120, 110};
    invalidateRect(top, &r, false);
    pumpFor(40);
    ASSERT_EQ(paints.size(), 2u);
    EXPECT_EQ(paints[0].hwnd, top);
    EXPECT_EQ(paints[1].hwnd, child);
    // The area 90,90 to 120,110 overlaps the child, placed at 100,100, in 100,100 to 120,110. In
    // the child's own coordinates that is 0,0 to 20,10.
    EXPECT_TRUE(sameRect(paints[1].rcPaint, Rect{0, 0, 20, 10}));
}

TEST_F(WindowPaint, HiddenWindowsGetNoPaint) {
    Hwnd w = makeTop(100, 100);
    ASSERT_NE(w, nullptr);
    // Brings no WM_PAINT while the window is hidden; showing it later gives one paint of the whole
    // client.
    invalidateRect(w, nullptr, true);
    pumpFor(40);
    EXPECT_TRUE(paints.empty());
    showWindow(w, SW_SHOW);
    pumpFor(40);
    ASSERT_EQ(paints.size(), 1u);
    EXPECT_TRUE(sameRect(paints[0].rcPaint, Rect{0, 0, 100, 100}));
}

TEST_F(WindowPaint, DrawingFromAnotherThreadReachesTheWindowSurface) {
    Hwnd w = makeTop(64, 48);
    ASSERT_NE(w, nullptr);
    showAndSettle(w);
    std::thread t([&] {
        Hdc dc = getDC(w);
        fillRect(dc, Rect{8, 8, 24, 16}, 0x123456);
        releaseDC(w, dc);
    });
    t.join();
    // Gives the main thread time to present the drawing; the surface is read after that.
    pumpFor(20);
    SDL_Window* sw = SDL_GetWindowFromID(sdlWindowId(w));
    ASSERT_NE(sw, nullptr);
    SDL_Surface* s = SDL_GetWindowSurface(sw);
    ASSERT_NE(s, nullptr);
    // Rows are found by pitch, which may exceed width times 4, and SDL_GetRGB makes the result
    // independent of the surface's channel order. The coordinates are the client's own, so this
    // relies on the view being at scale 1.
    auto at = [&](int x, int y) {
        uint32_t v = 0;
        std::memcpy(&v, static_cast<uint8_t*>(s->pixels) + size_t(y) * s->pitch + size_t(x) * 4, 4);
        uint8_t r, g, b;
        SDL_GetRGB(v, s->format, &r, &g, &b);
        return (uint32_t(r) << 16) | (uint32_t(g) << 8) | b;
    };
    // Must come before the first call of at, which copies four bytes per pixel.
    ASSERT_EQ(s->format->BytesPerPixel, 4);
    EXPECT_EQ(at(8, 8), 0x123456u);
    EXPECT_EQ(at(23, 15), 0x123456u);
    EXPECT_NE(at(24, 15), 0x123456u);
    EXPECT_EQ(pixel(w, 10, 10), 0x123456u);
}

}  // namespace
