// The input code's own state beside HostContext, and the platform calls it
// needs. WinMain's build binds one instance to hostContext and Win32; tests
// bind a record of their own and fakes.
#pragma once

#include <cstdint>

#include "input/pad/pad_api.h"
#include "input/xinput_api.h"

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

// What Steam Input says about XInput pads, while Steam runs.
struct SteamInputOps {
    bool (*running)();
    // The input type of the controller at an XInput gamepad index, when Steam has one there.
    bool (*controllerType)(int32_t gamepadIndex, int32_t* type);
};

// The pad whose buttons and sticks the poll applies.
enum class PadSource : int32_t { NONE, LIBRARY, XINPUT };

struct InputSystem {
    HostContext& context;
    CursorOps cursor;
    bool (*windowActive)();
    uint32_t (*nowMs)();     // a millisecond clock for the rumble envelopes
    const PadApi* pads;      // null: the pad library is absent
    XInputApi xinput;        // null entries: XInput is absent
    SteamInputOps steam;

    int32_t mouseCaptured = 0;  // the cursor was held at the last readInput
    int32_t savedCursorX = 0;   // where the cursor was when the capture began
    int32_t savedCursorY = 0;
    uint8_t padTriggers[2] = {};  // analog triggers 0..255 of the pad applied last

    int32_t padHandles[PAD_PORT_COUNT] = {-1, -1, -1, -1};
    int32_t activePad = 0;        // index into padHandles
    int32_t activeXInputPad = 0;  // XInput user index
    PadSource activeSource = PadSource::NONE;
    int32_t padInputSeen = 0;     // a library pad was applied since none was connected
    PadState padStateBuffer = {};

    uint32_t vibrationClockMs = 0;   // clock reading at the envelopes' last step
    uint32_t vibrationTickPart = 0;  // ms x rate carried over, below one tick
    bool vibrationClockStarted = false;
};

}  // namespace vesk
