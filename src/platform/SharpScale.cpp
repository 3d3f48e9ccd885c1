#include "platform/SharpScale.h"

#include <algorithm>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define QUADRILL_SHARP_AVX2 1
#include <immintrin.h>
#endif
#include <atomic>

namespace plat {

SharpAxis makeSharpAxis(int srcLen, int dstLen) {
    SharpAxis a;
    a.srcLen = srcLen;
    a.dstLen = dstLen;
    if (srcLen <= 0 || dstLen <= 0) return a;
    a.from.resize(size_t(dstLen));
    a.weight.resize(size_t(dstLen));
    // In units of 1/srcLen of an output pixel: source pixel i spans
    // [i * dstLen, (i + 1) * dstLen), output pixel x spans [x * srcLen, (x + 1) * srcLen).
    const long long S = srcLen, D = dstLen;
    for (long long x = 0; x < D; x++) {
        long long i = std::min(x * S / D, S - 1);
        long long edge = (i + 1) * D;   // where source pixel i ends
        long long end = (x + 1) * S;    // where output pixel x ends
        uint16_t w = 0;
        if (edge < end && i + 1 < S) w = uint16_t(((end - edge) * 256 + S / 2) / S);
        a.from[size_t(x)] = int(i);
        a.weight[size_t(x)] = w;
    }
    // By source pixel: every one starts at least one output pixel (dstLen
    // >= srcLen), and only the last of its run can hold an edge.
    a.start.assign(size_t(srcLen), 0);
    a.whole.assign(size_t(srcLen), 0);
    a.edge.assign(size_t(srcLen), 0);
    a.step.assign(size_t(srcLen), 0);
    for (int x = dstLen - 1; x >= 0; x--) {
        const size_t i = size_t(a.from[size_t(x)]);
        a.start[i] = x;
        if (x + 1 == dstLen || a.from[size_t(x) + 1] != int(i)) a.edge[i] = a.weight[size_t(x)];
    }
    for (int i = 0; i < srcLen; i++) {
        const int end = i + 1 < srcLen ? a.start[size_t(i) + 1] : dstLen;
        a.step[size_t(i)] = uint16_t(end - a.start[size_t(i)]);
        a.whole[size_t(i)] = uint16_t(a.step[size_t(i)] - (a.edge[size_t(i)] ? 1 : 0));
        a.longest = std::max<int>(a.longest, a.whole[size_t(i)]);
    }
    if (std::all_of(a.edge.begin(), a.edge.end(), [](uint16_t w) { return w % 64 == 0 && w < 256; }))
        for (uint16_t w : a.edge) {
            a.halves.push_back(w & 128 ? ~0u : 0u);
            a.quarters.push_back(w & 64 ? ~0u : 0u);
        }
    return a;
}

void sharpSpan(const SharpAxis& a, int s0, int s1, int* d0, int* d1) {
    s0 = std::clamp(s0, 0, a.srcLen);
    s1 = std::clamp(s1, s0, a.srcLen);
    if (s0 >= s1) {
        *d0 = *d1 = 0;
        return;
    }
    const long long S = a.srcLen, D = a.dstLen;
    // Output pixels meeting [s0, s1) in source units: the one holding the
    // edge of s0 (it may blend s0 - 1 with s0) through the one holding s1's.
    long long lo = (s0 * D) / S, hi = (s1 * D + S - 1) / S;
    *d0 = int(std::clamp<long long>(lo, 0, D));
    *d1 = int(std::clamp<long long>(hi, lo, D));
}

namespace {

// Mixing as a + ((b - a) * w >> 8) per channel: the same floor as
// (a * (256 - w) + b * w) >> 8, since a * 256 divides out whole, with one
// multiply a channel pair: ((b - a) * 4) * (w * 64) >> 16 in 16-bit lanes
// (at most 1020 * 16384 in magnitude). w64 holds w * 64 in both 16-bit
// lanes of each pixel. The alpha comes out mixed: callers that mix
// pixels of any alpha make it opaque.
#if defined(__SSE2__)
inline __m128i mix4(__m128i a, __m128i b, __m128i w64) {
    const __m128i low = _mm_set1_epi16(0xFF);
    const __m128i alo = _mm_and_si128(a, low), ahi = _mm_srli_epi16(a, 8);
    const __m128i blo = _mm_and_si128(b, low), bhi = _mm_srli_epi16(b, 8);
    const __m128i tlo = _mm_mulhi_epi16(_mm_slli_epi16(_mm_sub_epi16(blo, alo), 2), w64);
    const __m128i thi = _mm_mulhi_epi16(_mm_slli_epi16(_mm_sub_epi16(bhi, ahi), 2), w64);
    return _mm_or_si128(_mm_add_epi16(alo, tlo), _mm_slli_epi16(_mm_add_epi16(ahi, thi), 8));
}

// Pixels of any alpha mixed by weights of 0, 64, 128 or 192 a pixel, as
// in mixRows below: averaging a with a or b (the quarter), then a or b
// with that (the half), in the complements, where pavgb rounds down.
inline __m128i average4(__m128i a, __m128i b, __m128i halves, __m128i quarters) {
    const __m128i ones = _mm_set1_epi8(-1);
    const __m128i na = _mm_xor_si128(a, ones), x = _mm_xor_si128(a, b);
    const __m128i inner = _mm_avg_epu8(_mm_xor_si128(na, _mm_and_si128(x, quarters)), na);
    const __m128i outer = _mm_avg_epu8(_mm_xor_si128(na, _mm_and_si128(x, halves)), inner);
    return _mm_xor_si128(_mm_and_si128(outer, _mm_set1_epi32(0x00FFFFFF)), ones);   // opaque
}
#endif

// ---- AVX2: eight pixels at a time where the processor has it; the same
// arithmetic as the SSE2 code.
#if defined(QUADRILL_SHARP_AVX2)
namespace avx2 {

__attribute__((target("avx2"))) inline __m256i mix8(__m256i a, __m256i b, __m256i w64) {
    const __m256i low = _mm256_set1_epi16(0xFF);
    const __m256i alo = _mm256_and_si256(a, low), ahi = _mm256_srli_epi16(a, 8);
    const __m256i blo = _mm256_and_si256(b, low), bhi = _mm256_srli_epi16(b, 8);
    const __m256i tlo = _mm256_mulhi_epi16(_mm256_slli_epi16(_mm256_sub_epi16(blo, alo), 2), w64);
    const __m256i thi = _mm256_mulhi_epi16(_mm256_slli_epi16(_mm256_sub_epi16(bhi, ahi), 2), w64);
    return _mm256_or_si256(_mm256_add_epi16(alo, tlo), _mm256_slli_epi16(_mm256_add_epi16(ahi, thi), 8));
}

// The edge pixels of r[0..n), as many as go by eights (r[k + 8] must lie
// below r[left]); returns how many.
__attribute__((target("avx2"))) int mixEdges(const uint32_t* r, const uint16_t* ew, int n, int left, uint32_t* edges) {
    const __m256i opaque = _mm256_set1_epi32(int(0xFF000000u));
    int k = 0;
    for (; k + 8 <= n && k + 8 < left; k += 8) {
        const __m256i p = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(r + k));
        const __m256i q = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(r + k + 1));
        __m256i w = _mm256_cvtepu16_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(ew + k)));
        w = _mm256_slli_epi32(_mm256_or_si256(w, _mm256_slli_epi32(w, 16)), 6);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(edges + k), _mm256_or_si256(mix8(p, q, w), opaque));
    }
    return k;
}

