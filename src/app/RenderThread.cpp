#include "app/RenderThread.h"
#include "app/GameCanvas.h"
#include "lang/Exception.h"
#include "platform/MmTimer.h"
#include "platform/Sync.h"

RenderThread::RenderThread(GameCanvas* c) : Thread("render"), canvas(c), stopRequested(false) { start(); }

void RenderThread::requestStop() { stopRequested = true; }

bool RenderThread::isInstanceOf(const char* name) {
    return lang::classNameIs(name, "RenderThread") || Thread::isInstanceOf(name);
}

void RenderThread::run() {
    plat::Event event(false, false);
    uint32_t t0 = plat::timeGetTime();
    unsigned timer = plat::timeSetEvent(unsigned(canvas->framePeriod > 0 ? canvas->framePeriod : 1), &event);
    int frames = 0, skipped = 0;
    while (!stopRequested) {
        try {
            canvas->tick();
            frames++;
            stats.ticks++;
            int period = canvas->framePeriod;
            int delay = int(t0 + uint32_t(period) * uint32_t(frames) - plat::timeGetTime());
            if (delay <= -LATE_MS && canvas->frameSkip && skipped < MAX_SKIPPED) {
                skipped++;
                stats.skipped++;
                if (delay < -STALL_MS) {
                    // After a stall, move the schedule instead of making it up in a burst.
                    t0 = plat::timeGetTime() - uint32_t(period) * uint32_t(frames);
                    stats.scheduleMoves++;
                }
            } else {
                canvas->render();
                skipped = 0;
                stats.drawn++;
            }
            if (delay > 0) {
                // Early for the next frame, so a signal still pending is from
                // a period already past (the timer fired while a wait timed
                // out): waiting on it would run this pass a frame ahead.
                event.reset();
                event.wait(delay);
            }
        } catch (lang::Exception* e) {
            reportUnexpected(e);
            plat::sleep(canvas->framePeriod);
            e->release();
        }
    }
    if (timer) plat::timeKillEvent(timer);
}
