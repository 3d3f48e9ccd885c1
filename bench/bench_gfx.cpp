// Our picture decoders and compositor beside the libraries a player's
// system already has (giflib, libpng, libjpeg-turbo, pixman), on the same
// bytes and pixels, and full repaints of two screens through the game's
// real canvas on the shipped assets.
//
// Every benchmark is named "<figure>|<side>": side "ours" is our code,
// any other side is a reference for the same figure (scripts/bench.sh
// prints one row per reference with the ratio ours / reference). Before
// timing, each reference's output is checked equal to ours, so both sides
// do the same work; both sides allocate their output every time, as the
// game's decoders must. Times are CPU time; run with repetitions and read
// the medians (the defaults below do that).
#include "Replay.h"
#include "gfx/Decoders.h"
#include "gfx/FancyHelper.h"
#include "gfx/Image.h"
#include "jpeg_reference.h"

#include <benchmark/benchmark.h>
#include <gif_lib.h>
#include <pixman.h>
#include <png.h>

#include <cstdio>   // jpeglib.h needs FILE and size_t first
#include <jpeglib.h>

#include <dirent.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<unsigned char>;
using Pixels = std::vector<uint32_t>;

// Reads in 64 KB blocks until end of file. A file that cannot be opened gives an empty result, the
// same as an empty file; largest() then drops it because it decodes to no pixels.
Bytes readFile(const std::string& path) {
    Bytes b;
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return b;
    unsigned char buf[65536];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) b.insert(b.end(), buf, buf + n);
    std::fclose(f);
    return b;
}

// Collects the command's standard output. The exit status is not looked at, so a command that
// fails without printing anything comes back as empty bytes, which main takes as the sign to leave
// the GIF figures out.
Bytes runCommand(const char* cmd) {
    Bytes b;
    FILE* p = popen(cmd, "r");
    if (!p) return b;
    unsigned char buf[65536];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) b.insert(b.end(), buf, buf + n);
    pclose(p);
    return b;
}

// Our decoder's pixels, for the equality checks.
Pixels decodeOurs(bool (*decode)(const unsigned char*, int, plat::Hbitmap*, uint32_t**, bool*), const Bytes& f,
                  int* w, int* h) {
    plat::Hbitmap bmp = nullptr;
    uint32_t* px = nullptr;
    bool t = false;
    // The decoder's return value is not used: a bitmap handle that is still null, or one without
    // info, stands for failure. In that case the result is empty and *w and *h keep the caller's
    // values.
    decode(f.data(), int(f.size()), &bmp, &px, &t);
    Pixels out;
    plat::BitmapInfo info;
    if (bmp && plat::getBitmapInfo(bmp, &info)) {
        // The pixels are copied out here because the bitmap is deleted before the return.
        out.assign(px, px + size_t(info.width) * size_t(info.height));
        *w = info.width;
        *h = info.height;
    }
    if (bmp) plat::deleteBitmap(bmp);
    return out;
}

// The decoder is a template argument, so each format gets its own benchmark function. Creating and
// deleting the bitmap is inside the timed loop, to match the references, which allocate and free a
// Pixels vector per pass.
template <bool (*decode)(const unsigned char*, int, plat::Hbitmap*, uint32_t**, bool*)>
void BM_DecodeOurs(benchmark::State& state, const Bytes* f) {
    for (auto _ : state) {
        plat::Hbitmap bmp;
        uint32_t* px;
        bool t;
        decode(f->data(), int(f->size()), &bmp, &px, &t);
        benchmark::DoNotOptimize(px);
        plat::deleteBitmap(bmp);
    }
}

// ---- GIF: giflib, with the same gamma 1.5 palette and transparency

struct MemReader { const Bytes* b; size_t pos; };

