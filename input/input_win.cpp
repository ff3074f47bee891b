// The program's input: the one InputSystem, bound to hostContext, the Win32
// cursor, the multimedia clock, XInput and Steam Input, behind the
// HostContext slots and the entry points of WinMain and the window procedure.
#include <windows.h>

#include "host/host_context.h"
#include "host/proc_address_win.h"
#include "host/window.h"
#include "input/controller_poll.h"
#include "input/input.h"
#include "input/input_record.h"
#include "input/input_startup.h"
#include "input/key_events.h"
#include "input/pad/hid_calls.h"
#include "input/pad/pad_library.h"
#include "input/pad/pad_system.h"
#include "input/vibration.h"
#include "online/store_identity.h"

namespace vesk {

// When GetCursorPos fails, this returns false and leaves x and y untouched, so callers keep
// whatever they held before.
static bool getCursorPosWin(int32_t* x, int32_t* y) {
    POINT p;
    if (!GetCursorPos(&p)) return false;
    *x = p.x;
    *y = p.y;
    return true;
}

// Centre of the main window's rectangle in screen coordinates. For example, left 100 and right 900
// give x = 500. If GetWindowRect fails, r stays zeroed and the centre comes out as 0,0.
static void windowCentreWin(int32_t* x, int32_t* y) {
    RECT r = {};
    GetWindowRect(static_cast<HWND>(mainWindowHandle()), &r);
    *x = (r.left + r.right) / 2;
    *y = (r.top + r.bottom) / 2;
}

static void setCursorPosWin(int32_t x, int32_t y) { SetCursorPos(x, y); }
static void hideCursorWin() { SetCursor(nullptr); }
static uint32_t nowMsWin() { return timeGetTime(); }

// Adapts steamInputType, which fills the type through a reference, to the pointer signature of the
// steam slot.
static bool steamControllerType(int32_t gamepadIndex, int32_t* type) { return steamInputType(gamepadIndex, *type); }

// The InputSystem keeps this table by address, so it needs static storage for as long as input is
// in use.
static const PadApi padLibrary = {padInit, padOpen, padReadState, padSetVibration, padSetVibrationMode, padClose,
                                  padTerminate};

// The InputSystem's context is hostContext itself, so readInput and the key functions that take
// hostContext work on the same fields. xinput starts empty and is filled only by loadXInput.
static InputSystem input{
    .context = hostContext,
    .cursor = {getCursorPosWin, windowCentreWin, setCursorPosWin, hideCursorWin},
    .windowActive = isWindowActive,
    .nowMs = nowMsWin,
    .pads = &padLibrary,
    .xinput = {},
    .steam = {steamRuns, steamControllerType},
};

// HostContext slots are plain function pointers without an InputSystem argument, so these wrappers
// bind the static input object.
static uint32_t readInputSlot(InputRecord* record, int32_t mode) { return readInput(input, record, mode); }
static int32_t clearMouseDeltaSlot() { return clearMouseDelta(hostContext); }
static void setVibrationSlot(int32_t motor, int32_t attackStep, int32_t peak, int32_t holdTicks, int32_t releaseStep,
                             int32_t on) {
    setVibration(input, motor, attackStep, peak, holdTicks, releaseStep, on);
}

void publishInputServices(HostContext& c) {
    c.readInput = readInputSlot;
    c.clearInput = clearInput;
    c.clearMouseDelta = clearMouseDeltaSlot;
    c.setVibration = setVibrationSlot;
}

void setKeyState(int32_t code, int32_t down) { setKeyState(hostContext, code, down); }
void clearInput() { clearInput(input); }

// The inputs are cleared only when the device was not already the keyboard. The pad system and HID
// tables must be installed before openPadPorts, because hidCalls() aborts while no table is
// installed.
void startInput() {
    if (hostContext.inputDevice != INPUT_DEVICE_KEYBOARD) clearInput();
    hostContext.inputDevice = INPUT_DEVICE_KEYBOARD;
    // The pad library reaches threads, timer and HID devices through these.
    setPadSystem(padWin32System());
    setHidCalls(&windowsHidCalls());
    openPadPorts(input);
}

// Never freed: the entry points are used until the process ends.
void loadXInput() {
    HMODULE module = LoadLibraryA("xinput1_3.dll");
    // The second DLL is tried only if the first fails to load. If neither loads, xinput keeps its
    // empty entries.
    if (!module) module = LoadLibraryA("xinput9_1_0.dll");
    if (!module) return;
    input.xinput.getState = procAddress<uint32_t (*)(uint32_t, XInputPadState*)>(module, "XInputGetState");
    input.xinput.setState = procAddress<uint32_t (*)(uint32_t, XInputVibrationSpeeds*)>(module, "XInputSetState");
}

void reopenPadPorts() { reopenPadPorts(input); }

void stopInput() {
    // Clearing first also stops the motors through setMotors, while the pad ports are still open.
    clearInput();
    closePadPorts(input);
}

}  // namespace vesk
