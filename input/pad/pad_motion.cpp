// Motion sensors. Calibration feature report, bytes from the report id at 0,
// i16 little-endian: 1-6 gyro zero x, y, z; 7-18 gyro plus/minus per axis
// (USB: +x -x +y -y +z -z; Bluetooth and adapter: +x +y +z -x -y -z);
// 19-22 gyro speed plus, minus (deg/s); 23-34 accelerometer plus, minus for
// x, y, z.
#include "input/pad/pad_motion.h"

#include <algorithm>
#include <iterator>
#include <cmath>
#include <cstring>

#include "input/pad/pad_device.h"
#include "input/pad/pad_report.h"

namespace vesk {

namespace {

// Turns the calibration's deg/s gyro speeds into rad/s in padSetupMotion, so angular velocity
// comes out in rad/s.
constexpr float DEG_TO_RAD = 0.017453292f;
constexpr float QUIET_LIMIT_DEG = 6.0f;
constexpr float AVERAGE_LIMIT_DEG = 0.5f;
constexpr float QUIET_SPREAD_DEG = 1.0f;
constexpr float AVERAGE_SPREAD_DEG = 3.0f;
// Samples per window: a window's sum, max and min are judged once it holds this many samples. The
// average rule looks back over AVERAGE_WINDOWS windows and needs at least AVERAGE_MIN_STEADY of
// them steady.
constexpr uint16_t BIAS_WINDOW_LENGTH = 250;
constexpr uint32_t AVERAGE_WINDOWS = 6;
constexpr uint32_t AVERAGE_MIN_STEADY = 4;

// byte counts from the report id at offset 0, and the 16 bits are taken as signed.
int16_t readI16(const uint8_t* report, int32_t byte) { return static_cast<int16_t>(padReadU16(report + byte)); }

// Moves bias toward target by at most limit.
float stepToward(float bias, float target, float limit) {
    // The difference is clamped to ±limit. Example: bias 100, target 90, limit 3: 10 clamps to 3,
    // giving 97. With target 99 the difference of 1 is under the limit and the bias lands on 99.
    return bias - std::max(-limit, std::min(limit, bias - target));
}

}  // namespace

// The identity quaternion with the scalar part last (q[3]), the layout the integration in
// padUpdateMotion uses.
void padSetIdentity(float q[4]) {
    q[0] = q[1] = q[2] = 0.0f;
    q[3] = 1.0f;
}

// One unit along y: the acceleration reported during warm-up.
void padSetGravity(float v[3]) {
    v[0] = 0.0f;
    v[1] = 1.0f;
    v[2] = 0.0f;
}

void padSetZero(float v[3]) { v[0] = v[1] = v[2] = 0.0f; }

// In Bluetooth order the plus values sit at 7, 9, 11 and the minus values at 13, 15, 17. In USB
// order they interleave: plus at 7, 11, 15 and minus at 9, 13, 17. The accelerometer fields
// interleave in both orders.
void padParseCalibration(PadCalibration* out, const uint8_t* report, bool bluetoothOrder) {
    for (int32_t i = 0; i < 3; ++i) {
        out->gyroBias[i] = readI16(report, 1 + 2 * i);
        if (bluetoothOrder) {
            out->gyroPlus[i] = readI16(report, 7 + 2 * i);
            out->gyroMinus[i] = readI16(report, 13 + 2 * i);
        } else {
            out->gyroPlus[i] = readI16(report, 7 + 4 * i);
            out->gyroMinus[i] = readI16(report, 9 + 4 * i);
        }
        out->accelPlus[i] = readI16(report, 23 + 4 * i);
        out->accelMinus[i] = readI16(report, 25 + 4 * i);
    }
    out->gyroSpeedPlus = readI16(report, 19);
    out->gyroSpeedMinus = readI16(report, 21);
}

// Returns PAD_E_INVALID before writing anything, so a bad calibration leaves the slot as it was.
// Example: bias 0, plus 1000, minus -1000, speeds 2000 and 2000. Then range is 2000, speed is
// about 34.9 rad/s and the scale is about 0.0349 rad/s per count, so a reading at plus gives the
// calibrated speed.
int32_t padSetupMotion(PadSlot* slot, const PadCalibration* c) {
    float range[3];
    float accelRange[3];
    for (int32_t i = 0; i < 3; ++i) {
        const float bias = c->gyroBias[i];
        range[i] = std::fabs(c->gyroPlus[i] - bias) + std::fabs(c->gyroMinus[i] - bias);
        accelRange[i] = std::fabs(static_cast<float>(c->accelPlus[i])) + std::fabs(static_cast<float>(c->accelMinus[i]));
        // A zero accelerometer range would divide by zero: as unusable as a zero gyro range.
        if (range[i] == 0.0f || accelRange[i] == 0.0f) return PAD_E_INVALID;
    }
    const float speed = (c->gyroSpeedPlus + c->gyroSpeedMinus) * 0.5f * DEG_TO_RAD;
    for (int32_t i = 0; i < 3; ++i) {
        slot->gyroOffset[i] = c->gyroBias[i];
        slot->gyroScale[i] = speed / (range[i] * 0.5f);
        // Example: plus 8200 and minus -7800 give a range of 16000, an offset of 200 and a scale
        // of 1/8000. The plus reading maps to 1 and the minus reading to -1.
        slot->accelOffset[i] = c->accelPlus[i] - accelRange[i] * 0.5f;
        slot->accelScale[i] = 2.0f / accelRange[i];
    }
    // The tick length converts sensor clock differences into seconds in padUpdateMotion.
    if (padIsV2(slot->vendorId, slot->productId)) {
        slot->sensorTickMicros = 1.0f / 3.0f;
    } else if (slot->version > 18) {
        slot->sensorTickMicros = 16.0f / 3.0f;
    } else {
        slot->sensorTickMicros = 7.1f;
    }
    slot->calibrationValid = 1;
    return 0;
}

void padClearBiasEstimator(GyroBiasEstimator* e) { std::memset(e, 0, sizeof *e); }

void padInitBiasEstimator(GyroBiasEstimator* e, const int16_t bias[3], const int16_t plus[3], int16_t speedPlus,
                          int16_t speedMinus) {
    // A zero speed returns early, so an estimator cleared beforehand stays disabled and never
    // changes the bias.
    if (speedPlus == 0 || speedMinus == 0) return;
    e->rules = GYRO_RULE_QUIET | GYRO_RULE_AVERAGE;
    // A negative speed would turn the step limits around; the rate is a magnitude.
    const float speed = std::fabs(static_cast<float>(speedPlus));
    for (int32_t i = 0; i < 3; ++i) {
        e->bias[i] = bias[i];
        // c is counts per deg/s on this axis. Limits are degree figures scaled to counts. Each
        // threshold is compared with above²+below², which equals 2(d·c)² when the window swings d
        // degrees each side of its mean. Example: plus 1000, bias 0, speed 2000 gives c 0.5,
        // quietLimit 3 and averageThreshold 4.5.
        const float c = std::fabs(plus[i] - e->bias[i]) / speed;
        e->countsPerDegree[i] = c;
        e->quietLimit[i] = QUIET_LIMIT_DEG * c;
        e->averageLimit[i] = AVERAGE_LIMIT_DEG * c;
        e->quietThreshold[i] = 2.0f * (QUIET_SPREAD_DEG * c) * (QUIET_SPREAD_DEG * c);
        e->averageThreshold[i] = 2.0f * (AVERAGE_SPREAD_DEG * c) * (AVERAGE_SPREAD_DEG * c);
    }
    e->windowLength = BIAS_WINDOW_LENGTH;
    e->enabled = 1;
}

// Returns true, and fills newBias, only on the sample that closes a window and moves the bias.
bool padUpdateBiasEstimator(GyroBiasEstimator* e, int16_t x, int16_t y, int16_t z, float newBias[3]) {
    if (!e->enabled) return false;
    const int32_t v[3] = {x, y, z};
    ++e->windowCount;
    for (int32_t i = 0; i < 3; ++i) {
        e->windowSum[i] += v[i];
        // The first sample seeds max and min, because the reset at the window's end leaves them at
        // zero.
        if (e->windowCount == 1) {
            e->windowMax[i] = e->windowMin[i] = v[i];
        } else {
            e->windowMax[i] = std::max(e->windowMax[i], v[i]);
            e->windowMin[i] = std::min(e->windowMin[i], v[i]);
        }
    }
    if (e->windowCount < static_cast<int32_t>(e->windowLength)) return false;

    ++e->windows;
    float mean[3];
    // A quiet window counts only if every axis passes. It then steps the bias toward that window's
    // mean and restarts the average rule's count.
    bool quiet = (e->rules & GYRO_RULE_QUIET) != 0;
    bool steady = (e->rules & GYRO_RULE_AVERAGE) != 0;
    for (int32_t i = 0; i < 3; ++i) {
        mean[i] = static_cast<float>(e->windowSum[i]) / e->windowLength;
        const float above = e->windowMax[i] - mean[i];
        const float below = mean[i] - e->windowMin[i];
        const float spread = above * above + below * below;
        quiet = quiet && spread < e->quietThreshold[i];
        steady = steady && spread < e->averageThreshold[i];
    }
    float next[3];
    bool changed = false;
    if (quiet) {
        for (int32_t i = 0; i < 3; ++i) next[i] = stepToward(e->bias[i], mean[i], e->quietLimit[i]);
        changed = true;
        std::fill(std::begin(e->steadySums), std::end(e->steadySums), 0);
        e->steadyWindows = 0;
        e->windows = 0;
    } else {
        // After AVERAGE_WINDOWS windows, if at least AVERAGE_MIN_STEADY were steady, the bias
        // steps toward the mean of their samples. Example: 5 steady windows of 250 samples gives
        // 1250 samples. The count restarts either way.
        if (steady) {
            for (int32_t i = 0; i < 3; ++i) e->steadySums[i] += e->windowSum[i];
            ++e->steadyWindows;
        }
        if (e->windows >= AVERAGE_WINDOWS) {
            if (e->steadyWindows >= AVERAGE_MIN_STEADY) {
                const float samples = static_cast<float>(e->steadyWindows) * e->windowLength;
                for (int32_t i = 0; i < 3; ++i) {
                    next[i] = stepToward(e->bias[i], e->steadySums[i] / samples, e->averageLimit[i]);
                }
                changed = true;
            }
            std::fill(std::begin(e->steadySums), std::end(e->steadySums), 0);
            e->steadyWindows = 0;
            e->windows = 0;
        }
    }
    // Every judged window starts the next one empty, whether or not the bias changed.
    e->windowCount = 0;
    std::fill(std::begin(e->windowMax), std::end(e->windowMax), 0);
    std::fill(std::begin(e->windowMin), std::end(e->windowMin), 0);
    std::fill(std::begin(e->windowSum), std::end(e->windowSum), 0);
    if (changed) {
        std::copy_n(next, 3, e->bias);
        std::copy_n(next, 3, newBias);
    }
    return changed;
}

void padUpdateMotion(PadSlot* slot, PadFrame* entry, const PadSample* sample) {
    // The estimator sees only samples after warm-up. Its new offset is applied before this sample
    // is converted.
    if (slot->warmUpCount >= PAD_WARM_UP_SAMPLES) {
        float bias[3];
        if (padUpdateBiasEstimator(&slot->biasEstimator, sample->gyroRaw[0], sample->gyroRaw[1], sample->gyroRaw[2],
                                   bias)) {
            std::copy_n(bias, 3, slot->gyroOffset);
        }
    }
    entry->sensorTime = sample->sensorTime;
    if (slot->warmUpCount < PAD_WARM_UP_SAMPLES) {
        padSetZero(entry->angularVelocity);
        padSetGravity(entry->acceleration);
        padSetIdentity(slot->orientation);
        padSetIdentity(entry->orientation);
        ++slot->warmUpCount;
        return;
    }
    float w[3];
    for (int32_t i = 0; i < 3; ++i) {
        entry->acceleration[i] = (sample->accelRaw[i] - slot->accelOffset[i]) * slot->accelScale[i];
        w[i] = (sample->gyroRaw[i] - slot->gyroOffset[i]) * slot->gyroScale[i];
        entry->angularVelocity[i] = w[i];
    }
    float dt = 0.0f;
    // With no previous frame, dt stays 0 and the first sample does not rotate. Example for V1:
    // previous 65530, now 4. The unsigned difference wraps, and adding 0x10000 gives 10 ticks.
    if (const PadFrame* previous = slot->ringNewest) {
        uint32_t d = entry->sensorTime - previous->sensorTime;
        // V1 pads have a 16-bit sensor clock.
        if (entry->sensorTime < previous->sensorTime && !padIsV2(slot->vendorId, slot->productId)) d += 0x10000;
        dt = static_cast<float>(d) * slot->sensorTickMicros * 0.000001f;
    }
    float* q = slot->orientation;
    const float h = dt * 0.5f;
    // First-order step q + (dt/2)·q⊗(0, w), with the scalar part last.
    float n[4] = {
        q[0] + h * (q[3] * w[0] + q[1] * w[2] - q[2] * w[1]),
        q[1] + h * (q[3] * w[1] + q[2] * w[0] - q[0] * w[2]),
        q[2] + h * (q[3] * w[2] + q[0] * w[1] - q[1] * w[0]),
        q[3] - h * (q[0] * w[0] + q[1] * w[1] + q[2] * w[2]),
    };
    // The result is renormalised to unit length. A zero or non-finite length, such as one caused
    // by a NaN sample, keeps the previous orientation, and the entry still receives the slot's
    // orientation.
    const float length = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2] + n[3] * n[3]);
    if (length > 0.0f && std::isfinite(length)) {
        for (float& c : n) c /= length;
        std::copy_n(n, 4, q);
    }
    std::copy_n(q, 4, entry->orientation);
}

}  // namespace vesk
