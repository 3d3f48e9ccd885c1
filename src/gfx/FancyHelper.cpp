#include "gfx/FancyHelper.h"

#include "gfx/Image.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <mutex>

#if defined(__x86_64__)
#include <immintrin.h>
#define QUADRILL_X86_VECTORS 1
#endif

int blendTable[32][32][32];

namespace {
std::mutex tableLock;
// Set only after the last table entry is written; a reader that sees true through an acquire load
// may use blendTable without the lock.
std::atomic<bool> tableReady{false};

// Past these the results no longer change (every level or channel is
// already capped at 31), and the products stay within 16 bits.
constexpr int MAX_OPACITY = 31 * 256;
// Even a channel of 1 reaches the cap here: 1 * 3968 >> 7 is 31, so a larger tint could not raise
// it.
constexpr int MAX_TINT = 31 * 128;

inline int clampTo(int v, int hi) { return v < 0 ? 0 : v > hi ? hi : v; }

struct BlendParams {
    int alphaScale;                       // 0..MAX_OPACITY
    int redScale, greenScale, blueScale;  // 0..MAX_TINT
    bool tinted;
};

using RowsFn = void (*)(uint32_t* d, int dstride, const uint32_t* s, int sstride, int n, int rows,
                        const BlendParams& p);

// ---- portable: blocks of pixels in plain C++ that GCC and Clang
// vectorise at -O2 on any target. The blend works on 16-bit lanes, two
// per pixel (blue and green in one, red and alpha in the other), so that
// every multiply is a 16-bit one, which every vector unit has (SSE2 has
// no 32-bit multiply nor 32-bit unsigned minimum).

namespace portable {

constexpr int B = 8;        // pixels per block: a fixed count, so -O2 vectorises the loops
constexpr int H = 2 * B;    // 16-bit lanes per block

enum Mode { PLAIN, FADED, TINTED, SHADOW };

// What a call's blocks need: lane patterns built from 32-bit pixels, so
// that they hold on either byte order (the tint's scales for the low
// bytes' channels, blue and red, and for the high bytes', green; the
// alpha byte; the opacity), and the alphas whose levels are 0 (up to
// clearMax) and 31 (from solidMin; 32: none).
struct Lanes {
    uint16_t scaleLo[H], scaleHi[H], alpha[H];
    uint16_t opacity[H];
    uint32_t clearMax, solidMin;
};

inline void fillLanes(uint16_t* lanes, uint32_t pixel) {
    for (int k = 0; k < B; k++) std::memcpy(lanes + 2 * k, &pixel, 4);
}

constexpr int shiftOf(int mode) { return mode == SHADOW ? 8 : 7; }

template <int MODE>
Lanes lanesFor(const BlendParams& p) {
    Lanes c;
    fillLanes(c.scaleLo, uint32_t(p.redScale) << 16 | uint32_t(p.blueScale));
    fillLanes(c.scaleHi, uint32_t(p.greenScale) << 16 | uint32_t(p.greenScale));
    fillLanes(c.alpha, 0xFF000000u);
    fillLanes(c.opacity, uint32_t(p.alphaScale) << 16 | uint32_t(p.alphaScale));
    constexpr int shift = shiftOf(MODE);
    // The levels only grow with alpha.
    int clearMax = -1, solidMin = 32;
    for (int a = 31; a >= 0; a--) {
        const int l = MODE == PLAIN ? a : (a * p.alphaScale) >> shift;
        if (l == 0 && clearMax < 0) clearMax = a;
        if (l >= 31) solidMin = a;
    }
    c.clearMax = uint32_t(clearMax);   // level 0 at alpha 0 always: at least 0
    c.solidMin = uint32_t(solidMin);
    return c;
}

// The OR and the AND of the B pixels' alphas, five bits each, from plain
// 64-bit words: a block wholly clear or wholly solid is known before any
// pixel is taken apart. The OR is at least the largest alpha and the AND
// at most the smallest, so tests on them are safe, only sometimes too shy.
inline void alphaBounds(const uint32_t* s, uint32_t* orA, uint32_t* andA) {
    uint64_t w[B / 2];
    std::memcpy(w, s, sizeof w);
    uint64_t o = w[0], a = w[0];
    for (int k = 1; k < B / 2; k++) {
        o |= w[k];
        a &= w[k];
    }
    *orA = uint32_t(o | o >> 32) >> 27;
    *andA = uint32_t(a & a >> 32) >> 27;
}

// The blend of B pixels s over d into out. Everything is copied into
// local arrays first: out may be d itself, and the loops, reading and
// writing only locals, vectorise with no run-time overlap checks.
// KEEP: some pixel may have level 0 (it keeps d); SOLID: some may have
// level 31 (it takes s). Without them the selects are left out.
//
// In each 16-bit lane the channel in the low byte (blue, red) and the
// one in the high byte (green, alpha) are blended on their top five bits:
// x = (31 - L) * d + L * s is at most 961, and (x + 1) * 33 >> 10, within
// 16 bits, is exactly x / 31 there, the table's division.
template <int MODE, bool KEEP, bool SOLID>
__attribute__((always_inline)) inline void blendBlock(const uint32_t* s, const uint32_t* d, uint32_t* out,
                                                      const Lanes& c) {
    uint32_t S32[B], A32[B];
    std::memcpy(S32, s, sizeof S32);
    // Each pixel's alpha >> 3 in both of its lanes. (Clang unrolls this
    // loop into scalar code unless told to vectorise it.)
#if defined(__clang__)
#pragma clang loop unroll(disable) vectorize(enable)
#endif
    for (int k = 0; k < B; k++) A32[k] = S32[k] >> 27 | (S32[k] >> 11 & 0x1F0000u);
    uint16_t L[H], S[H], D[H], R[H];
    std::memcpy(L, A32, sizeof L);
    std::memcpy(S, S32, sizeof S);
    std::memcpy(D, d, sizeof D);
    if (MODE != PLAIN) {
        // The levels: A * opacity >> 7 (>> 8 for the shadow), capped at
        // 31, as a high multiply: A << 9 (<< 8) and the opacity, at most
        // 7936, fit 16 bits each.
#if defined(__clang__)
#pragma clang loop vectorize(enable)
#endif
        for (int j = 0; j < H; j++) {
            const uint16_t l = uint16_t((uint32_t(uint16_t(L[j] << (16 - shiftOf(MODE)))) * c.opacity[j]) >> 16);
            L[j] = l < 31 ? l : 31;
        }
    }
    // Clang's cost model otherwise keeps this loop scalar.
#if defined(__clang__)
#pragma clang loop vectorize(enable)
#endif
    for (int j = 0; j < H; j++) {  // the blend loop
        const uint16_t l = L[j];
        const uint16_t nl = uint16_t(31 - l);
        const uint16_t sj = MODE == SHADOW ? 0 : S[j], dj = D[j];
        uint16_t lo = uint16_t(nl * ((dj >> 3) & 31) + l * ((sj >> 3) & 31));
        uint16_t hi = uint16_t(nl * (dj >> 11) + l * (sj >> 11));
        lo = uint16_t((lo + 1) * 33) >> 10;
        hi = uint16_t((hi + 1) * 33) >> 10;
        if (MODE == TINTED) {
            // Each five-bit channel times its scale, >> 7, capped at 31:
            // (q << 9) * scale >> 16 (the scale is at most 3968).
            lo = uint16_t((uint32_t(uint16_t(lo << 9)) * c.scaleLo[j]) >> 16);
            hi = uint16_t((uint32_t(uint16_t(hi << 9)) * c.scaleHi[j]) >> 16);
            lo = lo < 31 ? lo : 31;
            hi = hi < 31 ? hi : 31;
        }
        uint16_t r = uint16_t(lo << 3 | hi << 11 | c.alpha[j]);
        if (SOLID) r = l == 31 ? S[j] : r;
        if (KEEP) r = l == 0 ? dj : r;
        R[j] = r;
    }
    std::memcpy(out, R, sizeof R);
}

template <int MODE>
void rows(uint32_t* d, int dstride, const uint32_t* s, int sstride, int n, int rows, const BlendParams& p) {
    const Lanes c = lanesFor<MODE>(p);
    // Level 31 takes the source as it is only untinted.
    constexpr bool COPIES = MODE == PLAIN || MODE == FADED;
    for (int r = 0; r < rows; r++, d += dstride, s += sstride) {
        int i = 0;
        for (; i + B <= n; i += B) {
            uint32_t orA, andA;
            alphaBounds(s + i, &orA, &andA);
            if (orA <= c.clearMax) continue;
            const bool solid = COPIES && orA >= c.solidMin;
            if (solid && andA >= c.solidMin) std::memcpy(d + i, s + i, B * 4);
            else if (andA > c.clearMax) {
                if (solid) blendBlock<MODE, false, COPIES>(s + i, d + i, d + i, c);
                else blendBlock<MODE, false, false>(s + i, d + i, d + i, c);
            } else {
                if (solid) blendBlock<MODE, true, COPIES>(s + i, d + i, d + i, c);
                else blendBlock<MODE, true, false>(s + i, d + i, d + i, c);
            }
        }
        if (i < n) {
            // The rest of the row: clear pixels past it change nothing.
            const size_t rest = size_t(n - i) * 4;
            uint32_t S[B] = {}, D[B] = {}, out[B];
            std::memcpy(S, s + i, rest);
            std::memcpy(D, d + i, rest);
            blendBlock<MODE, true, COPIES>(S, D, out, c);
            std::memcpy(d + i, out, rest);
        }
    }
}

void blendRows(uint32_t* d, int dstride, const uint32_t* s, int sstride, int n, int rows, const BlendParams& p) {
    if (p.tinted) portable::rows<TINTED>(d, dstride, s, sstride, n, rows, p);
    else if (p.alphaScale == 128) portable::rows<PLAIN>(d, dstride, s, sstride, n, rows, p);
    else portable::rows<FADED>(d, dstride, s, sstride, n, rows, p);
}

void shadowRows(uint32_t* d, int dstride, const uint32_t* s, int sstride, int n, int rows, const BlendParams& p) {
    portable::rows<SHADOW>(d, dstride, s, sstride, n, rows, p);
}

}  // namespace portable

#ifdef QUADRILL_X86_VECTORS

// ---- SSE2: four pixels at a time (every x86-64 has it)

namespace sse2 {
using V = __m128i;
constexpr int W = 4;
constexpr int ALL = 0xFFFF;
inline V load(const uint32_t* p) { return _mm_loadu_si128(reinterpret_cast<const V*>(p)); }
inline void store(uint32_t* p, V v) { _mm_storeu_si128(reinterpret_cast<V*>(p), v); }
// One to three pixels.
inline V loadPart(const uint32_t* p, int n) {
    if (n == 1) return _mm_cvtsi32_si128(int(p[0]));
    V two = _mm_loadl_epi64(reinterpret_cast<const V*>(p));
    return n == 2 ? two : _mm_unpacklo_epi64(two, _mm_cvtsi32_si128(int(p[2])));
}
inline void storePart(uint32_t* p, V v, int n) {
    if (n == 1) {
        p[0] = uint32_t(_mm_cvtsi128_si32(v));
        return;
    }
    _mm_storel_epi64(reinterpret_cast<V*>(p), v);
    if (n == 3) p[2] = uint32_t(_mm_cvtsi128_si32(_mm_srli_si128(v, 8)));
}
inline V set1_32(int32_t v) { return _mm_set1_epi32(v); }
inline V set1_16(int16_t v) { return _mm_set1_epi16(v); }
inline V and_(V a, V b) { return _mm_and_si128(a, b); }
inline V or_(V a, V b) { return _mm_or_si128(a, b); }
inline V srli32(V a, int n) { return _mm_srli_epi32(a, n); }
inline V slli32(V a, int n) { return _mm_slli_epi32(a, n); }
inline V slli16(V a, int n) { return _mm_slli_epi16(a, n); }
inline V mulhiu16(V a, V b) { return _mm_mulhi_epu16(a, b); }
inline V min16(V a, V b) { return _mm_min_epi16(a, b); }
inline V cmpeq32(V a, V b) { return _mm_cmpeq_epi32(a, b); }
inline int movemask8(V a) { return _mm_movemask_epi8(a); }
inline V select(V mask, V a, V b) { return _mm_or_si128(_mm_and_si128(mask, a), _mm_andnot_si128(mask, b)); }

// (31 - L) * d + L * s with no unpacking: blue and red of each pixel sit
// in the two 16-bit halves of its lane (mask 0x00F800F8), green and alpha
// likewise after a shift by 8. The sums (at most 7688) fit those halves.
// lo holds blue/red, hi green/alpha; packRgb below puts them back.
inline void blendCore(V s8, V d8, V L, V* lo, V* hi) {
    const V rb = _mm_set1_epi32(0x00F800F8);
    const V L2 = _mm_or_si128(L, _mm_slli_epi32(L, 16));
    const V nL2 = _mm_sub_epi16(_mm_set1_epi16(31), L2);
    *lo = _mm_add_epi16(_mm_mullo_epi16(nL2, _mm_and_si128(d8, rb)), _mm_mullo_epi16(L2, _mm_and_si128(s8, rb)));
    *hi = _mm_add_epi16(_mm_mullo_epi16(nL2, _mm_and_si128(_mm_srli_epi16(d8, 8), rb)),
                        _mm_mullo_epi16(L2, _mm_and_si128(_mm_srli_epi16(s8, 8), rb)));
}
// The quotients (8q + junk below 8) of blendCore's halves as one pixel
// per lane, channels masked to their top five bits, alpha 0.
inline V packRgb(V lo, V hi) {
    return _mm_and_si128(_mm_or_si128(lo, _mm_slli_epi16(hi, 8)), _mm_set1_epi32(0x00F8F8F8));
}
inline V tintScalesLo(const BlendParams& p) { return _mm_set1_epi32(p.redScale << 16 | p.blueScale); }
inline V tintScalesHi(const BlendParams& p) { return _mm_set1_epi32(p.greenScale); }
#include "gfx/FancyHelperKernel.inc"
}  // namespace sse2

// ---- SSSE3: four pixels at a time with the byte multiply-add, for the
// processors that have it but not AVX2

#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("ssse3"))), apply_to = function)
#else
#pragma GCC push_options
#pragma GCC target("ssse3")
#endif
namespace ssse3 {
using sse2::V;
using sse2::W;
using sse2::ALL;
using sse2::load;
using sse2::store;
using sse2::loadPart;
using sse2::storePart;
using sse2::set1_32;
using sse2::set1_16;
using sse2::and_;
using sse2::or_;
using sse2::srli32;
using sse2::slli32;
using sse2::slli16;
using sse2::mulhiu16;
using sse2::min16;
using sse2::cmpeq32;
using sse2::movemask8;
using sse2::select;
// As AVX2's: byte pairs (d, s) times (31 - L, L) summed by pmaddubsw.
inline void blendCore(V s8, V d8, V L, V* lo, V* hi) {
    const V spread = _mm_setr_epi8(0, 0, 0, 0, 4, 4, 4, 4, 8, 8, 8, 8, 12, 12, 12, 12);
    const V channels = _mm_set1_epi32(int32_t(0xF8F8F8F8u));
    s8 = _mm_and_si128(s8, channels);
    d8 = _mm_and_si128(d8, channels);
    const V Lb = _mm_shuffle_epi8(L, spread);
    const V nL = _mm_sub_epi8(_mm_set1_epi8(31), Lb);
    *lo = _mm_maddubs_epi16(_mm_unpacklo_epi8(d8, s8), _mm_unpacklo_epi8(nL, Lb));
    *hi = _mm_maddubs_epi16(_mm_unpackhi_epi8(d8, s8), _mm_unpackhi_epi8(nL, Lb));
}
inline V packRgb(V lo, V hi) { return _mm_and_si128(_mm_packus_epi16(lo, hi), _mm_set1_epi32(0x00F8F8F8)); }
inline V tintScales(const BlendParams& p) {
    return _mm_set_epi16(0, short(p.redScale), short(p.greenScale), short(p.blueScale), 0, short(p.redScale),
                         short(p.greenScale), short(p.blueScale));
}
inline V tintScalesLo(const BlendParams& p) { return tintScales(p); }
inline V tintScalesHi(const BlendParams& p) { return tintScales(p); }
#include "gfx/FancyHelperKernel.inc"
}  // namespace ssse3
#if defined(__clang__)
#pragma clang attribute pop
#else
#pragma GCC pop_options
#endif

// ---- AVX2: eight pixels at a time, only where the processor has it

#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("avx2"))), apply_to = function)
#else
#pragma GCC push_options
#pragma GCC target("avx2")
#endif
namespace avx2 {
using V = __m256i;
constexpr int W = 8;
constexpr int ALL = -1;
inline V load(const uint32_t* p) { return _mm256_loadu_si256(reinterpret_cast<const V*>(p)); }
inline void store(uint32_t* p, V v) { _mm256_storeu_si256(reinterpret_cast<V*>(p), v); }
// The first n lanes of a mask: masked loads read 0 elsewhere and never
// touch the memory there.
alignas(32) constexpr int32_t partMask[16] = {-1, -1, -1, -1, -1, -1, -1, -1, 0, 0, 0, 0, 0, 0, 0, 0};
inline V maskOf(int n) { return _mm256_loadu_si256(reinterpret_cast<const V*>(partMask + 8 - n)); }
inline V loadPart(const uint32_t* p, int n) { return _mm256_maskload_epi32(reinterpret_cast<const int*>(p), maskOf(n)); }
inline void storePart(uint32_t* p, V v, int n) { _mm256_maskstore_epi32(reinterpret_cast<int*>(p), maskOf(n), v); }
inline V set1_32(int32_t v) { return _mm256_set1_epi32(v); }
inline V set1_16(int16_t v) { return _mm256_set1_epi16(v); }
inline V set_bgr16(int b, int g, int r) {
    return _mm256_set_epi16(0, short(r), short(g), short(b), 0, short(r), short(g), short(b),
                            0, short(r), short(g), short(b), 0, short(r), short(g), short(b));
}
inline V and_(V a, V b) { return _mm256_and_si256(a, b); }
inline V or_(V a, V b) { return _mm256_or_si256(a, b); }
inline V srli32(V a, int n) { return _mm256_srli_epi32(a, n); }
inline V slli32(V a, int n) { return _mm256_slli_epi32(a, n); }
inline V slli16(V a, int n) { return _mm256_slli_epi16(a, n); }
inline V mulhiu16(V a, V b) { return _mm256_mulhi_epu16(a, b); }
inline V min16(V a, V b) { return _mm256_min_epi16(a, b); }
inline V cmpeq32(V a, V b) { return _mm256_cmpeq_epi32(a, b); }
inline int movemask8(V a) { return _mm256_movemask_epi8(a); }
inline V select(V mask, V a, V b) { return _mm256_blendv_epi8(b, a, mask); }

// Byte pairs (d, s) times weights (31 - L, L), summed by pmaddubsw; each
// pixel's level copied into its four bytes by pshufb.
inline void blendCore(V s8, V d8, V L, V* lo, V* hi) {
    const V spread = _mm256_setr_epi8(0, 0, 0, 0, 4, 4, 4, 4, 8, 8, 8, 8, 12, 12, 12, 12,
                                      0, 0, 0, 0, 4, 4, 4, 4, 8, 8, 8, 8, 12, 12, 12, 12);
    const V channels = _mm256_set1_epi32(int32_t(0xF8F8F8F8u));
    s8 = _mm256_and_si256(s8, channels);
    d8 = _mm256_and_si256(d8, channels);
    const V Lb = _mm256_shuffle_epi8(L, spread);
    const V nL = _mm256_sub_epi8(_mm256_set1_epi8(31), Lb);
    *lo = _mm256_maddubs_epi16(_mm256_unpacklo_epi8(d8, s8), _mm256_unpacklo_epi8(nL, Lb));
    *hi = _mm256_maddubs_epi16(_mm256_unpackhi_epi8(d8, s8), _mm256_unpackhi_epi8(nL, Lb));
}
inline V packRgb(V lo, V hi) { return _mm256_and_si256(_mm256_packus_epi16(lo, hi), _mm256_set1_epi32(0x00F8F8F8)); }
inline V tintScalesLo(const BlendParams& p) { return set_bgr16(p.blueScale, p.greenScale, p.redScale); }
inline V tintScalesHi(const BlendParams& p) { return set_bgr16(p.blueScale, p.greenScale, p.redScale); }
#include "gfx/FancyHelperKernel.inc"
}  // namespace avx2
#if defined(__clang__)
#pragma clang attribute pop
#else
#pragma GCC pop_options
#endif

#endif  // QUADRILL_X86_VECTORS

bool processorHas(CompositePath p) {
    switch (p) {
    case CompositePath::Reference:
    case CompositePath::Portable:
        return true;
#ifdef QUADRILL_X86_VECTORS
    case CompositePath::Sse2:
        return true;
    case CompositePath::Ssse3:
        __builtin_cpu_init();
        return __builtin_cpu_supports("ssse3");
    case CompositePath::Avx2:
        // The init makes the answer right even from a static constructor
        // that runs before the library's own.
        __builtin_cpu_init();
        return __builtin_cpu_supports("avx2");
#endif
    default:
        return false;
    }
}

CompositePath bestPath() {
    if (processorHas(CompositePath::Avx2)) return CompositePath::Avx2;
    if (processorHas(CompositePath::Ssse3)) return CompositePath::Ssse3;
    if (processorHas(CompositePath::Sse2)) return CompositePath::Sse2;
    return CompositePath::Portable;
}

// Auto until the first composite (or a forced choice) resolves it.
std::atomic<int> chosenPath{int(CompositePath::Auto)};

CompositePath activePath() {
    int p = chosenPath.load(std::memory_order_relaxed);
    if (p != int(CompositePath::Auto)) return CompositePath(p);
    CompositePath best = bestPath();
    chosenPath.store(int(best), std::memory_order_relaxed);
    return best;
}

void rowFunctions(CompositePath p, RowsFn* blend, RowsFn* shadow) {
    switch (p) {
#ifdef QUADRILL_X86_VECTORS
    case CompositePath::Avx2: *blend = avx2::blendRows; *shadow = avx2::shadowRows; return;
    case CompositePath::Ssse3: *blend = ssse3::blendRows; *shadow = ssse3::shadowRows; return;
    case CompositePath::Sse2: *blend = sse2::blendRows; *shadow = sse2::shadowRows; return;
#endif
    default: *blend = portable::blendRows; *shadow = portable::shadowRows; return;
    }
}

// level indexes the table unchecked and must be 0 to 31; callers skip 0 and cap or divert anything
// above 31 first.
inline uint32_t blendAt(int level, uint32_t d, uint32_t s) {
    const int (*t)[32] = blendTable[level];
    uint32_t r = uint32_t(t[(d >> 19) & 31][(s >> 19) & 31]);
    uint32_t g = uint32_t(t[(d >> 11) & 31][(s >> 11) & 31]);
    uint32_t b = uint32_t(t[(d >> 3) & 31][(s >> 3) & 31]);
    return 0xFF000000u | (r << 19) | (g << 11) | (b << 3);
}

// Channel 20 at scale 192 becomes 30; channel 25 would become 37 and is held at 31 so it cannot
// spill into the neighbouring byte.
inline uint32_t scaleChannel(uint32_t c5, int scale) {
    int v = (int(c5) * scale) >> 7;
    return uint32_t(v < 0 ? 0 : v > 31 ? 31 : v);
}

// Works on a pixel whose channels are already five-bit values in the top
// bits of each byte (a blended pixel) or a raw source pixel: either way
// only the top five bits of each channel count.
inline uint32_t tint(uint32_t p, int rs, int gs, int bs) {
    uint32_t r = scaleChannel((p >> 19) & 31, rs);
    uint32_t g = scaleChannel((p >> 11) & 31, gs);
    uint32_t b = scaleChannel((p >> 3) & 31, bs);
    return 0xFF000000u | (r << 19) | (g << 11) | (b << 3);
}

struct Span { int x0, x1, y0, y1; };

// The destination rows and columns the source covers inside the clip.
bool clipSpan(int x, int y, int sw, int sh, int dw, int dh, const lang::Rectangle& clip, Span& s) {
    // 64-bit sums keep x + sw and clip.x + clip.width from overflowing. Drawing 32 columns at x =
    // -10 with a clip covering the destination gives x0 = 0 and x1 = 22; callers then start at
    // source column x0 - x = 10.
    long long minX = std::max(clip.x, 0), minY = std::max(clip.y, 0);
    long long maxX = std::min<long long>((long long)clip.x + clip.width, dw);
    long long maxY = std::min<long long>((long long)clip.y + clip.height, dh);
    long long x0 = std::max<long long>(x, minX), x1 = std::min<long long>((long long)x + sw, maxX);
    long long y0 = std::max<long long>(y, minY), y1 = std::min<long long>((long long)y + sh, maxY);
    if (x0 >= x1 || y0 >= y1) return false;
    s = Span{int(x0), int(x1), int(y0), int(y1)};
    return true;
}
}  // namespace

