// The input services of the program: the one InputSystem, bound to
// hostContext and to the Win32 cursor, behind the HostContext slots and the
// entry points the window procedure calls.
#include <windows.h>

#include "host/host_context.h"
#include "host/window.h"
#include "input/input.h"
#include "input/input_codes.h"
#include "input/input_record.h"
#include "input/key_events.h"

namespace vesk {

static bool getCursorPosWin(int32_t* x, int32_t* y) {
    POINT p;
    if (!GetCursorPos(&p)) return false;
    *x = p.x;
    *y = p.y;
    return true;
}

static void windowCentreWin(int32_t* x, int32_t* y) {
    RECT r = {};
    GetWindowRect(static_cast<HWND>(mainWindowHandle()), &r);
    *x = (r.left + r.right) / 2;
    *y = (r.top + r.bottom) / 2;
}

static void setCursorPosWin(int32_t x, int32_t y) { SetCursorPos(x, y); }
static void hideCursorWin() { SetCursor(nullptr); }

static InputSystem input{hostContext, {getCursorPosWin, windowCentreWin, setCursorPosWin, hideCursorWin},
                         isWindowActive};

static uint32_t readInputSlot(InputRecord* record, int32_t mode) { return readInput(input, record, mode); }
static int32_t clearMouseDeltaSlot() { return clearMouseDelta(hostContext); }

void publishInputServices(HostContext& c) {
    c.readInput = readInputSlot;
    c.clearInput = clearInput;
    c.clearMouseDelta = clearMouseDeltaSlot;
}

void setKeyState(int32_t code, int32_t down) { setKeyState(hostContext, code, down); }
void clearInput() { clearInput(input); }

}  // namespace vesk
