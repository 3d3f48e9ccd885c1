// One game tick with and without recording (scripts/bench.sh prints the
// row): the game on the shipped assets, a click on the board every third
// tick and a keyboard-play key every fifth, a new game when one ends.
#include "Replay.h"
#include "game/QuadrillCanvas.h"
#include "platform/Messages.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

void gameTicks(benchmark::State& state, bool record) {
    replay::Config c;
    c.seed = 4711;
    c.library = std::string(QUADRILL_BIN_DIR) + "/Quadrill.dll";
    replay::Replay r(c);
    if (!r.configured()) {
        state.SkipWithError("no shipped assets");
        return;
    }
    QuadrillCanvas* g = r.game();
    g->setRecording(record);
    unsigned t = 0, pick = 1;
    for (auto _ : state) {
        if (g->getGameState() == QuadrillCanvas::TITLE) r.pressStart();
        if (++t % 3 == 0 && g->getGameState() == QuadrillCanvas::PLAYING) {
            pick = pick * 1103515245u + 12345u;
            int col = int((pick >> 8) % unsigned(g->getBoardCols()));
            int row = 1 + int((pick >> 16) % unsigned(g->getBoardRows() - 2));
            r.click(g->getBoardLeft() + col * g->getCellSize() + 4, g->getBoardBottom() - row * g->getCellSize() - 4);
        }
        if (t % 5 == 0) r.key(plat::VK_LEFT, plat::VK_LEFT);
        r.step();
    }
    state.SetItemsProcessed(int64_t(state.iterations()));
}

void BM_TickRecorded(benchmark::State& s) { gameTicks(s, true); }
void BM_TickPlain(benchmark::State& s) { gameTicks(s, false); }

}  // namespace

BENCHMARK(BM_TickRecorded)->Name("one game tick, recorded|ours")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TickPlain)->Name("one game tick, recorded|not recorded")->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