// The same by averages (average4 above).
__attribute__((target("avx2"))) int averageEdges(const uint32_t* r, const uint32_t* halves, const uint32_t* quarters,
                                                 int n, int left, uint32_t* edges) {
    const __m256i ones = _mm256_set1_epi8(-1), colour = _mm256_set1_epi32(0x00FFFFFF);
    int k = 0;
    for (; k + 8 <= n && k + 8 < left; k += 8) {
        const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(r + k));
        const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(r + k + 1));
        const __m256i h = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(halves + k));
        const __m256i q = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(quarters + k));
        const __m256i na = _mm256_xor_si256(a, ones), x = _mm256_xor_si256(a, b);
        const __m256i inner = _mm256_avg_epu8(_mm256_xor_si256(na, _mm256_and_si256(x, q)), na);
        const __m256i outer = _mm256_avg_epu8(_mm256_xor_si256(na, _mm256_and_si256(x, h)), inner);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(edges + k), _mm256_xor_si256(_mm256_and_si256(outer, colour), ones));
    }
    return k;
}

// Two opaque rows mixed by eights; returns how many pixels.
__attribute__((target("avx2"))) int mixRows(const uint32_t* a, const uint32_t* b, uint32_t w, int n, uint32_t* out) {
    const __m256i wv = _mm256_set1_epi16(short(w * 64));
    int i = 0;
    for (; i + 8 <= n; i += 8)
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i),
                            mix8(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(a + i)),
                                 _mm256_loadu_si256(reinterpret_cast<const __m256i*>(b + i)), wv));
    return i;
}

