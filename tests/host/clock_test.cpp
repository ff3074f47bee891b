// The clock on a fake counter: Wine's 10 MHz and an odd 3,579,545 Hz.
#include "host/clock.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "host/host_context.h"

using namespace vesk;

namespace {

struct FakeTime {
    int64_t frequency = 10'000'000;
    int64_t offset = 4'000'000'000'000;  // a machine that has been up for days
    int64_t ms = 0;                      // fake time; restarts happen on whole seconds
    std::vector<uint32_t> sleeps;
};
FakeTime fake;

// Rounded up, so the clock reads exactly `ms` after a restart on a whole second.
int64_t fakeCounter() { return fake.offset + (fake.ms * fake.frequency + 999) / 1000; }
int64_t fakeFrequency() { return fake.frequency; }
void fakeSleep(uint32_t ms) {
    fake.sleeps.push_back(ms);
    fake.ms += ms;
}

FrameClock* slotClock;
HostContext* slotContext;
int slotGetTicksCalls;
uint32_t getTicksThroughSlot(int32_t* fraction) {
    ++slotGetTicksCalls;
    return slotClock->getTicks(*slotContext, fraction);
}

constexpr int64_t HOUR_MS = 3'600'000;

class ClockTest : public ::testing::TestWithParam<int64_t> {
protected:
    void SetUp() override {
        fake = FakeTime{};
        fake.frequency = GetParam();
        c.devTickRate = 30;
        c.settings.flags = FLAG_HD_MODE;
        clock.start();
    }
    uint32_t at(int64_t ms, int32_t* fraction = nullptr) {
        fake.ms = ms;
        return clock.getTicks(c, fraction);
    }

