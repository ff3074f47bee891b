#include "host/clock.h"

#include "host/host_context.h"

namespace vesk {

// Whole time is kept in 64 bits: a 32-bit product of rate and milliseconds
// (or of ticks and 1000) overflows after about 40 hours at 30 ticks a second,
// and the 32-bit millisecond clock wraps after 49.7 days.

int32_t tickRate(const HostContext& c) {
    if (!c.devMode) return TICKS_PER_SECOND;
    return c.devTickRate > 0 ? c.devTickRate : TICKS_PER_SECOND;
}

int64_t sourceMs(const ClockSource& source) {
    int64_t frequency = source.frequency();
    if (frequency <= 0) frequency = 1;
    const int64_t c = source.counter();
    return (c / frequency) * 1000 + (c % frequency) * 1000 / frequency;
}

void FrameClock::start() {
    frequency_ = source_.frequency();
    if (frequency_ <= 0) frequency_ = 1;
    base_ = source_.counter();
}

int64_t FrameClock::elapsedMs() const {
    // Split so that counter * 1000 cannot overflow; same value as the plain quotient.
    int64_t d = source_.counter() - base_;
    return (d / frequency_) * 1000 + (d % frequency_) * 1000 / frequency_;
}

uint32_t FrameClock::clockMs() const { return static_cast<uint32_t>(elapsedMs()); }

uint32_t FrameClock::getTicks(HostContext& c, int32_t* fraction) {
    int64_t ms = elapsedMs();
    int64_t r = tickRate(c);
    int64_t ticks = (ms / 1000) * r + (ms % 1000) * r / 1000;
    uint32_t count = static_cast<uint32_t>(ticks);
    tickCount_.store(count, std::memory_order_relaxed);
    if (fraction) {
        if (flagsWordOf(c) & (FLAG_HD_MODE | FLAG_60FPS))
            *fraction = static_cast<int32_t>((ms - ticks * 1000 / r) * r * 256 / 1000);
        else
            *fraction = 256;
    }
    uint32_t delta = count - lastTickCount_;
    tickDelta_ = static_cast<int32_t>(delta);
    lastTickCount_ = count;
    return delta;
}

uint32_t FrameClock::resetTicks(HostContext& c) {
    base_ = source_.counter();
    if (c.getTicks)
        c.getTicks(nullptr);
    else
        getTicks(c, nullptr);
    c.timerResetPending = 1;
    fpsNextSecond_ = clockMs();
    return fpsNextSecond_;
}

void FrameClock::waitFrame(HostContext& c) {
    uint32_t flags = flagsWordOf(c);
    if (flags & FLAG_HD_MODE) {
        limiterStarted_ = false;
        return;
    }
    const int32_t period = (flags & FLAG_60FPS) ? 1000 / 60 : 1000 / 30;
    uint32_t now = clockMs();
    if (!limiterStarted_) {
        frameDeadline_ = now + period;
        limiterStarted_ = true;
        return;
    }
    // Differences of the wrapping millisecond clock are taken as signed 32-bit.
    int32_t wait = static_cast<int32_t>(frameDeadline_ - now);
    if (wait > (5 * period) / 4) {
        frameDeadline_ = now + period;
        return;
    }
    if (wait > 0) {
        source_.sleepMs(static_cast<uint32_t>(wait));
        now = clockMs();
    }
    if (static_cast<int32_t>(frameDeadline_ - now) < -period)
        frameDeadline_ = now + period;
    else
        frameDeadline_ += period;
}

void FrameClock::countFrame(HostContext& c) {
    if (c.timerResetPending) {
        base_ = source_.counter();
        c.timerResetPending = 0;
        lastTickCount_ = 0;
        limiterStarted_ = false;
    }
    uint32_t now = clockMs();
    ++fpsFrameCount_;
    // Signed difference, so publishing goes on past the 49.7-day wrap.
    if (static_cast<int32_t>(now - fpsNextSecond_) >= 0) {
        c.framesPerSecond = fpsFrameCount_;
        fpsNextSecond_ += 1000;
        fpsFrameCount_ = 0;
    }
}

}  // namespace vesk
