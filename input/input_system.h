// The input code's own state beside HostContext, and the platform calls it
// needs. WinMain's build binds one instance to hostContext and Win32; tests
// bind a record of their own and fakes.
#pragma once

#include <cstdint>

namespace vesk {

struct HostContext;

// The cursor calls of mouse look (Win32 in the program, a fake in tests).
struct CursorOps {
    bool (*getCursorPos)(int32_t* x, int32_t* y);
    // Centre of the main window's window rectangle, in screen coordinates.
    void (*windowCentre)(int32_t* x, int32_t* y);
    void (*setCursorPos)(int32_t x, int32_t y);
    void (*hideCursor)();
};

struct InputSystem {
    HostContext& context;
    CursorOps cursor;
    bool (*windowActive)();

    int32_t mouseCaptured = 0;  // the cursor was held at the last readInput
    int32_t savedCursorX = 0;   // where the cursor was when the capture began
    int32_t savedCursorY = 0;
    uint8_t padTriggers[2] = {};  // analog triggers 0..255 of the pad applied last
};

}  // namespace vesk
