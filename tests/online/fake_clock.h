// A millisecond clock for the online code's waits: time moves only when the
// code sleeps or a test advances it, so a party that never answers costs no
// real time.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <stdexcept>
#include <vector>

#include "host/clock.h"

struct FakeOnlineClock {
    int64_t ms = 5'000'000;  // not 0: a wait must not rely on a zero base
    std::vector<uint32_t> sleeps;
    int64_t testDeadlineMs = 0;  // 0: none
};
inline FakeOnlineClock fakeOnlineClock;

// Thrown out of a sleep past the test's own deadline, so that a wait that
// has lost its bound ends the test instead of sleeping for ever.
struct TestDeadlinePassed : std::runtime_error {
    TestDeadlinePassed() : std::runtime_error("test deadline passed") {}
};

inline const vesk::ClockSource fakeOnlineClockSource = {
    [] { return fakeOnlineClock.ms; },
    [] { return int64_t{1000}; },
    [](uint32_t ms) {
        fakeOnlineClock.sleeps.push_back(ms);
        fakeOnlineClock.ms += ms;
        if (fakeOnlineClock.testDeadlineMs && fakeOnlineClock.ms > fakeOnlineClock.testDeadlineMs)
            throw TestDeadlinePassed();
    },
};

// Runs `wait`, which must be over once `ms` more have passed on the fake
// clock; false, with a failure, when it was still sleeping then.
template <class Wait>
bool endsWithin(int64_t ms, Wait&& wait) {
    fakeOnlineClock.testDeadlineMs = fakeOnlineClock.ms + ms;
    bool ended = true;
    try {
        wait();
    } catch (const TestDeadlinePassed&) {
        ADD_FAILURE() << "still waiting " << ms << " ms later: the wait has lost its bound";
        ended = false;
    }
    fakeOnlineClock.testDeadlineMs = 0;
    return ended;
}
