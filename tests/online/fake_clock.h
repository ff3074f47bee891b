// A millisecond clock for the online code's waits: time moves only when the
// code sleeps or a test advances it, so a party that never answers costs no
// real time.
#pragma once

#include <cstdint>
#include <vector>

#include "host/clock.h"

struct FakeOnlineClock {
    int64_t ms = 5'000'000;  // not 0: a wait must not rely on a zero base
    std::vector<uint32_t> sleeps;
};
inline FakeOnlineClock fakeOnlineClock;

inline const vesk::ClockSource fakeOnlineClockSource = {
    [] { return fakeOnlineClock.ms; },
    [] { return int64_t{1000}; },
    [](uint32_t ms) {
        fakeOnlineClock.sleeps.push_back(ms);
        fakeOnlineClock.ms += ms;
    },
};