    HostContext c{};
    FrameClock clock{{fakeCounter, fakeFrequency, fakeSleep}};
};

TEST_P(ClockTest, TicksAndFractionFollowTheClockTime) {
    uint32_t sum = 0;
    for (int64_t ms : {0, 15, 33, 34, 500, 999, 1000}) sum += at(ms);
    EXPECT_EQ(30u, sum);
    int32_t fraction = -1;
    EXPECT_EQ(1u, at(1050, &fraction));
    EXPECT_EQ(31u, clock.tickCount());
    EXPECT_EQ(130, fraction);
    EXPECT_EQ(1, clock.tickDelta());

    struct Case {
        uint32_t flags;
        int64_t ms;
        int32_t fraction;
    } cases[] = {
        {FLAG_HD_MODE, 2000, 0},     {FLAG_60FPS, 2033, 253},  {FLAG_HD_MODE, 2034, 7},
        {0, 2050, 256},              {0, 2001, 256},           {FLAG_60FPS | FLAG_HD_MODE, 2017, 130},
    };
    for (const Case& k : cases) {
        c.settings.flags = k.flags;
        at(k.ms, &fraction);
        EXPECT_EQ(k.fraction, fraction) << k.ms;
    }
}

TEST_P(ClockTest, DeveloperRateAndItsGuard) {
    struct Case {
        int32_t devMode, devTickRate;
        uint32_t ticksPerSecond;
    } cases[] = {{1, 6, 6}, {1, 60, 60}, {0, 6, 30}, {1, 0, 30}, {1, -5, 30}};
    int64_t t = 0;
    for (const Case& k : cases) {
        c.devMode = k.devMode;
        c.devTickRate = k.devTickRate;
        at(t);
        uint32_t sum = at(t + 400) + at(t + 1000);
        EXPECT_EQ(k.ticksPerSecond, sum) << k.devTickRate;
        EXPECT_EQ(k.devTickRate, c.devTickRate) << "the stored rate is left alone";
        t += 1000;
    }
}

// Whatever the pattern of calls, the deltas add up to the ticks of the whole
// span: over 40 hours, across the 32-bit millisecond wrap at 49.7 days.
TEST_P(ClockTest, DeltasAddUpOverRandomCallSplits) {
    std::mt19937_64 random(GetParam());
    const int64_t wrap = int64_t{1} << 32;
    struct Span {
        int64_t from, to;
    } spans[] = {{0, 10'000}, {40 * HOUR_MS - 5'000, 40 * HOUR_MS + 5'000}, {wrap - 20'000, wrap + 20'000}};
    for (const Span& s : spans) {
        at(s.from);
        uint64_t sum = 0;
        for (int64_t t = s.from; t < s.to;) {
            t = std::min(s.to, t + static_cast<int64_t>(random() % 97));
            int32_t fraction;
            sum += at(t, &fraction);
            ASSERT_GE(fraction, 0);
            ASSERT_LE(fraction, 255) << t;
        }
        EXPECT_EQ(static_cast<uint64_t>(s.to * 30 / 1000 - s.from * 30 / 1000), sum) << s.from;
    }
    // 40 hours on, the sub-tick position is the same as one second in.
    int32_t fraction;
    at(40 * HOUR_MS + 1050, &fraction);
    EXPECT_EQ(130, fraction);
}

TEST_P(ClockTest, ResetTicksRestartsThroughTheSlot) {
    slotClock = &clock;
    slotContext = &c;
    slotGetTicksCalls = 0;
    c.getTicks = getTicksThroughSlot;
    at(7'000);
    fake.ms = 9'000;
    EXPECT_EQ(0u, clock.resetTicks(c));
    EXPECT_EQ(1, slotGetTicksCalls);
    EXPECT_EQ(1, c.timerResetPending);
    EXPECT_EQ(0u, at(9'020));
    EXPECT_EQ(3u, at(9'100));
    EXPECT_EQ(100u, clock.clockMs());
}

// The limiter: each row is a call of waitFrame at a clock time, with the sleep
// it makes; resets restart the clock first. The rows chain.
TEST_P(ClockTest, FrameLimiter) {
    struct Step {
        int64_t ms;
        bool resetFirst;  // a restart instead of a call
        int32_t sleep;    // -1: none
    };
    struct Case {
        const char* name;
        uint32_t flags;
        std::vector<Step> steps;
    } cases[] = {
        {"30 fps, early call sleeps to the deadline", 0, {{0, false, -1}, {10, false, 23}, {66, false, -1}, {66, false, 33}}},
        {"60 fps period is 16 ms", FLAG_60FPS, {{0, false, -1}, {10, false, 6}, {20, false, 12}}},
        {"a little late: catch up", 0, {{0, false, -1}, {34, false, -1}, {40, false, 26}}},
        {"50 ms late: no catch-up", 0, {{0, false, -1}, {83, false, -1}, {83, false, 33}}},
        {"restarted clock: re-armed", 0,
         {{0, false, -1}, {1000, false, -1}, {1000, true, -1}, {1000, false, -1}, {1000, false, 33}}},
        {"41 ms ahead still sleeps", 0, {{0, false, -1}, {1000, false, -1}, {1000, true, -1}, {1992, false, 41}}},
        {"42 ms ahead re-arms", 0, {{0, false, -1}, {1000, false, -1}, {1000, true, -1}, {1991, false, -1}}},
        {"HD mode is not limited", FLAG_HD_MODE, {{0, false, -1}, {10, false, -1}, {11, false, -1}}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        FrameClock fresh{{fakeCounter, fakeFrequency, fakeSleep}};
        fake.ms = 0;
        fresh.start();
        c.settings.flags = k.flags;
        for (const Step& s : k.steps) {
            fake.ms = s.ms;
            if (s.resetFirst) {
                fresh.resetTicks(c);
                continue;
            }
            fake.sleeps.clear();
            fresh.waitFrame(c);
            if (s.sleep < 0)
                EXPECT_TRUE(fake.sleeps.empty()) << s.ms;
            else
                EXPECT_EQ(std::vector<uint32_t>{static_cast<uint32_t>(s.sleep)}, fake.sleeps) << s.ms;
        }
    }
}

TEST_P(ClockTest, CountFramePublishesOncePerSecond) {
    fake.ms = 3'000;
    clock.resetTicks(c);
    clock.countFrame(c);  // restarts the base: the clock reads 0 from here
    EXPECT_EQ(0, c.timerResetPending);
    EXPECT_EQ(1, c.framesPerSecond);
    for (int k = 1; k <= 60; ++k) {
        fake.ms = 3'000 + (k * 1000 + 59) / 60;
        clock.countFrame(c);
        if (k < 60) {
            ASSERT_EQ(1, c.framesPerSecond) << k;
        }
    }
    EXPECT_EQ(60, c.framesPerSecond);
    // countFrame restarted the ticks too: 1,020 ms after it, 30 whole ticks.
    EXPECT_EQ(30u, at(4'020));

    // Frames that do not line up with the seconds, on past the 49.7-day wrap
    // of the millisecond clock: the publication goes on after it.
    const int64_t wrap = 3'000 + (int64_t{1} << 32);
    for (fake.ms = 4'000; fake.ms < wrap + 10'000; fake.ms += 700) clock.countFrame(c);
    c.framesPerSecond = -1;
    for (int k = 0; k < 3; ++k, fake.ms += 700) clock.countFrame(c);
    EXPECT_GE(c.framesPerSecond, 1) << "published again after the wrap";
}

INSTANTIATE_TEST_SUITE_P(Frequencies, ClockTest, ::testing::Values(int64_t{10'000'000}, int64_t{3'579'545}));

}  // namespace