// giflib's input callback. It returns how many bytes it delivered, and a count below n tells
// giflib the data has ended: with 10 bytes left and n = 255 it copies 10, and the next call
// returns 0.
int readGif(GifFileType* g, GifByteType* out, int n) {
    MemReader* r = static_cast<MemReader*>(g->UserData);
    size_t k = std::min(size_t(n), r->b->size() - r->pos);
    std::memcpy(out, r->b->data() + r->pos, k);
    r->pos += k;
    return int(k);
}

// The first frame as our decoder gives it: an opaque pixel per palette
// entry after gamma, 0 for the transparent index.
bool giflibDecode(const Bytes& f, Pixels* out, int* w, int* h) {
    MemReader r{&f, 0};
    int err = 0;
    GifFileType* g = DGifOpen(&r, readGif, &err);
    if (!g) return false;
    // Slurping decodes every frame into memory owned by g, so the raster and palettes used below
    // are valid only until DGifCloseFile.
    if (DGifSlurp(g) != GIF_OK || g->ImageCount < 1) {
        DGifCloseFile(g, &err);
        return false;
    }
    const SavedImage& im = g->SavedImages[0];
    // A frame's own palette takes precedence over the file's global one.
    ColorMapObject* cm = im.ImageDesc.ColorMap ? im.ImageDesc.ColorMap : g->SColorMap;
    GraphicsControlBlock gcb;
    // A frame without a graphics control block makes the call fail, and the transparent index
    // becomes NO_TRANSPARENT_COLOR, which is negative and so fails the range test below.
    int transparent = DGifSavedExtensionToGCB(g, 0, &gcb) == GIF_OK ? gcb.TransparentColor : NO_TRANSPARENT_COLOR;
    // All 256 entries exist and start at 0, so a pixel index beyond a short palette still reads
    // inside the table and gives 0.
    uint32_t table[256] = {};
    for (int i = 0; cm && i < cm->ColorCount && i < 256; i++)
        table[i] = 0xFF000000u | uint32_t(gifGamma15(cm->Colors[i].Red)) << 16 |
                   uint32_t(gifGamma15(cm->Colors[i].Green)) << 8 | uint32_t(gifGamma15(cm->Colors[i].Blue));
    // This has to follow the palette loop, which would otherwise fill the entry with an opaque
    // colour again.
    if (transparent >= 0 && transparent < 256) table[transparent] = 0;
    *w = g->SWidth;
    *h = g->SHeight;
    out->assign(size_t(g->SWidth) * size_t(g->SHeight), 0u);
    // The benchmark's pictures are single full-screen frames.
    const int fw = std::min(im.ImageDesc.Width, g->SWidth), fh = std::min(im.ImageDesc.Height, g->SHeight);
    for (int y = 0; y < fh; y++) {
        // Source rows are as long as the frame is wide and output rows as long as the screen is
        // wide, so the two offsets are worked out separately.
        const GifByteType* s = im.RasterBits + size_t(y) * size_t(im.ImageDesc.Width);
        uint32_t* d = out->data() + size_t(y) * size_t(g->SWidth);
        for (int x = 0; x < fw; x++) d[x] = table[s[x]];
    }
    DGifCloseFile(g, &err);
    return true;
}

void BM_GifGiflib(benchmark::State& state, const Bytes* f) {
    int w, h;
    Pixels ref, ours = decodeOurs(decodeGif, *f, &w, &h);
    // The check runs once, outside the timing. A failed decode and differing pixels are reported
    // with the same message.
    if (!giflibDecode(*f, &ref, &w, &h) || ref != ours) {
        state.SkipWithError("giflib's pixels differ from ours");
        return;
    }
    for (auto _ : state) {
        // Declared inside the loop so that allocating and freeing the output is timed, as it is
        // for our decoder.
        Pixels out;
        giflibDecode(*f, &out, &w, &h);
        benchmark::DoNotOptimize(out.data());
    }
}

// ---- PNG: libpng reading rows straight into the output

struct PngReader { const Bytes* b; size_t pos; };

