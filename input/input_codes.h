// The input code space: every key, pad button and mouse button the host knows
// is one code 0..116. Keyboard codes come from the virtual-key table, pad codes
// from the controller poll, mouse codes from the window procedure.
#pragma once

#include <cstdint>

namespace vesk {

constexpr int32_t KEY_CODE_COUNT = 117;
constexpr int32_t KEY_CODE_NONE = 117;  // a KeyBinding column with nothing bound
constexpr int32_t KEYBOARD_CODE_COUNT = 92;

// Keyboard codes the host itself looks at.
constexpr int32_t KEY_LEFT = 0;
constexpr int32_t KEY_RIGHT = 1;
constexpr int32_t KEY_UP = 2;
constexpr int32_t KEY_DOWN = 3;
constexpr int32_t KEY_SPACE = 4;
constexpr int32_t KEY_ENTER = 6;
constexpr int32_t KEY_ESCAPE = 7;
constexpr int32_t KEY_CTRL = 9;
constexpr int32_t KEY_ALT = 10;
constexpr int32_t KEY_A = 21;
constexpr int32_t KEY_D = 24;
constexpr int32_t KEY_E = 25;
constexpr int32_t KEY_Q = 37;
constexpr int32_t KEY_R = 38;
constexpr int32_t KEY_S = 39;
constexpr int32_t KEY_T = 40;
constexpr int32_t KEY_W = 43;
constexpr int32_t KEY_F1 = 62;
constexpr int32_t KEY_F3 = 64;

// Pad buttons, XInput names first.
constexpr int32_t PAD_FIRST = 92;
constexpr int32_t PAD_A = 92;
constexpr int32_t PAD_B = 93;
constexpr int32_t PAD_X = 94;
constexpr int32_t PAD_Y = 95;
constexpr int32_t PAD_LEFT_SHOULDER = 96;
constexpr int32_t PAD_RIGHT_SHOULDER = 97;
constexpr int32_t PAD_BACK = 98;
constexpr int32_t PAD_START = 99;
constexpr int32_t PAD_LEFT_THUMB = 100;
constexpr int32_t PAD_RIGHT_THUMB = 101;
constexpr int32_t PAD_LEFT_TRIGGER = 102;
constexpr int32_t PAD_RIGHT_TRIGGER = 103;
constexpr int32_t PAD_DPAD_LEFT = 104;
constexpr int32_t PAD_DPAD_RIGHT = 105;
constexpr int32_t PAD_DPAD_UP = 106;
constexpr int32_t PAD_DPAD_DOWN = 107;
constexpr int32_t PAD_LAST = 107;

constexpr int32_t MOUSE_LEFT = 108;
constexpr int32_t MOUSE_RIGHT = 109;
constexpr int32_t MOUSE_MIDDLE = 110;

// Index = input code, value = Windows virtual-key code; 0 past the keyboard.
extern const int32_t keyCodeTable[KEY_CODE_COUNT];

// Input code of a virtual-key code, -1 when the key has none. Only the
// keyboard entries are searched: the zero entries of the pad and mouse codes
// must not turn a message with virtual key 0 into a pad button.
int32_t inputCodeForVirtualKey(uint32_t virtualKey);

}  // namespace vesk
