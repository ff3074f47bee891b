// The host clock: 1/30 s ticks from the performance counter.
#pragma once

#include <cstdint>

namespace vesk {

// Start-up step 4: 1 ms timer resolution for the run, counter frequency and base.
void startClock();
// Whole ticks at the last getTicks call; read by the audio thread too.
uint32_t tickCount();

}  // namespace vesk