// libpng's read callback must deliver exactly n bytes and has no way to return a short count.
// png_error does not return: it jumps to the setjmp in libpngDecode. As pos never passes the size,
// the subtraction cannot wrap.
void readPng(png_structp png, png_bytep out, png_size_t n) {
    PngReader* r = static_cast<PngReader*>(png_get_io_ptr(png));
    if (n > r->b->size() - r->pos) png_error(png, "read past the end");
    std::memcpy(out, r->b->data() + r->pos, n);
    r->pos += n;
}

bool libpngDecode(const Bytes& f, Pixels* out, int* w, int* h) {
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    PngReader r{&f, 0};
    // Declared ahead of setjmp so that a jump back from an error does not skip over its
    // destructor.
    std::vector<png_bytep> rows;
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        return false;
    }
    png_set_read_fn(png, &r, readPng);
    png_read_info(png, info);
    // These transforms bring each kind of PNG to four 8-bit channels: 16-bit samples are cut to 8,
    // palettes, low-depth grey and transparency chunks are expanded, grey becomes RGB, and
    // pictures without alpha get 0xFF. The byte order B, G, R, A reads as 0xAARRGGBB on a
    // little-endian machine.
    png_set_strip_16(png);
    png_set_expand(png);
    png_set_bgr(png);
    png_set_gray_to_rgb(png);
    png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
    // Must come after the transforms and before any row is read, since it settles the row layout
    // they lead to.
    png_read_update_info(png, info);
    *w = int(png_get_image_width(png, info));
    *h = int(png_get_image_height(png, info));
    out->assign(size_t(*w) * size_t(*h), 0u);
    rows.resize(size_t(*h));
    // Row pointers are taken only after assign has sized the output, because assign may move its
    // storage. png_read_image takes them all at once so that it can do the passes of an interlaced
    // picture itself.
    for (int y = 0; y < *h; y++) rows[size_t(y)] = reinterpret_cast<png_bytep>(out->data() + size_t(y) * size_t(*w));
    png_read_image(png, rows.data());
    png_read_end(png, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    return true;
}

void BM_PngLibpng(benchmark::State& state, const Bytes* f) {
    int w, h;
    Pixels ref, ours = decodeOurs(decodePng, *f, &w, &h);
    if (!libpngDecode(*f, &ref, &w, &h) || ref != ours) {
        state.SkipWithError("libpng's pixels differ from ours");
        return;
    }
    for (auto _ : state) {
        Pixels out;
        libpngDecode(*f, &out, &w, &h);
        benchmark::DoNotOptimize(out.data());
    }
}

// ---- JPEG: libjpeg-turbo's fastest plain use, BGRA into the output

bool turboDecode(const Bytes& f, Pixels* out, int* w, int* h) {
    jpeg_decompress_struct cinfo;
    jpeg_error_mgr err;
    // The error manager is set before jpeg_create_decompress, which can already report through it.
    cinfo.err = jpeg_std_error(&err);   // the benchmark's files are good
    jpeg_create_decompress(&cinfo);
    jpeg_mem_src(&cinfo, f.data(), (unsigned long)f.size());
    jpeg_read_header(&cinfo, TRUE);
    // Set between reading the header, which picks a default colour space, and starting the
    // decompression, which fixes it. This libjpeg-turbo extension writes alpha as 0xFF, so no
    // second pass over the pixels is needed.
    cinfo.out_color_space = JCS_EXT_BGRA;
    jpeg_start_decompress(&cinfo);
    *w = int(cinfo.output_width);
    *h = int(cinfo.output_height);
    out->assign(size_t(*w) * size_t(*h), 0u);
    JSAMPROW rows[16];
    // jpeg_read_scanlines may deliver fewer rows than asked for, so the loop goes by
    // output_scanline and sets the row pointers afresh each time. Near the end of a 480-row
    // picture, at y = 472, n is 8.
    while (cinfo.output_scanline < cinfo.output_height) {
        int y = int(cinfo.output_scanline), n = std::min(16, *h - y);
        for (int i = 0; i < n; i++) rows[i] = reinterpret_cast<JSAMPROW>(out->data() + size_t(y + i) * size_t(*w));
        jpeg_read_scanlines(&cinfo, rows, JDIMENSION(n));
    }
    jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
    return true;
}

