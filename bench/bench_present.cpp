// What presenting a whole 640x480 frame costs at 1x, 2x, 3x and at the
// 2.25 and 4.5 of 1080p and 4K full screen (sharp scaling), each beside a
// memcpy of the output frame's bytes, and what rendering that frame
// costs: compositing a screen of alpha sprites and copying it into the
// window, as the render thread does. Presentation runs on SDL's dummy video driver
// with the software renderer unless SDL_VIDEODRIVER says otherwise (under
// Xvfb: SDL_VIDEODRIVER=x11 adds the X server's share).
#include "gfx/FancyHelper.h"
#include "lang/Geometry.h"
#include "platform/Gdi.h"
#include "platform/SharpScale.h"
#include "platform/Window.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr int W = 640, H = 480, CELL = 26;

plat::LResult proc(plat::Hwnd h, uint32_t m, plat::WParam wp, plat::LParam lp) {
    return plat::defWindowProc(h, m, wp, lp);
}

// The frame window, shown, and a memory DC holding a composed frame.
struct Scene {
    plat::Hwnd window = nullptr;
    plat::Hdc memory = nullptr;
    uint32_t* pixels = nullptr;
    std::vector<uint32_t> sprite;
    Scene() {
        plat::WndClass wc;
        wc.proc = proc;
        wc.name = "BENCHWND";
        plat::registerClass(wc);
        window = plat::createWindow(0, "BENCHWND", "bench", plat::WS_POPUP | plat::WS_CAPTION, 0, 0, W, H,
                                    nullptr, nullptr);
        if (window) plat::showWindow(window, plat::SW_SHOW);
        memory = plat::createCompatibleDC(nullptr);
        plat::Hbitmap bm = plat::createDIBSection(W, H, &pixels);
        plat::selectBitmap(memory, bm);
        // A round alpha block, like the board's.
        sprite.resize(CELL * CELL);
        for (int y = 0; y < CELL; y++)
            for (int x = 0; x < CELL; x++) {
                double d = std::hypot(x - 12.5, y - 12.5);
                int a = int(std::clamp((12.0 - d) / 2.0, 0.0, 1.0) * 255.0 + 0.5);
                sprite[size_t(y * CELL + x)] = uint32_t(a) << 24 | uint32_t(40 + x * 7) << 16 | uint32_t(200 - y * 5) << 8 | 90u;
            }
        pump();
    }
    void pump() {
        plat::Msg m;
        while (plat::peekMessage(&m, nullptr, 0, 0, plat::PM_REMOVE)) plat::dispatchMessage(&m);
        plat::presentWindows();
    }
    // A whole frame: background, a screen of sprites, into the window.
    void render() {
        for (int i = 0; i < W * H; i++) pixels[i] = 0xFF202848u;
        FancyHelper h;
        h.setSource(sprite.data(), CELL, CELL);
        lang::Rectangle clip(0, 0, W, H);
        for (int y = 0; y < H; y += CELL)
            for (int x = 0; x < W; x += CELL) h.composite(pixels, W, H, x, y, clip);
        plat::Hdc dc = plat::getDC(window);
        plat::bitBlt(dc, 0, 0, W, H, memory, 0, 0);
        plat::releaseDC(window, dc);
    }
};

Scene& scene() {
    static Scene* s = new Scene;
    return *s;
}

void BM_RenderFrame(benchmark::State& state) {
    Scene& s = scene();
    for (auto _ : state) s.render();
    s.pump();
}

// Presenting the whole frame into a view of w x h, on the scaler's path
// chosen by the processor or on the one asked for.
void BM_PresentFrame(benchmark::State& state, int vw, int vh, plat::SharpPath path) {
    Scene& s = scene();
    if (!plat::setSharpPath(path)) {
        state.SkipWithError("the processor lacks this path");
        return;
    }
    plat::setViewSize(s.window, vw, vh);
    s.pump();
    s.render();
    plat::Hdc dc = plat::getDC(s.window);
    for (auto _ : state) {
        state.PauseTiming();
        plat::bitBlt(dc, 0, 0, W, H, s.memory, 0, 0);   // all of it changed
        state.ResumeTiming();
        plat::presentWindows();
    }
    plat::releaseDC(s.window, dc);
    plat::setSharpPath(plat::SharpPath::Auto);
    // A label, not a counter: a counter on only some benchmarks stops the
    // CSV output (scripts/bench.sh reads it).
    char scale[32];
    std::snprintf(scale, sizeof scale, "scale %.2f", std::min(double(vw) / W, double(vh) / H));
    state.SetLabel(scale);
}

}  // namespace

// The yardstick: the output frame's bytes copied once, malloc'd buffers.
void BM_Memcpy(benchmark::State& state, int vw, int vh) {
    const size_t bytes = size_t(vw) * size_t(vh) * 4;
    auto* a = static_cast<unsigned char*>(std::malloc(bytes));
    auto* b = static_cast<unsigned char*>(std::malloc(bytes));
    if (!a || !b) {
        state.SkipWithError("out of memory");
    } else {
        std::memset(a, 1, bytes);
        std::memset(b, 2, bytes);
        for (auto _ : state) {
            std::memcpy(b, a, bytes);
            benchmark::DoNotOptimize(b);
            benchmark::ClobberMemory();
        }
    }
    std::free(a);
    std::free(b);
}

int main(int argc, char** argv) {
    setenv("SDL_VIDEODRIVER", "dummy", 0);
    // Under a real X server (scripts/bench.sh runs one on Xvfb) the rows are wall time.
    const bool wall = std::getenv("BENCH_WALL") != nullptr;
    const std::string tag = wall ? " (Xvfb, wall time)" : "";
    auto reg = [wall](const std::string& name, auto fn, auto... args) {
        auto* b = benchmark::RegisterBenchmark(name.c_str(), fn, args...)->Unit(benchmark::kMicrosecond);
        if (wall) b->UseRealTime();
    };
    reg("render a frame" + tag, BM_RenderFrame);
    const int sizes[][2] = {{640, 480}, {1280, 960}, {1920, 1080}, {1920, 1440}, {3840, 2160}};
    for (const auto& v : sizes) {
        std::string fig = "present " + std::to_string(v[0]) + "x" + std::to_string(v[1]) + tag;
        reg(fig + "|ours", BM_PresentFrame, v[0], v[1], plat::SharpPath::Auto);
        reg(fig + "|memcpy", BM_Memcpy, v[0], v[1]);
    }
    // The same frames on the x86-64 baseline (SSE2), which every processor has.
    const struct { int w, h; const char* factor; } baseline[] = {
        {640, 480, "1x"}, {1920, 1080, "2.25x"}, {3840, 2160, "4.5x"}};
    for (const auto& v : baseline) {
        std::string fig = "present " + std::to_string(v.w) + "x" + std::to_string(v.h) + " (" + v.factor + ", sse2)" + tag;
        reg(fig + "|ours", BM_PresentFrame, v.w, v.h, plat::SharpPath::Baseline);
        reg(fig + "|memcpy", BM_Memcpy, v.w, v.h);
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    if (!scene().window) return 2;
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
