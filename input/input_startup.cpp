#include "input/input_startup.h"

#include "host/host_context.h"

namespace vesk {

constexpr int32_t INPUT_DEVICE_KEYBOARD = 5;

void startInput() { hostContext.inputDevice = INPUT_DEVICE_KEYBOARD; }
void loadXInput() {}
void stopInput() {}

}  // namespace vesk
