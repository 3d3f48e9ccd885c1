// The multimedia clock and its periodic timer.
#pragma once
#include <cstdint>

namespace plat {

class Event;

// Milliseconds on the monotonic clock (wraps at 2^32).
uint32_t timeGetTime();

// Sets `event` every `periodMs` milliseconds, on a schedule fixed at the
// start (tick k is due at start + k * period), so the pace does not drift.
// Returns 0 when it cannot start. The event must outlive the timer.
unsigned timeSetEvent(unsigned periodMs, Event* event);
// Stops the timer; no set happens after it returns.
void timeKillEvent(unsigned id);

}  // namespace plat
