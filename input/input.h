// Keyboard, mouse and pad input merged into one code space (0..116).
#pragma once

#include <cstdint>

namespace vesk {

struct HostContext;

constexpr int32_t INPUT_DEVICE_KEYBOARD = 5;

// Slots 10-13.
void publishInputServices(HostContext& c);

// Input code of a virtual-key code, -1 when the key has none.
int32_t inputCodeForVirtualKey(uint32_t virtualKey);
// A key or button of the code space went down (1) or up (0).
void setKeyState(int32_t code, int32_t down);
void clearInput();

}  // namespace vesk
