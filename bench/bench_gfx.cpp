// GIF decoding beside giflib, and compositing a screen of alpha sprites
// beside pixman's OVER, on the same bytes and pixels.
#include "gfx/Decoders.h"
#include "gfx/FancyHelper.h"

#include <benchmark/benchmark.h>
#include <gif_lib.h>
#include <pixman.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<unsigned char>;

// A 640x480, 256-colour picture made by ImageMagick (plasma: a photo-like
// mix of smooth areas and detail).
const Bytes& gifFile() {
    static Bytes bytes = [] {
        Bytes b;
        FILE* p = popen("/usr/bin/convert -size 640x480 -seed 5 plasma:fractal -colors 256 gif:- 2>/dev/null", "r");
        if (!p) return b;
        unsigned char buf[65536];
        size_t n;
        while ((n = fread(buf, 1, sizeof buf, p)) > 0) b.insert(b.end(), buf, buf + n);
        pclose(p);
        return b;
    }();
    return bytes;
}

void BM_GifDecodeOurs(benchmark::State& state) {
    const Bytes& f = gifFile();
    if (f.empty()) { state.SkipWithError("no ImageMagick"); return; }
    for (auto _ : state) {
        plat::Hbitmap bmp;
        uint32_t* px;
        bool t;
        decodeGif(f.data(), int(f.size()), &bmp, &px, &t);
        benchmark::DoNotOptimize(px);
        plat::deleteBitmap(bmp);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(f.size()));
}

struct MemReader { const Bytes* b; size_t pos; };
int readGif(GifFileType* g, GifByteType* out, int n) {
    MemReader* r = static_cast<MemReader*>(g->UserData);
    size_t k = std::min(size_t(n), r->b->size() - r->pos);
    std::memcpy(out, r->b->data() + r->pos, k);
    r->pos += k;
    return int(k);
}

// giflib decodes to indices; the palette lookup into 32-bit pixels is
// added so both produce the same kind of output.
void BM_GifDecodeGiflib(benchmark::State& state) {
    const Bytes& f = gifFile();
    if (f.empty()) { state.SkipWithError("no ImageMagick"); return; }
    std::vector<uint32_t> out;
    for (auto _ : state) {
        MemReader r{&f, 0};
        int err = 0;
        GifFileType* g = DGifOpen(&r, readGif, &err);
        if (!g || DGifSlurp(g) != GIF_OK || g->ImageCount < 1) { state.SkipWithError("giflib failed"); return; }
        const SavedImage& im = g->SavedImages[0];
        ColorMapObject* cm = im.ImageDesc.ColorMap ? im.ImageDesc.ColorMap : g->SColorMap;
        uint32_t table[256] = {};
        for (int i = 0; i < cm->ColorCount; i++)
            table[i] = 0xFF000000u | uint32_t(cm->Colors[i].Red) << 16 | uint32_t(cm->Colors[i].Green) << 8 | cm->Colors[i].Blue;
        int n = im.ImageDesc.Width * im.ImageDesc.Height;
        out.resize(size_t(n));
        for (int i = 0; i < n; i++) out[size_t(i)] = table[im.RasterBits[i]];
        benchmark::DoNotOptimize(out.data());
        DGifCloseFile(g, &err);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(f.size()));
}

// 64x64 sprites: an antialiased disc (opaque inside, translucent rim,
// transparent corners), laid over the whole 640x480 screen with overlap.
constexpr int SW = 64, SH = 64, DW = 640, DH = 480, STEP = 48;

std::vector<uint32_t> spritePixels(bool premultiplied) {
    std::vector<uint32_t> s(SW * SH);
    for (int y = 0; y < SH; y++)
        for (int x = 0; x < SW; x++) {
            double d = std::hypot(x - 31.5, y - 31.5);
            int a = int(std::max(0.0, std::min(1.0, (30.0 - d) / 4.0)) * 255.0 + 0.5);
            int r = 40 + x * 3, g = 200 - y * 2, b = (x * y) & 255;
            if (premultiplied) { r = r * a / 255; g = g * a / 255; b = b * a / 255; }
            s[size_t(y * SW + x)] = uint32_t(a) << 24 | uint32_t(r) << 16 | uint32_t(g) << 8 | uint32_t(b);
        }
    return s;
}

void BM_CompositeScreenOurs(benchmark::State& state) {
    std::vector<uint32_t> sprite = spritePixels(false), dst(DW * DH, 0xFF204060u);
    FancyHelper h;
    h.setSource(sprite.data(), SW, SH);
    lang::Rectangle clip(0, 0, DW, DH);
    int sprites = 0;
    for (auto _ : state) {
        sprites = 0;
        for (int y = 0; y < DH; y += STEP)
            for (int x = 0; x < DW; x += STEP, sprites++) h.composite(dst.data(), DW, DH, x, y, clip);
        benchmark::DoNotOptimize(dst.data());
    }
    state.counters["sprites"] = sprites;
    state.SetItemsProcessed(int64_t(state.iterations()) * sprites);
}

void BM_CompositeScreenPixman(benchmark::State& state) {
    std::vector<uint32_t> sprite = spritePixels(true), dst(DW * DH, 0xFF204060u);
    pixman_image_t* src = pixman_image_create_bits(PIXMAN_a8r8g8b8, SW, SH, sprite.data(), SW * 4);
    pixman_image_t* d = pixman_image_create_bits(PIXMAN_a8r8g8b8, DW, DH, dst.data(), DW * 4);
    int sprites = 0;
    for (auto _ : state) {
        sprites = 0;
        for (int y = 0; y < DH; y += STEP)
            for (int x = 0; x < DW; x += STEP, sprites++)
                pixman_image_composite32(PIXMAN_OP_OVER, src, nullptr, d, 0, 0, 0, 0, x, y,
                                         std::min(SW, DW - x), std::min(SH, DH - y));
        benchmark::DoNotOptimize(dst.data());
    }
    pixman_image_unref(src);
    pixman_image_unref(d);
    state.counters["sprites"] = sprites;
    state.SetItemsProcessed(int64_t(state.iterations()) * sprites);
}

}  // namespace

BENCHMARK(BM_GifDecodeOurs)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_GifDecodeGiflib)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CompositeScreenOurs)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CompositeScreenPixman)->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
