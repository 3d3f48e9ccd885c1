// Memory device contexts: bitmaps, selection, clipping, save/restore,
// fills and blits, and what hostile arguments do to them.
#include "platform/Gdi.h"
#include "platform/Region.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <vector>

using namespace plat;

namespace {

// A memory DC with a bitmap of its own, filled with a known value.
struct Canvas {
    Hdc dc = nullptr;
    Hbitmap bmp = nullptr;
    uint32_t* px = nullptr;
    int w, h;
    // The new bitmap starts out in no DC, so selecting it succeeds and drawing through dc shows up
    // in px. Tests can then read and write pixels directly, with (x, y) at index y * w + x because
    // the stride equals the width.
    Canvas(int width, int height, uint32_t fill = 0x11223344) : w(width), h(height) {
        dc = createCompatibleDC(nullptr);
        bmp = createDIBSection(w, h, &px);
        selectBitmap(dc, bmp);
        // Writing through px stores the value as given, alpha byte included, whereas fillRect
        // forces that byte to FF.
        for (int i = 0; i < w * h; ++i) px[i] = fill;
    }
    ~Canvas() {
        // Putting the stock bitmap back first releases whatever the DC holds, so bmp is no longer
        // selected anywhere when it is deleted.
        selectBitmap(dc, getStockBitmap());
        deleteDC(dc);
        deleteBitmap(bmp);
    }
    uint32_t at(int x, int y) const { return px[y * w + x]; }
    int count(uint32_t v) const {
        int n = 0;
        for (int i = 0; i < w * h; ++i) n += px[i] == v;
        return n;
    }
};

// Ties a region handle to a scope, so the region is deleted even when a failed ASSERT returns from
// the test early. The conversion operator lets it be passed wherever an Hrgn is expected.
struct RegionOwner {
    Hrgn r;
    explicit RegionOwner(Hrgn h) : r(h) {}
    ~RegionOwner() { deleteRgn(r); }
    operator Hrgn() const { return r; }
};

// Right and bottom are exclusive: Rect{0, 0, 3, 1} holds x = 0, 1 and 2 in row 0 only. An inverted
// rectangle contains no point.
bool inRect(int x, int y, const Rect& r) { return x >= r.left && x < r.right && y >= r.top && y < r.bottom; }

}  // namespace

TEST(Bitmap, DibSectionIsZeroedTopDownAndSized) {
    uint32_t* px = nullptr;
    Hbitmap b = createDIBSection(3, 2, &px);
    ASSERT_NE(b, nullptr);
    ASSERT_NE(px, nullptr);
    for (int i = 0; i < 6; ++i) EXPECT_EQ(px[i], 0u);
    BitmapInfo info;
    ASSERT_TRUE(getBitmapInfo(b, &info));
    EXPECT_EQ(info.width, 3);
    EXPECT_EQ(info.height, 2);
    EXPECT_EQ(info.stride, 3);
    EXPECT_EQ(info.pixels, px);
    // Row 0 is the top row: a fill of the top row lands at the start.
    Hdc dc = createCompatibleDC(nullptr);
    selectBitmap(dc, b);
    fillRect(dc, Rect{0, 0, 3, 1}, 0x00ABCDEF);
    EXPECT_EQ(px[0], 0xFFABCDEFu);
    // Index 3 is the first pixel of the second row, so it must still be zero after a fill of
    // indices 0 to 2.
    EXPECT_EQ(px[3], 0u);
    deleteDC(dc);
    EXPECT_TRUE(deleteBitmap(b));
}