void BM_JpegTurbo(benchmark::State& state, const Bytes* f) {
    int w, h;
    Pixels ref, ours = decodeOurs(decodeJpeg, *f, &w, &h);
    if (!turboDecode(*f, &ref, &w, &h) || ref != ours) {
        state.SkipWithError("libjpeg-turbo's pixels differ from ours");
        return;
    }
    for (auto _ : state) {
        Pixels out;
        turboDecode(*f, &out, &w, &h);
        benchmark::DoNotOptimize(out.data());
    }
}

// Our decoder before it decoded into the bitmap (one RGB row per call).
void BM_JpegBefore(benchmark::State& state, const Bytes* f) {
    for (auto _ : state) {
        JpegReferenceImage out;
        decodeJpegReference(f->data(), int(f->size()), &out);
        benchmark::DoNotOptimize(out.pixels.data());
    }
}

// ---- compositing
//
// Workloads: an antialiased 64x64 disc laid over the whole 640x480 screen
// (140 sprites: opaque inside, a translucent rim, clear corners), and 320
// sprites of 32x32 and 160x120 with soft alpha (a glow: translucent almost
// everywhere) at random places. Each at opacity 1 and 1/2. Before timing,
// our output is checked against the table reference (exact), and against
// pixman on the same places with hard-edged sprites (alpha 0 or 255),
// where both must give the source or the destination unchanged.

struct Placed { int x, y, sprite; };

struct Workload {
    const char* name;
    std::vector<Pixels> straight, premultiplied, hard;   // per sprite shape
    std::vector<int> w, h;
    std::vector<Placed> at;
};

constexpr int DW = 640, DH = 480;

Pixels spriteOf(int sw, int sh, bool soft, bool premultiplied, bool hard) {
    Pixels s(size_t(sw) * size_t(sh));
    const double cx = (sw - 1) / 2.0, cy = (sh - 1) / 2.0, r = std::min(sw, sh) / 2.0 - 2;
    for (int y = 0; y < sh; y++)
        for (int x = 0; x < sw; x++) {
            double d = std::hypot((x - cx) * std::min(sw, sh) / sw, (y - cy) * std::min(sw, sh) / sh);
            double k = soft ? std::max(0.0, std::min(1.0, 1.0 - d / (r + 2))) : std::max(0.0, std::min(1.0, (r - d) / 4.0));
            int a = int(k * 255.0 + 0.5);
            if (hard) a = a >= 128 ? 255 : 0;
            int cr = 40 + (x * 3) % 200, cg = 200 - (y * 2) % 180, cb = (x * y) & 255;
            if (premultiplied || hard) { cr = cr * a / 255; cg = cg * a / 255; cb = cb * a / 255; }
            s[size_t(y * sw + x)] = uint32_t(a) << 24 | uint32_t(cr) << 16 | uint32_t(cg) << 8 | uint32_t(cb);
        }
    return s;
}

