// Clip regions: algebra, tests and the limits on coordinates.
#include "platform/Region.h"

#include <gtest/gtest.h>

#include <climits>
#include <vector>

using namespace plat;

namespace {

// Checks region operations by asking about single points and comparing the answers with plain set
// logic. The table-driven CombineTest builds two rectangles, combines them and compares kind,
// pixel count, bounding box and each point near them; the other tests cover moving, copying,
// overlap, huge coordinates and null handles. Rectangles are half-open throughout, so the right
// and bottom edges lie outside. RegionOwner deletes each handle when its scope ends, while
// regionRects exposes the rectangles that make up a region.
bool sameRect(const Rect& a, const Rect& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

// Counts the pixels of a region inside a small window, by point tests.
int pixelCount(Hrgn r, int w = 40, int h = 40) {
    int n = 0;
    // Counts from -5 to 39, so a region has to fit in that window to be counted whole.
    for (int y = -5; y < h; ++y)
        for (int x = -5; x < w; ++x) n += ptInRegion(r, x, y);
    return n;
}

// Converts to the plain handle for calls. It must not be copied, or the handle would be deleted
// twice.
struct RegionOwner {
    Hrgn r;
    explicit RegionOwner(Hrgn h) : r(h) {}
    ~RegionOwner() { deleteRgn(r); }
    operator Hrgn() const { return r; }
};

}  // namespace

// One row of the table: kind is expected from both combineRgn and getRgnBox, and box is all zeros
// when the result is empty.
struct CombineCase {
    // Becomes part of the gtest name, so it may hold only letters, digits and underscores.
    const char* name;
    Rect a, b;
    int op;
    int kind;
    int pixels;
    Rect box;
};

class CombineTest : public ::testing::TestWithParam<CombineCase> {};

TEST_P(CombineTest, GivesTheExpectedSet) {
    const CombineCase& c = GetParam();
    RegionOwner a(createRectRgn(c.a.left, c.a.top, c.a.right, c.a.bottom));
    RegionOwner b(createRectRgn(c.b.left, c.b.top, c.b.right, c.b.bottom));
    // The destination has to exist beforehand; its contents are replaced by the result.
    RegionOwner d(createRectRgn(0, 0, 0, 0));
    EXPECT_EQ(combineRgn(d, a, b, c.op), c.kind);
    EXPECT_EQ(pixelCount(d), c.pixels);
    Rect box;
    EXPECT_EQ(getRgnBox(d, &box), c.kind);
    EXPECT_TRUE(sameRect(box, c.box)) << box.left << "," << box.top << "," << box.right << "," << box.bottom;
    // Every pixel of the result obeys the operation's truth table.
    for (int y = -2; y < 32; ++y)
        for (int x = -2; x < 32; ++x) {
            const bool ia = ptInRegion(a, x, y), ib = ptInRegion(b, x, y);
            bool want = false;
            switch (c.op) {
            case RGN_AND: want = ia && ib; break;
            case RGN_OR: want = ia || ib; break;
            case RGN_XOR: want = ia != ib; break;
            case RGN_DIFF: want = ia && !ib; break;
            case RGN_COPY: want = ia; break;
            }
            ASSERT_EQ(ptInRegion(d, x, y), want) << x << "," << y;
        }
}

// The counts follow from 10x10 squares that share 5x5: OR gives 100 + 100 - 25 = 175 and XOR gives
// 200 - 50 = 150. Squares that touch along a full edge merge into one rectangle, so that union is
// simple. Corners given in reverse order mean the same rectangle as (0, 0)-(10, 10).
INSTANTIATE_TEST_SUITE_P(
    Ops, CombineTest,
    ::testing::Values(
        CombineCase{"and_overlap", {0, 0, 10, 10}, {5, 5, 15, 15}, RGN_AND, SIMPLEREGION, 25, {5, 5, 10, 10}},
        CombineCase{"and_disjoint", {0, 0, 10, 10}, {20, 20, 25, 25}, RGN_AND, NULLREGION, 0, {0, 0, 0, 0}},
        CombineCase{"or_overlap", {0, 0, 10, 10}, {5, 5, 15, 15}, RGN_OR, COMPLEXREGION, 175, {0, 0, 15, 15}},
        CombineCase{"or_adjacent_merges", {0, 0, 10, 10}, {10, 0, 20, 10}, RGN_OR, SIMPLEREGION, 200, {0, 0, 20, 10}},
        CombineCase{"xor_overlap", {0, 0, 10, 10}, {5, 5, 15, 15}, RGN_XOR, COMPLEXREGION, 150, {0, 0, 15, 15}},
        CombineCase{"xor_same", {0, 0, 10, 10}, {0, 0, 10, 10}, RGN_XOR, NULLREGION, 0, {0, 0, 0, 0}},
        CombineCase{"diff_hole", {0, 0, 20, 20}, {5, 5, 10, 10}, RGN_DIFF, COMPLEXREGION, 375, {0, 0, 20, 20}},
        CombineCase{"diff_all", {5, 5, 10, 10}, {0, 0, 20, 20}, RGN_DIFF, NULLREGION, 0, {0, 0, 0, 0}},
        CombineCase{"copy", {3, 4, 7, 9}, {0, 0, 1, 1}, RGN_COPY, SIMPLEREGION, 20, {3, 4, 7, 9}},
        CombineCase{"swapped_corners", {10, 10, 0, 0}, {0, 0, 5, 5}, RGN_AND, SIMPLEREGION, 25, {0, 0, 5, 5}}),
    [](const ::testing::TestParamInfo<CombineCase>& i) { return std::string(i.param.name); });

TEST(Region, DestinationMayBeAnOperand) {
    RegionOwner a(createRectRgn(0, 0, 10, 10));
    RegionOwner b(createRectRgn(5, 0, 15, 10));
    EXPECT_EQ(combineRgn(a, a, b, RGN_XOR), COMPLEXREGION);   // a = a xor b
    // The shared middle (5, 0)-(10, 10) drops out, leaving two 5x10 strips.
    EXPECT_EQ(pixelCount(a), 100);
    EXPECT_TRUE(ptInRegion(a, 0, 0));
    EXPECT_FALSE(ptInRegion(a, 7, 5));
    EXPECT_TRUE(ptInRegion(a, 12, 5));
    // Here a is already the XOR result, so taking away b's (5, 0)-(15, 10) leaves only the left
    // strip.
    EXPECT_EQ(combineRgn(b, a, b, RGN_DIFF), SIMPLEREGION);   // b = a - b
    EXPECT_EQ(regionRects(b).size(), 1u);
    EXPECT_TRUE(sameRect(regionRects(b)[0], Rect{0, 0, 5, 10}));
}

TEST(Region, RectanglesAreDisjointAndInBandOrder) {
    // An L shape and a separate square.
    const Rect parts[] = {{0, 0, 10, 5}, {0, 5, 5, 10}, {20, 20, 25, 25}, {0, 0, 0, 0}};
    RegionOwner r(createRectsRgn(parts, 4));
    const auto rects = regionRects(r);
    ASSERT_GE(rects.size(), 3u);
    int area = 0;
    for (size_t i = 0; i < rects.size(); ++i) {
        area += rects[i].width() * rects[i].height();
        if (i > 0) {
            const Rect& p = rects[i - 1];
            // Rectangles are sorted by top, and those with the same top run from left to right
            // without overlapping.
            EXPECT_TRUE(p.top < rects[i].top || (p.top == rects[i].top && p.right <= rects[i].left));
        }
        for (size_t j = 0; j < i; ++j) {
            const Rect& o = rects[j];
            // Strict comparisons let rectangles share an edge without counting as overlapping.
            const bool meet = o.left < rects[i].right && rects[i].left < o.right && o.top < rects[i].bottom &&
                              rects[i].top < o.bottom;
            EXPECT_FALSE(meet);
        }
    }
    // The summed areas must equal the pixel count below; a pixel covered twice would make the sum
    // larger.
    EXPECT_EQ(area, 50 + 25 + 25);
    EXPECT_EQ(pixelCount(r), 100);
}

TEST(Region, OffsetMovesEveryPixelAndRefusesOverflow) {
    RegionOwner r(createRectRgn(0, 0, 4, 4));
    EXPECT_EQ(offsetRgn(r, 10, -2), SIMPLEREGION);
    Rect box;
    getRgnBox(r, &box);
    EXPECT_TRUE(sameRect(box, Rect{10, -2, 14, 2}));
    // Too far: refused, region unchanged.
    EXPECT_EQ(offsetRgn(r, INT_MAX, 0), REGION_ERROR);
    // The top is at -2 by now, so adding INT_MIN would fall below the int range, just as 14 +
    // INT_MAX would go above it.
    EXPECT_EQ(offsetRgn(r, 0, INT_MIN), REGION_ERROR);
    getRgnBox(r, &box);
    EXPECT_TRUE(sameRect(box, Rect{10, -2, 14, 2}));
    // An empty region can move anywhere and stays empty.
    RegionOwner e(createRectRgn(0, 0, 0, 0));
    // With no rectangles there is no coordinate to overflow, so the same distance is accepted.
    EXPECT_EQ(offsetRgn(e, INT_MAX, INT_MAX), NULLREGION);
}

TEST(Region, RectInRegionMeansAnyOverlap) {
    RegionOwner r(createRectRgn(0, 0, 10, 10));
    EXPECT_TRUE(rectInRegion(r, Rect{9, 9, 20, 20}));     // one pixel shared
    EXPECT_FALSE(rectInRegion(r, Rect{10, 0, 20, 10}));   // touching edge only
    EXPECT_FALSE(rectInRegion(r, Rect{20, 20, 25, 25}));
    EXPECT_FALSE(rectInRegion(r, Rect{5, 5, 5, 8}));      // empty rectangle
    EXPECT_TRUE(rectInRegion(r, Rect{-100, -100, 100, 100}));
    // A hole is not "in".
    RegionOwner hole(createRectRgn(3, 3, 6, 6));
    combineRgn(r, r, hole, RGN_DIFF);
    EXPECT_FALSE(rectInRegion(r, Rect{3, 3, 6, 6}));
    // Column x = 2 lies just left of the hole, and that strip is enough for an overlap.
    EXPECT_TRUE(rectInRegion(r, Rect{2, 3, 6, 6}));
}

TEST(Region, HugeCoordinatesAreCutNotWrapped) {
    RegionOwner r(createRectRgn(INT_MIN, INT_MIN, INT_MAX, INT_MAX));
    Rect box;
    EXPECT_EQ(getRgnBox(r, &box), SIMPLEREGION);
    // Coordinates are cut to plus or minus 2^29, so even the full width, 2^30, fits in an int.
    EXPECT_EQ(box.left, -(1 << 29));
    EXPECT_EQ(box.right, 1 << 29);
    EXPECT_TRUE(ptInRegion(r, 0, 0));
    EXPECT_TRUE(rectInRegion(r, Rect{INT_MIN, INT_MIN, INT_MAX, INT_MAX}));
    // Replaces the old contents instead of adding to them: one pixel is left.
    setRectRgn(r, 5, 5, 6, 6);
    EXPECT_EQ(pixelCount(r), 1);
}

TEST(Region, CopyAndEquality) {
    const Rect parts[] = {{0, 0, 5, 5}, {10, 10, 15, 15}};
    RegionOwner a(createRectsRgn(parts, 2));
    RegionOwner b(copyRgn(a));
    EXPECT_TRUE(equalRgn(a, b));
    // Moving the copy must leave the original where it was, so the two stop being equal.
    offsetRgn(b, 1, 0);
    EXPECT_FALSE(equalRgn(a, b));
    EXPECT_TRUE(equalRgn(a, a));
    // Copying a null handle gives a real, empty region that still has to be deleted.
    RegionOwner e(copyRgn(nullptr));
    EXPECT_EQ(getRgnBox(e, nullptr), NULLREGION);
}

TEST(Region, NullHandlesAreErrorsNotCrashes) {
    RegionOwner a(createRectRgn(0, 0, 1, 1));
    EXPECT_EQ(combineRgn(nullptr, a, a, RGN_OR), REGION_ERROR);
    EXPECT_EQ(combineRgn(a, nullptr, a, RGN_OR), REGION_ERROR);
    EXPECT_EQ(combineRgn(a, a, nullptr, RGN_AND), REGION_ERROR);
    // RGN_COPY has no use for the second source, so a null there is accepted, unlike in the AND
    // above.
    EXPECT_EQ(combineRgn(a, a, nullptr, RGN_COPY), SIMPLEREGION);
    EXPECT_EQ(combineRgn(a, a, a, 99), REGION_ERROR);
    EXPECT_EQ(offsetRgn(nullptr, 1, 1), REGION_ERROR);
    EXPECT_FALSE(rectInRegion(nullptr, Rect{0, 0, 1, 1}));
    EXPECT_FALSE(ptInRegion(nullptr, 0, 0));
    // Starts out non-empty, so the check below shows that the failed call cleared it.
    Rect box{1, 2, 3, 4};
    EXPECT_EQ(getRgnBox(nullptr, &box), REGION_ERROR);
    EXPECT_TRUE(box.empty());
    setRectRgn(nullptr, 0, 0, 1, 1);
    EXPECT_TRUE(regionRects(nullptr).empty());
    EXPECT_FALSE(equalRgn(nullptr, a));
    // A null array gives an empty region whatever the count says.
    RegionOwner none(createRectsRgn(nullptr, 5));
    EXPECT_EQ(getRgnBox(none, nullptr), NULLREGION);
    deleteRgn(nullptr);
    // After all the refused calls, a must still hold its single pixel.
    EXPECT_TRUE(ptInRegion(a, 0, 0));
}
