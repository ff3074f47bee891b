#include "input/input.h"

namespace vesk {

// Keyboard and mouse input is not mapped yet: no key has an input code.
void publishInputServices(HostContext&) {}
int32_t inputCodeForVirtualKey(uint32_t) { return -1; }
void setKeyState(int32_t, int32_t) {}
void clearInput() {}

}  // namespace vesk