Workload makeWorkload(bool soft) {
    Workload w;
    w.name = soft ? "320 soft sprites 32x32, 160x120" : "140 discs 64x64";
    auto shape = [&](int sw, int sh) {
        w.straight.push_back(spriteOf(sw, sh, soft, false, false));
        w.premultiplied.push_back(spriteOf(sw, sh, soft, true, false));
        w.hard.push_back(spriteOf(sw, sh, soft, false, true));
        w.w.push_back(sw);
        w.h.push_back(sh);
    };
    if (soft) {
        shape(32, 32);
        shape(160, 120);
        uint32_t seed = 12345;
        auto next = [&seed]() { seed = seed * 1103515245u + 12345u; return int(seed >> 8); };
        // Wholly inside the screen, so pixman draws exactly the same pixels.
        for (int i = 0; i < 320; i++) {
            int k = i % 8 == 0 ? 1 : 0;   // one large for seven small
            w.at.push_back({next() % (DW - w.w[size_t(k)] + 1), next() % (DH - w.h[size_t(k)] + 1), k});
        }
    } else {
        shape(64, 64);
        for (int y = 0; y < DH; y += 48)
            for (int x = 0; x < DW; x += 48) w.at.push_back({x, y, 0});
    }
    return w;
}

const Workload& workload(bool soft) {
    static const Workload disc = makeWorkload(false), glow = makeWorkload(true);
    return soft ? glow : disc;
}

// Output buffers as the game's: plain malloc'd pixels, for every side alike.
struct Buffer {
    uint32_t* px;
    Buffer() : px(static_cast<uint32_t*>(std::malloc(size_t(DW) * DH * 4))) { reset(); }
    ~Buffer() { std::free(px); }
    Buffer(const Buffer&) = delete;
    Buffer& operator=(const Buffer&) = delete;
    void reset() { std::fill(px, px + DW * DH, 0xFF204060u); }
    bool operator==(const Buffer& o) const { return std::equal(px, px + DW * DH, o.px); }
};

void compositeOurs(const Workload& w, const std::vector<Pixels>& sprites, int opacity, uint32_t* dst, bool reference) {
    FancyHelper h;
    h.setScales(opacity, 128, 128, 128);
    lang::Rectangle clip(0, 0, DW, DH);
    for (const Placed& p : w.at) {
        h.setSource(sprites[size_t(p.sprite)].data(), w.w[size_t(p.sprite)], w.h[size_t(p.sprite)]);
        if (reference) h.compositeReference(dst, DW, DH, p.x, p.y, clip);
        else h.composite(dst, DW, DH, p.x, p.y, clip);
    }
}

struct PixmanSide {
    std::vector<pixman_image_t*> src;
    pixman_image_t* mask = nullptr;
    PixmanSide(const std::vector<Pixels>& sprites, const Workload& w, int opacity) {
        for (size_t i = 0; i < sprites.size(); i++)
            src.push_back(pixman_image_create_bits(PIXMAN_a8r8g8b8, w.w[i], w.h[i],
                                                   const_cast<uint32_t*>(sprites[i].data()), w.w[i] * 4));
        if (opacity != 128) {
            pixman_color_t c = {0, 0, 0, uint16_t(std::min(opacity, 128) * 65535 / 128)};
            mask = pixman_image_create_solid_fill(&c);
        }
    }
    ~PixmanSide() {
        for (pixman_image_t* i : src) pixman_image_unref(i);
        if (mask) pixman_image_unref(mask);
    }
    void draw(const Workload& w, pixman_image_t* d) const {
        for (const Placed& p : w.at)
            pixman_image_composite32(PIXMAN_OP_OVER, src[size_t(p.sprite)], mask, d, 0, 0, 0, 0, p.x, p.y,
                                     std::min(w.w[size_t(p.sprite)], DW - p.x), std::min(w.h[size_t(p.sprite)], DH - p.y));
    }
};

// Which of pixman's implementations draws OVER here: the highest one
// PIXMAN_DISABLE leaves (pixman 0.42 honours "mmx", "sse2", "ssse3",
// "fast"; its SSSE3 code has no OVER, so SSE2 draws it).
std::string pixmanPath() {
    std::string off = std::getenv("PIXMAN_DISABLE") ? std::getenv("PIXMAN_DISABLE") : "";
    auto disabled = [&off](const char* n) {
        std::string padded = " " + off + " ";
        return padded.find(std::string(" ") + n + " ") != std::string::npos;
    };
#if defined(__x86_64__)
    if (!disabled("sse2")) return "sse2";
    if (!disabled("mmx")) return "mmx";
#endif
    return disabled("fast") ? "general C" : "C";
}