void ensureBlendTable() {
    if (tableReady.load(std::memory_order_acquire)) return;
    std::lock_guard<std::mutex> guard(tableLock);
    if (tableReady.load(std::memory_order_relaxed)) return;
    // Integer division rounds down: level 16, d = 31, s = 1 gives (465 + 16) / 31 = 15. Level 0
    // returns d and level 31 returns s exactly.
    for (int level = 0; level < 32; level++)
        for (int d = 0; d < 32; d++)
            for (int s = 0; s < 32; s++)
                blendTable[level][d][s] = ((31 - level) * d + level * s) / 31;
    tableReady.store(true, std::memory_order_release);
}

FancyHelper::FancyHelper()
    : redScale(128), greenScale(128), blueScale(128), alphaScale(128), useAlpha(true),
      shadow(false), shadowDx(0), shadowDy(0), srcPixels(nullptr), srcWidth(0), srcHeight(0) {}

bool FancyHelper::isInstanceOf(const char* name) {
    return lang::classNameIs(name, "FancyHelper") || Object::isInstanceOf(name);
}

// Values are kept as given, even out of range; the getters return them unchanged and the clamping
// happens in the composite calls.
void FancyHelper::setScales(int alpha, int red, int green, int blue) {
    ensureBlendTable();
    alphaScale = alpha;
    redScale = red;
    greenScale = green;
    blueScale = blue;
}

