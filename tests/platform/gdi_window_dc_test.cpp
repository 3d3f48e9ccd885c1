// Window device contexts over a fake framebuffer: visible rectangles,
// paint limits, clip regions, reported changes and hostile targets.
#include "gdi_fake_target.h"
#include "platform/Gdi.h"
#include "platform/Region.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <thread>
#include <vector>

using namespace plat;

namespace {

// Draws through window DCs into an in-memory framebuffer and then compares it pixel by pixel, so a
// stray write shows up as a lost sentinel. SetUp fills the buffer with kSentinel and describes a
// window partly covered by a child; a test takes a DC, draws in client coordinates and checks in
// framebuffer coordinates, which differ by the window's origin. Fills are expected to write FF
// into the top byte, while a blit keeps the source's top byte. The sentinel's top byte is 5A, so a
// filled pixel can't pass for an untouched one.
constexpr uint32_t kSentinel = 0x5A5A5A5A;

bool inRect(int x, int y, const Rect& r) { return x >= r.left && x < r.right && y >= r.top && y < r.bottom; }

// Deletes its region when the scope ends, also when an ASSERT leaves the test early. Don't copy
// one: both copies would delete the same handle.
struct RegionOwner {
    Hrgn r;
    explicit RegionOwner(Hrgn h) : r(h) {}
    ~RegionOwner() { deleteRgn(r); }
    operator Hrgn() const { return r; }
};

// A 64x48 framebuffer with 6 pixels of row padding. The window's client
// area is 30x20 at (10, 8); a child covers client (5, 5)-(15, 15), so the
// window's visible area is the client minus that square.
struct WindowFixture : ::testing::Test {
    FakeWindow fake{64, 48, 70};
    const Rect client{10, 8, 40, 28};
    const Rect child{15, 13, 25, 23};
    void SetUp() override {
        std::fill(fake.pixels.begin(), fake.pixels.end(), kSentinel);
        fake.target.originX = 10;
        fake.target.originY = 8;
        fake.target.clientWidth = 30;
        fake.target.clientHeight = 20;
        // Four strips around the child, in framebuffer coordinates: 150 + 50 + 150 + 150 = 500
        // pixels, which is the 30x20 client less the 10x10 child.
        fake.target.visible = {{10, 8, 40, 13}, {10, 13, 15, 23}, {25, 13, 40, 23}, {10, 23, 40, 28}};
    }
    // Works the same area out from client and child instead of reading the strips, so a change to
    // one of them in SetUp has to be made here too.
    bool visible(int fx, int fy) const { return inRect(fx, fy, client) && !inRect(fx, fy, child); }
    // Every pixel of the whole buffer (padding too) is `want(x, y)` or the sentinel.
    template <class F>
    void expectOnly(uint32_t value, F want) {
        for (int y = 0; y < 48; ++y)
            for (int x = 0; x < 70; ++x) {
                // Testing x < 64 first means padding columns must hold the sentinel whatever want
                // would say.
                const uint32_t expect = (x < 64 && want(x, y)) ? value : kSentinel;
                // A mismatch ends only this helper; the test that called it carries on.
                ASSERT_EQ(fake.at(x, y), expect) << "framebuffer " << x << "," << y;
            }
    }
};

}  // namespace

TEST_F(WindowFixture, FillLandsOnlyOnVisiblePixelsAndIsReported) {
    Hdc dc = getDC(fake.hwnd());
    ASSERT_NE(dc, nullptr);
    EXPECT_EQ(windowFromDC(dc), fake.hwnd());
    // Drops anything reported while the DC was obtained, so the count below covers the fill alone.
    fake.changes.clear();
    EXPECT_TRUE(fillRect(dc, Rect{-100, -100, 100, 100}, 0x123456));
    expectOnly(0xFF123456u, [&](int x, int y) { return visible(x, y); });
    ASSERT_EQ(fake.changes.size(), 1u);
    // One report is expected for the four strips: their bounding box, which takes in the child's
    // square although no pixel there is written.
    const Rect& ch = fake.changes[0];   // framebuffer coordinates
    EXPECT_EQ(ch.left, 10);
    EXPECT_EQ(ch.top, 8);
    EXPECT_EQ(ch.right, 40);
    EXPECT_EQ(ch.bottom, 28);
    // Holding a DC doesn't hold the window lock; the fill has to give it back before it returns.
    EXPECT_EQ(fake.lockDepth, 0);
    EXPECT_EQ(releaseDC(fake.hwnd(), dc), 1);
    EXPECT_EQ(fake.lockDepth, 0);
}