// The quarter, half and three-quarter weights by averages (see mixRows
// below); returns how many pixels.
__attribute__((target("avx2"))) int averageRows(const uint32_t* a, const uint32_t* b, uint32_t w, int n, uint32_t* out) {
    const __m256i ones = _mm256_set1_epi8(-1);
#define LOAD(p, j) _mm256_xor_si256(_mm256_loadu_si256(reinterpret_cast<const __m256i*>((p) + (j))), ones)
#define PUT(j, v) _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + (j)), _mm256_xor_si256(v, ones))
    int i = 0;
    if (w == 128) {
        for (; i + 8 <= n; i += 8) PUT(i, _mm256_avg_epu8(LOAD(a, i), LOAD(b, i)));
    } else {
        const uint32_t* c = w == 64 ? a : b;
        for (; i + 8 <= n; i += 8) PUT(i, _mm256_avg_epu8(LOAD(c, i), _mm256_avg_epu8(LOAD(a, i), LOAD(b, i))));
    }
#undef LOAD
#undef PUT
    return i;
}

// The runs of eight source pixels at a time (see expand below), for runs
// of up to seven whole pixels: one store of eight a source pixel.
__attribute__((target("avx2"))) int expand(const uint32_t* r, const uint32_t* edges, const int* pos, int n, uint32_t* o) {
    const __m256i opaque = _mm256_set1_epi32(int(0xFF000000u));
    const __m256i lane0 = _mm256_setr_epi32(0, 1, 1, 1, 1, 1, 1, 1), lane1 = _mm256_setr_epi32(2, 3, 3, 3, 3, 3, 3, 3);
    const __m256i lane2 = _mm256_setr_epi32(4, 5, 5, 5, 5, 5, 5, 5), lane3 = _mm256_setr_epi32(6, 7, 7, 7, 7, 7, 7, 7);
    const int p0 = pos[0];
#define PUT(k, v) _mm256_storeu_si256(reinterpret_cast<__m256i*>(o + (pos[k] - p0) - 1), v)
    int k = 0;
    for (; k + 8 <= n; k += 8) {
        const __m256i w = _mm256_or_si256(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(r + k)), opaque);
        const __m256i e = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(edges + k - 1));
        // Within each half: (edge before, pixel) pairs.
        const __m256i lo = _mm256_unpacklo_epi32(e, w), hi = _mm256_unpackhi_epi32(e, w);
        PUT(k, _mm256_permutevar8x32_epi32(lo, lane0));
        PUT(k + 1, _mm256_permutevar8x32_epi32(lo, lane1));
        PUT(k + 2, _mm256_permutevar8x32_epi32(hi, lane0));
        PUT(k + 3, _mm256_permutevar8x32_epi32(hi, lane1));
        PUT(k + 4, _mm256_permutevar8x32_epi32(lo, lane2));
        PUT(k + 5, _mm256_permutevar8x32_epi32(lo, lane3));
        PUT(k + 6, _mm256_permutevar8x32_epi32(hi, lane2));
        PUT(k + 7, _mm256_permutevar8x32_epi32(hi, lane3));
    }
