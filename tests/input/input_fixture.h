// A HostContext of the test's own with the default bindings and a fresh flags
// word, an InputSystem bound to it, and a scripted cursor and window.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <utility>
#include <vector>

#include "host/game_index.h"
#include "host/host_context.h"
#include "input/input_codes.h"
#include "input/input_record.h"
#include "input/key_events.h"

namespace vesk::test {

constexpr uint32_t FRESH_FLAGS = 0x02201D79;  // look sensitivity 5, dead zone 3

struct FakePlatform {
    bool windowActive = true;
    int32_t cursorX = 0;
    int32_t cursorY = 0;
    bool cursorReadFails = false;
    int32_t centreX = 640;
    int32_t centreY = 360;
    std::vector<std::pair<int32_t, int32_t>> cursorMoves;
    int hides = 0;
    int tickResets = 0;
};
inline FakePlatform fake;

inline const CursorOps FAKE_CURSOR = {
    [](int32_t* x, int32_t* y) {
        if (fake.cursorReadFails) return false;
        *x = fake.cursorX;
        *y = fake.cursorY;
        return true;
    },
    [](int32_t* x, int32_t* y) {
        *x = fake.centreX;
        *y = fake.centreY;
    },
    [](int32_t x, int32_t y) {
        fake.cursorMoves.emplace_back(x, y);
        fake.cursorX = x;
        fake.cursorY = y;
    },
    [] { ++fake.hides; },
};

// The default binding sets, as a fresh settings block has them: row =
// {action bit number, key, alternative}.
inline void setDefaultBindings(HostContext& c) {
    static const uint32_t rows[2][14][3] = {
        {{0, 2, 106}, {1, 3, 107}, {2, 0, 104}, {3, 1, 105}, {7, 8, 97}, {4, 10, 94}, {6, 9, 92}, {5, 4, 95},
         {9, 42, 96}, {12, 88, 93}, {19, 80, 117}, {29, 81, 102}, {30, 78, 103}, {25, 108, 100}},
        {{0, 43, 106}, {1, 39, 107}, {2, 21, 104}, {3, 24, 105}, {7, 10, 94}, {4, 4, 92}, {6, 25, 95}, {5, 109, 102},
         {9, 110, 101}, {12, 9, 93}, {19, 26, 117}, {29, 23, 96}, {30, 8, 100}, {25, 108, 103}},
    };
    for (int s = 0; s < 2; ++s) {
        for (int r = 0; r < 14; ++r) {
            c.settings.keyBindings[s][r] = {1u << rows[s][r][0], rows[s][r][1], rows[s][r][2]};
        }
    }
}

class InputTest : public ::testing::Test {
protected:
    void SetUp() override {
        fake = FakePlatform{};
        c.settings.flags = FRESH_FLAGS;
        c.resetTicks = [] { return static_cast<uint32_t>(++fake.tickResets); };
        setDefaultBindings(c);
        setCurrentGame(0);
        clearInput(in);
    }

    void press(int32_t code) { setKeyState(c, code, 1); }
    void release(int32_t code) { setKeyState(c, code, 0); }
    void tap(int32_t code) {
        press(code);
        release(code);
    }
    void setFlag(uint32_t flag, bool on) { c.settings.flags = on ? c.settings.flags | flag : c.settings.flags & ~flag; }
    void setSensitivity(uint32_t s) {
        c.settings.flags = (c.settings.flags & ~FLAGS_LOOK_SENSITIVITY) | (s << FLAGS_LOOK_SENSITIVITY_SHIFT);
    }

    std::unique_ptr<HostContext> context = std::make_unique<HostContext>();
    HostContext& c = *context;
    InputSystem in{c, FAKE_CURSOR, [] { return fake.windowActive; }};
};

}  // namespace vesk::test
