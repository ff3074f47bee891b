#include <windows.h>

#include "host/clock.h"

namespace vesk {

void startClock() {
    // Never ended: the resolution holds for the whole run.
    timeBeginPeriod(1);
}

// No tick clock runs yet: the count stays 0.
uint32_t tickCount() { return 0; }

}  // namespace vesk