#undef PUT
    return k;
}

}  // namespace avx2
#else
namespace avx2 {
int mixEdges(const uint32_t*, const uint16_t*, int, int, uint32_t*) { return 0; }
int averageEdges(const uint32_t*, const uint32_t*, const uint32_t*, int, int, uint32_t*) { return 0; }
int mixRows(const uint32_t*, const uint32_t*, uint32_t, int, uint32_t*) { return 0; }
int averageRows(const uint32_t*, const uint32_t*, uint32_t, int, uint32_t*) { return 0; }
int expand(const uint32_t*, const uint32_t*, const int*, int, uint32_t*) { return 0; }
}  // namespace avx2
#endif

std::atomic<int> chosen{int(SharpPath::Auto)};

bool processorHasAvx2() {
#if defined(QUADRILL_SHARP_AVX2)
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2");
#else
    return false;
#endif
}

bool useAvx2() {
    int p = chosen.load(std::memory_order_relaxed);
    if (p == int(SharpPath::Auto)) {
        p = int(processorHasAvx2() ? SharpPath::Avx2 : SharpPath::Baseline);
        chosen.store(p, std::memory_order_relaxed);
    }
    return p == int(SharpPath::Avx2);
}

// Source pixel k of r[0..n) as its output pixels from o[pos[k] - pos[0]]
// on. Every output pixel but a run's last is the run's pixel, and that
// last one (its edge pixel, or the pixel itself when it has none) sits
// just before the next run: so each source pixel takes one store of [the
// edge pixel before it, itself three times] (SSE2) at its start less one,
// and `extra` stores of itself four times after that for longer runs,
// each store's overshoot overwritten by the next pixel's. The edge pixels
// are made four at a time by edge(k) as they go, kept in a register.
// Writes o[-1]; stops before r[limit] would be read. Returns how many
// source pixels; *before is the last one's edge pixel.
#if defined(__SSE2__)
template <int EXTRA, class Edge>
int build4(const uint32_t* r, const int* pos, int k, int n, int limit, uint32_t* o, int extra, Edge edge, __m128i last,
           uint32_t* before) {
    if (EXTRA >= 0) extra = EXTRA;
    const __m128i opaque = _mm_set1_epi32(int(0xFF000000u));
    // Pixel addresses from positions without a pointer before o.
    const uintptr_t base = reinterpret_cast<uintptr_t>(o) - (uintptr_t(unsigned(pos[0])) + 1) * 4;
    auto put = [&](int at, __m128i v, __m128i w) {
        auto* d = reinterpret_cast<uint32_t*>(base + uintptr_t(unsigned(pos[at])) * 4);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d), v);
        for (int j = 0; j < extra; j++) _mm_storeu_si128(reinterpret_cast<__m128i*>(d + 4 + 4 * j), w);
    };
    for (; k + 4 <= n && k + 4 < limit; k += 4) {
        const __m128i e = edge(k);
        const __m128i w = _mm_or_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(r + k)), opaque);
        // The edge pixels of k - 1 .. k + 2.
        const __m128i eb = _mm_or_si128(_mm_slli_si128(e, 4), _mm_srli_si128(last, 12));
        last = e;
        const __m128i lo = _mm_unpacklo_epi32(eb, w), hi = _mm_unpackhi_epi32(eb, w);
        put(k, _mm_shuffle_epi32(lo, _MM_SHUFFLE(1, 1, 1, 0)), _mm_shuffle_epi32(w, 0x00));
        put(k + 1, _mm_shuffle_epi32(lo, _MM_SHUFFLE(3, 3, 3, 2)), _mm_shuffle_epi32(w, 0x55));
        put(k + 2, _mm_shuffle_epi32(hi, _MM_SHUFFLE(1, 1, 1, 0)), _mm_shuffle_epi32(w, 0xAA));
        put(k + 3, _mm_shuffle_epi32(hi, _MM_SHUFFLE(3, 3, 3, 2)), _mm_shuffle_epi32(w, 0xFF));
    }
    *before = uint32_t(_mm_cvtsi128_si32(_mm_srli_si128(last, 12)));
    return k;
}