TEST(Bitmap, HostileSizesGiveNoBitmap) {
    // 65536 x 65536 is 2^32 pixels, which wraps to 0 in 32 bits. The last pair is 2^27 pixels, or
    // 2^29 bytes, which still fits an int, so it has to be refused by a size limit and not by an
    // overflow check.
    const int sizes[][2] = {{0, 1}, {1, 0}, {-1, 5}, {5, -1}, {INT_MIN, INT_MIN}, {INT_MAX, INT_MAX},
                            {65536, 65536}, {1 << 14, 1 << 13}};
    for (const auto& s : sizes) {
        // The junk start value shows that a failed call writes null to the output pointer and
        // doesn't merely leave it alone.
        uint32_t* px = reinterpret_cast<uint32_t*>(0x1);
        EXPECT_EQ(createDIBSection(s[0], s[1], &px), nullptr) << s[0] << "x" << s[1];
        EXPECT_EQ(px, nullptr);
    }
    Hbitmap one = createDIBSection(1, 1, nullptr);   // the smallest size is fine
    EXPECT_NE(one, nullptr);
    deleteBitmap(one);
}

TEST(Bitmap, OneDcAtATime) {
    Hbitmap b = createDIBSection(4, 4, nullptr);
    Hdc a = createCompatibleDC(nullptr), c = createCompatibleDC(nullptr);
    EXPECT_EQ(getCurrentBitmap(a), getStockBitmap());
    // A successful select returns the bitmap that was in the DC before. Null means the request was
    // refused and the DC keeps what it had.
    EXPECT_EQ(selectBitmap(a, b), getStockBitmap());
    EXPECT_EQ(selectBitmap(c, b), nullptr);            // held by a
    EXPECT_EQ(getCurrentBitmap(c), getStockBitmap());
    EXPECT_EQ(selectBitmap(a, b), b);                  // reselecting is harmless
    EXPECT_EQ(selectBitmap(a, getStockBitmap()), b);   // take it out
    EXPECT_EQ(selectBitmap(c, b), getStockBitmap());   // now c may have it
    // The stock bitmap may sit in any number of DCs.
    EXPECT_EQ(selectBitmap(a, getStockBitmap()), getStockBitmap());
    // Deleting a DC lets its bitmap go.
    deleteDC(c);
    // c was deleted while it still held b, so this select can succeed only if deleting the DC
    // released the bitmap.
    EXPECT_EQ(selectBitmap(a, b), getStockBitmap());
    deleteDC(a);
    EXPECT_TRUE(deleteBitmap(b));
    EXPECT_FALSE(deleteBitmap(getStockBitmap()));
}

TEST(Bitmap, DeletingASelectedBitmapLeavesTheDcHarmless) {
    Hdc dc = createCompatibleDC(nullptr);
    Hbitmap b = createDIBSection(8, 8, nullptr);
    selectBitmap(dc, b);
    EXPECT_EQ(saveDC(dc), 1);   // the saved state names b too
    EXPECT_TRUE(deleteBitmap(b));
    // Deleting the bitmap put the stock one in its place, so the DC never reports a dead handle.
    // With no pixels behind it, fills fail and the clip box is empty.
    EXPECT_EQ(getCurrentBitmap(dc), getStockBitmap());
    EXPECT_FALSE(fillRect(dc, Rect{0, 0, 8, 8}, 0xFF0000));   // nowhere to draw
    Rect box;
    EXPECT_EQ(getClipBox(dc, &box), NULLREGION);
    // Restoring a state that had the deleted bitmap gives the stock one.
    EXPECT_TRUE(restoreDC(dc, 1));
    EXPECT_EQ(getCurrentBitmap(dc), getStockBitmap());
    EXPECT_FALSE(fillRect(dc, Rect{0, 0, 8, 8}, 0xFF0000));
    deleteDC(dc);
}

TEST(Clip, SaveRestoreUndoesAClip) {
    Canvas c(20, 20, 0);
    const int level = saveDC(c.dc);
    EXPECT_EQ(level, 1);
    // With no clip set, the intersection starts from the whole 20 x 20 bitmap and leaves 5 x 5 =
    // 25 pixels for the fill.
    intersectClipRect(c.dc, 5, 5, 10, 10);
    fillRect(c.dc, Rect{0, 0, 20, 20}, 0x0000FF);
    EXPECT_EQ(c.count(0xFF0000FFu), 25);
    EXPECT_TRUE(restoreDC(c.dc, level));
    RegionOwner r(createRectRgn(0, 0, 0, 0));
    // getClipRgn returns 1 when a clip is set, 0 when there is none and -1 on bad arguments.
    EXPECT_EQ(getClipRgn(c.dc, r), 0);   // the clip is gone again
    fillRect(c.dc, Rect{0, 0, 20, 20}, 0x00FF00);
    EXPECT_EQ(c.count(0xFF00FF00u), 400);
}

