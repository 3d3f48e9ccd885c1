// The fast compositor paths decide per block of pixels whether to skip
// it, copy it or blend it, and which selects the blend needs, from the
// block's alphas alone. Rows made of blocks that mix two alpha levels,
// every pair of them in several arrangements, at opacities around each
// level's thresholds, against the table version pixel for pixel.
#include "fancy_paths.h"
#include "gfx/FancyHelper.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <iterator>
#include <random>
#include <vector>

using fancy::ForcedPath;

namespace {

constexpr int BLOCK = 8;   // the portable path's block; the vector paths' widths divide it
// Which pixels of a block take the first alpha: one at either end, a
// half, all but one, every other one, all of them.
const unsigned arrangements[] = {0x01, 0x80, 0x0F, 0xFE, 0x55, 0xFF};

// Every pair of five-bit alphas in every arrangement, each block with
// random low alpha bits and colours, then a ragged tail of a few pixels.
std::vector<uint32_t> pairRow(std::mt19937& rng) {
    std::vector<uint32_t> row;
    for (int a1 = 0; a1 < 32; a1++)
        for (int a2 = 0; a2 < 32; a2++)
            for (unsigned mask : arrangements)
                for (int k = 0; k < BLOCK; k++) {
                    uint32_t a5 = uint32_t(mask >> k & 1 ? a1 : a2);
                    row.push_back((a5 << 3 | (rng() & 7)) << 24 | (rng() & 0xFFFFFF));
                }
    for (int k = 0; k < 5; k++) row.push_back(uint32_t(rng() % 32 << 27) | (rng() & 0x07FFFFFF));
    return row;
}

struct Case {
    const char* what;
    int alpha, red, green, blue;
    bool shadow;
    bool draws;   // false: every level is 0, the destination stays as it is
};

TEST(FancyBlocks, EveryPairOfAlphasInABlock) {
    std::mt19937 rng(4242);
    const std::vector<uint32_t> src = pairRow(rng);
    const int n = int(src.size());
    // Opacities where the alphas with level 0 and with level 31 change:
    // 1 and 3 clear every alpha, 5 all but the top ones, 127 / 129 just
    // miss / reach 31 at alpha 31, 4000 is solid from alpha 1; the
    // shadow's level is half as much.
    const Case cases[] = {
        {"plain", 128, 128, 128, 128, false, true},
        {"opacity 1", 1, 128, 128, 128, false, false},
        {"opacity 3", 3, 128, 128, 128, false, false},
        {"opacity 5", 5, 128, 128, 128, false, true},
        {"opacity 64", 64, 128, 128, 128, false, true},
        {"opacity 127", 127, 128, 128, 128, false, true},
        {"opacity 129", 129, 128, 128, 128, false, true},
        {"opacity 200", 200, 128, 128, 128, false, true},
        {"opacity 256", 256, 128, 128, 128, false, true},
        {"opacity 4000", 4000, 128, 128, 128, false, true},
        {"tint", 128, 200, 60, 128, false, true},
        {"tint, opacity 4000", 4000, 128, 128, 3000, false, true},
        {"tint, opacity 5", 5, 90, 300, 40, false, true},
        {"shadow", 128, 128, 128, 128, true, true},
        {"shadow, opacity 9", 9, 128, 128, 128, true, true},
        {"shadow, opacity 300", 300, 128, 128, 128, true, true},
    };
    for (CompositePath path : fancy::fastPaths()) {
        SCOPED_TRACE(FancyHelper::pathName(path));
        for (const Case& c : cases) {
            SCOPED_TRACE(c.what);
            // Two rows: the image in the first, its shadow one row down
            // in the second, so each is drawn over a destination of its own.
            std::vector<uint32_t> dst(size_t(n) * 2);
            for (auto& p : dst) p = rng();
            std::vector<uint32_t> ref = dst, got = dst;
            FancyHelper h;
            h.setScales(c.alpha, c.red, c.green, c.blue);
            h.setShadow(0, 1, c.shadow);
            h.setSource(src.data(), n, 1);
            const lang::Rectangle clip(0, 0, n, 2);
            h.compositeReference(ref.data(), n, 2, 0, 0, clip);
            {
                ForcedPath forced(path);
                ASSERT_TRUE(forced.ok);
                h.composite(got.data(), n, 2, 0, 0, clip);
            }
            for (int i = 0; i < 2 * n; i++) {
                const int x = i % n, block = x / BLOCK;
                const int a1 = block / int(std::size(arrangements)) / 32,
                          a2 = block / int(std::size(arrangements)) % 32;
                ASSERT_EQ(got[size_t(i)], ref[size_t(i)])
                    << (i < n ? "image" : "shadow") << " pixel " << x << ": alphas " << a1 << "/" << a2
                    << std::hex << " arrangement 0x" << arrangements[block % std::size(arrangements)]
                    << " src 0x" << src[size_t(x)] << " dst 0x" << dst[size_t(i)];
            }
            // Each case draws what it should: one that drew nothing would
            // compare nothing.
            EXPECT_EQ(ref != dst, c.draws);
        }
    }
}

}  // namespace
