#include "input/input_startup.h"

#include "host/host_context.h"
#include "input/input.h"

namespace vesk {

void startInput() {
    if (hostContext.inputDevice != INPUT_DEVICE_KEYBOARD) clearInput();
    hostContext.inputDevice = INPUT_DEVICE_KEYBOARD;
}
// No pad library or XInput yet: ports stay closed.
void loadXInput() {}
void reopenPadPorts() {}
void stopInput() { clearInput(); }

}  // namespace vesk
