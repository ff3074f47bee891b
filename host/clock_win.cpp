// The run's clock: the performance counter behind FrameClock, and the slots.
#include <windows.h>

#include "host/clock.h"
#include "host/host_context.h"

namespace vesk {

static int64_t performanceCounter() {
    LARGE_INTEGER v;
    QueryPerformanceCounter(&v);
    return v.QuadPart;
}

static int64_t performanceFrequency() {
    LARGE_INTEGER v;
    QueryPerformanceFrequency(&v);
    return v.QuadPart;
}

static void sleepMs(uint32_t ms) { Sleep(ms); }

static const ClockSource runSource{performanceCounter, performanceFrequency, sleepMs};
static FrameClock runClock(runSource);

const ClockSource& runClockSource() { return runSource; }

void startClock() {
    // Never ended: the 1 ms resolution holds for the whole run, for the sleeps.
    timeBeginPeriod(1);
    runClock.start();
}

uint32_t getTicks(int32_t* fraction) { return runClock.getTicks(hostContext, fraction); }
uint32_t resetTicks() { return runClock.resetTicks(hostContext); }
void waitFrame() { runClock.waitFrame(hostContext); }
void countFrame() { runClock.countFrame(hostContext); }
uint32_t currentTickCount() { return runClock.tickCount(); }
int32_t currentTickDelta() { return runClock.tickDelta(); }

}  // namespace vesk
