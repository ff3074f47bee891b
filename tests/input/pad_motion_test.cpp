// Motion: calibration report orders, offsets and scales, the warm-up, the
// orientation step on the sensor clock and the gyro-bias estimator.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>

#include "input/pad/pad_motion.h"
#include "pad_fakes.h"

namespace vesk::test {
namespace {

// 2000 deg/s over 8192 counts, in radians, gives about 0.00426 rad/s per count; the same ratio is
// 4.096 counts per deg/s.
constexpr float SCALE_2000 = 2000 * 0.017453292f / 8192;  // rad/s per count

// Defaults to V1 at version 100, which the tick test shows gives 16/3 µs per sensor tick. Identity
// orientation is the start that the orientation checks measure from.
PadSlot freshSlot(uint16_t productId = V1_PRODUCT, int32_t version = 100) {
    PadSlot slot{};
    slot.vendorId = SONY;
    slot.productId = productId;
    slot.version = version;
    padSetIdentity(slot.orientation);
    return slot;
}

TEST(PadCalibrationTest, UsbAndBluetoothOrders) {
    std::array<uint8_t, PAD_CALIBRATION_SIZE> report{};
    // Field i is a little-endian int16 at bytes 1+2i, with low byte i+1. Byte 20 is the high byte
    // of field 9, so gyroSpeedPlus reads 0xFF0A, a negative value.
    for (int i = 0; i < 17; ++i) report[1 + 2 * i] = static_cast<uint8_t>(i + 1);  // value i+1 at field i
    report[20] = 0xFF;  // speed plus negative: read as signed
    PadCalibration usb{};
    padParseCalibration(&usb, report.data(), false);
    EXPECT_EQ(std::vector<int16_t>({usb.gyroBias[0], usb.gyroBias[1], usb.gyroBias[2]}),
              std::vector<int16_t>({1, 2, 3}));
    EXPECT_EQ(std::vector<int16_t>({usb.gyroPlus[0], usb.gyroMinus[0], usb.gyroPlus[1], usb.gyroMinus[1],
                                    usb.gyroPlus[2], usb.gyroMinus[2]}),
              std::vector<int16_t>({4, 5, 6, 7, 8, 9}));
    EXPECT_EQ(usb.gyroSpeedPlus, static_cast<int16_t>(0xFF0A));
    EXPECT_EQ(usb.gyroSpeedMinus, 11);
    EXPECT_EQ(std::vector<int16_t>({usb.accelPlus[0], usb.accelMinus[0], usb.accelPlus[1], usb.accelMinus[1],
                                    usb.accelPlus[2], usb.accelMinus[2]}),
              std::vector<int16_t>({12, 13, 14, 15, 16, 17}));
    PadCalibration bt{};
    padParseCalibration(&bt, report.data(), true);
    // Over Bluetooth the three gyro plus values come first, then the three minus values; over USB
    // they alternate per axis. Bias and accelerometer fields keep the same places.
    EXPECT_EQ(std::vector<int16_t>({bt.gyroPlus[0], bt.gyroPlus[1], bt.gyroPlus[2], bt.gyroMinus[0],
                                    bt.gyroMinus[1], bt.gyroMinus[2]}),
              std::vector<int16_t>({4, 5, 6, 7, 8, 9}));
    EXPECT_EQ(bt.accelMinus[2], 17);
}

TEST(PadCalibrationTest, OffsetsAndScales) {
    PadSlot slot = freshSlot();
    PadCalibration c = standardCalibration();
    c.accelPlus[1] = 8000;
    c.accelMinus[1] = -8400;
    ASSERT_EQ(padSetupMotion(&slot, &c), 0);
    EXPECT_EQ(slot.calibrationValid, 1);
    EXPECT_FLOAT_EQ(slot.gyroScale[0], SCALE_2000);
    EXPECT_FLOAT_EQ(slot.gyroOffset[0], 0.0f);
    EXPECT_FLOAT_EQ(slot.accelOffset[0], 0.0f);
    EXPECT_FLOAT_EQ(slot.accelScale[0], 1.0f / 8192);
    // The accelerometer offset is the midpoint, (8000 - 8400) / 2 = -200. The scale is 2 over the
    // span, 2 / 16400, so plus maps to +1 g and minus to -1 g.
    EXPECT_FLOAT_EQ(slot.accelOffset[1], -200.0f);
    EXPECT_FLOAT_EQ(slot.accelScale[1], 2.0f / 16400);
}

TEST(PadCalibrationTest, SensorTickByFamilyAndVersion) {
    struct Case {
        uint16_t product;
        int32_t version;
        float tick;
    };
    // Product V2 and product 0x0DF2 tick at 1/3 µs. V1 ticks at 16/3 µs from version 19 and at 7.1
    // µs at version 18.
    for (const Case& c : {Case{V2_PRODUCT, 100, 1.0f / 3}, Case{0x0DF2, 10, 1.0f / 3}, Case{V1_PRODUCT, 19, 16.0f / 3},
                          Case{V1_PRODUCT, 18, 7.1f}}) {
        PadSlot slot = freshSlot(c.product, c.version);
        const PadCalibration cal = standardCalibration();
        ASSERT_EQ(padSetupMotion(&slot, &cal), 0);
        EXPECT_FLOAT_EQ(slot.sensorTickMicros, c.tick) << c.product << " " << c.version;
    }
}

// A zero accelerometer range would give infinite scales and NaN readings.
TEST(PadCalibrationTest, ZeroGyroOrAccelerometerRangeIsUnusable) {
    PadCalibration gyro = standardCalibration();
    // Plus, minus and bias all equal 100 on z, which leaves the gyro with no range. The
    // accelerometer case zeroes the x span instead.
    gyro.gyroPlus[2] = gyro.gyroMinus[2] = gyro.gyroBias[2] = 100;
    PadCalibration accel = standardCalibration();
    accel.accelPlus[0] = accel.accelMinus[0] = 0;
    for (const PadCalibration* c : {&gyro, &accel}) {
        PadSlot slot = freshSlot();
        EXPECT_EQ(padSetupMotion(&slot, c), PAD_E_INVALID);
        EXPECT_EQ(slot.calibrationValid, 0);
    }
}

class PadMotionTest : public ::testing::Test {
protected:
    void SetUp() override {
        padFakes = PadFakes{};
        slot = freshSlot(V1_PRODUCT, 100);  // 16/3 µs per tick
        const PadCalibration c = standardCalibration();
        ASSERT_EQ(padSetupMotion(&slot, &c), 0);
        // The estimator is cleared before it is initialised from the same standard calibration the
        // motion setup used.
        padClearBiasEstimator(&slot.biasEstimator);
        padInitBiasEstimator(&slot.biasEstimator, c.gyroBias, c.gyroPlus, c.gyroSpeedPlus, c.gyroSpeedMinus);
    }

