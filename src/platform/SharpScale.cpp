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

// ---- AVX2: eight pixels at a time where the processor has it; the same
// arithmetic as the SSE2 code (lane for lane the in-lane unpacks match).
#if defined(QUADRILL_SHARP_AVX2)
namespace avx2 {

__attribute__((target("avx2"))) inline __m256i mix8(__m256i p, __m256i q, __m256i wlo, __m256i whi) {
    const __m256i z = _mm256_setzero_si256(), full = _mm256_set1_epi16(256);
    __m256i lo = _mm256_add_epi16(_mm256_mullo_epi16(_mm256_unpacklo_epi8(p, z), _mm256_sub_epi16(full, wlo)),
                                  _mm256_mullo_epi16(_mm256_unpacklo_epi8(q, z), wlo));
    __m256i hi = _mm256_add_epi16(_mm256_mullo_epi16(_mm256_unpackhi_epi8(p, z), _mm256_sub_epi16(full, whi)),
                                  _mm256_mullo_epi16(_mm256_unpackhi_epi8(q, z), whi));
    __m256i r = _mm256_packus_epi16(_mm256_srli_epi16(lo, 8), _mm256_srli_epi16(hi, 8));
    return _mm256_or_si256(r, _mm256_set1_epi32(int(0xFF000000u)));
}

// The edge pixels of r[0..n), as many as go by eights (r[k + 8] must lie
// below r[left]); returns how many.
__attribute__((target("avx2"))) int mixEdges(const uint32_t* r, const uint16_t* ew, int n, int left, uint32_t* edges) {
    int k = 0;
    for (; k + 8 <= n && k + 8 < left; k += 8) {
        const __m256i p = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(r + k));
        const __m256i q = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(r + k + 1));
        __m256i w = _mm256_cvtepu16_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(ew + k)));
        w = _mm256_or_si256(w, _mm256_slli_epi32(w, 16));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(edges + k),
                            mix8(p, q, _mm256_unpacklo_epi32(w, w), _mm256_unpackhi_epi32(w, w)));
    }
    return k;
}

// Two rows mixed by eights; returns how many pixels.
__attribute__((target("avx2"))) int mixRows(const uint32_t* a, const uint32_t* b, uint32_t w, int n, uint32_t* out) {
    const __m256i wv = _mm256_set1_epi16(short(w));
    int i = 0;
    for (; i + 8 <= n; i += 8)
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i),
                            mix8(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(a + i)),
                                 _mm256_loadu_si256(reinterpret_cast<const __m256i*>(b + i)), wv, wv));
    return i;
}

}  // namespace avx2
#else
namespace avx2 {
int mixEdges(const uint32_t*, const uint16_t*, int, int, uint32_t*) { return 0; }
int mixRows(const uint32_t*, const uint32_t*, uint32_t, int, uint32_t*) { return 0; }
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

// Each of n source pixels as its run of whole pixels, by fixed-width
// stores which the next run overwrites where they reach past this one's,
// and its last pixel as its edge pixel (the same pixel when it has none).
template <int STORES>
void expand(const uint32_t* r, const uint32_t* edges, const uint16_t* step, int n, uint32_t* o, int stores = STORES) {
    if (STORES) stores = STORES;
    int k = 0;
#if defined(__SSE2__)
    if (STORES == 1) {
        // Two source pixels a load.
        const __m128i opaque = _mm_set1_epi32(int(0xFF000000u));
        for (; k + 2 <= n; k += 2) {
            const __m128i pp = _mm_or_si128(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(r + k)), opaque);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(o), _mm_shuffle_epi32(pp, 0x00));
            o += step[k];
            o[-1] = edges[k];
            _mm_storeu_si128(reinterpret_cast<__m128i*>(o), _mm_shuffle_epi32(pp, 0x55));
            o += step[k + 1];
            o[-1] = edges[k + 1];
        }
    }
#endif
    for (; k < n; k++) {
#if defined(__SSE2__)
        const __m128i v = _mm_set1_epi32(int(r[k] | 0xFF000000u));
        for (int j = 0; j < stores; j++) _mm_storeu_si128(reinterpret_cast<__m128i*>(o + 4 * j), v);
#else
        for (int j = 0; j < 4 * stores; j++) o[j] = r[k] | 0xFF000000u;
#endif
        o += step[k];
        o[-1] = edges[k];
    }
}