TEST_F(WindowFixture, ClipBoxIsTheVisibleClientArea) {
    Hdc dc = getDC(fake.hwnd());
    Rect box;
    // The hole left by the child makes the region complex, but the box around it is still the full
    // client area.
    EXPECT_EQ(getClipBox(dc, &box), COMPLEXREGION);
    EXPECT_EQ(box.left, 0);
    EXPECT_EQ(box.top, 0);
    EXPECT_EQ(box.right, 30);
    EXPECT_EQ(box.bottom, 20);
    intersectClipRect(dc, 6, 6, 14, 14);   // inside the child: nothing left
    EXPECT_EQ(getClipBox(dc, &box), NULLREGION);
    fillRect(dc, Rect{0, 0, 30, 20}, 0xFFFFFF);
    // The value 0 plays no part, because the function never asks for a drawn pixel: the whole
    // buffer must still be sentinel.
    expectOnly(0, [](int, int) { return false; });
    releaseDC(fake.hwnd(), dc);
}

TEST_F(WindowFixture, PaintLimitCannotBeWidenedByClipRegions) {
    RegionOwner limit(createRectRgn(0, 0, 10, 10));   // client coordinates
    Hdc dc = getDCEx(fake.hwnd(), limit);
    ASSERT_NE(dc, nullptr);
    setRectRgn(limit, 0, 0, 30, 20);                  // the DC copied it
    RegionOwner r(createRectRgn(0, 0, 0, 0));
    EXPECT_EQ(getClipRgn(dc, r), 0);                  // the limit is not a clip region
    RegionOwner wide(createRectRgn(-50, -50, 50, 50));
    // A larger clip region and then no clip region at all are tried in turn; a fill that escaped
    // the limit in either state would leave green outside it.
    selectClipRgn(dc, wide);
    fillRect(dc, Rect{0, 0, 30, 20}, 0x00FF00);
    selectClipRgn(dc, nullptr);
    fillRect(dc, Rect{0, 0, 30, 20}, 0x00FF00);
    const Rect lim{10, 8, 20, 18};
    // In the framebuffer the limit is (10, 8)-(20, 18) and the child starts at (15, 13), so 100 -
    // 25 = 75 pixels turn green.
    expectOnly(0xFF00FF00u, [&](int x, int y) { return visible(x, y) && inRect(x, y, lim); });
    Rect box;
    getClipBox(dc, &box);
    EXPECT_EQ(box.right, 10);
    EXPECT_EQ(box.bottom, 10);
    releaseDC(fake.hwnd(), dc);
}

TEST_F(WindowFixture, BlitThroughTwoRectanglesReachesTheFramebuffer) {
    Hdc mem = createCompatibleDC(nullptr);
    uint32_t* px = nullptr;
    Hbitmap bmp = createDIBSection(30, 20, &px);
    selectBitmap(mem, bmp);
    // Gives each pixel its own value and a varying top byte, so a shifted copy or a forced alpha
    // is noticed: i = 250 gives 0x320000FA.
    for (int i = 0; i < 600; ++i) px[i] = 0x01000000u * uint32_t(i % 200) + uint32_t(i);
    Hdc dc = getDC(fake.hwnd());
    // The second part starts under the child, which ends at client x = 15, so only 15 to 30 of it
    // shows: 32 pixels from the first part and 30 from the second.
    const Rect parts[] = {{0, 0, 8, 4}, {12, 10, 30, 12}};   // client coordinates
    RegionOwner clip(createRectsRgn(parts, 2));
    selectClipRgn(dc, clip);
    EXPECT_TRUE(bitBlt(dc, 0, 0, 30, 20, mem, 0, 0));
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 70; ++x) {
            const int cx = x - 10, cy = y - 8;
            const bool want = x < 64 && visible(x, y) && (inRect(cx, cy, parts[0]) || inRect(cx, cy, parts[1]));
            // px is indexed only when want is true, since cx and cy can be negative or past the
            // bitmap elsewhere.
            ASSERT_EQ(fake.at(x, y), want ? px[cy * 30 + cx] : kSentinel) << x << "," << y;
        }
    releaseDC(fake.hwnd(), dc);
    // Puts the stock bitmap back first, so that mem no longer holds bmp when bmp is deleted.
    selectBitmap(mem, getStockBitmap());
    deleteDC(mem);
    deleteBitmap(bmp);
}

