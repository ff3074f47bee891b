// Input reports and calibration blocks as a pad (or something posing as one)
// may send them: the first byte picks family, transport and version; the rest
// is the report, also read as a calibration block. A usable calibration then
// drives the motion pipeline, whose orientation must stay a finite unit
// quaternion.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "input/pad/pad_motion.h"
#include "input/pad/pad_report.h"

using namespace vesk;

namespace {

// The two touches decoded afresh from the report's bytes (each a contact
// byte, then x in bits 0..11 and y in bits 12..23 of three bytes); the
// parser must agree.
void checkTouches(const uint8_t* first, const uint8_t* second, const PadSample& sample) {
    const uint8_t* touches[2] = {first, second};
    for (int i = 0; i < 2; ++i) {
        const uint8_t* t = touches[i];
        const uint16_t x = static_cast<uint16_t>(t[1] | (t[2] & 0x0F) << 8);
        const uint16_t y = static_cast<uint16_t>(t[2] >> 4 | t[3] << 4);
        if (sample.touchContact[i] != t[0] || sample.touchX[i] != x || sample.touchY[i] != y) __builtin_trap();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    const uint8_t mode = data[0];
    uint8_t report[78] = {};
    std::memcpy(report, data + 1, size - 1 < sizeof report ? size - 1 : sizeof report);
    const bool bluetooth = mode & 1;
    const bool v2 = mode & 2;
    PadSample sample{};
    if (v2) {
        padParseReportV2(nullptr, report, bluetooth ? 78 : 64, bluetooth, &sample);
        const uint8_t* p = report + (bluetooth ? 1 : 0);
        checkTouches(p + 33, p + 37, sample);
    } else {
        padParseReportV1ForVersion(mode >> 2, report, bluetooth, &sample);
        // The last of up to three touch packets (counter, then two touches).
        const uint8_t* p = report + (bluetooth ? 3 : 1);
        const uint8_t* packet = p + (p[32] == 2 ? 42 : p[32] == 3 ? 51 : 33);
        checkTouches(packet + 1, packet + 5, sample);
    }

    PadCalibration calibration{};
    padParseCalibration(&calibration, report, bluetooth);
    static PadSlot slot;
    std::memset(&slot, 0, sizeof slot);
    slot.vendorId = 0x054C;
    slot.productId = v2 ? 0x0CE6 : 0x09CC;
    slot.version = mode >> 2;
    padSetIdentity(slot.orientation);
    if (padSetupMotion(&slot, &calibration) != 0) return 0;
    padInitBiasEstimator(&slot.biasEstimator, calibration.gyroBias, calibration.gyroPlus, calibration.gyroSpeedPlus,
                         calibration.gyroSpeedMinus);
    // Enough samples for the warm-up and one estimator window.
    for (int i = 0; i < 270; ++i) {
        PadFrame& e = slot.ring[i % PAD_RING_SIZE];
        std::memset(&e, 0, sizeof e);
        sample.sensorTime += static_cast<uint32_t>(report[i % sizeof report]) << (i % 17);
        padUpdateMotion(&slot, &e, &sample);
        slot.ringNewest = &e;
        const float* q = slot.orientation;
        const float length = std::sqrt(q[0] * q[0] + q[1] * q[1] + q[2] * q[2] + q[3] * q[3]);
        if (!std::isfinite(length) || std::fabs(length - 1.0f) > 1e-3f) __builtin_trap();
    }
    return 0;
}
