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
        Event* taken = nullptr;
        try {
            {
                SyncLock q(queue);
                if (queue->size() > 0) {
                    taken = static_cast<Event*>(queue->elementAt(0));
                    canvas->currentEvent = taken;
                    taken->addRef();
                    queue->removeElementAt(0);
                }
            }
            canvas->dispatchEvent();
            if (taken) taken->release();
            taken = nullptr;
            canvas->currentEvent = nullptr;
            SyncLock q(queue);
            while (queue->size() == 0 && !stopRequested) queue->wait(WAIT_MS);
        } catch (lang::Exception* e) {
            reportUnexpected(e);
            e->release();
            if (taken) taken->release();
            canvas->currentEvent = nullptr;
        }
    }
    queue->removeAllElements();
}
