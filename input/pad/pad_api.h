// The game-pad library's API as the host calls it: one table of entry points,
// so the controller poll runs without the library (no table) and with a fake.
#pragma once

#include <cstdint>

namespace vesk {

struct PadInitParams {
    void* (*allocHook)(uint64_t size);  // null: the C heap
    void (*freeHook)(void* p);
    uint32_t bluetoothOption;  // 1: pads on Bluetooth are accepted
    uint8_t reserved[16];      // all 0
};

struct PadTouchPoint {
    uint16_t x;
    uint16_t y;
    uint8_t id;
};

// One port's state as padReadState fills it.
struct PadState {
    uint32_t buttons;  // PAD_BUTTON_ bits
    uint8_t leftX;     // stick bytes: 0x80 centre, y down = larger
    uint8_t leftY;
    uint8_t rightX;
    uint8_t rightY;
    uint8_t leftTrigger;
    uint8_t rightTrigger;
    float orientation[4];
    float acceleration[3];
    float angularVelocity[3];
    uint8_t touchCount;
    PadTouchPoint touches[2];
    uint8_t connected;
    uint64_t timestamp;
    uint8_t connectionCount;
};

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
constexpr uint32_t PAD_BUTTON_TOUCH_PAD = 0x100000;

constexpr int32_t PAD_PORT_COUNT = 4;
constexpr int32_t PAD_VIBRATION_MODE_HOST = 3;

struct PadApi {
    int32_t (*init)(const PadInitParams* params);
    int32_t (*open)(int32_t port, int32_t a, int32_t b, int32_t d);  // a handle > 0, or a negative status
    int32_t (*readState)(int32_t handle, PadState* state);
    int32_t (*setVibration)(int32_t handle, const uint8_t vibration[2]);  // [0] large, [1] small motor
    int32_t (*setVibrationMode)(int32_t handle, int32_t mode);
    int32_t (*close)(int32_t handle);
    void (*terminate)();
};

}  // namespace vesk
