// Keyboard, mouse and pad input merged into one code space (0..116), for the
// rest of the program. The logic lives in key_events.h and input_record.h.
#pragma once

#include <cstdint>

#include "input/input_codes.h"

namespace vesk {

struct HostContext;

// inputDevice: the kind of device that gave input last (the modules pick
// button pictures by it).
constexpr int32_t INPUT_DEVICE_XINPUT = 0;
constexpr int32_t INPUT_DEVICE_PS5 = 1;
constexpr int32_t INPUT_DEVICE_PS4 = 2;  // also any pad of the pad library
constexpr int32_t INPUT_DEVICE_SWITCH = 3;
constexpr int32_t INPUT_DEVICE_KEYBOARD = 5;

// Slots 10-13.
void publishInputServices(HostContext& c);

// A key or button of the code space went down (1) or up (0).
void setKeyState(int32_t code, int32_t down);
void clearInput();

}  // namespace vesk
