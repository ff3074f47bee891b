// The real frame clock on a counter that moves 1 ms at every read, serving
// getTicks for one HostContext: movie playback tests time frames with it.
#pragma once

#include <cstdint>

#include "host/clock.h"
#include "host/host_context.h"

namespace stepping_clock {

inline int64_t ms;
inline int64_t counter() { return ms++; }
inline int64_t thousandHz() { return 1000; }
inline void noSleep(uint32_t) {}
inline vesk::FrameClock clock{{counter, thousandHz, noSleep}};
inline vesk::HostContext* host;
inline uint32_t getTicks(int32_t* fraction) { return clock.getTicks(*host, fraction); }

// Restarts the clock at 0 and hands it to c's getTicks slot.
inline vesk::FrameClock& attach(vesk::HostContext& c) {
    ms = 0;
    clock.start();
    host = &c;
    c.getTicks = getTicks;
    return clock;
}

}  // namespace stepping_clock
