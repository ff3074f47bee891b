// Port slots: which slot a port or a pad lands in, what survives an attach,
// the sample ring, the requests a sample raises and the state readout.
#include <gtest/gtest.h>

#include <cstring>

#include "input/pad/pad_library.h"
#include "input/pad/pad_slots.h"
#include "pad_fakes.h"

namespace vesk::test {
namespace {

using Log = std::vector<std::string>;

// Runs PadLibraryTest's set-up and then init(), so every test starts with the library up and all
// slots empty.
class PadSlotTest : public PadLibraryTest {
protected:
    void SetUp() override {
        PadLibraryTest::SetUp();
        init();
    }

    // Fixed stick and trigger values, with both touch contact bytes set to 0x80, which marks no
    // touch.
    static PadSample sample(uint32_t buttons = 0, uint64_t timestamp = 1) {
        PadSample s{};
        s.timestamp = timestamp;
        s.buttons = buttons;
        s.leftX = 10;
        s.leftY = 20;
        s.rightX = 30;
        s.rightY = 40;
        s.leftTrigger = 50;
        s.rightTrigger = 60;
        s.touchContact[0] = s.touchContact[1] = 0x80;
        return s;
    }

    static PadState read(int32_t handle) {
        PadState state;
        // Pre-filled with 0xAB so that any field padReadState leaves unwritten shows up.
        std::memset(&state, 0xAB, sizeof state);
        EXPECT_EQ(padReadState(handle, &state), 0);
        return state;
    }

    // Sticks centred at 0x80, triggers at zero, no touches and timestamp 0.
    static void expectNoPad(const PadState& s) {
        EXPECT_EQ(s.connected, 0);
        EXPECT_EQ(s.buttons, 0u);
        EXPECT_EQ(s.leftX, 0x80);
        EXPECT_EQ(s.rightY, 0x80);
        EXPECT_EQ(s.leftTrigger, 0);
        EXPECT_EQ(s.touchCount, 0);
        EXPECT_EQ(s.timestamp, 0u);
        expectDefaultMotion(s);
    }

