// Every fast compositor path (portable, SSE2 and SSSE3 forced even where
// AVX2 is there, AVX2) against the table version, pixel for pixel.
#include "fancy_paths.h"
#include "gfx/FancyHelper.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <random>
#include <vector>

using fancy::ForcedPath;

namespace {

// Draws the same sprite twice, with compositeReference and with composite held to one fast path,
// and requires identical buffers. A Settings value carries one combination of scales, alpha use
// and shadow, which apply hands to the helper inside drawBoth. The forced path is a setting of
// FancyHelper as a whole, not of one object, so ForcedPath returns it to Auto when its scope ends.
// One test walks through every 5-bit level, destination and source value, while the others use
// random sprites with varied options, clips, row lengths and offsets. Fixed seeds make the runs
// repeatable.
struct Settings {
    // 128 is the neutral scale. The tables below fill this struct by position, so the order of the
    // fields matters.
    int alpha = 128, red = 128, green = 128, blue = 128;
    bool useAlpha = true, shadow = false;
    int shadowDx = 0, shadowDy = 0;
};

void apply(FancyHelper& h, const Settings& s) {
    h.setScales(s.alpha, s.red, s.green, s.blue);
    h.setUseAlpha(s.useAlpha);
    // The offsets come before the switch here, the reverse of their order in Settings.
    h.setShadow(s.shadowDx, s.shadowDy, s.shadow);
}

// Draws with the reference and with `path`, each on its own copy of dst.
void drawBoth(CompositePath path, const std::vector<uint32_t>& src, int sw, int sh, const Settings& s,
              std::vector<uint32_t>* ref, std::vector<uint32_t>* got, int dw, int dh, int x, int y,
              const lang::Rectangle& clip) {
    // One helper serves both draws, so settings and source cannot differ between them.
    FancyHelper h;
    apply(h, s);
    h.setSource(src.data(), sw, sh);
    h.compositeReference(ref->data(), dw, dh, x, y, clip);
    ForcedPath forced(path);
    // Without this check a refused path would leave composite on another implementation, and the
    // comparison could pass without testing the one asked for. The assertion returns from drawBoth
    // alone; the caller carries on to its own comparison.
    ASSERT_TRUE(forced.ok);
    ASSERT_EQ(FancyHelper::currentPath(), path);
    h.composite(got->data(), dw, dh, x, y, clip);
}

TEST(FancyVector, SseIsAlwaysThereOnX86) {
#if defined(__x86_64__)
    // SSE2 belongs to the x86-64 base instruction set, so no processor of that kind may report it
    // missing.
    EXPECT_TRUE(FancyHelper::canUse(CompositePath::Sse2));
#endif
    EXPECT_TRUE(FancyHelper::canUse(CompositePath::Portable));
    EXPECT_TRUE(FancyHelper::canUse(CompositePath::Reference));
}

TEST(FancyVector, ForcingAndReturningToAuto) {
    for (CompositePath p : fancy::runnablePaths()) {
        ASSERT_TRUE(FancyHelper::forcePath(p));
        EXPECT_EQ(FancyHelper::currentPath(), p) << FancyHelper::pathName(p);
    }
    ASSERT_TRUE(FancyHelper::forcePath(CompositePath::Auto));
    CompositePath best = FancyHelper::canUse(CompositePath::Avx2)    ? CompositePath::Avx2
                         : FancyHelper::canUse(CompositePath::Ssse3) ? CompositePath::Ssse3
                         : FancyHelper::canUse(CompositePath::Sse2)  ? CompositePath::Sse2
                                                                     : CompositePath::Portable;
    EXPECT_EQ(FancyHelper::currentPath(), best);
    // A path the processor lacks is refused and changes nothing.
    for (CompositePath p : {CompositePath::Sse2, CompositePath::Ssse3, CompositePath::Avx2})
        if (!FancyHelper::canUse(p)) {
            EXPECT_FALSE(FancyHelper::forcePath(p));
            EXPECT_EQ(FancyHelper::currentPath(), best);
        }
}

// Every level, destination and source value of one channel, in each of
// the three channels, with random low bits (which the rules drop) and
// random other channels. The source row holds all 32 x 32 pairs for one
// level, so every vector width sees every pair at every lane.
TEST(FancyVector, EveryLevelDstSrcOfOneChannel) {
    std::mt19937 rng(7);
    // 1024 pairs plus 3 pixels: 1027 leaves a remainder of 3 for vectors of 4 pixels as well as of
    // 8.
    const int N = 32 * 32 + 3;   // a ragged tail too
    const Settings options[] = {
        {},                                               // plain blend
        {64, 128, 128, 128},                              // opacity
        {300, 128, 128, 128},                             // opacity above 128
        {128, 256, 64, 129},                              // tint
        {77, 0, 4000, 200},                               // opacity and tint
        {128, 128, 128, 128, true, true, 0, 0},           // shadow under the image
        {256, 128, 128, 128, true, true, 0, 0},           // darkest shadow
    };
    for (CompositePath path : fancy::fastPaths()) {
        SCOPED_TRACE(FancyHelper::pathName(path));
        for (const Settings& s : options)
            for (int channel = 0; channel < 3; channel++)
                for (int level = 0; level < 32; level++) {
                    std::vector<uint32_t> src(N), dst(N);
                    // Channel 0 is blue, 1 green and 2 red.
                    const int shift = 8 * channel;
                    for (int i = 0; i < N; i++) {
                        // The destination value changes fastest: i = 33 gives 1 and 1. The three
                        // tail pixels wrap round and repeat the first three pairs.
                        uint32_t d5 = uint32_t(i % 32), s5 = uint32_t((i / 32) % 32);
                        // The level sits in the top five bits, so level 16 yields an alpha between
                        // 128 and 135.
                        uint32_t a = uint32_t(level) << 3 | (rng() & 7);
                        // Clears the byte under test, which is then filled in below. The
                        // destination keeps a random alpha byte, so a path that treats that byte
                        // differently is caught too.
                        uint32_t sp = rng() & ~(0xFFu << shift), dp = rng() & ~(0xFFu << shift);
                        src[size_t(i)] = (sp & 0x00FFFFFF) | a << 24 | (s5 << 3 | (rng() & 7)) << shift;
                        dst[size_t(i)] = dp | (d5 << 3 | (rng() & 7)) << shift;
                    }
                    std::vector<uint32_t> ref = dst, got = dst;
                    drawBoth(path, src, N, 1, s, &ref, &got, N, 1, 0, 0, lang::Rectangle(0, 0, N, 1));
                    for (int i = 0; i < N; i++)
                        ASSERT_EQ(got[size_t(i)], ref[size_t(i)])
                            << "channel " << channel << " level " << level << " d " << i % 32 << " s "
                            << (i / 32) % 32 << " scales " << s.alpha << "/" << s.red << "/" << s.green
                            << "/" << s.blue << " shadow " << s.shadow << std::hex << " src 0x"
                            << src[size_t(i)] << " dst 0x" << dst[size_t(i)];
                }
    }
}

// Sprites whose alpha is mostly 0 or 255 with antialiased spots, so whole
// vectors are skipped, copied and blended.
std::vector<uint32_t> randomSprite(std::mt19937& rng, int w, int h) {
    std::vector<uint32_t> s(size_t(w * h));
    // Drawn once per sprite, so a whole sprite shares one alpha pattern.
    int mode = int(rng() % 4);
    for (auto& p : s) {
        uint32_t a;
        int r = int(rng() % 8);
        if (mode == 0) a = rng() & 255;                            // anything
        else if (mode == 1) a = r < 3 ? 0 : r < 6 ? 255 : rng() & 255;
        else if (mode == 2) a = r < 7 ? 0 : rng() & 255;           // mostly clear
        else a = r < 7 ? 255 : rng() & 255;                        // mostly solid
        // Clear pixels get random colour as well, so colour leaking from a skipped pixel would
        // change the result.
        p = a << 24 | (rng() & 0xFFFFFF);
    }
    return s;
}

TEST(FancyVector, RandomSpritesEveryOptionAndClip) {
    // Runs on across the paths without a reset, so each path sees different sprites.
    std::mt19937 rng(2024);
    const int DW = 61, DH = 37;
    // Includes negative values and both ends of int, where multiplying by a channel value no
    // longer fits in 32 bits; the fast paths must still agree with the reference.
    const int opacities[] = {1, 7, 64, 127, 128, 129, 200, 255, 256, 257, 511, 4000, 8000, 100000, INT_MAX, -5, INT_MIN};
    const int tints[][3] = {{128, 128, 128}, {256, 128, 128}, {128, 0, 128}, {128, 128, 127}, {90, 300, 40},
                            {-1, 128, 5000}, {INT_MAX, INT_MIN, 129}, {3968, 3969, 3967}};
    // Off, down-right, up to the left side, exactly underneath, and far away. The destination is
    // 37 rows high, so the offset of 40 can land only for sprites starting at least 4 rows above
    // it.
    const struct { int dx, dy; bool on; } shadows[] = {{0, 0, false}, {2, 3, true}, {-4, 1, true}, {0, 0, true}, {40, 40, true}};
    struct ClipCase { const char* what; lang::Rectangle r; };
    const ClipCase clips[] = {
        {"whole", {0, 0, DW, DH}},
        {"larger", {-10, -10, DW + 30, DH + 30}},
        {"inner", {5, 4, 23, 17}},
        {"left strip", {0, 0, 3, DH}},
        {"right part", {DW - 9, 2, 20, DH}},
        {"one row", {0, 11, DW, 1}},
        {"one column", {13, 0, 1, DH}},
        {"one pixel", {20, 20, 1, 1}},
        {"empty", {8, 8, 0, 0}},
        {"negative", {8, 8, -4, -4}},
        {"outside", {DW + 5, 0, 10, 10}},
    };
    for (CompositePath path : fancy::fastPaths()) {
        SCOPED_TRACE(FancyHelper::pathName(path));
        int compared = 0;
        for (int opacity : opacities)
            for (const auto& t : tints)
                for (const auto& sh : shadows)
                    for (bool useAlpha : {true, false})
                        for (const ClipCase& c : clips) {
                            int sw = 1 + int(rng() % 40), sh2 = 1 + int(rng() % 30);
                            // Covers every position from just off the left or top edge to the last
                            // column or row: a sprite 10 wide starts between -10 and 60.
                            int x = int(rng() % (DW + sw)) - sw, y = int(rng() % (DH + sh2)) - sh2;
                            std::vector<uint32_t> src = randomSprite(rng, sw, sh2);
                            std::vector<uint32_t> dst(size_t(DW * DH));
                            for (auto& p : dst) p = rng();
                            Settings s{opacity, t[0], t[1], t[2], useAlpha, sh.on, sh.dx, sh.dy};
                            std::vector<uint32_t> ref = dst, got = dst;
                            drawBoth(path, src, sw, sh2, s, &ref, &got, DW, DH, x, y, c.r);
                            for (int i = 0; i < DW * DH; i++)
                                ASSERT_EQ(got[size_t(i)], ref[size_t(i)])
                                    << "at " << i % DW << "," << i / DW << " clip " << c.what << " sprite " << sw
                                    << "x" << sh2 << " at " << x << "," << y << " opacity " << opacity
                                    << " tint " << t[0] << "/" << t[1] << "/" << t[2] << " shadow " << sh.on
                                    << " " << sh.dx << "," << sh.dy << " useAlpha " << useAlpha;
                            compared++;
                        }
        // Shows that the nested loops really ran; a full pass makes 17 * 8 * 5 * 2 * 11 = 14960
        // comparisons.
        EXPECT_GT(compared, 0);
    }
}

// Rows of every length around the vector widths, at every offset into a
// row, so the padded tail and unaligned loads are covered.
TEST(FancyVector, EveryRowLengthAndOffset) {
    std::mt19937 rng(99);
    for (CompositePath path : fancy::fastPaths()) {
        SCOPED_TRACE(FancyHelper::pathName(path));
        // Lengths up to 19 give every remainder for vectors of 4 and of 8 pixels, both with and
        // without whole vectors before it.
        for (int n = 1; n <= 19; n++)
            for (int x = -3; x <= 4; x++) {
                // The longest row at the largest offset covers columns 4 to 22 and its shadow 5 to
                // 23, just filling the 24 columns. Two rows plus a shadow one lower need the 3
                // rows.
                std::vector<uint32_t> src = randomSprite(rng, n, 2), dst(size_t(24 * 3));
                for (auto& p : dst) p = rng();
                std::vector<uint32_t> ref = dst, got = dst;
                Settings s;
                // The shadow starts one pixel further right than the image, so one draw exercises
                // two different offsets.
                s.shadow = true;
                s.shadowDx = 1;
                s.shadowDy = 1;
                drawBoth(path, src, n, 2, s, &ref, &got, 24, 3, x, 0, lang::Rectangle(0, 0, 24, 3));
                // Compares the whole buffer, so a stray write beside the row is caught as well.
                ASSERT_EQ(got, ref) << "length " << n << " at " << x;
            }
    }
}

// The level and tint arithmetic over its whole domain: every opacity and
// every colour scale up to past the values where results stop changing,
// each over all 32 alpha levels, the shadow (opacity >> 8) beside the
// image in the same row.
TEST(FancyVector, EveryOpacityAndEveryTintScale) {
    std::mt19937 rng(31);
    std::vector<uint32_t> src(32);
    for (int a = 0; a < 32; a++) src[size_t(a)] = uint32_t(a << 3 | int(rng() & 7)) << 24 | (rng() & 0xFFFFFF);
    std::vector<uint32_t> dst(72);
    for (auto& p : dst) p = rng();
    std::vector<Settings> cases;
    for (int op = 0; op <= 31 * 256 + 300; op++) cases.push_back({op, 128, 128, 128, true, true, 36, 0});
    for (int scale = 0; scale <= 31 * 128 + 300; scale += 1) {
        cases.push_back({128, scale, 128, 128});
        cases.push_back({128, 128, scale, 128});
        cases.push_back({200, 128, 128, scale});
    }
    for (CompositePath path : fancy::fastPaths()) {
        SCOPED_TRACE(FancyHelper::pathName(path));
        for (const Settings& s : cases) {
            std::vector<uint32_t> ref = dst, got = dst;
            drawBoth(path, src, 32, 1, s, &ref, &got, 72, 1, 2, 0, lang::Rectangle(0, 0, 72, 1));
            ASSERT_EQ(got, ref) << "scales " << s.alpha << "/" << s.red << "/" << s.green << "/" << s.blue;
        }
    }
}

}  // namespace