void FancyHelper::copySettings(FancyHelper* o) {
    if (!o) return;
    alphaScale = o->alphaScale;
    redScale = o->redScale;
    greenScale = o->greenScale;
    blueScale = o->blueScale;
    shadow = o->shadow;
    shadowDx = o->shadowDx;
    shadowDy = o->shadowDy;
}

void FancyHelper::resetSettings() {
    alphaScale = redScale = greenScale = blueScale = 128;
    shadow = false;
    shadowDx = shadowDy = 0;
}

// Takes no reference on img: only its pixel pointer and size are kept, so the pixels must stay
// valid while drawing. A null image, or one without pixels, clears the source.
void FancyHelper::setSource(Image* img) {
    ensureBlendTable();
    if (img && img->getPixels()) setSource(img->getPixels(), img->getWidth(), img->getHeight());
    else setSource(nullptr, 0, 0);
}

void FancyHelper::setSource(const uint32_t* px, int w, int h) {
    ensureBlendTable();
    srcPixels = px;
    srcWidth = px ? w : 0;
    srcHeight = px ? h : 0;
}

bool FancyHelper::canUse(CompositePath p) {
    return p == CompositePath::Auto || processorHas(p);
}

bool FancyHelper::forcePath(CompositePath p) {
    if (!canUse(p)) return false;
    // Applies to every helper in the process. Auto is resolved at once, so a concrete path is
    // stored.
    chosenPath.store(int(p == CompositePath::Auto ? bestPath() : p), std::memory_order_relaxed);
    return true;
}

