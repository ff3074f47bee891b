// The game-pad library's API as the host calls it: one table of entry points,
// so the controller poll runs without the library (no table) and with a fake.
#pragma once

#include <cstdint>

#include "input/pad/pad_types.h"

namespace vesk {

struct PadApi {
    int32_t (*init)(const PadInitParams* params);
    int32_t (*open)(int32_t port, int32_t a, int32_t b, int32_t d);  // a handle > 0, or a negative status
    int32_t (*readState)(int32_t handle, PadState* state);
    int32_t (*setVibration)(int32_t handle, const PadVibration* vibration);
    int32_t (*setVibrationMode)(int32_t handle, int32_t mode);
    int32_t (*close)(int32_t handle);
    void (*terminate)();
};

}  // namespace vesk
