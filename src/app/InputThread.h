// Hands queued mouse events to the canvas one at a time.
#pragma once
#include "app/Thread.h"

#include <atomic>

class GameCanvas;

class InputThread : public Thread {
public:
    // Starts at once.
    explicit InputThread(GameCanvas* c);
    // The longest wait for an event; stop() wakes the thread at once.
    enum : int { WAIT_MS = 3000 };
    void run() override;
    void requestStop();
    bool isInstanceOf(const char* name) override;

private:
    GameCanvas* canvas;              // not counted: the canvas waits for us in stop()
    std::atomic<bool> stopRequested;
};