CompositePath FancyHelper::currentPath() { return activePath(); }

const char* FancyHelper::pathName(CompositePath p) {
    switch (p) {
    case CompositePath::Auto: return "auto";
    case CompositePath::Reference: return "reference";
    case CompositePath::Portable: return "portable";
    case CompositePath::Sse2: return "sse2";
    case CompositePath::Avx2: return "avx2";
    case CompositePath::Ssse3: return "ssse3";
    }
    return "?";
}

void FancyHelper::composite(uint32_t* dst, int dstWidth, int dstHeight, int x, int y,
                            const lang::Rectangle& clip) {
    const CompositePath path = activePath();
    if (path == CompositePath::Reference) {
        compositeReference(dst, dstWidth, dstHeight, x, y, clip);
        return;
    }
    if (alphaScale == 0 || !dst || !srcPixels) return;
    RowsFn blendRows, shadowRows;
    rowFunctions(path, &blendRows, &shadowRows);
    const bool tinted = redScale != 128 || greenScale != 128 || blueScale != 128;
    const BlendParams p{clampTo(alphaScale, MAX_OPACITY), clampTo(redScale, MAX_TINT),
                        clampTo(greenScale, MAX_TINT), clampTo(blueScale, MAX_TINT), tinted};
    Span s;
    // The shadow goes first so the picture covers it, and it is clipped on its own: it may show
    // where the picture is wholly outside.
    if (shadow &&
        clipSpan(x + shadowDx, y + shadowDy, srcWidth, srcHeight, dstWidth, dstHeight, clip, s)) {
        const int sx = x + shadowDx, sy = y + shadowDy;
        // Both pointers move to the first visible pixel. Destination rows are taken to be dstWidth
        // pixels apart, so dst must have no row padding.
        shadowRows(dst + (long long)s.y0 * dstWidth + s.x0, dstWidth,
                   srcPixels + (long long)(s.y0 - sy) * srcWidth + (s.x0 - sx), srcWidth,
                   s.x1 - s.x0, s.y1 - s.y0, p);
    }
    if (!clipSpan(x, y, srcWidth, srcHeight, dstWidth, dstHeight, clip, s)) return;
    uint32_t* d = dst + (long long)s.y0 * dstWidth + s.x0;
    const uint32_t* src = srcPixels + (long long)(s.y0 - y) * srcWidth + (s.x0 - x);
    const int n = s.x1 - s.x0;
    // useAlpha off matters only with neutral scales: rows are then copied whole, alpha byte
    // included, and must not overlap the source. With a tint or another opacity, pixel alpha is
    // used all the same.
    if (!useAlpha && !tinted && alphaScale == 128) {
        for (int py = s.y0; py < s.y1; py++, d += dstWidth, src += srcWidth)
            std::memcpy(d, src, size_t(n) * 4);
        return;
    }
    blendRows(d, dstWidth, src, srcWidth, n, s.y1 - s.y0, p);
}