TEST(Clip, RestoreLevelsAndRelativeRestore) {
    Canvas c(10, 10, 0);
    setTextColor(c.dc, 0x111111);
    EXPECT_EQ(saveDC(c.dc), 1);
    setTextColor(c.dc, 0x222222);
    intersectClipRect(c.dc, 0, 0, 5, 5);
    EXPECT_EQ(saveDC(c.dc), 2);
    setTextColor(c.dc, 0x333333);
    excludeClipRect(c.dc, 0, 0, 1, 1);
    EXPECT_EQ(saveDC(c.dc), 3);
    setBkMode(c.dc, TRANSPARENT);

    // Relative level -1 pops the newest state. It was saved before TRANSPARENT was set, so the
    // mode comes back as OPAQUE along with colour 0x333333.
    EXPECT_TRUE(restoreDC(c.dc, -1));   // back to level 3's state
    EXPECT_EQ(getTextColor(c.dc), 0x333333u);
    EXPECT_EQ(getBkMode(c.dc), OPAQUE);
    // Restoring consumed level 3, so only levels 1 and 2 are left on the stack.
    EXPECT_FALSE(restoreDC(c.dc, 3));   // consumed
    EXPECT_TRUE(restoreDC(c.dc, 1));    // drops level 2 as well
    EXPECT_EQ(getTextColor(c.dc), 0x111111u);
    RegionOwner r(createRectRgn(0, 0, 0, 0));
    EXPECT_EQ(getClipRgn(c.dc, r), 0);
    // The stack is empty by now, so relative and absolute levels alike must fail. INT_MIN is
    // included because negating it overflows an int.
    EXPECT_FALSE(restoreDC(c.dc, -1));
    EXPECT_FALSE(restoreDC(c.dc, 0));
    EXPECT_FALSE(restoreDC(c.dc, INT_MIN));
    EXPECT_FALSE(restoreDC(c.dc, INT_MAX));
    EXPECT_EQ(saveDC(c.dc), 1);   // numbering starts again
}

TEST(Clip, SaveRestoreBringsBackTheSelectedBitmap) {
    Canvas c(4, 4, 0);
    Hbitmap other = createDIBSection(2, 2, nullptr);
    saveDC(c.dc);
    EXPECT_EQ(selectBitmap(c.dc, other), c.bmp);
    EXPECT_TRUE(restoreDC(c.dc, -1));
    EXPECT_EQ(getCurrentBitmap(c.dc), c.bmp);
    // `other` is free again.
    Hdc d = createCompatibleDC(nullptr);
    // A bitmap held by another DC would give null here, so any other result proves that the
    // restore released it.
    EXPECT_NE(selectBitmap(d, other), nullptr);
    deleteDC(d);
    deleteBitmap(other);
}