template <class Edge>
int build4(const uint32_t* r, const int* pos, int k, int n, int limit, uint32_t* o, int longest, Edge edge, __m128i last,
           uint32_t* before) {
    if (longest <= 3) return build4<0>(r, pos, k, n, limit, o, 0, edge, last, before);
    if (longest <= 7) return build4<1>(r, pos, k, n, limit, o, 1, edge, last, before);
    return build4<-1>(r, pos, k, n, limit, o, longest / 4, edge, last, before);
}

// At 2.25 (1080p full screen) four source pixels a b c d, from one whose
// index is a multiple of four, are nine output pixels a a A b B c C d d
// (A, B, C their edge pixels; d has none). Sixteen of them are nine
// stores that do not overlap, built by shuffles. Stops before r[limit]
// would be read; returns how many source pixels, *last the edge pixels
// of the last four.
template <class Edge>
int build9(const uint32_t* r, int n, int limit, uint32_t* o, Edge edge, __m128i* last) {
    const __m128i opaque = _mm_set1_epi32(int(0xFF000000u));
    auto ps = [](__m128i v) { return _mm_castsi128_ps(v); };
    auto put = [&](int at, __m128i v) { _mm_storeu_si128(reinterpret_cast<__m128i*>(o + at), v); };
    int k = 0;
    for (; k + 16 <= n && k + 16 < limit; k += 16, o += 36) {
        // [a A b B] and [c C d d] of each four.
        __m128i lo0, hi0, lo1, hi1, lo2, hi2, lo3, hi3;
        auto four = [&](int j, __m128i* lo, __m128i* hi) {
            const __m128i e = edge(k + j);
            const __m128i w = _mm_or_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(r + k + j)), opaque);
            *lo = _mm_unpacklo_epi32(w, e);
            *hi = _mm_unpackhi_epi32(w, e);
            return e;
        };
        four(0, &lo0, &hi0);
        four(4, &lo1, &hi1);
        four(8, &lo2, &hi2);
        *last = four(12, &lo3, &hi3);
        put(0, _mm_shuffle_epi32(lo0, _MM_SHUFFLE(2, 1, 0, 0)));
        put(4, _mm_or_si128(_mm_srli_si128(lo0, 12), _mm_slli_si128(hi0, 4)));
        const __m128 t = _mm_shuffle_ps(ps(hi0), ps(lo1), _MM_SHUFFLE(0, 0, 2, 2));
        put(8, _mm_castps_si128(_mm_shuffle_ps(t, ps(lo1), _MM_SHUFFLE(1, 0, 2, 0))));
        put(12, _mm_castps_si128(_mm_shuffle_ps(ps(lo1), ps(hi1), _MM_SHUFFLE(1, 0, 3, 2))));
        put(16, _mm_castps_si128(_mm_shuffle_ps(ps(hi1), ps(lo2), _MM_SHUFFLE(0, 0, 2, 2))));
        put(20, _mm_or_si128(_mm_srli_si128(lo2, 4), _mm_slli_si128(hi2, 12)));
        const __m128 x = _mm_shuffle_ps(ps(hi2), ps(lo3), _MM_SHUFFLE(0, 0, 2, 2));
        put(24, _mm_castps_si128(_mm_shuffle_ps(ps(hi2), x, _MM_SHUFFLE(2, 1, 2, 1))));
        put(28, lo3);
        put(32, _mm_shuffle_epi32(hi3, _MM_SHUFFLE(2, 2, 1, 0)));
    }
    return k;
}
#endif

// 2.25: the pattern build9 knows (four source pixels to nine).
bool ninths(const SharpAxis& a) { return a.srcLen > 0 && a.srcLen * 9 == a.dstLen * 4; }