// The reference: the rules written out, one table lookup per channel.
void FancyHelper::compositeReference(uint32_t* dst, int dstWidth, int dstHeight, int x, int y,
                                     const lang::Rectangle& clip) {
    if (alphaScale == 0 || !dst || !srcPixels) return;
    ensureBlendTable();
    if (shadow) drawShadowReference(dst, dstWidth, dstHeight, x + shadowDx, y + shadowDy, clip);
    Span s;
    if (!clipSpan(x, y, srcWidth, srcHeight, dstWidth, dstHeight, clip, s)) return;
    const int n = s.x1 - s.x0;
    const bool tinted = redScale != 128 || greenScale != 128 || blueScale != 128;

    if (!useAlpha && !tinted && alphaScale == 128) {
        for (int py = s.y0; py < s.y1; py++)
            std::memcpy(dst + (long long)py * dstWidth + s.x0,
                        srcPixels + (long long)(py - y) * srcWidth + (s.x0 - x), size_t(n) * 4);
        return;
    }

    // Clamped only so that no product overflows; the results are the same.
    const int as = clampTo(alphaScale, MAX_OPACITY), rs = clampTo(redScale, MAX_TINT),
              gs = clampTo(greenScale, MAX_TINT), bs = clampTo(blueScale, MAX_TINT);
    for (int py = s.y0; py < s.y1; py++) {
        uint32_t* d = dst + (long long)py * dstWidth + s.x0;
        const uint32_t* p = srcPixels + (long long)(py - y) * srcWidth + (s.x0 - x);
        if (!tinted && as == 128) {
            for (int i = 0; i < n; i++) {
                uint32_t S = p[i];
                int a = int(S >> 27);
                if (a == 31) d[i] = S;
                else if (a != 0) d[i] = blendAt(a, d[i], S);
            }
        } else if (!tinted) {
            for (int i = 0; i < n; i++) {
                uint32_t S = p[i];
                int l = (int(S >> 27) * as) >> 7;
                if (l >= 31) d[i] = S;
                else if (l > 0) d[i] = blendAt(l, d[i], S);
            }
        } else {
            for (int i = 0; i < n; i++) {
                uint32_t S = p[i];
                int l = (int(S >> 27) * as) >> 7;
                // At level 31 the blend would return the source channels unchanged, so tinting S
                // directly gives the same result without the table.
                if (l >= 31) d[i] = tint(S, rs, gs, bs);
                else if (l > 0) d[i] = tint(blendAt(l, d[i], S), rs, gs, bs);
            }
        }
    }
}

void FancyHelper::drawShadowReference(uint32_t* dst, int dstWidth, int dstHeight, int x, int y,
                                      const lang::Rectangle& clip) {
    Span s;
    if (!clipSpan(x, y, srcWidth, srcHeight, dstWidth, dstHeight, clip, s)) return;
    const int n = s.x1 - s.x0;
    const int as = clampTo(alphaScale, MAX_OPACITY);
    for (int py = s.y0; py < s.y1; py++) {
        uint32_t* d = dst + (long long)py * dstWidth + s.x0;
        const uint32_t* p = srcPixels + (long long)(py - y) * srcWidth + (s.x0 - x);
        for (int i = 0; i < n; i++) {
            // A solid source at opacity 64 gives 31 * 64 >> 8 = 7, so a destination channel of 31
            // darkens to 24 * 31 / 31 = 24.
            int l = (int(p[i] >> 27) * as) >> 8;
            if (l <= 0) continue;
            if (l > 31) l = 31;   // opacity above 256 would index past the table
            d[i] = blendAt(l, d[i], 0);
        }
    }
}
