// The picture's place in its view and the mouse mapped back, as numbers.
#include "platform/ViewGeometry.h"

#include <gtest/gtest.h>

using namespace plat;

namespace {

TEST(ViewGeometry, PlacesThePictureWithItsAspectAndBars) {
    struct Case {
        int vw, vh;            // the view (no HiDPI)
        Rect picture;
        bool whole;
    };
    const Case cases[] = {
        {640, 480, {0, 0, 640, 480}, true},
        {1280, 960, {0, 0, 1280, 960}, true},
        {1920, 1440, {0, 0, 1920, 1440}, true},
        {1600, 900, {200, 0, 1400, 900}, false},     // bars left and right
        {1000, 1000, {0, 125, 1000, 875}, false},    // bars above and below
        {1920, 1080, {240, 0, 1680, 1080}, false},   // a 1080p screen: 2.25
        {1300, 960, {10, 0, 1290, 960}, true},       // whole factor, thin bars
        {320, 240, {0, 0, 320, 240}, false},         // smaller than the picture
    };
    for (const Case& c : cases) {
        View v = makeView(640, 480, c.vw, c.vh, c.vw, c.vh);
        EXPECT_EQ(v.picture.left, c.picture.left) << c.vw << "x" << c.vh;
        EXPECT_EQ(v.picture.top, c.picture.top) << c.vw << "x" << c.vh;
        EXPECT_EQ(v.picture.right, c.picture.right) << c.vw << "x" << c.vh;
        EXPECT_EQ(v.picture.bottom, c.picture.bottom) << c.vw << "x" << c.vh;
        EXPECT_EQ(v.wholeFactor, c.whole) << c.vw << "x" << c.vh;
    }
}

TEST(ViewGeometry, MapsViewPointsBackToClientPixels) {
    struct Case {
        int vw, vh, pw, ph;    // view in desktop units and in pixels
        int x, y;              // a point in the view
        int cx, cy;            // the client pixel it lands on
    };
    const Case cases[] = {
        {640, 480, 640, 480, 0, 0, 0, 0},
        {640, 480, 640, 480, 639, 479, 639, 479},
        {1280, 960, 1280, 960, 1, 1, 0, 0},
        {1280, 960, 1280, 960, 2, 3, 1, 1},
        {1280, 960, 1280, 960, 1279, 959, 639, 479},
        {1920, 1440, 1920, 1440, 5, 8, 1, 2},
        // Past each edge the coordinates go on, signed.
        {1280, 960, 1280, 960, -1, 100, -1, 50},
        {1280, 960, 1280, 960, -40, -40, -20, -20},
        {1280, 960, 1280, 960, 1320, 1000, 660, 500},
        // Bars: outside the client area.
        {1600, 900, 1600, 900, 199, 450, -1, 240},
        {1600, 900, 1600, 900, 200, 0, 0, 0},
        {1600, 900, 1600, 900, 1400, 899, 640, 479},
        {1000, 1000, 1000, 1000, 500, 124, 320, -1},
        // HiDPI: a 640x480 window of 1280x960 pixels shows the picture at 2,
        // and the mouse still speaks desktop units.
        {640, 480, 1280, 960, 100, 100, 100, 100},
        {640, 480, 1280, 960, 639, 479, 639, 479},
        {800, 450, 1600, 900, 100, 225, 0, 240},
    };
    for (const Case& c : cases) {
        View v = makeView(640, 480, c.vw, c.vh, c.pw, c.ph);
        Point p = viewToClient(v, c.x, c.y);
        EXPECT_EQ(p.x, c.cx) << c.vw << "x" << c.vh << " at " << c.x << "," << c.y;
        EXPECT_EQ(p.y, c.cy) << c.vw << "x" << c.vh << " at " << c.x << "," << c.y;
    }
}

TEST(ViewGeometry, FirstSizeIsTheLargestWholeFactorInMostOfTheScreen) {
    struct Case {
        int areaW, areaH, k;
    };
    const Case cases[] = {
        {1920, 1050, 1},   // 1080p less a panel
        {1024, 768, 1},
        {2560, 1400, 2},   // 1440p
        {3840, 2120, 3},   // 4K
        {7680, 4280, 7},
        {600, 400, 1},     // too small still gives the picture itself
    };
    for (const Case& c : cases)
        EXPECT_EQ(fittingFactor(640, 480, c.areaW, c.areaH, 0.85), c.k) << c.areaW << "x" << c.areaH;
}

TEST(ViewGeometry, AnEmptyViewMapsNothing) {
    View v = makeView(640, 480, 0, 0, 0, 0);
    EXPECT_TRUE(v.picture.empty());
    Point p = viewToClient(v, 12, 34);
    EXPECT_EQ(p.x, 12);
    EXPECT_EQ(p.y, 34);
}

}  // namespace
