// Records and constants of the game-pad library: the API's records, the
// status codes, the four port slots with their sample ring, motion state and
// output settings, and the parsed-sample and calibration records.
#pragma once

#include <cstddef>
#include <cstdint>

namespace vesk {

constexpr int32_t PAD_PORT_COUNT = 4;
constexpr int32_t PAD_RING_SIZE = 64;
constexpr int32_t PAD_FIRMWARE_INFO_SIZE = 64;
constexpr int32_t PAD_OUTPUT_REPORT_SIZE = 48;  // a V2 report; V1 reports use the first 32 bytes
constexpr int32_t PAD_TRIGGER_EFFECT_SIZE = 11;  // mode byte, then 10 parameter bytes
constexpr int32_t PAD_VIBRATION_MODE_HOST = 3;

// API statuses (returned by padInit .. padClose).
constexpr int32_t PAD_ERROR_INVALID_ARG = static_cast<int32_t>(0x80920001u);
constexpr int32_t PAD_ERROR_INVALID_HANDLE = static_cast<int32_t>(0x80920003u);
constexpr int32_t PAD_ERROR_ALREADY_OPEN = static_cast<int32_t>(0x80920004u);
constexpr int32_t PAD_ERROR_NOT_INITIALIZED = static_cast<int32_t>(0x80920005u);
constexpr int32_t PAD_ERROR_FATAL = static_cast<int32_t>(0x809200FFu);

// Statuses between the library's own operations; never returned by the API.
constexpr int32_t PAD_E_BUSY = static_cast<int32_t>(0x80010001u);
constexpr int32_t PAD_E_INVALID = static_cast<int32_t>(0x80010002u);
constexpr int32_t PAD_E_NO_MEMORY = static_cast<int32_t>(0x80010004u);
constexpr int32_t PAD_E_LENGTH = static_cast<int32_t>(0x80010028u);
constexpr int32_t PAD_E_DEVICE_IO = static_cast<int32_t>(0x8001002Bu);
constexpr int32_t PAD_E_NOT_FOUND = static_cast<int32_t>(0x8001002Du);
constexpr int32_t PAD_E_TABLE_FULL = static_cast<int32_t>(0x80010037u);

using PadAllocFn = void* (*)(uint64_t size);
using PadFreeFn = void (*)(void* p);

struct PadInitParams {
    PadAllocFn allocHook;  // null: the C heap
    PadFreeFn freeHook;
    uint32_t bluetoothOption;  // 1: pads on Bluetooth are accepted
    uint8_t reserved[16];      // all 0
};

struct PadVibration {
    uint8_t large;  // left motor
    uint8_t small;  // right motor
};
static_assert(sizeof(PadVibration) == 2);

// Button bits of PadSample and PadState.
constexpr uint32_t PAD_BUTTON_SHARE = 0x1;
constexpr uint32_t PAD_BUTTON_L3 = 0x2;
constexpr uint32_t PAD_BUTTON_R3 = 0x4;
constexpr uint32_t PAD_BUTTON_OPTIONS = 0x8;
constexpr uint32_t PAD_BUTTON_UP = 0x10;
constexpr uint32_t PAD_BUTTON_RIGHT = 0x20;
constexpr uint32_t PAD_BUTTON_DOWN = 0x40;
constexpr uint32_t PAD_BUTTON_LEFT = 0x80;
constexpr uint32_t PAD_BUTTON_L2 = 0x100;
constexpr uint32_t PAD_BUTTON_R2 = 0x200;
constexpr uint32_t PAD_BUTTON_L1 = 0x400;
constexpr uint32_t PAD_BUTTON_R1 = 0x800;
constexpr uint32_t PAD_BUTTON_TRIANGLE = 0x1000;
constexpr uint32_t PAD_BUTTON_CIRCLE = 0x2000;
constexpr uint32_t PAD_BUTTON_CROSS = 0x4000;
constexpr uint32_t PAD_BUTTON_SQUARE = 0x8000;
constexpr uint32_t PAD_BUTTON_PS = 0x10000;
constexpr uint32_t PAD_BUTTON_TOUCH_PAD = 0x100000;
constexpr uint32_t PAD_BUTTON_MUTE = 0x200000;
// Share, PS and mute are parsed but never reported to the caller.
constexpr uint32_t PAD_STATE_BUTTON_MASK = 0xFFDEFFFE;

struct PadTouchPoint {
    uint16_t x;
    uint16_t y;
    uint8_t id;
};

// One port's state as padReadState fills it.
struct PadState {
    uint32_t buttons;  // PAD_BUTTON_ bits, masked with PAD_STATE_BUTTON_MASK
    uint8_t leftX;     // stick bytes: 0x80 centre, y down = larger
    uint8_t leftY;
    uint8_t rightX;
    uint8_t rightY;
    uint8_t leftTrigger;
    uint8_t rightTrigger;
    float orientation[4];  // x, y, z, w
    float acceleration[3];  // g
    float angularVelocity[3];  // rad/s
    uint8_t touchCount;
    PadTouchPoint touches[2];
    uint8_t connected;
    uint64_t timestamp;  // µs
    uint8_t connectionCount;
};

// One parsed input report; the reader zeroes it and sets timestamp first.
struct PadSample {
    uint64_t timestamp;  // µs, padNowMicros
    uint8_t audioStatus;  // V2: bit 1 headphones, bit 2 microphone muted; V1: 0
    uint32_t buttons;
    uint8_t leftX;
    uint8_t leftY;
    uint8_t rightX;
    uint8_t rightY;
    uint8_t leftTrigger;
    uint8_t rightTrigger;
    uint32_t sensorTime;  // V1: 16-bit clock
    int16_t gyroRaw[3];
    int16_t accelRaw[3];
    uint8_t touchContact[2];  // bit 7 set: no touch; bits 0..6: id
    uint16_t touchX[2];
    uint16_t touchY[2];
};

// One ring entry of a slot.
struct PadFrame {
    uint64_t timestamp;
    uint32_t buttons;  // as parsed, nothing masked
    uint8_t leftX;
    uint8_t leftY;
    uint8_t rightX;
    uint8_t rightY;
    uint8_t leftTrigger;
    uint8_t rightTrigger;
    uint8_t touchCount;
    PadTouchPoint touches[2];  // packed from the front
    uint32_t sensorTime;
    float angularVelocity[3];
    float acceleration[3];
    float orientation[4];
    uint8_t audioStatus;
};

// The pad's calibration feature report, as read.
struct PadCalibration {
    int16_t gyroBias[3];
    int16_t gyroPlus[3];
    int16_t gyroMinus[3];
    int16_t gyroSpeedPlus;
    int16_t gyroSpeedMinus;
    int16_t accelPlus[3];
    int16_t accelMinus[3];
};

// Running estimate of the gyro zero from windows of quiet samples (raw counts).
struct GyroBiasEstimator {
    uint32_t enabled;
    float countsPerDegree[3];
    float bias[3];
    uint32_t rules;  // bit 0 quiet-window rule, bit 1 averaging rule
    float averageLimit[3];
    float averageThreshold[3];
    int32_t steadySums[3];
    uint32_t steadyWindows;
    uint32_t windows;
    float quietLimit[3];
    float quietThreshold[3];
    int32_t windowMax[3];
    int32_t windowMin[3];
    int32_t windowSum[3];
    uint16_t windowLength;
    int16_t windowCount;
};

constexpr uint32_t GYRO_RULE_QUIET = 0x1;
constexpr uint32_t GYRO_RULE_AVERAGE = 0x2;

// One port slot; the table of four is guarded by the pad-table lock.
struct PadSlot {
    uint8_t connected;
    uint8_t connectionCount;  // attaches since the port was opened
    uint16_t vendorId;
    uint16_t productId;
    // Output settings, first group.
    uint8_t vibrationMode;  // 1..3
    uint8_t audioControl;   // byte 8 of the V2 report
    uint8_t muteLedState;
    int32_t apiHandle;  // 0: port closed
    int32_t deviceId;   // 1..8, 0: none
    int32_t port;       // 1..4, 0: closed
    int32_t version;    // HID version in decimal
    uint8_t firmwareInfo[PAD_FIRMWARE_INFO_SIZE];
    int32_t connectionType;  // 0 USB (also behind an adapter), 1 Bluetooth
    // Motion state.
    uint8_t calibrationValid;
    uint8_t motionFlags;  // set by the output reset; nothing reads it
    float gyroOffset[3];
    float gyroScale[3];
    float accelOffset[3];
    float accelScale[3];
    float sensorTickMicros;
    GyroBiasEstimator biasEstimator;
    float orientation[4];
    uint32_t warmUpCount;
    // Sample ring.
    int32_t ringNext;
    PadFrame* ringNewest;  // null until the first sample after a fresh attach
    PadFrame ring[PAD_RING_SIZE];
    // Output settings, second group.
    uint8_t reportBuffers[2][PAD_OUTPUT_REPORT_SIZE];
    uint8_t* inFlightReport;  // one of reportBuffers, or null
    uint8_t* pendingReport;   // the other one, or null
    uint8_t lightBarV1[3];
    uint8_t lightBarV2[3];
    uint8_t leftTriggerEffect[PAD_TRIGGER_EFFECT_SIZE];
    uint8_t rightTriggerEffect[PAD_TRIGGER_EFFECT_SIZE];
};

constexpr int32_t PAD_CONNECTION_USB = 0;
constexpr int32_t PAD_CONNECTION_BLUETOOTH = 1;

}  // namespace vesk
