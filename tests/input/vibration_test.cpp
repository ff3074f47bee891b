/*
 * Drives the vibration envelopes and the motor calls against a fake clock and fake pads.
 * setVibration stores a per-motor envelope (attack step, peak, hold ticks, release step), and
 * advanceVibration steps it once per elapsed 1/30 s tick, then makes at most one motor call per
 * frame. setMotors sends the levels either to the active XInput user or to the active library pad
 * handle, scaling each differently, or nowhere. pollControllers and key messages change the active
 * device, and the stop then goes to the pad that was rumbling.
 */
#include <climits>

#include "host/window_messages.h"
#include "input/controller_poll.h"
#include "input_fixture.h"

namespace vesk::test {
namespace {

class Vibration : public InputTest {
protected:
    void SetUp() override {
        InputTest::SetUp();
        c.inputDevice = INPUT_DEVICE_XINPUT;
        in.activeSource = PadSource::XINPUT;  // the input came from XInput user 0
        fake.xinputPresent[0] = true;
        // The first advanceVibration only starts the envelope clock, so the motor calls it may
        // make are cleared and startMs marks tick zero.
        advanceVibration(in);  // starts the envelopes' clock
        fake.xinputMotors.clear();
        startMs = fake.nowMs;
    }
    // Moves the clock so that exactly n more ticks (1/30 s) have passed.
    void elapse(int n) {
        ticks += n;
        // Rounds up to whole milliseconds so that n ticks have fully passed: one tick is (1000 +
        // 29) / 30 = 34 ms, three ticks are 100 ms.
        fake.nowMs = startMs + static_cast<uint32_t>((ticks * 1000 + 29) / 30);
    }
    std::vector<uint32_t> largeMotor() const {
        std::vector<uint32_t> levels;
        // A motor call is {target, large, small}, so element 1 is the large motor, set by envelope
        // 1.
        for (const auto& m : fake.xinputMotors) levels.push_back(m[1]);
        return levels;
    }
    uint32_t startMs = 0;
    int64_t ticks = 0;
};

TEST_F(Vibration, SetVibrationStoresTheEnvelope) {
    c.vibration[0].level = 0x500;
    // The peak 0x12000 is above range and is stored as 0xFF00; the current level 0x500 is kept,
    // and the envelope starts in attack from there.
    setVibration(in, 0, 256, 0x12000, 10, 512, 1);
    const VibrationEnvelope& e = c.vibration[0];
    EXPECT_EQ((std::array{0x500, VIBRATION_ATTACK, 256, 0xFF00, 10, 512}),
              (std::array{e.level, e.state, e.attackStep, e.peak, e.holdTicks, e.releaseStep}));
    setVibration(in, 0, 256, -5, 10, 512, 1);
    EXPECT_EQ(0, e.peak);
    // An all-zero call is a stop: the envelope releases from its current level with step 0xFF00,
    // which reaches 0 within one tick, and clears attack, peak and hold.
    setVibration(in, 0, 0, 0, 0, 0, 0);
    EXPECT_EQ((std::array{0x500, VIBRATION_RELEASE, 0, 0, 0, 0xFF00}),
              (std::array{e.level, e.state, e.attackStep, e.peak, e.holdTicks, e.releaseStep}));
}

TEST_F(Vibration, StartsNeedVibrationOnAndAValidMotor) {
    setFlag(FLAG_VIBRATION, false);
    setVibration(in, 1, 256, 0x1000, 10, 512, 1);
    EXPECT_EQ(VIBRATION_IDLE, c.vibration[1].state);
    setFlag(FLAG_VIBRATION, true);
    // Only motors 0 and 1 exist; -1 and 2 are ignored, even with vibration switched on.
    for (int32_t motor : {-1, 2}) setVibration(in, motor, 256, 0x1000, 10, 512, 1);
    EXPECT_EQ(VIBRATION_IDLE, c.vibration[0].state);
    EXPECT_EQ(VIBRATION_IDLE, c.vibration[1].state);
}

TEST_F(Vibration, StopIsHonouredWithVibrationSwitchedOff) {
    setVibration(in, 1, 0x4000, 0x4000, 100, 1, 1);
    elapse(1);
    advanceVibration(in);
    setFlag(FLAG_VIBRATION, false);
    setVibration(in, 1, 0, 0, 0, 0, 0);
    elapse(1);
    advanceVibration(in);
    // The first tick attacks straight to 0x4000, which the XInput call doubles to 0x8000; the
    // stop, made with vibration off, still brings it to 0 and idle one tick later.
    EXPECT_EQ((std::vector<uint32_t>{0x8000, 0}), largeMotor());
    EXPECT_EQ(VIBRATION_IDLE, c.vibration[1].state);
}

TEST_F(Vibration, AttackHoldReleaseTickByTick) {
    struct Case {
        int32_t holdTicks;
        std::vector<int32_t> levels;  // large motor level after each tick
    };
    const Case cases[] = {
        {0, {0x1000, 0x2000, 0x3000, 0x3000, 0x1800, 0}},  // hold 0 still spends one tick in hold
        {1, {0x1000, 0x2000, 0x3000, 0x3000, 0x1800, 0}},
        {3, {0x1000, 0x2000, 0x3000, 0x3000, 0x3000, 0x3000, 0x1800, 0}},
    };
    for (const Case& k : cases) {
        fake.xinputMotors.clear();
        // Attack 0x1000 reaches the peak 0x3000 in three ticks; release 0x1800 reaches 0 in two.
        // Hold 0 and 1 both give one tick at the peak, hold 3 gives three.
        setVibration(in, 1, 0x1000, 0x3000, k.holdTicks, 0x1800, 1);
        std::vector<uint32_t> want;
        for (int32_t level : k.levels) {
            elapse(1);
            advanceVibration(in);
            // The XInput call doubles each level, for example 0x3000 becomes 0x6000.
            want.push_back(static_cast<uint32_t>(level * 2));
        }
        elapse(1);
        advanceVibration(in);  // both idle: the motors are left alone
        EXPECT_EQ(want, largeMotor()) << "hold " << k.holdTicks;
        EXPECT_EQ(VIBRATION_IDLE, c.vibration[1].state);
    }
}

TEST_F(Vibration, SeveralTicksInOneFrameStepSeveralTimesThenSetTheMotorsOnce) {
    // Envelope 0 drives the small motor, element 2 of each call.
    setVibration(in, 0, 0x1000, 0x3000, 5, 0x1800, 1);
    advanceVibration(in);  // no time passed
    EXPECT_TRUE(fake.xinputMotors.empty());
    elapse(2);
    advanceVibration(in);
    ASSERT_EQ(1u, fake.xinputMotors.size());
    // Two ticks step the envelope twice, to 0x2000, but make a single call: 0x2000 doubled is
    // 0x4000.
    EXPECT_EQ((std::array<uint32_t, 3>{0, 0, 0x4000}), fake.xinputMotors[0]);
    // Fractions of a tick add up across frames.
    fake.nowMs += 20;
    // 67 + 20 = 87 ms is still under three ticks (100 ms), so nothing steps; the second 20 ms
    // reaches 107 ms and steps once to the peak.
    advanceVibration(in);
    fake.nowMs += 20;
    advanceVibration(in);
    EXPECT_EQ(0x3000, c.vibration[0].level);
    EXPECT_EQ(2u, fake.xinputMotors.size());
}

TEST_F(Vibration, ExtremeStepsKeepLevelsInRange) {
    // Envelope 1 gets the largest attack step and negative hold and release; envelope 0 gets the
    // most negative attack step and the largest release.
    setVibration(in, 1, INT_MAX, 0xFF00, INT_MIN, INT_MIN, 1);
    setVibration(in, 0, INT_MIN, 0x100, 1, INT_MAX, 1);
    for (int i = 0; i < 4; ++i) {
        elapse(1);
        advanceVibration(in);
        for (const VibrationEnvelope& e : c.vibration) {
            EXPECT_GE(e.level, 0);
            EXPECT_LE(e.level, VIBRATION_LEVEL_MAX);
        }
    }
    EXPECT_EQ(VIBRATION_LEVEL_MAX, c.vibration[1].level);  // a negative release step never ends
    // The large motor call saturates at 0xFFFF instead of overflowing from doubling the level.
    EXPECT_EQ(0xFFFFu, fake.xinputMotors.back()[1]);
}

// The motors are those of the pad that gave the input, whatever type Steam
// Input reports for it; the keyboard has none.
TEST_F(Vibration, MotorsFollowThePadThatGaveTheInput) {
    // Library port 2 has handle 103 and is the active library pad; XInput user 1 is the active
    // XInput pad.
    in.padHandles[2] = 103;
    in.activePad = 2;
    in.activeXInputPad = 1;
    fake.xinputPresent[1] = true;
    fake.libraryPads[2].connected = 1;
    struct Case {
        PadSource source;
        int32_t device;
        int32_t large, small;
        std::vector<std::array<uint32_t, 3>> xinput;
        std::vector<std::array<int32_t, 3>> pad;
    };
    // XInput calls double each level and saturate at 0xFFFF, as 0x8000 does; library calls divide
    // by 128 and cap at 0xFF, so 0x4000 becomes 0x80 and 0xFF00 becomes 0xFF. The cases with
    // device 5 or no source make no call at all.
    const Case cases[] = {
        {PadSource::XINPUT, 0, 0x1234, 0x7FFF, {{1, 0x2468, 0xFFFE}}, {}},
        {PadSource::XINPUT, 0, 0xFF00, 0x8000, {{1, 0xFFFF, 0xFFFF}}, {}},  // saturates
        {PadSource::XINPUT, 1, 0x1234, 0x100, {{1, 0x2468, 0x200}}, {}},    // Steam: a PS5 pad
        {PadSource::XINPUT, 2, 0x1234, 0x100, {{1, 0x2468, 0x200}}, {}},    // Steam: a PS4 or PS3 pad
        {PadSource::XINPUT, 3, 0x1234, 0x100, {{1, 0x2468, 0x200}}, {}},    // Steam: a Switch Pro pad
        {PadSource::LIBRARY, 2, 0x4000, 0x7FFF, {}, {{103, 0x80, 0xFF}}},
        {PadSource::LIBRARY, 1, 0xFF00, 0x80, {}, {{103, 0xFF, 1}}},
        {PadSource::XINPUT, 5, 0x4000, 0x4000, {}, {}},
        {PadSource::LIBRARY, 5, 0x4000, 0x4000, {}, {}},
        {PadSource::NONE, 0, 0x4000, 0x4000, {}, {}},
    };
    for (const Case& k : cases) {
        fake.xinputMotors.clear();
        fake.padMotors.clear();
        in.activeSource = k.source;
        c.inputDevice = k.device;
        setMotors(in, k.large, k.small);
        EXPECT_EQ(k.xinput, fake.xinputMotors) << static_cast<int>(k.source) << " device " << k.device;
        EXPECT_EQ(k.pad, fake.padMotors) << static_cast<int>(k.source) << " device " << k.device;
    }
}

TEST_F(Vibration, AnXInputPadSteamTypesAsPlayStationRumblesThroughXInput) {
    in.activeSource = PadSource::NONE;
    c.inputDevice = 5;
    fake.steamRunning = true;
    fake.steamTypes[2] = 5;  // PS4
    fake.xinputPresent[2] = true;
    fake.xinputPads[2].buttons = 0x1000;  // A
    // Pressing A on XInput user 2 makes it the active pad; the type 5 reported for it turns the
    // device into INPUT_DEVICE_PS4, yet its rumble still goes through XInput user 2, doubled to
    // 0x2000.
    pollControllers(in);
    ASSERT_EQ(INPUT_DEVICE_PS4, c.inputDevice);
    fake.xinputMotors.clear();
    setVibration(in, 1, 0x1000, 0x1000, 5, 0x100, 1);
    elapse(1);
    advanceVibration(in);
    EXPECT_EQ((std::vector<std::array<uint32_t, 3>>{{2, 0x2000, 0}}), fake.xinputMotors);
    EXPECT_TRUE(fake.padMotors.empty());
}

TEST_F(Vibration, NoMotorPathWithoutAConnectedPad) {
    // XInput user 3 is not present, so no XInput call is made.
    in.activeXInputPad = 3;  // not present
    setMotors(in, 0x4000, 0x4000);
    c.inputDevice = INPUT_DEVICE_PS4;
    in.activeSource = PadSource::LIBRARY;
    in.activePad = 1;
    in.padHandles[1] = 102;  // open port, no pad
    setMotors(in, 0x4000, 0x4000);
    // A handle of -1 also gives no library call.
    in.padHandles[1] = -1;
    setMotors(in, 0x4000, 0x4000);
    EXPECT_TRUE(fake.xinputMotors.empty());
    EXPECT_TRUE(fake.padMotors.empty());
}

// When another pad takes over, the stop goes to the pad that was rumbling,
// never to the one taking over.
TEST_F(Vibration, TheStopGoesToThePadThatWasRumbling) {
    struct Pad {
        PadSource source;
        int32_t index;
    };
    struct Case {
        const char* name;
        Pad from, to;
        bool steam;
        std::vector<std::array<uint32_t, 3>> xinput;  // motor calls from the switch on
        std::vector<std::array<int32_t, 3>> pad;
    };
    const Case cases[] = {
        {"library pad to XInput pad", {PadSource::LIBRARY, 0}, {PadSource::XINPUT, 1}, false, {}, {{101, 0, 0}}},
        {"XInput pad to library pad", {PadSource::XINPUT, 0}, {PadSource::LIBRARY, 2}, false, {{0, 0, 0}}, {}},
        {"XInput pad to another", {PadSource::XINPUT, 0}, {PadSource::XINPUT, 1}, false, {{0, 0, 0}}, {}},
        {"Steam-typed XInput pad to another", {PadSource::XINPUT, 2}, {PadSource::XINPUT, 3}, true, {{2, 0, 0}}, {}},
        {"library pad to another", {PadSource::LIBRARY, 1}, {PadSource::LIBRARY, 3}, false, {}, {{102, 0, 0}}},
    };
    auto press = [](Pad p, bool down) {
        if (p.source == PadSource::XINPUT) {
            fake.xinputPresent[p.index] = true;
            // 0x1000 on an XInput pad and 0x10 on a library pad are the presses; library pads also
            // get both sticks at 0x80 on every press.
            fake.xinputPads[p.index].buttons = down ? 0x1000 : 0;
        } else {
            fake.libraryPads[p.index].connected = 1;
            fake.libraryPads[p.index].buttons = down ? 0x10 : 0;
            fake.libraryPads[p.index].leftX = fake.libraryPads[p.index].leftY = 0x80;
            fake.libraryPads[p.index].rightX = fake.libraryPads[p.index].rightY = 0x80;
        }
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        fake.xinputPresent = {};
        fake.xinputPads = {};
        fake.libraryPads = {};
        fake.steamRunning = k.steam;
        fake.steamTypes = {-1, -1, 13, 10};  // PS5, Switch Pro
        // Library port i gets handle 101 + i, so a stop sent to port 0 shows up as handle 101.
        for (int32_t i = 0; i < PAD_PORT_COUNT; ++i) in.padHandles[i] = 101 + i;
        in.activeSource = PadSource::NONE;
        c.inputDevice = INPUT_DEVICE_KEYBOARD;
        press(k.from, true);
        pollControllers(in);
        press(k.from, false);
        press(k.to, false);  // plugged in, idle
        pollControllers(in);
        setVibration(in, 1, 0x1000, 0x3000, 50, 0x1800, 1);
        fake.xinputMotors.clear();
        fake.padMotors.clear();
        elapse(1);
        advanceVibration(in);
        // Before the switch, exactly one motor call goes to the pad that gave the input.
        ASSERT_EQ(1u, fake.xinputMotors.size() + fake.padMotors.size()) << "the first pad rumbles";
        fake.xinputMotors.clear();
        fake.padMotors.clear();
        press(k.to, true);
        pollControllers(in);
        elapse(1);
        advanceVibration(in);  // stopped: the new pad gets no rumble either
        // After the other pad takes over, the only call is a zero-level stop to the old pad's
        // XInput user or library handle.
        EXPECT_EQ(k.xinput, fake.xinputMotors);
        EXPECT_EQ(k.pad, fake.padMotors);
    }
}

// A key takes over from the pad: the window procedure stops the pad's motors
// before the keyboard, which has none, is the device.
TEST_F(Vibration, AKeyStopsTheRumblingPad) {
    // input is static so that the capture-less lambdas in calls can reach the InputSystem.
    static InputSystem* input;
    input = &in;
    WindowCalls calls{};
    calls.clearInput = [] { clearInput(*input); };
    calls.inputCodeForVirtualKey = [](uint32_t) { return KEY_A; };
    calls.setKeyState = [](int32_t code, int32_t down) { setKeyState(input->context, code, down); };
    WindowState window;
    setVibration(in, 1, 0x1000, 0x3000, 50, 0x1800, 1);
    elapse(1);
    advanceVibration(in);
    fake.xinputMotors.clear();
    handleWindowMessage(window, c, calls, nullptr, MSG_KEYDOWN, 'A', 0);
    ASSERT_EQ(INPUT_DEVICE_KEYBOARD, c.inputDevice);
    elapse(1);
    advanceVibration(in);
    // The next tick sends the stop, zero on both motors, to XInput user 0, the pad active before
    // the key.
    EXPECT_EQ((std::vector<std::array<uint32_t, 3>>{{0, 0, 0}}), fake.xinputMotors);
}

TEST_F(Vibration, ClearInputStopsTheMotors) {
    setVibration(in, 1, 0x1000, 0x3000, 5, 0x1800, 1);
    elapse(1);
    advanceVibration(in);
    // clearInput stops at once without waiting for a tick: it makes a zero call and leaves
    // envelope 1 at level 0 and idle.
    clearInput(in);
    EXPECT_EQ((std::array<uint32_t, 3>{0, 0, 0}), fake.xinputMotors.back());
    EXPECT_EQ(0, c.vibration[1].level);
    EXPECT_EQ(VIBRATION_IDLE, c.vibration[1].state);
}

}  // namespace
}  // namespace vesk::test
