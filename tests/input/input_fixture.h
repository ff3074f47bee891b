// A HostContext of the test's own with the default bindings and a fresh flags
// word (look sensitivity 5, dead zone 3), an InputSystem bound to it, and
// scripted fakes of the cursor, window, clock, pads, XInput and Steam Input.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "host/game_index.h"
#include "host/host_context.h"
#include "input/input_codes.h"
#include "input/input_record.h"
#include "input/key_events.h"
#include "input/vibration.h"

namespace vesk::test {

// Holds every value the fakes read and every call they record; InputTest::SetUp replaces the
// single global with a fresh one, so nothing carries between tests.
struct FakePlatform {
    bool windowActive = true;
    int32_t cursorX = 0;
    int32_t cursorY = 0;
    bool cursorReadFails = false;
    // Wine's own idea of the cursor, which can lag the pointer a read reports:
    // with it on, a move to where that idea already is does nothing.
    bool laggingCursorState = false;
    // Where the cursor state last put the pointer; compared against moves only when
    // laggingCursorState is on.
    int32_t stateX = 0;
    int32_t stateY = 0;
    int32_t centreX = 640;
    int32_t centreY = 360;
    // Every move request in order, including those the lagging state swallows.
    std::vector<std::pair<int32_t, int32_t>> cursorMoves;
    int hides = 0;
    int tickResets = 0;
    uint32_t nowMs = 1000;

    bool steamRunning = false;
    std::array<int32_t, 4> steamTypes = {-1, -1, -1, -1};  // -1: Steam has no controller there

    std::array<bool, 4> xinputPresent = {};
    std::array<XInputPadState, 4> xinputPads = {};
    std::vector<std::array<uint32_t, 3>> xinputMotors;  // user, left, right

    // Library ports: handle = 100 + port.
    int32_t initResult = 0;
    // Indexed by port minus one; a test can put a failing value in one entry.
    std::array<int32_t, 4> openResults = {101, 102, 103, 104};
    std::array<PadState, 4> libraryPads = {};  // connected 0 = no pad
    std::vector<std::string> padCalls;
    std::vector<std::array<int32_t, 3>> padMotors;  // handle, large, small
};
// One global shared by all the fakes below; they take no captures and reach their state only
// through it.
inline FakePlatform fake;

inline const PadApi FAKE_PADS = {
    [](const PadInitParams* p) {
        // Logs the Bluetooth option and adds hooks only when both allocation hooks are set.
        fake.padCalls.push_back("init " + std::to_string(p->bluetoothOption) + (p->allocHook && p->freeHook ? " hooks" : ""));
        return fake.initResult;
    },
    [](int32_t port, int32_t, int32_t, int32_t) {
        fake.padCalls.push_back("open " + std::to_string(port));
        // Ports are numbered 1 to 4, so port 1 reads openResults[0].
        return fake.openResults[port - 1];
    },
    [](int32_t handle, PadState* state) {
        // Only the default handles 101 to 104 read a pad; any other handle gets a nonzero result
        // and leaves state untouched.
        if (handle < 101 || handle > 104) return static_cast<int32_t>(0x80920003);
        *state = fake.libraryPads[handle - 101];
        return 0;
    },
    [](int32_t handle, const PadVibration* v) {
        fake.padMotors.push_back({handle, v->large, v->small});
        return 0;
    },
    [](int32_t handle, int32_t mode) {
        fake.padCalls.push_back("mode " + std::to_string(handle) + " " + std::to_string(mode));
        return 0;
    },
    [](int32_t handle) {
        fake.padCalls.push_back("close " + std::to_string(handle));
        return 0;
    },
    [] { fake.padCalls.push_back("terminate"); },
};

inline const XInputApi FAKE_XINPUT = {
    [](uint32_t user, XInputPadState* state) -> uint32_t {
        if (user > 3 || !fake.xinputPresent[user]) return 1167;  // not connected
        *state = fake.xinputPads[user];
        return XINPUT_SUCCESS;
    },
    [](uint32_t user, XInputVibrationSpeeds* speeds) -> uint32_t {
        fake.xinputMotors.push_back({user, speeds->leftMotor, speeds->rightMotor});
        return XINPUT_SUCCESS;
    },
};

inline const SteamInputOps FAKE_STEAM = {
    [] { return fake.steamRunning; },
    [](int32_t index, int32_t* type) {
        // A negative type stands for no controller at that index: returns false and leaves *type
        // untouched.
        if (fake.steamTypes[index] < 0) return false;
        *type = fake.steamTypes[index];
        return true;
    },
};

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
        // Under lag a move to the spot the state already holds is logged but changes neither the
        // pointer nor the state.
        if (fake.laggingCursorState && x == fake.stateX && y == fake.stateY) return;
        fake.stateX = fake.cursorX = x;
        fake.stateY = fake.cursorY = y;
    },
    [] { ++fake.hides; },
};

class InputTest : public ::testing::Test {
protected:
    void SetUp() override {
        fake = FakePlatform{};
        c.settings.flags = FRESH_FLAGS;
        // Each call bumps tickResets and returns the new count, so tests can count tick resets.
        c.resetTicks = [] { return static_cast<uint32_t>(++fake.tickResets); };
        resetKeyBindings(c.settings, 0);
        resetKeyBindings(c.settings, 1);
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

    // Members initialise in declaration order, so the context exists before c binds to it and c
    // before in takes it; reordering these would bind to an unconstructed object.
    std::unique_ptr<HostContext> context = std::make_unique<HostContext>();
    HostContext& c = *context;
    InputSystem in{
        .context = c,
        .cursor = FAKE_CURSOR,
        .windowActive = [] { return fake.windowActive; },
        .nowMs = [] { return fake.nowMs; },
        .pads = &FAKE_PADS,
        .xinput = FAKE_XINPUT,
        .steam = FAKE_STEAM,
    };
};

}  // namespace vesk::test
