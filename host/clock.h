// The host clock: game time in ticks of 1/30 s from a high-resolution
// counter, the frame limiter and the frame-rate counter. The arithmetic lives
// in FrameClock behind a ClockSource, so it runs on a fake clock in tests;
// clock_win.cpp binds one instance to the performance counter and to the
// HostContext slots.
#pragma once

#include <atomic>
#include <cstdint>

namespace vesk {

struct HostContext;

constexpr int32_t TICKS_PER_SECOND = 30;

// The only way the clock sees time: a counter, its rate and a sleep.
struct ClockSource {
    int64_t (*counter)();
    int64_t (*frequency)();
    void (*sleepMs)(uint32_t ms);
};

// Milliseconds on a source's own counter (no base): for deadlines and
// intervals outside the frame clock.
int64_t sourceMs(const ClockSource& source);

class FrameClock {
public:
    explicit FrameClock(const ClockSource& source) : source_(source) {}

    // Reads the counter rate and sets the clock to 0 now.
    void start();
    // Milliseconds since the clock base, as the 32-bit clock time.
    uint32_t clockMs() const;

    uint32_t getTicks(HostContext& c, int32_t* fraction);
    uint32_t resetTicks(HostContext& c);
    void waitFrame(HostContext& c);
    void countFrame(HostContext& c);

    // Read by the music and subtitle code, also on the audio thread.
    uint32_t tickCount() const { return tickCount_.load(std::memory_order_relaxed); }
    int32_t tickDelta() const { return tickDelta_; }

private:
    int64_t elapsedMs() const;

    ClockSource source_;
    int64_t frequency_ = 1;
    int64_t base_ = 0;
    std::atomic<uint32_t> tickCount_{0};
    uint32_t lastTickCount_ = 0;
    int32_t tickDelta_ = 0;
    uint32_t frameDeadline_ = 0;
    bool limiterStarted_ = false;
    uint32_t fpsNextSecond_ = 0;
    int32_t fpsFrameCount_ = 0;
};

// The tick rate in force: the developer rate while devMode is set. A rate of
// 0 or less would divide by zero or run time backwards, so it reads as 30;
// the stored field keeps whatever the game wrote.
int32_t tickRate(const HostContext& c);

// The run's clock (clock_win.cpp).
// The performance counter and Sleep, for waits on parties outside the program.
const ClockSource& runClockSource();
// Start-up step 4: 1 ms timer resolution for the run, counter frequency and base.
void startClock();
// Slots 14, 20, 29, 34.
uint32_t getTicks(int32_t* fraction);
uint32_t resetTicks();
void waitFrame();
void countFrame();
uint32_t currentTickCount();
int32_t currentTickDelta();

}  // namespace vesk