// Source pixels [i0, i1] of one row across, into out (their first output
// pixel at out[0]; out[-1] exists, and room for 12 + 4 * longest pixels
// past the last). With AVX2 the edge pixels go to edges[0..n) first.
void scaleRow(const uint32_t* row, const SharpAxis& ax, int i0, int i1, uint32_t* edges, uint32_t* out) {
    const int n = i1 - i0 + 1, left = ax.srcLen - i0, longest = ax.longest;
    const uint32_t* r = row + i0;
    const uint16_t* ew = ax.edge.data() + i0;
    const int* pos = ax.start.data() + i0;
    const bool averages = !ax.halves.empty();
    const uint32_t* halves = averages ? ax.halves.data() + i0 : nullptr;
    const uint32_t* quarters = averages ? ax.quarters.data() + i0 : nullptr;
    auto edgeAt = [&](int k) { return ew[k] ? sharpMix(r[k], r[k + 1], ew[k]) : (r[k] | 0xFF000000u); };
    int k = 0;
    uint32_t before = 0;
    if (useAvx2() && longest <= 7 && !ninths(ax)) {
        k = averages ? avx2::averageEdges(r, halves, quarters, n, left, edges) : avx2::mixEdges(r, ew, n, left, edges);
        for (; k < n; k++) edges[k] = edgeAt(k);
        k = avx2::expand(r, edges, pos, n, out);
        if (k) before = edges[k - 1];
    } else {
#if defined(__SSE2__)
        // r[k + 4] is read: it must lie in the row.
        auto load = [&](const uint32_t* p, int j) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + j)); };
        __m128i last = _mm_setzero_si128();
        if (averages) {
            auto edge = [&](int j) { return average4(load(r, j), load(r, j + 1), load(halves, j), load(quarters, j)); };
            if (ninths(ax)) k = build9(r, n, left, out, edge, &last);
            k = build4(r, pos, k, n, left, out, longest, edge, last, &before);
        } else {
            const __m128i opaque = _mm_set1_epi32(int(0xFF000000u));
            auto edge = [&](int j) {
                __m128i w = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(ew + j));
                w = _mm_slli_epi16(_mm_unpacklo_epi16(w, w), 6);
                return _mm_or_si128(mix4(load(r, j), load(r, j + 1), w), opaque);
            };
            k = build4(r, pos, 0, n, left, out, longest, edge, last, &before);
        }
#endif
    }
    // The rest one by one: the edge pixel before, then the run by stores of four.
    for (; k < n; k++) {
        uint32_t* d = out + (pos[k] - pos[0]);
        d[-1] = before;
        const uint32_t p = r[k] | 0xFF000000u;
#if defined(__SSE2__)
        const __m128i v = _mm_set1_epi32(int(p));
        for (int j = 0; j < longest; j += 4) _mm_storeu_si128(reinterpret_cast<__m128i*>(d + j), v);
#else
        for (int j = 0; j < longest; j++) d[j] = p;
#endif
        before = edgeAt(k);
    }
    out[pos[n - 1] - pos[0] + ax.step[size_t(i1)] - 1] = before;
}

// Two opaque scaled rows mixed, n pixels. A weight of a quarter, a half or
// three quarters (the rows of 2.25 and 4.5) is two or one rounded-down
// averages: floor((floor(x) + c) / 2) = floor((x + c) / 2), so averaging
// a and b, then a or b with that, gives the floor of the weighted sum
// exactly. pavgb rounds up; on the complements it rounds down.
void mixRows(const uint32_t* a, const uint32_t* b, uint32_t w, int n, uint32_t* out) {
    int i = 0;
#if defined(__SSE2__)
    if (w == 64 || w == 128 || w == 192) {
        i = useAvx2() ? avx2::averageRows(a, b, w, n, out) : 0;
        const __m128i ones = _mm_set1_epi8(-1);
        auto load = [&](const uint32_t* p, int j) {
            return _mm_xor_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + j)), ones);
        };
        auto put = [&](int j, __m128i v) { _mm_storeu_si128(reinterpret_cast<__m128i*>(out + j), _mm_xor_si128(v, ones)); };
        if (w == 128) {
            for (; i + 4 <= n; i += 4) put(i, _mm_avg_epu8(load(a, i), load(b, i)));
        } else {
            // A quarter of b is a averaged with the half, three quarters b.
            const uint32_t* c = w == 64 ? a : b;
            for (; i + 4 <= n; i += 4) put(i, _mm_avg_epu8(load(c, i), _mm_avg_epu8(load(a, i), load(b, i))));
        }
    } else {
        i = useAvx2() ? avx2::mixRows(a, b, w, n, out) : 0;
        const __m128i wv = _mm_set1_epi16(short(w * 64));
        for (; i + 4 <= n; i += 4)
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i),
                             mix4(_mm_loadu_si128(reinterpret_cast<const __m128i*>(a + i)),
                                  _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + i)), wv));
    }
