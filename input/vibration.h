// Rumble: two envelopes the modules start and stop, stepped on the tick
// clock, and the motor levels sent to the active pad.
#pragma once

#include <cstdint>

#include "input/input.h"
#include "input/input_system.h"

namespace vesk {

constexpr int32_t VIBRATION_IDLE = 0;
constexpr int32_t VIBRATION_ATTACK = 1;
constexpr int32_t VIBRATION_HOLD = 2;
constexpr int32_t VIBRATION_RELEASE = 3;
constexpr int32_t VIBRATION_LEVEL_MAX = 0xFF00;

// Motor 0 is the small motor, 1 the large one.
void setVibration(InputSystem& in, int32_t motor, int32_t attackStep, int32_t peak, int32_t holdTicks,
                  int32_t releaseStep, int32_t on);
// Steps both envelopes by the ticks since their own last step, then sets the motors.
void advanceVibration(InputSystem& in);
// Levels 0..0xFF00 to the active pad; what does not fit the motor saturates.
void setMotors(InputSystem& in, int32_t large, int32_t small);

}  // namespace vesk