TEST(Clip, RegionRectangleAndExclusion) {
    Canvas c(30, 30, 0);
    Rect box;
    EXPECT_EQ(getClipBox(c.dc, &box), SIMPLEREGION);   // no clip: the whole bitmap
    EXPECT_EQ(box.right, 30);
    EXPECT_EQ(box.bottom, 30);

    RegionOwner r(createRectRgn(0, 0, 20, 20));
    EXPECT_EQ(selectClipRgn(c.dc, r), SIMPLEREGION);
    setRectRgn(r, 0, 0, 1, 1);   // the DC keeps its own copy
    // The 20 x 20 region loses the square from 5 to 15, then everything from row 10 down. What
    // remains is 20 x 10 with a notch at x 5 to 14, y 5 to 9, or 200 - 50 = 150 pixels.
    // Intersecting with width 25 doesn't widen it, so the box still ends at x = 20.
    excludeClipRect(c.dc, 5, 5, 15, 15);
    intersectClipRect(c.dc, 0, 0, 25, 10);
    EXPECT_EQ(getClipBox(c.dc, &box), COMPLEXREGION);
    EXPECT_EQ(box.left, 0);
    EXPECT_EQ(box.top, 0);
    EXPECT_EQ(box.right, 20);
    EXPECT_EQ(box.bottom, 10);

    fillRect(c.dc, Rect{0, 0, 30, 30}, 0xFFFFFF);
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 30; ++x) {
            const bool want = inRect(x, y, Rect{0, 0, 20, 10}) && !inRect(x, y, Rect{5, 5, 15, 15});
            ASSERT_EQ(c.at(x, y) == 0xFFFFFFFFu, want) << x << "," << y;
        }

    RegionOwner got(createRectRgn(0, 0, 0, 0));
    EXPECT_EQ(getClipRgn(c.dc, got), 1);
    // These points sit on the edges: (4, 9) is just left of the notch in the last row, (5, 5) is
    // the notch's first pixel and (0, 10) is one row below the region.
    EXPECT_TRUE(ptInRegion(got, 4, 9));
    EXPECT_FALSE(ptInRegion(got, 5, 5));
    EXPECT_FALSE(ptInRegion(got, 0, 10));

    EXPECT_EQ(selectClipRgn(c.dc, nullptr), SIMPLEREGION);   // null removes the clip
    EXPECT_EQ(getClipRgn(c.dc, got), 0);
    EXPECT_EQ(getClipBox(c.dc, &box), SIMPLEREGION);
    EXPECT_EQ(box.right, 30);
}

TEST(Clip, EmptyRegionClipsEverythingAway) {
    Canvas c(10, 10, 0);
    RegionOwner e(createRectRgn(0, 0, 0, 0));
    // An empty region is still a clip, one that lets nothing through, unlike a null region, which
    // removes the clip.
    EXPECT_EQ(selectClipRgn(c.dc, e), NULLREGION);
    fillRect(c.dc, Rect{0, 0, 10, 10}, 0xFFFFFF);
    EXPECT_EQ(c.count(0), 100);
    // The box starts out non-empty so that the check below proves the call wrote to it.
    Rect box{1, 1, 2, 2};
    EXPECT_EQ(getClipBox(c.dc, &box), NULLREGION);
    EXPECT_TRUE(box.empty());
}

TEST(Clip, ExtSelectCombinesWithTheDeviceAreaWhenUnclipped) {
    struct Case { int op; int pixels; };
    // The region covers 4 x 4 = 16 of 100 pixels. A missing clip counts as the full device area,
    // so OR gives 100 and XOR and DIFF give 100 - 16 = 84. If it counted as empty, OR would give
    // 16 and AND would give 0.
    const Case cases[] = {{RGN_AND, 16}, {RGN_OR, 100}, {RGN_XOR, 84}, {RGN_DIFF, 84}, {RGN_COPY, 16}};
    for (const Case& k : cases) {
        Canvas c(10, 10, 0);
        RegionOwner r(createRectRgn(2, 2, 6, 6));
        EXPECT_NE(extSelectClipRgn(c.dc, r, k.op), REGION_ERROR) << k.op;
        fillRect(c.dc, Rect{0, 0, 10, 10}, 0xFFFFFF);
        EXPECT_EQ(c.count(0xFFFFFFFFu), k.pixels) << "op " << k.op;
    }
    Canvas c(10, 10, 0);
    // A null region is accepted only with RGN_COPY; the other modes need a region to combine with.
    EXPECT_EQ(extSelectClipRgn(c.dc, nullptr, RGN_AND), REGION_ERROR);
    EXPECT_EQ(extSelectClipRgn(c.dc, nullptr, RGN_COPY), SIMPLEREGION);   // removes the clip
    RegionOwner r(createRectRgn(0, 0, 1, 1));
    EXPECT_EQ(extSelectClipRgn(c.dc, r, 42), REGION_ERROR);
}

