// The host clock: 1/30 s ticks from the performance counter.
#pragma once

namespace vesk {

// Start-up step 4: 1 ms timer resolution for the run, counter frequency and base.
void startClock();

}  // namespace vesk
