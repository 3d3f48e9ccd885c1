// The sharp scaler against a plain per-pixel statement of the same
// picture, at many factors, whole and partial, and that it writes nothing
// outside the rectangle asked for.
#include "platform/SharpScale.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

using namespace plat;

namespace {

// Output pixel x of an axis S -> D starts in source pixel i; w (0..256)
// is the rounded share of it the next source pixel covers.
void refAt(int S, int D, int x, int* i, int* w) {
    *i = std::min(int((long long)x * S / D), S - 1);
    long long edge = (long long)(*i + 1) * D, end = (long long)(x + 1) * S;
    *w = (edge < end && *i + 1 < S) ? int(((end - edge) * 256 + S / 2) / S) : 0;
}

uint32_t refMix(uint32_t p, uint32_t q, int w) {
    uint32_t out = 0xFF000000u;
    for (int sh : {0, 8, 16}) out |= ((((p >> sh) & 255) * uint32_t(256 - w) + ((q >> sh) & 255) * uint32_t(w)) >> 8) << sh;
    return out;
}

// Across first, then down; opaque.
uint32_t refPixel(const std::vector<uint32_t>& src, int sw, int sh, int dw, int dh, int x, int y) {
    int ix, wx, iy, wy;
    refAt(sw, dw, x, &ix, &wx);
    refAt(sh, dh, y, &iy, &wy);
    auto across = [&](int row) {
        uint32_t p = src[size_t(row) * sw + ix];
        return wx ? refMix(p, src[size_t(row) * sw + ix + 1], wx) : (p | 0xFF000000u);
    };
    return wy ? refMix(across(iy), across(iy + 1), wy) : across(iy);
}

struct Factor {
    int sw, sh, dw, dh;
};

// 2.25 and 4.5 (1080p and 4K full screen), with bars (1.5625), not square,
// whole factors, just above 1, far above 8 (several stores a run), one
// pixel wide or high, primes.
const Factor factors[] = {{64, 48, 144, 108}, {64, 48, 288, 216}, {64, 48, 100, 75},  {64, 48, 160, 108},
                          {64, 48, 128, 96},  {64, 48, 192, 144}, {64, 48, 64, 48},   {64, 48, 65, 49},
                          {13, 7, 14, 8},     {3, 2, 40, 35},     {1, 5, 9, 11},      {7, 1, 23, 4},
                          {17, 13, 53, 41},   {640, 480, 1440, 1080}, {640, 480, 1000, 750}};

std::vector<uint32_t> noise(int n, unsigned seed) {
    std::mt19937 rng(seed);
    std::vector<uint32_t> v(static_cast<size_t>(n));
    for (auto& p : v) p = rng();   // any top byte: the output is opaque regardless
    return v;
}

constexpr uint32_t SENTINEL = 0x12345678u;

// Every vector path this processor has, each set in turn; Auto again after.
struct Paths {
    std::vector<SharpPath> list;
    Paths() {
        for (SharpPath p : {SharpPath::Baseline, SharpPath::Avx2})
            if (setSharpPath(p)) list.push_back(p);
    }
    ~Paths() { setSharpPath(SharpPath::Auto); }
};

const char* nameOf(SharpPath p) { return p == SharpPath::Avx2 ? "avx2" : "baseline"; }

TEST(SharpScale, WholePictureMatchesThePlainStatementAtEveryFactor) {
    Paths paths;
    ASSERT_FALSE(paths.list.empty());
    for (SharpPath path : paths.list)
    for (const Factor& f : factors) {
        setSharpPath(path);
        SCOPED_TRACE(nameOf(path));
        const auto src = noise(f.sw * f.sh, unsigned(f.dw * 31 + f.dh));
        const SharpAxis ax = makeSharpAxis(f.sw, f.dw), ay = makeSharpAxis(f.sh, f.dh);
        const int pitch = f.dw + 5;   // a gap after every row that must stay untouched
        std::vector<uint32_t> out(size_t(pitch) * f.dh + 8, SENTINEL);
        sharpScale(src.data(), ax, ay, 0, f.dw, 0, f.dh, out.data(), pitch * 4);
        int wrong = 0;
        for (int y = 0; y < f.dh; y++) {
            for (int x = 0; x < f.dw; x++) {
                const uint32_t want = refPixel(src, f.sw, f.sh, f.dw, f.dh, x, y), got = out[size_t(y) * pitch + x];
                if (got != want && wrong++ < 3)
                    ADD_FAILURE() << f.sw << "x" << f.sh << " -> " << f.dw << "x" << f.dh << " at " << x << "," << y
                                  << std::hex << " got " << got << " want " << want;
            }
            for (int x = f.dw; x < pitch; x++) wrong += out[size_t(y) * pitch + x] != SENTINEL;
        }
        for (size_t i = size_t(pitch) * f.dh; i < out.size(); i++) wrong += out[i] != SENTINEL;
        EXPECT_EQ(wrong, 0) << f.sw << "x" << f.sh << " -> " << f.dw << "x" << f.dh;
    }
}

// Any rectangle drawn on its own: the same pixels as the whole picture
// there, and nothing written around it.
TEST(SharpScale, RectanglesDrawExactlyTheirOwnPixels) {
    std::mt19937 rng(7);
    Paths paths;
    for (SharpPath path : paths.list)
    for (const Factor& f : factors) {
        setSharpPath(path);
        SCOPED_TRACE(nameOf(path));
        const auto src = noise(f.sw * f.sh, unsigned(f.sw + f.dw));
        const SharpAxis ax = makeSharpAxis(f.sw, f.dw), ay = makeSharpAxis(f.sh, f.dh);
        std::vector<uint32_t> whole(size_t(f.dw) * f.dh);
        sharpScale(src.data(), ax, ay, 0, f.dw, 0, f.dh, whole.data(), f.dw * 4);
        for (int round = 0; round < 12; round++) {
            int x0 = int(rng() % unsigned(f.dw)), x1 = x0 + 1 + int(rng() % unsigned(f.dw - x0));
            int y0 = int(rng() % unsigned(f.dh)), y1 = y0 + 1 + int(rng() % unsigned(f.dh - y0));
            if (round == 0) x1 = x0 + 1;   // one column
            std::vector<uint32_t> out(whole.size(), SENTINEL);
            sharpScale(src.data(), ax, ay, x0, x1, y0, y1, out.data(), f.dw * 4);
            int wrong = 0;
            for (int y = 0; y < f.dh; y++)
                for (int x = 0; x < f.dw; x++) {
                    const bool inside = x >= x0 && x < x1 && y >= y0 && y < y1;
                    wrong += out[size_t(y) * f.dw + x] != (inside ? whole[size_t(y) * f.dw + x] : SENTINEL);
                }
            EXPECT_EQ(wrong, 0) << f.sw << "x" << f.sh << " -> " << f.dw << "x" << f.dh << " rect " << x0 << ","
                                << y0 << "-" << x1 << "," << y1;
        }
    }
}

// The axis by source pixel says the same as the axis by output pixel.
TEST(SharpScale, RunsAndEdgesAgreeWithThePixelMap) {
    for (const Factor& f : factors)
        for (auto [s, d] : {std::pair{f.sw, f.dw}, std::pair{f.sh, f.dh}}) {
            const SharpAxis a = makeSharpAxis(s, d);
            ASSERT_EQ(int(a.start.size()), s);
            int x = 0, longest = 0;
            for (int i = 0; i < s; i++) {
                EXPECT_EQ(a.start[size_t(i)], x) << s << "->" << d << " source " << i;
                for (int k = 0; k < a.whole[size_t(i)]; k++, x++) {
                    EXPECT_EQ(a.from[size_t(x)], i);
                    EXPECT_EQ(a.weight[size_t(x)], 0) << s << "->" << d << " output " << x;
                }
                longest = std::max<int>(longest, a.whole[size_t(i)]);
                if (a.edge[size_t(i)]) {
                    EXPECT_EQ(a.from[size_t(x)], i);
                    EXPECT_EQ(a.weight[size_t(x)], a.edge[size_t(i)]);
                    x++;
                }
            }
            EXPECT_EQ(x, d) << s << "->" << d;
            EXPECT_EQ(a.longest, longest);
        }
}

// The 1x row: every pixel copied with its top byte set, at every length
// (the rounds of sixteen, eight and four and the single pixels after
// them) and offset, on every path, and nothing written past it.
TEST(SharpScale, OpaqueRowCopiesEveryPixelOpaque) {
    Paths paths;
    const auto src = noise(80, 3);
    for (SharpPath path : paths.list) {
        setSharpPath(path);
        for (int start : {0, 1, 3})
            for (int n = 0; n <= 70; n++) {
                std::vector<uint32_t> out(size_t(n) + 8, SENTINEL);
                opaqueRow(src.data() + start, n, out.data() + 1);
                int wrong = out[0] != SENTINEL;
                for (int i = 0; i < n; i++) wrong += out[size_t(i) + 1] != (src[size_t(start + i)] | 0xFF000000u);
                for (size_t i = size_t(n) + 1; i < out.size(); i++) wrong += out[i] != SENTINEL;
                EXPECT_EQ(wrong, 0) << nameOf(path) << " length " << n << " from " << start;
            }
    }
}

// Edges mix by averages exactly where every edge weight is a quarter, a
// half or three quarters (or none): 2.25, 4.5 and whole factors, not 1.5625
// or 53/17; the masks carry each source pixel's weight.
TEST(SharpScale, AveragingMasksOnlyWhereEveryWeightIsAQuarter) {
    const struct {
        int s, d;
        bool averages;
    } cases[] = {{64, 144, true}, {48, 108, true}, {64, 288, true}, {64, 128, true}, {640, 1440, true},
                 {64, 100, false}, {17, 53, false}, {3, 40, false}};
    for (const auto& c : cases) {
        const SharpAxis a = makeSharpAxis(c.s, c.d);
        ASSERT_EQ(a.halves.size(), c.averages ? size_t(c.s) : 0u) << c.s << "->" << c.d;
        ASSERT_EQ(a.quarters.size(), a.halves.size());
        for (size_t i = 0; i < a.halves.size(); i++) {
            EXPECT_EQ(a.halves[i] ? 128 : 0, a.edge[i] & 128) << c.s << "->" << c.d << " source " << i;
            EXPECT_EQ(a.quarters[i] ? 64 : 0, a.edge[i] & 64) << c.s << "->" << c.d << " source " << i;
            EXPECT_EQ(a.edge[i] % 64, 0);
            EXPECT_TRUE(a.halves[i] == 0 || a.halves[i] == ~0u);
            EXPECT_TRUE(a.quarters[i] == 0 || a.quarters[i] == ~0u);
        }
    }
}

}  // namespace
