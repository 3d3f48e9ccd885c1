// Presentation into a scaled view: the window surface (what the software
// renderer drew) read back and compared with the framebuffer.
#include "window_test_util.h"

#include "platform/Gdi.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

using namespace plat;
using namespace wtest;

namespace {

constexpr uint32_t WHITE = 0xFFFFFF, RED = 0xFF0000, GREEN = 0x00FF00, BLUE = 0x0000FF, BLACK = 0;

struct Shot {
    int w = 0, h = 0;
    std::vector<uint32_t> px;   // 0xRRGGBB
    uint32_t at(int x, int y) const { return px[size_t(y) * w + x]; }
    bool operator==(const Shot& o) const { return w == o.w && h == o.h && px == o.px; }
};

Shot grab(Hwnd hwnd) {
    Shot s;
    SDL_Surface* surf = SDL_GetWindowSurface(SDL_GetWindowFromID(sdlWindowId(hwnd)));
    if (!surf || surf->format->BytesPerPixel != 4) return s;
    s.w = surf->w;
    s.h = surf->h;
    SDL_LockSurface(surf);
    for (int y = 0; y < s.h; ++y) {
        const auto* row = reinterpret_cast<const uint32_t*>(static_cast<uint8_t*>(surf->pixels) + size_t(y) * surf->pitch);
        for (int x = 0; x < s.w; ++x) {
            uint8_t r, g, b;
            SDL_GetRGB(row[x], surf->format, &r, &g, &b);
            s.px.push_back((uint32_t(r) << 16) | (uint32_t(g) << 8) | b);
        }
    }
    SDL_UnlockSurface(surf);
    return s;
}

void fill(Hwnd w, const Rect& r, uint32_t colour) {
    Hdc dc = getDC(w);
    fillRect(dc, r, colour);
    releaseDC(w, dc);
}

// The client pixel (0xRRGGBB) from the framebuffer.
uint32_t client(const std::vector<uint32_t>& fb, int fw, int x, int y) { return fb[size_t(y) * fw + x] & 0xFFFFFF; }

class WindowPresent : public ::testing::Test {
protected:
    Hwnd w = nullptr;
    void SetUp() override {
        w = makeTop(64, 48);
        ASSERT_NE(w, nullptr);
        showWindow(w, SW_SHOW);
        pumpFor(30);
        // A pattern with single-pixel lines, where any blur or shift shows.
        fill(w, Rect{0, 0, 64, 48}, WHITE);
        fill(w, Rect{10, 0, 11, 48}, RED);
        fill(w, Rect{0, 7, 64, 8}, BLUE);
        fill(w, Rect{63, 47, 64, 48}, GREEN);
        pumpFor(20);
    }
    void TearDown() override {
        if (isWindow(w)) destroyWindow(w);
        pumpFor(5);
    }
    void view(int vw, int vh) {
        ASSERT_TRUE(setViewSize(w, vw, vh));
        pumpFor(40);
    }
};

TEST_F(WindowPresent, WholeFactorsAreSharpCopiesOfEveryPixel) {
    std::vector<uint32_t> fb(64 * 48);
    ASSERT_TRUE(readWindowPixels(w, nullptr, nullptr, fb.data(), int(fb.size())));
    for (int k : {1, 2, 3}) {
        view(64 * k, 48 * k);
        Shot s = grab(w);
        ASSERT_EQ(s.w, 64 * k);
        ASSERT_EQ(s.h, 48 * k);
        int wrong = 0;
        for (int y = 0; y < s.h; ++y)
            for (int x = 0; x < s.w; ++x) wrong += s.at(x, y) != client(fb, 64, x / k, y / k);
        EXPECT_EQ(wrong, 0) << "scale " << k;
        // The line one client pixel wide is exactly k view pixels wide.
        EXPECT_EQ(s.at(10 * k, 20 * k), RED);
        EXPECT_EQ(s.at(11 * k - 1, 20 * k), RED);
        EXPECT_EQ(s.at(11 * k, 20 * k), WHITE);
        EXPECT_EQ(s.at(10 * k - 1, 20 * k), WHITE);
    }
}

// Larger whole factors, where each pixel goes out in whole stores, and
// rectangles of odd widths redrawn on their own at each.
TEST_F(WindowPresent, LargerWholeFactorsCopyEveryPixelAndEveryRectangle) {
    for (int k : {4, 5, 7}) {
        view(64 * k, 48 * k);
        fill(w, Rect{3, 5, 10, 9}, GREEN);   // 7 wide, the tail of a row
        fill(w, Rect{61, 40, 64, 47}, RED);  // to the right edge
        pumpFor(30);
        std::vector<uint32_t> fb(64 * 48);
        ASSERT_TRUE(readWindowPixels(w, nullptr, nullptr, fb.data(), int(fb.size())));
        Shot s = grab(w);
        ASSERT_EQ(s.w, 64 * k);
        int wrong = 0;
        for (int y = 0; y < s.h; ++y)
            for (int x = 0; x < s.w; ++x) wrong += s.at(x, y) != client(fb, 64, x / k, y / k);
        EXPECT_EQ(wrong, 0) << "scale " << k;
        fill(w, Rect{3, 5, 10, 9}, WHITE);
        fill(w, Rect{61, 40, 64, 47}, WHITE);
        pumpFor(30);
    }
}

// Axis mapping of the sharp scaling: output pixel x starts in source pixel
// *i; *w (0..256) is the share of it the next source pixel covers.
void sharpAt(int S, int D, int x, int* i, int* w) {
    *i = std::min(int((long long)x * S / D), S - 1);
    long long edge = (long long)(*i + 1) * D, end = (long long)(x + 1) * S;
    *w = (edge < end && *i + 1 < S) ? int(((end - edge) * 256 + S / 2) / S) : 0;
}

uint32_t mix(uint32_t p, uint32_t q, int w) {
    uint32_t out = 0;
    for (int sh : {0, 8, 16}) out |= ((((p >> sh) & 255) * uint32_t(256 - w) + ((q >> sh) & 255) * uint32_t(w)) >> 8) << sh;
    return out;
}

// Factors that are not whole: every output pixel inside one source pixel
// is that pixel exactly; the ones an edge crosses are the two sides mixed
// by their shares, across first, then down.
TEST_F(WindowPresent, SmoothFactorsDrawSharpBlocks) {
    fill(w, Rect{30, 20, 33, 23}, GREEN);   // a block next to single lines
    fill(w, Rect{40, 30, 41, 31}, RED);
    pumpFor(20);
    std::vector<uint32_t> fb(64 * 48);
    ASSERT_TRUE(readWindowPixels(w, nullptr, nullptr, fb.data(), int(fb.size())));
    // 2.25 and 4.5 (1080p and 4K full screen), 1.5625 with bars, 2.5 x 2.25 not a square.
    struct Case { int vw, vh, pw, ph; } cases[] = {{144, 108, 144, 108}, {288, 216, 288, 216}, {100, 100, 100, 75},
                                                   {160, 108, 144, 108}};
    for (const Case& c : cases) {
        view(c.vw, c.vh);
        Shot s = grab(w);
        ASSERT_EQ(s.w, c.vw);
        const int left = (c.vw - c.pw) / 2, top = (c.vh - c.ph) / 2;
        int wrong = 0, crisp = 0;
        for (int y = 0; y < c.ph; ++y)
            for (int x = 0; x < c.pw; ++x) {
                int ix, wx, iy, wy;
                sharpAt(64, c.pw, x, &ix, &wx);
                sharpAt(48, c.ph, y, &iy, &wy);
                auto across = [&](int row) {
                    uint32_t p = client(fb, 64, ix, row);
                    return wx ? mix(p, client(fb, 64, ix + 1, row), wx) : p;
                };
                uint32_t want = wy ? mix(across(iy), across(iy + 1), wy) : across(iy);
                if (wx == 0 && wy == 0) {
                    crisp++;
                    want = client(fb, 64, ix, iy);
                }
                if (s.at(left + x, top + y) != want && wrong++ < 5)
                    ADD_FAILURE() << c.vw << "x" << c.vh << " at " << x << "," << y << std::hex << " got "
                                  << s.at(left + x, top + y) << " want " << want;
            }
        EXPECT_EQ(wrong, 0) << c.vw << "x" << c.vh;
        // At most one blended column per source column edge, one row per row edge.
        EXPECT_GE(crisp, (c.pw - 63) * (c.ph - 47)) << c.vw << "x" << c.vh;
        // The red line one client pixel wide: whole red pixels, the same
        // number (within one) on every row, never a blur of more than one
        // pixel each side.
        const double k = double(c.pw) / 64;
        for (int y = top + 2 * int(k); y < top + 6 * int(k); ++y) {
            int red = 0, mixed = 0;
            for (int x = left + int(8 * k); x < left + int(13 * k); ++x) {
                red += s.at(x, y) == RED;
                mixed += s.at(x, y) != RED && s.at(x, y) != WHITE;
            }
            EXPECT_GE(red, int(k) - 1) << c.vw << " row " << y;
            EXPECT_LE(red, int(k) + 1) << c.vw << " row " << y;
            EXPECT_LE(mixed, 2) << c.vw << " row " << y;
        }
    }
}

TEST_F(WindowPresent, OtherShapesGetBlackBarsAndASharpPicture) {
    // 100x100: a scale of 1.5625, 75 rows high, bars above and below.
    view(100, 100);
    Shot s = grab(w);
    ASSERT_EQ(s.w, 100);
    ASSERT_EQ(s.h, 100);
    for (int x = 0; x < 100; x += 9) {
        EXPECT_EQ(s.at(x, 0), BLACK) << x;
        EXPECT_EQ(s.at(x, 11), BLACK) << x;
        EXPECT_EQ(s.at(x, 88), BLACK) << x;
        EXPECT_EQ(s.at(x, 99), BLACK) << x;
    }
    EXPECT_EQ(s.at(50, 60), WHITE);           // inside a plain area
    EXPECT_NE(s.at(40, 40), BLACK);
    // 200x48: bars left and right, the picture at its own scale 1.
    view(200, 48);
    s = grab(w);
    ASSERT_EQ(s.w, 200);
    EXPECT_EQ(s.at(67, 20), BLACK);
    EXPECT_EQ(s.at(68 + 10, 20), RED);
    EXPECT_EQ(s.at(68 + 63, 47), GREEN);
    EXPECT_EQ(s.at(132, 20), BLACK);
}

// Only the changed rectangles go to the texture; the picture must come out
// as if everything had been presented anew, at whole and other factors.
TEST_F(WindowPresent, DirtyRectanglesLeaveNoSeams) {
    for (auto size : {std::pair<int, int>{64, 48}, std::pair<int, int>{128, 96}, std::pair<int, int>{96, 72}, std::pair<int, int>{150, 90},
                      std::pair<int, int>{144, 108}, std::pair<int, int>{288, 216}, std::pair<int, int>{100, 75},
                      std::pair<int, int>{192, 144}}) {
        view(size.first, size.second);
        fill(w, Rect{20, 12, 37, 30}, GREEN);
        fill(w, Rect{0, 40, 5, 48}, RED);
        pumpFor(40);
        Shot partial = grab(w);
        ASSERT_TRUE(setViewSize(w, size.first, size.second));   // everything anew
        pumpFor(40);
        Shot whole = grab(w);
        ASSERT_EQ(partial.w, size.first);
        EXPECT_TRUE(partial == whole) << size.first << "x" << size.second;
        fill(w, Rect{20, 12, 37, 30}, WHITE);
        fill(w, Rect{0, 40, 5, 48}, WHITE);
        pumpFor(30);
    }
    view(128, 96);
    Shot s = grab(w);
    fill(w, Rect{20, 12, 37, 30}, GREEN);
    pumpFor(40);
    s = grab(w);
    EXPECT_EQ(s.at(40, 24), GREEN);
    EXPECT_EQ(s.at(73, 59), GREEN);
    EXPECT_EQ(s.at(74, 59), WHITE);
    EXPECT_EQ(s.at(39, 24), WHITE);
}

TEST_F(WindowPresent, TheClientKeepsItsSizeAndItsPlaceAtTheViewsCentre) {
    Rect before;
    getWindowRect(w, &before);
    view(128, 96);
    Rect rc, after;
    getClientRect(w, &rc);
    EXPECT_EQ(rc.width(), 64);
    EXPECT_EQ(rc.height(), 48);
    getWindowRect(w, &after);
    EXPECT_EQ(after.left, before.left);
    EXPECT_EQ(after.top, before.top);
    int x = 0, y = 0;
    SDL_GetWindowPosition(SDL_GetWindowFromID(sdlWindowId(w)), &x, &y);
    EXPECT_EQ(x, before.left - 32);
    EXPECT_EQ(y, before.top - 24);
    int vw = 0, vh = 0;
    ASSERT_TRUE(getViewSize(w, &vw, &vh));
    EXPECT_EQ(vw, 128);
    EXPECT_EQ(vh, 96);
    // The desktop resizing the view keeps the client as it is.
    SDL_SetWindowSize(SDL_GetWindowFromID(sdlWindowId(w)), 192, 144);
    pumpFor(40);
    getClientRect(w, &rc);
    EXPECT_EQ(rc.width(), 64);
    ASSERT_TRUE(getViewSize(w, &vw, &vh));
    EXPECT_EQ(vw, 192);
    EXPECT_EQ(vh, 144);
    EXPECT_EQ(grab(w).at(30 + 1, 60), RED);   // client x 10 at scale 3
}

TEST_F(WindowPresent, FirstSizeAndFitComeFromTheDisplay) {
    SDL_Rect usable;
    ASSERT_EQ(SDL_GetDisplayUsableBounds(0, &usable), 0);
    int vw = 0, vh = 0;
    ASSERT_TRUE(defaultViewSize(w, &vw, &vh));
    int k = std::max(1, std::min(int(usable.w * 0.85) / 64, int(usable.h * 0.85) / 48));
    EXPECT_EQ(vw, 64 * k);
    EXPECT_EQ(vh, 48 * k);
    EXPECT_TRUE(viewFits(w, usable.w, usable.h));
    EXPECT_FALSE(viewFits(w, usable.w + 1, usable.h));
    EXPECT_FALSE(viewFits(w, 0, 10));
    EXPECT_FALSE(setViewSize(w, 0, 10));
}

}  // namespace
