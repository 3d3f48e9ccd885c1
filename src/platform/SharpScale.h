// "Sharp" scaling by a factor that is not whole: each source pixel becomes
// a block of whole output pixels, and only an output row or column that a
// source pixel edge crosses is blended, by the share of it each side
// covers. Pure arithmetic on 32-bit pixels, no SDL: the presenter and its
// tests share it.
#pragma once
#include <cstdint>
#include <vector>

namespace plat {

// One axis: for every output pixel the source pixel at its start and the
// weight (0..256) of the next source pixel, the share of the output pixel
// it covers.
struct SharpAxis {
    int srcLen = 0, dstLen = 0;
    std::vector<int> from;
    std::vector<uint16_t> weight;
    // The same by source pixel: where its output pixels start, how many of
    // them are whole copies of it, and the weight of the next source pixel
    // in the edge pixel after them (0: none, or a share too small to show).
    std::vector<int> start;
    std::vector<uint16_t> whole;
    std::vector<uint16_t> edge;
    std::vector<uint16_t> step;   // all its output pixels: whole ones and the edge
    int longest = 0;   // the most whole pixels of one source pixel
    // When every edge weight is a multiple of 64 (2.25, 4.5...), by source
    // pixel all ones where its edge weight holds 128 (halves) and 64
    // (quarters): the edges then mix by averages. Empty otherwise.
    std::vector<uint32_t> halves, quarters;
};

// srcLen <= dstLen (enlarging only).
SharpAxis makeSharpAxis(int srcLen, int dstLen);

// The output pixels [*d0, *d1) whose value depends on source pixels
// [s0, s1): redrawing just those gives the same picture as redrawing all.
void sharpSpan(const SharpAxis& a, int s0, int s1, int* d0, int* d1);

// (p * (256 - w) + q * w) >> 8 per colour channel, alpha 255.
inline uint32_t sharpMix(uint32_t p, uint32_t q, uint32_t w) {
    const uint32_t v = 256 - w;
    uint32_t rb = ((p & 0xFF00FFu) * v + (q & 0xFF00FFu) * w) >> 8;
    uint32_t g = ((p & 0xFF00u) * v + (q & 0xFF00u) * w) >> 8;
    return 0xFF000000u | (rb & 0xFF00FFu) | (g & 0xFF00u);
}

// Output pixels [x0, x1) x [y0, y1) of the scaled picture, written at
// dst (the picture's top-left pixel; rows dstPitch bytes apart). The
// source is srcW x srcH pixels with rows srcW apart. Rows are scaled
// across first, then blended down; the result is opaque.
void sharpScale(const uint32_t* src, const SharpAxis& ax, const SharpAxis& ay, int x0, int x1, int y0, int y1,
                uint32_t* dst, int dstPitch);

// n pixels copied, opaque whatever their top byte: the whole factors' row
// at 1x, at memcpy speed.
void opaqueRow(const uint32_t* src, int n, uint32_t* dst);

// The vector code the scaler runs: chosen by the processor (Auto), or for
// tests the x86-64 baseline (SSE2; plain code elsewhere) or AVX2. False
// when the processor lacks it. The pixels are the same on every path.
enum class SharpPath { Auto, Baseline, Avx2 };
bool setSharpPath(SharpPath p);

}  // namespace plat
