// Motion sensors: the calibration feature report, offsets and scales, the
// orientation integrated on the pad's sensor clock and the gyro-bias estimator.
// Runs on the thread that attaches or pushes, inside the pad-table lock.
#pragma once

#include <cstdint>

#include "input/pad/pad_types.h"

namespace vesk {

constexpr int32_t PAD_CALIBRATION_USB_SIZE = 37;  // report 0x02
constexpr int32_t PAD_CALIBRATION_SIZE = 41;      // report 0x05
constexpr uint32_t PAD_WARM_UP_SAMPLES = 10;

// report holds at least PAD_CALIBRATION_USB_SIZE bytes.
void padParseCalibration(PadCalibration* out, const uint8_t* report, bool bluetoothOrder);
int32_t padSetupMotion(PadSlot* slot, const PadCalibration* calibration);  // 0 or PAD_E_INVALID
void padClearBiasEstimator(GyroBiasEstimator* e);
void padInitBiasEstimator(GyroBiasEstimator* e, const int16_t bias[3], const int16_t plus[3], int16_t speedPlus,
                          int16_t speedMinus);
bool padUpdateBiasEstimator(GyroBiasEstimator* e, int16_t x, int16_t y, int16_t z, float newBias[3]);
void padUpdateMotion(PadSlot* slot, PadFrame* entry, const PadSample* sample);

void padSetIdentity(float q[4]);
void padSetGravity(float v[3]);
void padSetZero(float v[3]);

}  // namespace vesk
