// Drives the real RenderThread with a canvas whose tick costs a chosen
// time, and logs what the schedule does:
//   render_pacing [seconds]
// phase 1: 5 ms ticks for the given seconds (default 10): ticks and draws per second;
// phase 2: one 80 ms tick: that pass skips drawing, later passes catch up;
// phase 3: one 500 ms stall: one skipped frame, the schedule moves, no burst.
#include "app/GameCanvas.h"
#include "app/RenderThread.h"
#include "platform/MmTimer.h"
#include "platform/Sync.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <vector>

namespace {

struct PacedCanvas : GameCanvas {
    std::atomic<int> tickCost{5};
    std::atomic<int> oneOff{0};
    std::mutex m;
    std::vector<std::pair<uint32_t, bool>> log;   // (time, drawn) per pass
    std::atomic<bool> lastDrawn{false};
    void tick() override {
        int extra = oneOff.exchange(0);
        plat::sleep(extra ? extra : tickCost.load());
        std::lock_guard<std::mutex> g(m);
        log.push_back({plat::timeGetTime(), false});
    }
    void render() override {
        std::lock_guard<std::mutex> g(m);
        if (!log.empty()) log.back().second = true;
    }
};

void report(PacedCanvas& c, size_t from, const char* title, uint32_t t0) {
    std::lock_guard<std::mutex> g(c.m);
    std::printf("%s\n", title);
    for (size_t i = from; i < c.log.size() && i < from + 14; i++)
        std::printf("  pass %3zu at %5u ms  %s\n", i - from, c.log[i].first - t0, c.log[i].second ? "drawn" : "SKIPPED");
}

}  // namespace

int main(int argc, char** argv) {
    int seconds = argc > 1 ? std::atoi(argv[1]) : 10;
    PacedCanvas* c = new PacedCanvas;
    c->framePeriod = 33;
    uint32_t start = plat::timeGetTime();
    RenderThread* rt = new RenderThread(c);

    std::printf("phase 1: period 33 ms, tick 5 ms, %d s\n", seconds);
    size_t prev = 0;
    for (int s = 0; s < seconds; s++) {
        plat::sleep(1000);
        std::lock_guard<std::mutex> g(c->m);
        size_t n = c->log.size();
        int drawn = 0;
        for (size_t i = prev; i < n; i++) drawn += c->log[i].second;
        std::printf("  second %2d: %3zu ticks, %3d drawn\n", s + 1, n - prev, drawn);
        prev = n;
    }
    uint32_t total = plat::timeGetTime() - start;
    {
        std::lock_guard<std::mutex> g(c->m);
        std::printf("  average %.2f ticks/s\n", c->log.size() * 1000.0 / total);
        prev = c->log.size();
    }

    uint32_t t80 = plat::timeGetTime();
    c->oneOff = 80;
    plat::sleep(600);
    report(*c, prev, "phase 2: one 80 ms tick", t80);
    {
        std::lock_guard<std::mutex> g(c->m);
        prev = c->log.size();
    }
    int movesBefore = rt->stats.scheduleMoves;
    uint32_t t500 = plat::timeGetTime();
    c->oneOff = 500;
    plat::sleep(1200);
    report(*c, prev, "phase 3: one 500 ms stall", t500);
    std::printf("  schedule moves: %d\n", rt->stats.scheduleMoves - movesBefore);
    {
        std::lock_guard<std::mutex> g(c->m);
        size_t n = 0;
        for (size_t i = prev; i < c->log.size(); i++)
            if (c->log[i].first - t500 < 1200) n++;
        std::printf("  passes in the 1.2 s after the stall began: %zu (about 22 expected without a burst)\n", n);
    }

    rt->requestStop();
    rt->join(0);
    rt->release();
    c->release();
    return 0;
}
