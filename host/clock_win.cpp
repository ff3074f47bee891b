#include <windows.h>

#include "host/clock.h"

namespace vesk {

void startClock() {
    // Never ended: the resolution holds for the whole run.
    timeBeginPeriod(1);
}

}  // namespace vesk