    // What padPushSample does around padUpdateMotion.
    PadFrame& push(int16_t gyroZ, uint32_t sensorTime, int16_t accelY = 0) {
        PadSample s{};
        s.gyroRaw[2] = gyroZ;
        s.accelRaw[1] = accelY;
        s.sensorTime = sensorTime;
        PadFrame& e = slot.ring[next];
        std::memset(&e, 0, sizeof e);
        padUpdateMotion(&slot, &e, &s);
        // ringNewest moves only after padUpdateMotion, so during the update it still points at the
        // previous frame.
        slot.ringNewest = &e;
        next = (next + 1) % PAD_RING_SIZE;
        return e;
    }

    void warmUp(uint32_t sensorTime) {
        // All warm-up samples share one sensor time, so the first sample after them integrates
        // exactly the ticks from that time.
        for (uint32_t i = 0; i < PAD_WARM_UP_SAMPLES; ++i) push(0, sensorTime);
    }

    PadSlot slot{};
    int next = 0;
};

TEST_F(PadMotionTest, FirstTenSamplesReportRest) {
    for (uint32_t i = 0; i < PAD_WARM_UP_SAMPLES; ++i) {
        // During the warm-up, raw gyro 5000 and accel 8192 are replaced by rest: zero rate, 1 g on
        // y and identity orientation. The sensor time is still copied.
        const PadFrame& e = push(5000, i * 100, 8192);
        EXPECT_EQ(e.angularVelocity[2], 0.0f);
        EXPECT_EQ(e.acceleration[1], 1.0f);
        EXPECT_EQ(e.orientation[3], 1.0f);
        EXPECT_EQ(e.sensorTime, i * 100);
    }
    const PadFrame& e = push(4096, 1000, 4096);
    // After the warm-up, raw values pass through the scales: 4096 gyro counts give 4096 ×
    // SCALE_2000, and 4096 accel counts give 4096 / 8192 = 0.5 g.
    EXPECT_FLOAT_EQ(e.angularVelocity[2], 4096 * SCALE_2000);
    EXPECT_FLOAT_EQ(e.acceleration[1], 0.5f);
}

TEST_F(PadMotionTest, OrientationIntegratesOverTheWrappedSixteenBitClock) {
    warmUp(65530);
    // On the 16-bit V1 clock, 65530 to 4 is 65536 - 65530 + 4 = 10 ticks, or about 53.3 µs.
    const PadFrame& e = push(8192, 4);  // 10 ticks later
    const float w = 8192 * SCALE_2000;
    const float half = 0.5f * w * 10 * (16.0f / 3) * 1e-6f;
    // Quaternion order is x, y, z, w. One step about z adds h = w·dt/2 to z and renormalises,
    // giving (0, 0, h, 1) / sqrt(1 + h²).
    EXPECT_NEAR(e.orientation[2], half / std::sqrt(1 + half * half), 1e-7);
    EXPECT_NEAR(e.orientation[3], 1 / std::sqrt(1 + half * half), 1e-7);
    // The frame's orientation is the slot's running orientation, copied out after the update.
    EXPECT_EQ(std::memcmp(e.orientation, slot.orientation, sizeof slot.orientation), 0);
    const float length = std::sqrt(e.orientation[2] * e.orientation[2] + e.orientation[3] * e.orientation[3]);
    EXPECT_NEAR(length, 1.0f, 1e-6);
}

// From identity both product orders agree; from a pad turned 90 degrees about
// z, a body rate about x must tilt it about its own x axis (q times the rate),
// which by hand is (h, h, 1, 1) / sqrt(2 + 2h^2) for h = w dt / 2. The other
// order would give (h, -h, 1, 1) / ...
TEST_F(PadMotionTest, BodyRateTurnsTheOrientationAboutThePadsOwnAxes) {
    warmUp(1000);
    const float s = std::sqrt(0.5f);
    const float turned[4] = {0, 0, s, s};
    std::memcpy(slot.orientation, turned, sizeof turned);
    PadSample sample{};
    sample.gyroRaw[0] = 8192;
    sample.sensorTime = 1100;  // 100 ticks later
    PadFrame& e = slot.ring[next];
    std::memset(&e, 0, sizeof e);
    padUpdateMotion(&slot, &e, &sample);
    // At 100 ticks of 16/3 µs, dt is about 533 µs, which sets the half angle h used in the
    // expected values.
    const float h = 0.5f * 8192 * SCALE_2000 * 100 * (16.0f / 3) * 1e-6f;
    const float norm = std::sqrt(2 + 2 * h * h);
    EXPECT_NEAR(e.orientation[0], h / norm, 1e-6);
    EXPECT_NEAR(e.orientation[1], h / norm, 1e-6);
    EXPECT_NEAR(e.orientation[2], 1 / norm, 1e-6);
    EXPECT_NEAR(e.orientation[3], 1 / norm, 1e-6);
}

TEST_F(PadMotionTest, V2ClockDoesNotWrapAtSixteenBits) {
    slot = freshSlot(V2_PRODUCT);
    const PadCalibration c = standardCalibration();
    ASSERT_EQ(padSetupMotion(&slot, &c), 0);
    warmUp(0xFFFFFFF0u);
    // 0xFFFFFFF0 to 14 is 16 + 14 = 30 ticks. At 1/3 µs each that is 10 µs, and at so small an
    // angle the normalisation stays inside the tolerance.
    const PadFrame& e = push(8192, 14);  // 30 ticks of 1/3 µs across the 32-bit wrap
    const float half = 0.5f * 8192 * SCALE_2000 * 10e-6f;
    EXPECT_NEAR(e.orientation[2], half, 1e-7);
}

// Still pad, raw gyro offset k deg/s from the calibration zero (4.096 counts per deg/s).
TEST_F(PadMotionTest, QuietWindowsPullTheBiasAtMostSixDegreesPerWindow) {
    struct Case {
        int16_t raw;
        float afterOne;
        float afterTwo;
    };
    // A raw 12 (about 2.9 deg/s) is taken whole after one quiet window. A raw 41 (about 10 deg/s)
    // first moves by the 6 deg/s cap, 24.576 counts; the rest, 16.4, is under the cap, so the
    // second window reaches 41.
    for (const Case& c : {Case{12, 12.0f, 12.0f}, Case{41, 6 * 4.096f, 41.0f}}) {
        SetUp();
        warmUp(0);
        for (int i = 0; i < 249; ++i) push(c.raw, 0);
        // The offset has not moved after 249 samples: the bias changes only once a full 250-sample
        // window closes.
        EXPECT_EQ(slot.gyroOffset[2], 0.0f);
        push(c.raw, 0);
        EXPECT_FLOAT_EQ(slot.gyroOffset[2], c.afterOne) << c.raw;
        for (int i = 0; i < 250; ++i) push(c.raw, 0);
        EXPECT_FLOAT_EQ(slot.gyroOffset[2], c.afterTwo) << c.raw;
        // The slot's gyro offset and the estimator's bias hold the same value, in raw counts.
        EXPECT_FLOAT_EQ(slot.biasEstimator.bias[2], c.afterTwo);
    }
}

class BiasEstimatorTest : public ::testing::Test {
protected:
    void SetUp() override {
        const PadCalibration c = standardCalibration();
        padClearBiasEstimator(&e);
        padInitBiasEstimator(&e, c.gyroBias, c.gyroPlus, c.gyroSpeedPlus, c.gyroSpeedMinus);
    }

