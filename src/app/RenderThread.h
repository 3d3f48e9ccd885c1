// Ticks the canvas every frame period, paced by the multimedia timer, and
// draws each frame unless it is late (never more than two in a row undrawn).
#pragma once
#include "app/Thread.h"

#include <atomic>

class GameCanvas;

class RenderThread : public Thread {
public:
    // Starts at once.
    explicit RenderThread(GameCanvas* c);
    // A frame this late (ms) may go undrawn, never more than MAX_SKIPPED
    // in a row; one later than STALL_MS moves the schedule.
    enum : int { LATE_MS = 40, STALL_MS = 100, MAX_SKIPPED = 2 };
    void run() override;
    void requestStop();
    bool isInstanceOf(const char* name) override;

    // What the last run did, for the pacing log and tests.
    struct Stats {
        std::atomic<int> ticks{0}, drawn{0}, skipped{0}, scheduleMoves{0};
    };
    Stats stats;

private:
    GameCanvas* canvas;
    std::atomic<bool> stopRequested;
};