TEST_F(WindowFixture, HostileTargetsNeverWriteOutsideTheBuffer) {
    // Origin and client size of the window, and its visible rectangles in framebuffer coordinates.
    struct Case {
        int ox, oy, cw, ch;
        std::vector<Rect> vis;
    };
    const Case cases[] = {
        {-5, -5, 100, 100, {{-50, -50, 500, 500}}},   // window bigger than the buffer, partly off it
        {60, 40, 30, 30, {{60, 40, 90, 70}}},         // runs off the far corner
        {0, 0, 64, 48, {{70, 0, 200, 48}, {0, 48, 64, 60}}},   // visible rects wholly outside
        {0, 0, -5, -5, {{0, 0, 64, 48}}},             // negative client size
        {INT_MAX - 10, INT_MAX - 10, INT_MAX, INT_MAX, {{0, 0, 64, 48}}},
    };
    for (const Case& k : cases) {
        std::fill(fake.pixels.begin(), fake.pixels.end(), kSentinel);
        fake.target.originX = k.ox;
        fake.target.originY = k.oy;
        fake.target.clientWidth = k.cw;
        fake.target.clientHeight = k.ch;
        fake.target.visible = k.vis;
        Hdc dc = getDC(fake.hwnd());
        // The width of this rectangle doesn't fit in an int, so clipping has to cope with the
        // extreme edges themselves.
        fillRect(dc, Rect{INT_MIN, INT_MIN, INT_MAX, INT_MAX}, 0xFFFFFF);
        // The last case adds up to more than an int holds, hence long long. A negative size counts
        // as zero, so that case expects no pixel although its visible rectangle spans the buffer.
        // The second case ends at (90, 70) and keeps just 4x8 pixels at the corner.
        const long long right = (long long)k.ox + std::max(0, k.cw), bottom = (long long)k.oy + std::max(0, k.ch);
        for (int y = 0; y < 48; ++y)
            for (int x = 0; x < 70; ++x) {
                bool want = x < 64 && x >= k.ox && y >= k.oy && x < right && y < bottom;
                bool anyVis = false;
                for (const Rect& v : k.vis) anyVis |= inRect(x, y, v);
                want = want && anyVis;
                ASSERT_EQ(fake.at(x, y), want ? 0xFFFFFFFFu : kSentinel) << "origin " << k.ox << " at " << x << "," << y;
            }
        releaseDC(fake.hwnd(), dc);
    }
}

TEST_F(WindowFixture, HiddenOrDeadWindowsDrawNothing) {
    fake.target.visible.clear();   // hidden
    Hdc dc = getDC(fake.hwnd());
    ASSERT_NE(dc, nullptr);
    Rect box;
    EXPECT_EQ(getClipBox(dc, &box), NULLREGION);
    fillRect(dc, Rect{0, 0, 30, 20}, 0xFFFFFF);
    expectOnly(0, [](int, int) { return false; });

    // Restores the visible strips and the sentinels, so that only the dead window can explain why
    // nothing is drawn below.
    SetUp();
    fake.alive = false;   // destroyed while the DC is still held
    EXPECT_FALSE(fillRect(dc, Rect{0, 0, 30, 20}, 0xFFFFFF));
    expectOnly(0, [](int, int) { return false; });
    EXPECT_EQ(getDC(fake.hwnd()), nullptr);
    EXPECT_EQ(fake.lockDepth, 0);
    // A DC can still be handed back after its window has died.
    EXPECT_EQ(releaseDC(fake.hwnd(), dc), 1);
    int notAWindow = 0;
    EXPECT_EQ(getDC(reinterpret_cast<Hwnd>(&notAWindow)), nullptr);
}

TEST_F(WindowFixture, TwoThreadsDrawThroughTheirOwnDcs) {
    // Each thread fills its half over and over, ending with its own colour;
    // the window lock keeps the fills apart and no lock is left held.
    auto worker = [&](Rect half, uint32_t color) {
        Hdc dc = getDC(fake.hwnd());
        // The first 199 fills use the loop counter as colour, so a pixel left over from an earlier
        // pass differs from the final one.
        for (int i = 0; i < 200; ++i) fillRect(dc, half, i == 199 ? color : uint32_t(i));
        releaseDC(fake.hwnd(), dc);
    };
    const int before = fake.locks;
    std::thread a(worker, Rect{0, 0, 15, 20}, 0x100000);
    std::thread b(worker, Rect{15, 0, 30, 20}, 0x000010);
    a.join();
    b.join();
    EXPECT_EQ(fake.lockDepth, 0);
    // Two threads with 200 fills each, at one lock per fill or more; calls other than the fills
    // may add to the count.
    EXPECT_GE(fake.locks - before, 400);
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 64; ++x) {
            // The halves meet at client x = 15, which is framebuffer x = 25.
            const uint32_t want = !visible(x, y) ? kSentinel : x < 25 ? 0xFF100000u : 0xFF000010u;
            ASSERT_EQ(fake.at(x, y), want) << x << "," << y;
        }
}

TEST(ScreenDc, HasNoPixels) {
    Hdc s = getDC(nullptr);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(windowFromDC(s), nullptr);
    EXPECT_FALSE(fillRect(s, Rect{0, 0, 10, 10}, 0));
    Rect box{1, 1, 2, 2};
    EXPECT_EQ(getClipBox(s, &box), NULLREGION);
    // Saving and restoring state needs no pixels: the first save gives level 1, and restoring that
    // level succeeds.
    EXPECT_EQ(saveDC(s), 1);
    EXPECT_TRUE(restoreDC(s, 1));
    EXPECT_EQ(releaseDC(nullptr, s), 1);
}