    // One window of alternating values a, b on z (x and y swing by xSwing).
    bool window(int16_t a, int16_t b, int16_t xSwing = 0) {
        bool changed = false;
        for (int i = 0; i < 250; ++i) {
            const bool odd = i % 2;
            // Even samples get -xSwing and a, odd samples +xSwing and b, and y stays 0. The result
            // is true if any sample in the window changed the bias.
            changed = padUpdateBiasEstimator(&e, odd ? xSwing : static_cast<int16_t>(-xSwing), 0, odd ? b : a,
                                             bias) ||
                      changed;
        }
        return changed;
    }

    GyroBiasEstimator e{};
    float bias[3] = {};
};

TEST_F(BiasEstimatorTest, SettingsFromTheCalibration) {
    EXPECT_EQ(e.enabled, 1u);
    EXPECT_EQ(e.rules, 3u);
    EXPECT_EQ(e.windowLength, 250);
    // Limits are per-second figures times 4.096 counts per deg/s. Quiet steps are capped at 6
    // deg/s and averaged steps at 0.5. The quiet threshold is 2 × 4.096² ≈ 33.6 and the steady
    // threshold 2 × (3 × 4.096)² ≈ 302, both in counts².
    EXPECT_FLOAT_EQ(e.quietLimit[0], 6 * 4.096f);
    EXPECT_FLOAT_EQ(e.averageLimit[0], 0.5f * 4.096f);
    EXPECT_FLOAT_EQ(e.quietThreshold[0], 2 * 4.096f * 4.096f);
    EXPECT_FLOAT_EQ(e.averageThreshold[0], 2 * (3 * 4.096f) * (3 * 4.096f));
}

TEST_F(BiasEstimatorTest, ZeroSpeedLeavesItDisabled) {
    GyroBiasEstimator off{};
    const int16_t zero[3] = {};
    const int16_t plus[3] = {100, 100, 100};
    padInitBiasEstimator(&off, zero, plus, 2000, 0);
    // A speed minus of 0 leaves the estimator disabled, and it changes nothing even over 300
    // samples, more than one window.
    EXPECT_EQ(off.enabled, 0u);
    for (int i = 0; i < 300; ++i) EXPECT_FALSE(padUpdateBiasEstimator(&off, 5, 5, 5, bias));
}

// A negative speed in the calibration must not turn the step limits around.
TEST_F(BiasEstimatorTest, NegativeSpeedStillGivesPositiveLimits) {
    const int16_t zero[3] = {};
    const int16_t plus[3] = {8192, 8192, 8192};
    padClearBiasEstimator(&e);
    padInitBiasEstimator(&e, zero, plus, -2000, 2000);
    // With speed plus -2000 and speed minus 2000, the quiet limit still comes out as +6 deg/s in
    // counts, and a quiet window at 12 moves the bias up to 12.
    EXPECT_FLOAT_EQ(e.quietLimit[2], 6 * 4.096f);
    EXPECT_TRUE(window(12, 12));
    EXPECT_FLOAT_EQ(bias[2], 12.0f);
}

TEST_F(BiasEstimatorTest, SixSteadyWindowsAverageByAtMostHalfADegree) {
    // Mean 2, spread 5² + 5² = 50: steady (< 302) but not quiet (< 33.6).
    for (int w = 0; w < 5; ++w) EXPECT_FALSE(window(-3, 7));
    // Steady windows are only counted until there are six. The bias moves on the sixth, by the
    // average of the six windows' means.
    EXPECT_EQ(e.steadyWindows, 5u);
    EXPECT_TRUE(window(-3, 7));
    EXPECT_FLOAT_EQ(bias[2], 2.0f);
    EXPECT_FLOAT_EQ(e.bias[2], 2.0f);
    // Mean 40: the step is capped at 0.5 deg/s.
    for (int w = 0; w < 6; ++w) window(35, 45);
    // The mean of 40 is 38 above the bias of 2, so the step is cut to 0.5 × 4.096 = 2.048, giving
    // 4.048.
    EXPECT_FLOAT_EQ(e.bias[2], 2.0f + 0.5f * 4.096f);
}

TEST_F(BiasEstimatorTest, DisturbedWindowsAddNothingAndTheCountRestarts) {
    for (int w = 0; w < 3; ++w) EXPECT_FALSE(window(-3, 7));
    // An x swing of ±100 gives a spread of 100² = 10000, above both thresholds. Each such window
    // resets the window count, the steady count and the sums, and leaves the bias at 0.
    for (int w = 0; w < 3; ++w) EXPECT_FALSE(window(0, 0, 100));  // x swings: neither quiet nor steady
    EXPECT_EQ(e.windows, 0u);
    EXPECT_EQ(e.steadyWindows, 0u);
    EXPECT_EQ(e.steadySums[2], 0);
    EXPECT_EQ(e.bias[2], 0.0f);
}

}  // namespace
}  // namespace vesk::test
