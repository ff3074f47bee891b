// The per-frame poll of the pad library's four ports and the four XInput
// users: one pad is chosen and its buttons, sticks and triggers become input.
#pragma once

#include <cstdint>

#include "input/input_system.h"

namespace vesk {

// One signed stick axis through the dead zone 0..15; full deflection stays full.
int32_t deadZone(int32_t v, int32_t zone);
void pollControllers(InputSystem& in);

// Start-up: the library started and ports 1..4 opened (handles -1 without it).
void openPadPorts(InputSystem& in);
// A device came or went: every open port closed and opened again.
void reopenPadPorts(InputSystem& in);
// Shutdown: ports closed, library stopped.
void closePadPorts(InputSystem& in);

}  // namespace vesk
