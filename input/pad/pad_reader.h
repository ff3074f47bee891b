// The pad reader thread in pieces, so tests can drive it without timing:
// start-up (checks, feature reads, attach), one pass of the read loop, exit
// (hand-over to the wired path, or detach and give the record back).
#pragma once

#include <cstdint>

#include "input/pad/pad_device.h"
#include "input/pad/pad_device_util.h"
#include "input/pad/pad_types.h"

namespace vesk {

constexpr uint32_t PAD_V1_FIRMWARE_MIN = 0x3100;
constexpr uint32_t PAD_V2_BASE_NEW_CALIBRATION_FIRMWARE = 0x1003E;
constexpr uint64_t PAD_PS_HOLD_SWITCH_MICROS = 9500000;
constexpr uint64_t PAD_LED_RESEND_WINDOW_MICROS = 500000;
constexpr uint64_t PAD_HAND_OVER_PROBE_MICROS = 3000000;

struct PadReader {
    PadDevice* device;
    void* thread;
    PadHidDescription desc;
    uint8_t* feature;
    uint8_t* reports;
    uint32_t reportsSize;
    bool bluetooth;
    bool givenBackEarly;  // capabilities unavailable: the record went back untouched
    PadCalibration calibration;
    uint32_t reportCount;
    bool haveLastRead;
    uint64_t lastRead;
    bool fullReportSeen;
    uint64_t fullReportTime;
    bool ledWindowClosed;
    bool psHolding;
    uint64_t psHoldStart;
    bool commandSent;
    uint64_t probeStart;
};

bool padReaderStart(PadReader& r, PadDevice* device);  // false: refused
bool padReaderStep(PadReader& r);  // false: leave the loop
void padReaderExit(PadReader& r);

}  // namespace vesk