// Ours on `path`, checked against the reference first.
void BM_CompositeOurs(benchmark::State& state, CompositePath path, bool soft, int opacity) {
    if (!FancyHelper::forcePath(path)) {
        state.SkipWithError("this processor cannot run the path");
        return;
    }
    const Workload& w = workload(soft);
    Buffer ref, dst;
    compositeOurs(w, w.straight, opacity, ref.px, true);
    compositeOurs(w, w.straight, opacity, dst.px, false);
    if (!(dst == ref)) {
        state.SkipWithError("the path's pixels differ from the table reference");
        FancyHelper::forcePath(CompositePath::Auto);
        return;
    }
    state.SetLabel(FancyHelper::pathName(FancyHelper::currentPath()));
    for (auto _ : state) {
        compositeOurs(w, w.straight, opacity, dst.px, false);
        benchmark::DoNotOptimize(dst.px);
    }
    FancyHelper::forcePath(CompositePath::Auto);
}

// The table reference itself, as the game drew before the vector paths.
void BM_CompositeTable(benchmark::State& state, bool soft, int opacity) {
    const Workload& w = workload(soft);
    Buffer dst;
    for (auto _ : state) {
        compositeOurs(w, w.straight, opacity, dst.px, true);
        benchmark::DoNotOptimize(dst.px);
    }
}

void BM_CompositePixman(benchmark::State& state, bool soft, int opacity) {
    const Workload& w = workload(soft);
    // Hard edges first: there pixman and we must agree exactly.
    {
        Buffer ours, theirs;
        compositeOurs(w, w.hard, 128, ours.px, false);
        pixman_image_t* d = pixman_image_create_bits(PIXMAN_a8r8g8b8, DW, DH, theirs.px, DW * 4);
        PixmanSide(w.hard, w, 128).draw(w, d);
        pixman_image_unref(d);
        if (!(ours == theirs)) {
            state.SkipWithError("pixman's pixels differ from ours on hard-edged sprites");
            return;
        }
    }
    Buffer dst;
    pixman_image_t* d = pixman_image_create_bits(PIXMAN_a8r8g8b8, DW, DH, dst.px, DW * 4);
    PixmanSide side(w.premultiplied, w, opacity);
    state.SetLabel("pixman " + pixmanPath());
    for (auto _ : state) {
        side.draw(w, d);
        benchmark::DoNotOptimize(dst.px);
    }
    pixman_image_unref(d);
}

// ---- full repaints through the game's canvas on the shipped assets

struct Screen {
    // A non-null replay means the setup was tried; ok says whether it succeeded. A failed setup is
    // therefore not repeated.
    replay::Replay* replay = nullptr;
    bool ok = false;
};

// The title as the game starts, or a game a minute in.
Screen* screen(bool playing) {
    // One of each for the whole process, so repetitions of a benchmark reuse the game instead of
    // playing it up to this point again.
    static Screen title, play;
    Screen& s = playing ? play : title;
    if (s.replay) return &s;
    replay::Config c;
    c.seed = 4242;
    s.replay = new replay::Replay(c);
    if (!s.replay->configured()) return &s;
    if (playing) {
        s.replay->pressStart();
        s.replay->run(60 * 30);
        // The game may have left the playing state by then; ok stays false and BM_Repaint skips
        // with an error.
        if (s.replay->game()->getGameState() != QuadrillCanvas::PLAYING) return &s;
    } else {
        s.replay->run(30);
    }
    // repaint() and writePpm() have 640x480 written into them, so this size must change together
    // with theirs.
    s.replay->game()->setBufferSize(640, 480);
    s.ok = s.replay->game()->getBackBuffer() && s.replay->game()->getBackBuffer()->getPixels();
    return &s;
}

