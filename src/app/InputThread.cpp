/*
 * Loops on its own thread: takes the oldest queued event, publishes it as currentEvent, calls
 * dispatchEvent, then sleeps until another arrives or a stop is requested.
 */
#include "app/InputThread.h"
#include "app/GameCanvas.h"
#include "gfx/Event.h"
#include "lang/Exception.h"

using lang::SyncLock;

InputThread::InputThread(GameCanvas* c) : Thread("input"), canvas(c), stopRequested(false) { start(); }

void InputThread::requestStop() { stopRequested = true; }

bool InputThread::isInstanceOf(const char* name) {
    return lang::classNameIs(name, "InputThread") || Thread::isInstanceOf(name);
}

void InputThread::run() {
    lang::Vector* queue = canvas->getEventQueue();
    while (!stopRequested) {
        try {
            {
                // Held until dispatchEvent is done with it, on every path.
                lang::Ref<Event> taken;
                {
                    SyncLock q(queue);
                    if (queue->size() > 0) {
                        taken.reset(static_cast<Event*>(queue->elementAt(0)));
                        canvas->currentEvent = taken.get();
                        queue->removeElementAt(0);
                    }
                }
                // Called with the queue unlocked, and with a null currentEvent if the queue was
                // empty, as on a first pass before any event.
                canvas->dispatchEvent();
                canvas->currentEvent = nullptr;
            }
            // The canvas's stop() sets the flag before notifying under this monitor, so the test
            // below cannot miss the wake-up; a mere timeout waits again.
            SyncLock q(queue);
            while (queue->size() == 0 && !stopRequested) queue->wait(WAIT_MS);
        } catch (lang::Exception* e) {
            reportUnexpected(e);
            e->release();
            canvas->currentEvent = nullptr;
        }
    }
    queue->removeAllElements();
}