TEST(Fill, IsOpaqueWhateverTheAlphaByte) {
    // The background has alpha 80, so the corner checks also show that pixels outside the fill
    // keep their alpha byte.
    Canvas c(4, 4, 0x80102030);
    EXPECT_TRUE(fillRect(c.dc, Rect{1, 1, 3, 3}, 0x00FF8000));   // alpha byte 0
    EXPECT_EQ(c.at(1, 1), 0xFFFF8000u);
    EXPECT_EQ(c.at(2, 2), 0xFFFF8000u);
    EXPECT_EQ(c.at(0, 0), 0x80102030u);
    EXPECT_EQ(c.at(3, 3), 0x80102030u);
    EXPECT_EQ(c.count(0xFFFF8000u), 4);
}

TEST(Fill, OutOfRangeRectanglesStayInsideTheBitmap) {
    const Rect rects[] = {{-10, -10, 2, 2},   {3, 3, 100, 100},           {INT_MIN, INT_MIN, INT_MAX, INT_MAX},
                          {5, 5, 1, 1},       {INT_MAX - 1, 0, INT_MAX, 4}, {-5, 0, -1, 4}};
    // Entries pair with rects by index. The first rectangle keeps x and y 0 to 1, so 4 pixels, the
    // second keeps only (3, 3), and the third covers all 16 although its width overflows an int.
    // The last three are inverted, past the right edge and left of the bitmap, so they draw
    // nothing.
    const int expect[] = {4, 1, 16, 0, 0, 0};
    for (size_t i = 0; i < sizeof(rects) / sizeof(rects[0]); ++i) {
        Canvas c(4, 4, 0);   // ASan catches any write past these 16 pixels
        fillRect(c.dc, rects[i], 0xFFFFFF);
        EXPECT_EQ(c.count(0xFFFFFFFFu), expect[i]) << i;
    }
}

TEST(Blit, ThroughATwoRectangleRegionChangesOnlyThosePixels) {
    Canvas src(16, 16, 0);
    // Each source pixel carries its own x in the top byte and y in the second lowest, so a pixel
    // copied from the wrong place fails the comparison.
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) src.px[y * 16 + x] = (uint32_t(x) << 24) | (uint32_t(y) << 8) | 0x10000u;
    Canvas dst(32, 32, 0xDEADBEEF);
    const Rect parts[] = {{2, 2, 6, 5}, {10, 8, 14, 20}};
    RegionOwner clip(createRectsRgn(parts, 2));
    selectClipRgn(dst.dc, clip);
    EXPECT_TRUE(bitBlt(dst.dc, 1, 1, 16, 16, src.dc, 0, 0));
    int changed = 0;
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x) {
            const bool inside = (inRect(x, y, parts[0]) || inRect(x, y, parts[1])) && inRect(x, y, Rect{1, 1, 17, 17});
            if (inside) {
                // Copied unchanged from (x-1, y-1), alpha byte included.
                ASSERT_EQ(dst.at(x, y), src.at(x - 1, y - 1)) << x << "," << y;
                ++changed;
            } else {
                ASSERT_EQ(dst.at(x, y), 0xDEADBEEFu) << x << "," << y;
            }
        }
    // The first part lies wholly inside the blit and gives 4 x 3 = 12 pixels. The second is 4 wide
    // and starts at row 8, but the blit ends before row 17, which leaves 9 of its 12 rows.
    EXPECT_EQ(changed, 12 + 4 * 9);
}