#endif
    for (; i < n; i++) out[i] = sharpMix(a[i], b[i], w);
}

}  // namespace

void opaqueRow(const uint32_t* src, int n, uint32_t* dst) {
    // AVX2 measured no faster here.
    int i = 0;
#if defined(__SSE2__)
    const __m128i opaque = _mm_set1_epi32(int(0xFF000000u));
    auto copy = [&](int j) {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + j),
                         _mm_or_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(src + j)), opaque));
    };
    // Eight pixels a round: at four, the loop's own count and branch keep
    // it a quarter slower than memcpy.
    for (; i + 8 <= n; i += 8) {
        copy(i);
        copy(i + 4);
    }
    for (; i + 4 <= n; i += 4) copy(i);
#endif
    for (; i < n; i++) dst[i] = src[i] | 0xFF000000u;
}

bool setSharpPath(SharpPath p) {
    if (p == SharpPath::Avx2 && !processorHasAvx2()) return false;
    chosen.store(int(p), std::memory_order_relaxed);
    return true;
}

void sharpScale(const uint32_t* src, const SharpAxis& ax, const SharpAxis& ay, int x0, int x1, int y0, int y1,
                uint32_t* dst, int dstPitch) {
    x0 = std::max(x0, 0);
    x1 = std::min(x1, ax.dstLen);
    y0 = std::max(y0, 0);
    y1 = std::min(y1, ay.dstLen);
    if (x0 >= x1 || y0 >= y1 || ax.srcLen <= 0) return;
    const int n = x1 - x0;
    // Rows are scaled by whole source pixels: those of x0 through x1 - 1,
    // from the first one's first output pixel.
    // At 2.25 from the start of a four (build9).
    const int i0 = ax.from[size_t(x0)] & (ninths(ax) ? ~3 : ~0), i1 = ax.from[size_t(x1) - 1];
    const int skip = x0 - ax.start[size_t(i0)];
    // A row's pixels, one before them and room for the stores' overshoot.
    const size_t span = size_t(ax.start[size_t(i1)] - ax.start[size_t(i0)] + ax.step[size_t(i1)]);
    const size_t len = 1 + span + 12 + 4 * size_t(ax.longest);
    // The last two source rows scaled across, by source row, and the edge
    // pixels of one (with one before them).
    std::vector<uint32_t> buf(len * 2 + size_t(i1 - i0 + 2));
    uint32_t* rows[2] = {buf.data() + 1, buf.data() + len + 1};
    uint32_t* edges = buf.data() + 2 * len + 1;
    int held[2] = {-1, -1};
    auto scaled = [&](int sy) -> const uint32_t* {
        for (int k = 0; k < 2; k++)
            if (held[k] == sy) return rows[k] + skip;
        const int k = held[0] < held[1] ? 0 : 1;   // rows go downwards: the upper one goes
        scaleRow(src + size_t(sy) * size_t(ax.srcLen), ax, i0, i1, edges, rows[k]);
        held[k] = sy;
        return rows[k] + skip;
    };
    for (int y = y0; y < y1; y++) {
        uint32_t* out = reinterpret_cast<uint32_t*>(reinterpret_cast<uint8_t*>(dst) + size_t(y) * size_t(dstPitch)) + x0;
        const int sy = ay.from[size_t(y)];
        const uint32_t w = ay.weight[size_t(y)];
        const uint32_t* a = scaled(sy);
        if (w == 0) std::memcpy(out, a, size_t(n) * 4);
        else mixRows(a, scaled(sy + 1), w, n, out);
    }
}

}  // namespace plat