Pixels repaint(Screen* s) {
    QuadrillCanvas* g = s->replay->game();
    g->invalidate(nullptr);
    g->paintSprites();
    const uint32_t* px = g->getBackBuffer()->getPixels();
    // Returns a copy, because the next repaint draws into the same back buffer and the two results
    // are compared.
    return Pixels(px, px + 640 * 480);
}

void writePpm(const std::string& path, const Pixels& p) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return;
    std::fprintf(f, "P6\n640 480\n255\n");
    for (uint32_t v : p) {
        // PPM stores red, green, blue in that order; alpha is dropped.
        unsigned char rgb[3] = {(unsigned char)(v >> 16), (unsigned char)(v >> 8), (unsigned char)v};
        std::fwrite(rgb, 1, 3, f);
    }
    std::fclose(f);
}

void BM_Repaint(benchmark::State& state, bool playing, CompositePath path) {
    Screen* s = screen(playing);
    if (!s->ok) {
        state.SkipWithError("the game did not reach the screen (are the assets built?)");
        return;
    }
    // The screen must come out the same whichever compositor draws it.
    FancyHelper::forcePath(CompositePath::Reference);
    // The reference path draws first, and its copy is what the path under test has to match pixel
    // for pixel.
    Pixels ref = repaint(s);
    if (!FancyHelper::forcePath(path)) {
        state.SkipWithError("this processor cannot run the path");
        return;
    }
    Pixels now = repaint(s);
    if (now != ref) {
        state.SkipWithError("the compositor paths drew different screens");
        FancyHelper::forcePath(CompositePath::Auto);
        return;
    }
    if (const char* dir = std::getenv("QUADRILL_BENCH_SCREENS"))
        writePpm(std::string(dir) + (playing ? "/play.ppm" : "/title.ppm"), now);
    state.SetLabel(FancyHelper::pathName(FancyHelper::currentPath()));
    QuadrillCanvas* g = s->replay->game();
    for (auto _ : state) {
        g->invalidate(nullptr);
        g->paintSprites();
        // Makes the compiler treat the painted memory as read, so the drawing cannot be optimised
        // away.
        benchmark::ClobberMemory();
    }
    FancyHelper::forcePath(CompositePath::Auto);
}

// ---- the files

std::string artDir() {
    // The environment variable wins over the directory compiled in through the macro of the same
    // name.
    const char* d = std::getenv("QUADRILL_ART_DIR");
    return d ? d : QUADRILL_ART_DIR;
}

struct Picture {
    std::string name;
    Bytes bytes;
    int pixels;
};

// The asset build's pictures of one format, largest first.
std::vector<Picture> largest(const char* ext, bool (*decode)(const unsigned char*, int, plat::Hbitmap*, uint32_t**, bool*),
                             size_t count) {
    std::vector<Picture> out;
    std::string dir = artDir();
    if (DIR* d = opendir(dir.c_str())) {
        while (dirent* e = readdir(d)) {
            std::string n = e->d_name;
            // The length test rejects a name that is nothing but the extension, and it also keeps
            // the subtraction after it from wrapping below zero. The match is case-sensitive.
            if (n.size() <= std::strlen(ext) || n.compare(n.size() - std::strlen(ext), std::string::npos, ext) != 0) continue;
            Picture p{n.substr(0, n.size() - std::strlen(ext)), readFile(dir + "/" + n), 0};
            // Starting from zero matters: a file that does not decode leaves both untouched, its
            // pixel count is 0, and it is not added.
            int w = 0, h = 0;
            decodeOurs(decode, p.bytes, &w, &h);
            p.pixels = w * h;
            p.name += " " + std::to_string(w) + "x" + std::to_string(h);
            if (p.pixels > 0) out.push_back(std::move(p));
        }
        closedir(d);
    }
    std::sort(out.begin(), out.end(), [](const Picture& a, const Picture& b) { return a.pixels > b.pixels; });
    if (out.size() > count) out.resize(count);
    return out;
}

