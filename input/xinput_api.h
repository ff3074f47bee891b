// XInputGetState and XInputSetState with their records, laid out as the
// system library has them; the program loads them at run time.
#pragma once

#include <cstddef>
#include <cstdint>

namespace vesk {

struct XInputPadState {
    uint32_t packetNumber;
    uint16_t buttons;  // XINPUT_BUTTON_ bits
    uint8_t leftTrigger;
    uint8_t rightTrigger;
    int16_t thumbLX;  // y up positive
    int16_t thumbLY;
    int16_t thumbRX;
    int16_t thumbRY;
};
static_assert(offsetof(XInputPadState, buttons) == 4);
static_assert(offsetof(XInputPadState, thumbLX) == 8);
static_assert(sizeof(XInputPadState) == 16);

struct XInputVibrationSpeeds {
    uint16_t leftMotor;  // large
    uint16_t rightMotor;
};
static_assert(sizeof(XInputVibrationSpeeds) == 4);

constexpr uint16_t XINPUT_BUTTON_DPAD_UP = 0x0001;
constexpr uint16_t XINPUT_BUTTON_DPAD_DOWN = 0x0002;
constexpr uint16_t XINPUT_BUTTON_DPAD_LEFT = 0x0004;
constexpr uint16_t XINPUT_BUTTON_DPAD_RIGHT = 0x0008;
constexpr uint16_t XINPUT_BUTTON_START = 0x0010;
constexpr uint16_t XINPUT_BUTTON_BACK = 0x0020;
constexpr uint16_t XINPUT_BUTTON_LEFT_THUMB = 0x0040;
constexpr uint16_t XINPUT_BUTTON_RIGHT_THUMB = 0x0080;
constexpr uint16_t XINPUT_BUTTON_LEFT_SHOULDER = 0x0100;
constexpr uint16_t XINPUT_BUTTON_RIGHT_SHOULDER = 0x0200;
constexpr uint16_t XINPUT_BUTTON_A = 0x1000;
constexpr uint16_t XINPUT_BUTTON_B = 0x2000;
constexpr uint16_t XINPUT_BUTTON_X = 0x4000;
constexpr uint16_t XINPUT_BUTTON_Y = 0x8000;

constexpr int32_t XINPUT_USER_COUNT = 4;
constexpr uint32_t XINPUT_SUCCESS = 0;

struct XInputApi {
    uint32_t (*getState)(uint32_t user, XInputPadState* state);  // null: no XInput
    uint32_t (*setState)(uint32_t user, XInputVibrationSpeeds* speeds);
};

}  // namespace vesk