TEST(Blit, SourceOutsideItsBitmapLeavesTheDestinationAlone) {
    Canvas src(4, 4, 0xAAAAAAAA);
    struct Case { int x, y, w, h, sx, sy, copied; };
    // An offset shifts source and destination together. From (-2, -2), source pixel (0, 0) lands
    // at (2, 2), so all 16 still fit. To (-2, -2), destination (0, 0) takes source (2, 2), which
    // leaves 2 x 2 = 4. In the extreme rows, sums such as INT_MAX + INT_MAX overflow an int, and
    // the areas have no pixel in common with the bitmaps.
    const Case cases[] = {
        {0, 0, 8, 8, 0, 0, 16},                // larger than the source
        {0, 0, 8, 8, -2, -2, 16},              // source starts before the bitmap
        {0, 0, 4, 4, 3, 3, 1},                 // one source pixel left
        {0, 0, 4, 4, 4, 0, 0},                 // wholly right of the source
        {-2, -2, 8, 8, 0, 0, 4},               // destination starts before the bitmap
        {6, 6, 4, 4, 0, 0, 4},                 // destination runs off the far corner
        {0, 0, -4, 4, 0, 0, 0},                // negative sizes draw nothing
        {0, 0, 4, -4, 0, 0, 0},
        {INT_MAX, INT_MAX, INT_MAX, INT_MAX, 0, 0, 0},
        {INT_MIN, INT_MIN, INT_MAX, INT_MAX, INT_MIN, INT_MIN, 0},
        {0, 0, INT_MAX, INT_MAX, INT_MIN, INT_MIN, 0},
        {1, 1, 4, 4, INT_MAX, INT_MAX, 0},
    };
    for (const Case& k : cases) {
        // A fresh zeroed destination for each case means the count covers that case's pixels
        // alone.
        Canvas dst(8, 8, 0);
        bitBlt(dst.dc, k.x, k.y, k.w, k.h, src.dc, k.sx, k.sy);
        EXPECT_EQ(dst.count(0xAAAAAAAAu), k.copied) << k.x << "," << k.y << " " << k.w << "x" << k.h << " from "
                                                     << k.sx << "," << k.sy;
    }
}

TEST(Blit, OntoItselfCopiesAsIfFromASnapshot) {
    Canvas c(8, 1, 0);
    for (int x = 0; x < 8; ++x) c.px[x] = uint32_t(x + 1);
    // Overlapping move to the right, through a clip that splits the row.
    const Rect parts[] = {{0, 0, 4, 1}, {5, 0, 8, 1}};
    RegionOwner clip(createRectsRgn(parts, 2));
    selectClipRgn(c.dc, clip);
    EXPECT_TRUE(bitBlt(c.dc, 2, 0, 6, 1, c.dc, 0, 0));
    // Unclipped, the row would become 1 2 1 2 3 4 5 6. The clip leaves out x = 4, which keeps its
    // old 5. Copying in place one rectangle at a time would go wrong at x = 5: it reads x = 3,
    // which the first rectangle has already changed from 4 to 2.
    const uint32_t want[] = {1, 2, 1, 2, 5, 4, 5, 6};
    for (int x = 0; x < 8; ++x) EXPECT_EQ(c.px[x], want[x]) << x;
}

TEST(Blit, NeedsAMemorySourceWithPixels) {
    Canvas dst(4, 4, 0);
    Hdc empty = createCompatibleDC(nullptr);
    EXPECT_FALSE(bitBlt(dst.dc, 0, 0, 4, 4, empty, 0, 0));   // stock bitmap only
    Hdc screen = getDC(nullptr);
    EXPECT_FALSE(bitBlt(dst.dc, 0, 0, 4, 4, screen, 0, 0));
    EXPECT_FALSE(bitBlt(screen, 0, 0, 4, 4, dst.dc, 0, 0));   // the screen DC has no pixels
    // The refused blits must not have written to dst, whether it was the destination or the
    // source.
    EXPECT_EQ(dst.count(0), 16);
    releaseDC(nullptr, screen);
    deleteDC(empty);
}