// Source pixels [i0, i1] of one row across, into out (their first output
// pixel at out[0]; room for 4 * stores pixels past the last). The edge
// pixels are mixed first, four at a time, then the runs are stored.
void scaleRow(const uint32_t* row, const SharpAxis& ax, int i0, int i1, int stores, uint32_t* edges, uint32_t* out) {
    const int n = i1 - i0 + 1, S = ax.srcLen;
    const uint32_t* r = row + i0;
    const uint16_t* ew = ax.edge.data() + i0;
    int k = useAvx2() ? avx2::mixEdges(r, ew, n, S - i0, edges) : 0;
#if defined(__SSE2__)
    const __m128i z = _mm_setzero_si128(), full = _mm_set1_epi16(256), opaque = _mm_set1_epi32(int(0xFF000000u));
    // r[k + 4] is read: it must lie in the row.
    for (; k + 4 <= n && i0 + k + 4 < S; k += 4) {
        const __m128i p = _mm_loadu_si128(reinterpret_cast<const __m128i*>(r + k));
        const __m128i q = _mm_loadu_si128(reinterpret_cast<const __m128i*>(r + k + 1));
        __m128i w = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(ew + k));
        w = _mm_unpacklo_epi16(w, w);
        const __m128i wlo = _mm_unpacklo_epi32(w, w), whi = _mm_unpackhi_epi32(w, w);
        // At most 255 * 256 in a lane, as in sharpMix.
        __m128i lo = _mm_add_epi16(_mm_mullo_epi16(_mm_unpacklo_epi8(p, z), _mm_sub_epi16(full, wlo)),
                                   _mm_mullo_epi16(_mm_unpacklo_epi8(q, z), wlo));
        __m128i hi = _mm_add_epi16(_mm_mullo_epi16(_mm_unpackhi_epi8(p, z), _mm_sub_epi16(full, whi)),
                                   _mm_mullo_epi16(_mm_unpackhi_epi8(q, z), whi));
        __m128i e = _mm_packus_epi16(_mm_srli_epi16(lo, 8), _mm_srli_epi16(hi, 8));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(edges + k), _mm_or_si128(e, opaque));
    }
#endif
    for (; k < n; k++) edges[k] = ew[k] ? sharpMix(r[k], r[k + 1], ew[k]) : (r[k] | 0xFF000000u);
    const uint16_t* step = ax.step.data() + i0;
    if (stores == 1) expand<1>(r, edges, step, n, out);
    else if (stores == 2) expand<2>(r, edges, step, n, out);
    else expand<0>(r, edges, step, n, out, stores);
}

// Two scaled rows mixed, n pixels.
void mixRows(const uint32_t* a, const uint32_t* b, uint32_t w, int n, uint32_t* out) {
    int i = useAvx2() ? avx2::mixRows(a, b, w, n, out) : 0;
#if defined(__SSE2__)
    const __m128i z = _mm_setzero_si128(), wv = _mm_set1_epi16(short(w)), vv = _mm_set1_epi16(short(256 - w));
    const __m128i opaque = _mm_set1_epi32(int(0xFF000000u));
    for (; i + 4 <= n; i += 4) {
        __m128i p = _mm_loadu_si128(reinterpret_cast<const __m128i*>(a + i));
        __m128i q = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + i));
        // The products stay below 65536: 255 * 256 at most.
        __m128i lo = _mm_add_epi16(_mm_mullo_epi16(_mm_unpacklo_epi8(p, z), vv), _mm_mullo_epi16(_mm_unpacklo_epi8(q, z), wv));
        __m128i hi = _mm_add_epi16(_mm_mullo_epi16(_mm_unpackhi_epi8(p, z), vv), _mm_mullo_epi16(_mm_unpackhi_epi8(q, z), wv));
        __m128i r = _mm_packus_epi16(_mm_srli_epi16(lo, 8), _mm_srli_epi16(hi, 8));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm_or_si128(r, opaque));
    }
#endif
    for (; i < n; i++) out[i] = sharpMix(a[i], b[i], w);
}

}  // namespace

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
    const int i0 = ax.from[size_t(x0)], i1 = ax.from[size_t(x1) - 1];
    const int skip = x0 - ax.start[size_t(i0)];
    const int stores = std::max(1, (ax.longest + 3) / 4);
    const size_t len = size_t(ax.start[size_t(i1)] - ax.start[size_t(i0)] + ax.whole[size_t(i1)] + 1 + 4 * stores);
    // The last two source rows scaled across, by source row, and the edge pixels of one.
    std::vector<uint32_t> buf(len * 2 + size_t(i1 - i0 + 1));
    uint32_t* rows[2] = {buf.data(), buf.data() + len};
    uint32_t* edges = buf.data() + 2 * len;
    int held[2] = {-1, -1};
    auto scaled = [&](int sy) -> const uint32_t* {
        for (int k = 0; k < 2; k++)
            if (held[k] == sy) return rows[k] + skip;
        const int k = held[0] < held[1] ? 0 : 1;   // rows go downwards: the upper one goes
        scaleRow(src + size_t(sy) * size_t(ax.srcLen), ax, i0, i1, stores, edges, rows[k]);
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
