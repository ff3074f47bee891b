// Key events: input codes turned into action bits through the player's key
// bindings and the fixed menu keys, key history and the hidden sequences, and
// the resets given to the game modules.
#pragma once

#include <cstdint>

#include "input/input_system.h"

namespace vesk {

struct HostContext;

// Action bits the host derives or looks at itself; the others come from the
// bindings and pass through to the modules untouched.
constexpr uint32_t ACTION_UP = 1u << 0;
constexpr uint32_t ACTION_DOWN = 1u << 1;
constexpr uint32_t ACTION_LEFT = 1u << 2;
constexpr uint32_t ACTION_RIGHT = 1u << 3;
constexpr uint32_t ACTION_WALK = 1u << 7;
constexpr uint32_t ACTION_BACK = 1u << 8;
constexpr uint32_t ACTION_WALK_LEFT = 1u << 10;
constexpr uint32_t ACTION_WALK_RIGHT = 1u << 11;
constexpr uint32_t ACTION_UP_AND_DOWN = 1u << 12;
constexpr uint32_t ACTION_MENU_UP = 1u << 13;
constexpr uint32_t ACTION_MENU_DOWN = 1u << 14;
constexpr uint32_t ACTION_MENU_LEFT = 1u << 15;
constexpr uint32_t ACTION_MENU_RIGHT = 1u << 16;
constexpr uint32_t ACTION_CONFIRM = 1u << 20;
constexpr uint32_t ACTION_CANCEL = 1u << 21;
constexpr uint32_t ACTION_PRESENTATION = 1u << 24;
constexpr uint32_t ACTION_FIRE = 1u << 28;
constexpr uint32_t ACTION_DEBUG = 1u << 31;

constexpr int32_t KEY_HISTORY_LENGTH = 20;
constexpr int32_t KEY_SEQUENCE_COUNT = 5;
extern const int32_t keySequences[KEY_SEQUENCE_COUNT][KEY_HISTORY_LENGTH];

// Action bits of one code under the active binding set and the flags word.
uint32_t actionsForKey(const HostContext& c, int32_t code);
// A code went down (non-zero) or up. Codes outside 0..116 are ignored; a
// report that repeats the held state changes nothing.
void setKeyState(HostContext& c, int32_t code, int32_t down);
// Everything held is released, sticks and triggers centred, rumble stopped.
void clearInput(InputSystem& in);
int32_t clearMouseDelta(HostContext& c);

}  // namespace vesk