    static void expectDefaultMotion(const PadState& s) {
        // Exact bitwise comparison with the identity quaternion and a gravity vector of {0, 1, 0}.
        const float identity[4] = {0, 0, 0, 1};
        const float gravity[3] = {0, 1, 0};
        EXPECT_EQ(std::memcmp(s.orientation, identity, sizeof identity), 0);
        EXPECT_EQ(std::memcmp(s.acceleration, gravity, sizeof gravity), 0);
        EXPECT_EQ(s.angularVelocity[0], 0.0f);
    }
};

TEST_F(PadSlotTest, OpenPortWithoutAPadReadsNeutral) {
    const int32_t h = padOpen(1, 0, 0, 0);
    expectNoPad(read(h));
}

TEST_F(PadSlotTest, AttachedPadReadsNotConnectedUntilItsFirstSample) {
    const int32_t h = padOpen(1, 0, 0, 0);
    ASSERT_EQ(attach(5), 0);
    expectNoPad(read(h));
    // A fake clock of 1234 ms gives a sample timestamp of 1,234,000 µs.
    padFakes.nowMs = 1234;
    PadSample s = sample(PAD_BUTTON_CROSS | PAD_BUTTON_UP, padNowMicros());
    padPushSample(5, &s);
    const PadState state = read(h);
    EXPECT_EQ(state.connected, 1);
    EXPECT_EQ(state.buttons, PAD_BUTTON_CROSS | PAD_BUTTON_UP);
    EXPECT_EQ(state.timestamp, 1234000u);
    EXPECT_EQ(state.connectionCount, 1);
    EXPECT_EQ(std::vector<uint8_t>({state.leftX, state.leftY, state.rightX, state.rightY, state.leftTrigger,
                                    state.rightTrigger}),
              std::vector<uint8_t>({10, 20, 30, 40, 50, 60}));
}

TEST_F(PadSlotTest, WaitingPadIsBoundToTheFirstPortOpened) {
    // No port is open yet, so the pad waits in slot 0 until port 3 claims it.
    ASSERT_EQ(attach(1), 0);  // before any port: slot 0
    const int32_t h3 = padOpen(3, 0, 0, 0);
    EXPECT_EQ(padSlots[0].port, 3);
    EXPECT_EQ(padSlots[0].apiHandle, h3);
    // A pad waits in slot 1 while slot 2 is free: the waiting one is preferred.
    ASSERT_EQ(attach(2), 0);
    const int32_t h1 = padOpen(1, 0, 0, 0);
    EXPECT_EQ(padSlots[1].apiHandle, h1);
    PadSample s = sample(PAD_BUTTON_TRIANGLE);
    padPushSample(2, &s);
    EXPECT_EQ(read(h1).buttons, PAD_BUTTON_TRIANGLE);
    EXPECT_EQ(read(h3).connected, 0);
}

TEST_F(PadSlotTest, PadsFillSlotsInOrderAndAFifthIsRefused) {
    const int32_t h4 = padOpen(4, 0, 0, 0);  // slot 0
    // Four pads fill slots 0 to 3 in order, and the port opened first stays on slot 0.
    for (int32_t id = 1; id <= 4; ++id) ASSERT_EQ(attach(id), 0);
    EXPECT_EQ(padSlots[0].deviceId, 1);
    EXPECT_EQ(padSlots[0].apiHandle, h4);
    EXPECT_EQ(attach(5), PAD_E_NOT_FOUND);
    // Every slot has a pad, so a port opens on the first slot without a handle.
    EXPECT_GT(padOpen(2, 0, 0, 0), 0);
    EXPECT_EQ(padSlots[1].port, 2);
}

TEST_F(PadSlotTest, AttachWithoutTheLocksIsBusyAndOtherOperationsDoNothing) {
    // After padTerminate, attach returns PAD_E_BUSY, and pushing a sample or detaching changes
    // nothing.
    padTerminate();
    EXPECT_EQ(attach(1), PAD_E_BUSY);
    PadSample s = sample();
    padPushSample(1, &s);
    padDetachDevice(1);
    EXPECT_EQ(padSlots[0].connected, 0);
}

TEST_F(PadSlotTest, ReplugKeepsTheHandleAndCountsTheAttach) {
    const int32_t h = padOpen(2, 0, 0, 0);
    ASSERT_EQ(attach(1), 0);
    PadSample s = sample();
    padPushSample(1, &s);
    padDetachDevice(1);
    EXPECT_EQ(read(h).connected, 0);
    PadSample stale = sample(PAD_BUTTON_L1);
    // Device 1 is detached, so this sample is dropped.
    padPushSample(1, &stale);  // a sample of a detached pad is dropped
    ASSERT_EQ(attach(3), 0);   // the same pad back under a new device id
    // The new attach reads as not connected until its first sample arrives.
    EXPECT_EQ(read(h).connected, 0);
    padPushSample(3, &s);
    const PadState state = read(h);
    EXPECT_EQ(state.connected, 1);
    EXPECT_EQ(state.connectionCount, 2);
    EXPECT_EQ(padSlots[0].apiHandle, h);
}

TEST_F(PadSlotTest, ReattachOfTheSameRecordKeepsRingAndMotion) {
    const int32_t h = padOpen(1, 0, 0, 0);
    const PadCalibration c = standardCalibration();
    ASSERT_EQ(attach(4, V1_PRODUCT, 100, &c, PAD_CONNECTION_BLUETOOTH), 0);
    PadSample s = sample(PAD_BUTTON_R1);
    padPushSample(4, &s);
    padFakes.log.clear();
    // Re-attaching the same device id only applies output once more: the ring's R1 sample stays
    // readable and a null calibration keeps the earlier valid one.
    ASSERT_EQ(attach(4, V1_PRODUCT, 101, nullptr, PAD_CONNECTION_USB), 0);
    EXPECT_EQ(padFakes.take(), (Log{"apply 0"}));
    const PadState state = read(h);
    EXPECT_EQ(state.connected, 1);
    EXPECT_EQ(state.buttons, PAD_BUTTON_R1);
    EXPECT_EQ(state.connectionCount, 2);
    EXPECT_EQ(padSlots[0].connectionType, PAD_CONNECTION_USB);
    EXPECT_EQ(padSlots[0].version, 101);
    EXPECT_EQ(padSlots[0].calibrationValid, 1);
}

// Output choices and the port binding survive a fresh attach; audio control, report buffers,
// in-flight and pending pointers, warm-up count and calibration are all reset.
TEST_F(PadSlotTest, FreshAttachKeepsPortAndOutputChoicesButNotThePreviousPadsState) {
    const int32_t h = padOpen(1, 0, 0, 0);
    PadSlot& slot = padSlots[0];
    slot.vibrationMode = 3;
    slot.muteLedState = 1;
    slot.audioControl = 0x0C;
    slot.lightBarV1[0] = 64;
    slot.lightBarV2[2] = 9;
    slot.leftTriggerEffect[0] = 5;
    slot.rightTriggerEffect[0] = 5;
    slot.reportBuffers[1][3] = 77;
    slot.inFlightReport = slot.reportBuffers[0];
    slot.pendingReport = slot.reportBuffers[1];
    slot.warmUpCount = 99;
    padFakes.log.clear();
    uint8_t firmware[PAD_FIRMWARE_INFO_SIZE] = {};
    firmware[44] = 0x20;
    ASSERT_EQ(padAttachDevice(6, SONY, V2_PRODUCT, 120, nullptr, firmware, PAD_CONNECTION_BLUETOOTH, nullptr, 0), 0);
    EXPECT_EQ(padFakes.take(), (Log{"apply 0"}));
    EXPECT_EQ(slot.apiHandle, h);
    EXPECT_EQ(slot.port, 1);
    EXPECT_EQ(slot.vibrationMode, 3);
    EXPECT_EQ(slot.muteLedState, 1);
    EXPECT_EQ(slot.lightBarV1[0], 64);
    EXPECT_EQ(slot.lightBarV2[2], 9);
    EXPECT_EQ(slot.leftTriggerEffect[0], 5);
    EXPECT_EQ(slot.rightTriggerEffect[0], 5);
    EXPECT_EQ(slot.audioControl, 0);
    EXPECT_EQ(slot.reportBuffers[1][3], 0);
    EXPECT_EQ(slot.inFlightReport, nullptr);
    EXPECT_EQ(slot.pendingReport, nullptr);
    EXPECT_EQ(slot.warmUpCount, 0u);
    EXPECT_EQ(slot.calibrationValid, 0);
    EXPECT_EQ(slot.firmwareInfo[44], 0x20);
    EXPECT_EQ(slot.deviceId, 6);
    EXPECT_EQ(slot.productId, V2_PRODUCT);
    EXPECT_EQ(slot.connectionType, PAD_CONNECTION_BLUETOOTH);
    EXPECT_EQ(slot.connected, 1);
}

TEST_F(PadSlotTest, ReadoutHidesShareAndPsAndMuteButKeepsThemInTheRing) {
    const int32_t h = padOpen(1, 0, 0, 0);
    ASSERT_EQ(attach(1), 0);
    const uint32_t all = PAD_BUTTON_SHARE | PAD_BUTTON_PS | PAD_BUTTON_MUTE | PAD_BUTTON_TOUCH_PAD | PAD_BUTTON_L3;
    PadSample s = sample(all);
    padPushSample(1, &s);
    // Share, PS and mute are masked out of the readout, while the ring sample keeps every bit.
    EXPECT_EQ(read(h).buttons, PAD_BUTTON_TOUCH_PAD | PAD_BUTTON_L3);
    EXPECT_EQ(padSlots[0].ringNewest->buttons, all);
}

TEST_F(PadSlotTest, RingWrapsAndTheNewestSampleIsRead) {
    const int32_t h = padOpen(1, 0, 0, 0);
    ASSERT_EQ(attach(1), 0);
    for (uint64_t t = 1; t <= 70; ++t) {
        PadSample s = sample(0, t);
        padPushSample(1, &s);
    }
    EXPECT_EQ(read(h).timestamp, 70u);
    // After 70 pushes the newest sample sits one slot before ringNext, at index 5, and the readout
    // shows timestamp 70.
    EXPECT_EQ(padSlots[0].ringNext, 70 % PAD_RING_SIZE);
    EXPECT_EQ(padSlots[0].ringNewest, &padSlots[0].ring[5]);
}

TEST_F(PadSlotTest, TouchesArePackedAndV1HeightsRescaled) {
    struct Case {
        uint16_t product;
        uint16_t y;
        uint16_t expected;
    };
    for (const Case& c : {Case{V1_PRODUCT, 941, 1079}, Case{V1_PRODUCT, 471, 540}, Case{V1_PRODUCT, 0, 0},
                          Case{V2_PRODUCT, 941, 941}, Case{V2_PRODUCT, 1079, 1079}}) {
        // Each case tears down and re-creates the library so the slot starts empty.
        padTerminate();
        padResetSlots();
        init();
        const int32_t h = padOpen(1, 0, 0, 0);
        ASSERT_EQ(attach(1, c.product, 100), 0);
        PadSample s = sample();
        // With bit 7 set this contact counts as lifted, so contact 1 becomes the only packed
        // touch, with id 7.
        s.touchContact[0] = 0x85;  // lifted, though its id bits read 5
        s.touchContact[1] = 0x07;
        s.touchX[1] = 1919;
        s.touchY[1] = c.y;
        padPushSample(1, &s);
        const PadState state = read(h);
        ASSERT_EQ(state.touchCount, 1);
        EXPECT_EQ(state.touches[0].id, 7);
        EXPECT_EQ(state.touches[0].x, 1919);
        // V1 heights are stretched: 941 becomes 1079 and 471 becomes 540; V2 values pass through
        // unchanged.
        EXPECT_EQ(state.touches[0].y, c.expected) << c.product << " " << c.y;
    }
}

TEST_F(PadSlotTest, MuteReleaseAndHeadphoneChangesRaiseRequests) {
    const int32_t h = padOpen(1, 0, 0, 0);
    ASSERT_EQ(attach(1), 0);
    padFakes.log.clear();
    auto push = [](uint32_t buttons, uint8_t audio) {
        PadSample s = sample(buttons);
        s.audioStatus = audio;
        padPushSample(1, &s);
    };
    // The first sample raises an audio request; releasing mute raises a mute request carrying the
    // new status 4; bit 1 of the status switches the audio request between "0 0" and "1 1".
    push(0, 0x00);                // first sample: audio control, headphones out
    push(PAD_BUTTON_MUTE, 0x00);  // held
    push(PAD_BUTTON_MUTE, 0x00);
    push(0, 0x04);                // released: mute LED with the new status
    push(0, 0x06);                // headphones in
    push(0, 0x04);                // and out again; bit 2 alone changes nothing
    const std::string hs = std::to_string(h);
    EXPECT_EQ(padFakes.take(),
              (Log{"audio " + hs + " 1 1", "mute " + hs + " 4", "audio " + hs + " 0 0", "audio " + hs + " 1 1"}));
}

// A pad that attached and reported while its port was closed gets its
// audio-control byte when the port opens.
TEST_F(PadSlotTest, OpeningAPortIssuesTheAudioRequestSkippedWhileItWasClosed) {
    // Headphones-in status 0x02 arrives while the port is closed, so the audio request is held
    // back.
    ASSERT_EQ(attach(1), 0);
    PadSample s = sample();
    s.audioStatus = 0x02;  // headphones in
    padPushSample(1, &s);
    padFakes.log.clear();
    const int32_t h = padOpen(1, 0, 0, 0);
    ASSERT_GT(h, 0);
    // Opening the port logs a reset and then the held audio request with the new handle.
    EXPECT_EQ(padFakes.take(), (Log{"reset 0", "audio " + std::to_string(h) + " 0 0"}));
    // A pad with no sample yet gets it from its first sample instead.
    ASSERT_EQ(attach(2), 0);
    padFakes.log.clear();
    const int32_t h2 = padOpen(2, 0, 0, 0);
    EXPECT_EQ(padFakes.take(), (Log{"reset 1"}));
    PadSample first = sample();
    padPushSample(2, &first);
    EXPECT_EQ(padFakes.take(), (Log{"audio " + std::to_string(h2) + " 1 1"}));
}

// A pad whose port is closed has handle 0; another slot with handle 0 must
// not receive its requests.
TEST_F(PadSlotTest, PadWithoutAPortRaisesNoRequestsForOtherSlots) {
    // Neither pad has a port, so both slots have handle 0.
    ASSERT_EQ(attach(1), 0);
    ASSERT_EQ(attach(2), 0);
    padFakes.log.clear();
    PadSample held = sample(PAD_BUTTON_MUTE);
    PadSample released = sample();
    padPushSample(2, &held);
    padPushSample(2, &released);
    EXPECT_TRUE(padFakes.log.empty());
    // Handle 0 matches no slot, and padCheckHandle rejects it.
    EXPECT_EQ(padFindSlotByHandle(0, false), nullptr);
    EXPECT_EQ(padCheckHandle(0), PAD_E_INVALID);
}

TEST_F(PadSlotTest, MotionIsReportedOnlyWithAValidCalibration) {
    const int32_t h = padOpen(1, 0, 0, 0);
    PadCalibration broken = standardCalibration();
    // Zeroing one gyro axis's plus, minus and bias values makes the calibration invalid, so the
    // readout keeps the default motion.
    broken.gyroPlus[1] = broken.gyroMinus[1] = broken.gyroBias[1] = 0;
    ASSERT_EQ(attach(1, V2_PRODUCT, 100, &broken), 0);
    PadSample s = sample();
    s.accelRaw[0] = 8192;
    s.gyroRaw[2] = 4096;
    for (int i = 0; i < 12; ++i) {
        // Sensor times 1000 apart, giving the motion code a steady time step across the 12
        // samples.
        s.sensorTime = 1000 * i;
        padPushSample(1, &s);
    }
    const PadState withoutMotion = read(h);
    EXPECT_EQ(withoutMotion.connected, 1);
    expectDefaultMotion(withoutMotion);

    const PadCalibration good = standardCalibration();
    ASSERT_EQ(attach(2, V2_PRODUCT, 100, &good), 0);
    const int32_t h2 = padOpen(2, 0, 0, 0);
    for (int i = 0; i < 12; ++i) {
        s.sensorTime = 1000 * i;
        padPushSample(2, &s);
    }
    const PadState state = read(h2);
    // With the good calibration, a raw accel of 8192 reads as 1.0.
    EXPECT_FLOAT_EQ(state.acceleration[0], 1.0f);
    // 4096 raw on the gyro scales to 4096 × 2000 / 8192 = 1000 degrees per second, converted to
    // radians by π/180.
    EXPECT_FLOAT_EQ(state.angularVelocity[2], 4096 * 2000 * 0.017453292f / 8192);
    EXPECT_NE(state.orientation[2], 0.0f);
}

}  // namespace
}  // namespace vesk::test