TEST(Palette, CallsKeepTheirContract) {
    Canvas c(2, 2, 0x12345678);
    Hpalette pal = createHalftonePalette(c.dc);
    ASSERT_NE(pal, nullptr);
    // The first select returns the DC's stock palette, which is kept so it can be put back later.
    Hpalette stock = selectPalette(c.dc, pal, false);
    ASSERT_NE(stock, nullptr);
    EXPECT_EQ(realizePalette(c.dc), 0u);
    EXPECT_EQ(selectPalette(c.dc, stock, true), pal);
    EXPECT_FALSE(deletePalette(stock));
    // The owner deletes its palette while a DC still has it selected.
    selectPalette(c.dc, pal, true);
    // Deletion succeeds even while the palette is selected, and the DC falls back to the stock
    // palette. That is why the next select reports stock as the previous one.
    EXPECT_TRUE(deletePalette(pal));
    EXPECT_EQ(selectPalette(c.dc, stock, true), stock);   // not the dead handle
    EXPECT_EQ(c.count(0x12345678), 4);                    // palettes touch no pixel
}

TEST(Handles, NullHandlesDoNothing) {
    // The box starts non-empty because getClipBox must clear it even when it returns an error.
    Rect box{1, 2, 3, 4};
    EXPECT_FALSE(deleteDC(nullptr));
    EXPECT_EQ(releaseDC(nullptr, nullptr), 0);
    EXPECT_EQ(saveDC(nullptr), 0);
    EXPECT_FALSE(restoreDC(nullptr, 1));
    EXPECT_FALSE(deleteBitmap(nullptr));
    EXPECT_FALSE(getBitmapInfo(nullptr, nullptr));
    EXPECT_EQ(selectBitmap(nullptr, getStockBitmap()), nullptr);
    EXPECT_EQ(getCurrentBitmap(nullptr), nullptr);
    EXPECT_EQ(selectClipRgn(nullptr, nullptr), REGION_ERROR);
    EXPECT_EQ(extSelectClipRgn(nullptr, nullptr, RGN_AND), REGION_ERROR);
    EXPECT_EQ(intersectClipRect(nullptr, 0, 0, 1, 1), REGION_ERROR);
    EXPECT_EQ(excludeClipRect(nullptr, 0, 0, 1, 1), REGION_ERROR);
    EXPECT_EQ(getClipRgn(nullptr, nullptr), -1);
    EXPECT_EQ(getClipBox(nullptr, &box), REGION_ERROR);
    EXPECT_TRUE(box.empty());
    EXPECT_FALSE(fillRect(nullptr, Rect{0, 0, 1, 1}, 0));
    EXPECT_FALSE(bitBlt(nullptr, 0, 0, 1, 1, nullptr, 0, 0));
    EXPECT_EQ(setTextColor(nullptr, 1), 0u);
    EXPECT_EQ(setBkColor(nullptr, 1), 0u);
    EXPECT_EQ(setBkMode(nullptr, OPAQUE), 0);
    EXPECT_EQ(setTextAlign(nullptr, TA_BASELINE), 0u);
    EXPECT_EQ(selectPalette(nullptr, nullptr, false), nullptr);
    EXPECT_FALSE(deletePalette(nullptr));
    EXPECT_EQ(windowFromDC(nullptr), nullptr);
    // gdiFlush takes no handle, so it is the one call here that still reports success.
    EXPECT_TRUE(gdiFlush());

    Canvas c(2, 2, 0);
    // From here the DC is valid and only the other argument is bad. A refused call must leave the
    // DC's state as it was, so the canvas bitmap stays selected.
    EXPECT_EQ(selectBitmap(c.dc, nullptr), nullptr);
    EXPECT_EQ(getCurrentBitmap(c.dc), c.bmp);
    EXPECT_EQ(getClipRgn(c.dc, nullptr), -1);
    EXPECT_FALSE(bitBlt(c.dc, 0, 0, 1, 1, nullptr, 0, 0));
    // Success would return the previous mode, which is non-zero, so 0 marks the refusal and the
    // default OPAQUE stays in force.
    EXPECT_EQ(setBkMode(c.dc, 7), 0);   // unknown modes are refused
    EXPECT_EQ(getBkMode(c.dc), OPAQUE);
}