// The arguments are copied into the registration and used only when the benchmarks run, so
// whatever a pointer argument points to must live until then.
template <class F, class... A>
void add(const std::string& name, F f, A... args) {
    benchmark::RegisterBenchmark(name.c_str(), f, args...)->Unit(benchmark::kMicrosecond);
}

}  // namespace

int main(int argc, char** argv) {
    setenv("SDL_VIDEODRIVER", "dummy", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    // Medians of repetitions unless told otherwise.
    std::vector<char*> args(argv, argv + argc);
    bool reps = false;
    for (int i = 1; i < argc; i++)
        if (std::strncmp(argv[i], "--benchmark_repetitions", 23) == 0) reps = true;
    static char repetitions[] = "--benchmark_repetitions=7";
    static char aggregates[] = "--benchmark_report_aggregates_only=true";
    if (!reps) {
        args.push_back(repetitions);
        args.push_back(aggregates);
    }
    int n = int(args.size());
    benchmark::Initialize(&n, args.data());
    if (benchmark::ReportUnrecognizedArguments(n, args.data())) return 1;

    static Bytes gif = runCommand("/usr/bin/convert -size 640x480 -seed 5 plasma:fractal -colors 256 gif:- 2>/dev/null");
    static std::vector<Picture> pngs = largest(".png", decodePng, 3);
    static std::vector<Picture> jpegs = largest(".jpg", decodeJpeg, 3);

    if (!gif.empty()) {
        add("gif plasma 640x480|ours", BM_DecodeOurs<decodeGif>, &gif);
        add("gif plasma 640x480|giflib", BM_GifGiflib, &gif);
    }
    for (const Picture& p : pngs) {
        add("png " + p.name + "|ours", BM_DecodeOurs<decodePng>, &p.bytes);
        add("png " + p.name + "|libpng", BM_PngLibpng, &p.bytes);
    }
    for (const Picture& p : jpegs) {
        add("jpeg " + p.name + "|ours", BM_DecodeOurs<decodeJpeg>, &p.bytes);
        add("jpeg " + p.name + "|libjpeg-turbo", BM_JpegTurbo, &p.bytes);
        add("jpeg " + p.name + "|before (RGB rows)", BM_JpegBefore, &p.bytes);
    }
    // "<figure>|<side>|<workload>": one row per workload. pixman runs
    // whichever path PIXMAN_DISABLE leaves it (scripts/bench.sh runs this
    // once as it is and once with only pixman's C code), and each of our
    // paths is set beside the pixman path of the same instruction set.
    const std::string px = pixmanPath();
    std::vector<CompositePath> mine;
    if (px == "sse2") mine = {CompositePath::Sse2, CompositePath::Ssse3, CompositePath::Avx2};
    else if (px == "C" || px == "general C") mine = {CompositePath::Portable};
    for (bool soft : {false, true})
        for (int opacity : {128, 64}) {
            std::string what = std::string(workload(soft).name) + (opacity == 128 ? "" : ", opacity 1/2");
            for (CompositePath p : mine) {
                std::string fig = std::string("composite ") + FancyHelper::pathName(p);
                add(fig + "|ours|" + what, BM_CompositeOurs, p, soft, opacity);
                add(fig + "|pixman " + px + "|" + what, BM_CompositePixman, soft, opacity);
                if (p == CompositePath::Portable) add(fig + "|table|" + what, BM_CompositeTable, soft, opacity);
            }
        }
    add("repaint title 640x480|ours", BM_Repaint, false, CompositePath::Auto);
    add("repaint title 640x480|before (table)", BM_Repaint, false, CompositePath::Reference);
    add("repaint play screen 640x480|ours", BM_Repaint, true, CompositePath::Auto);
    add("repaint play screen 640x480|before (table)", BM_Repaint, true, CompositePath::Reference);

    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
