// The main window's message table, apart from Win32: every call out of it
// goes through WindowCalls, so tests drive it with recording stand-ins and
// window_win.cpp binds the real window, input, pad and audio calls.
#pragma once

#include <cstdint>

namespace vesk {

struct HostContext;

// Message numbers and values as Windows defines them (window_win.cpp checks).
constexpr uint32_t MSG_DESTROY = 0x0002;
constexpr uint32_t MSG_MOVE = 0x0003;
constexpr uint32_t MSG_SIZE = 0x0005;
constexpr uint32_t MSG_ACTIVATE = 0x0006;
constexpr uint32_t MSG_CLOSE = 0x0010;
constexpr uint32_t MSG_SETCURSOR = 0x0020;
constexpr uint32_t MSG_GETMINMAXINFO = 0x0024;
constexpr uint32_t MSG_NCCREATE = 0x0081;
constexpr uint32_t MSG_KEYDOWN = 0x0100;
constexpr uint32_t MSG_KEYUP = 0x0101;
constexpr uint32_t MSG_SYSKEYDOWN = 0x0104;
constexpr uint32_t MSG_SYSKEYUP = 0x0105;
constexpr uint32_t MSG_SYSCOMMAND = 0x0112;
constexpr uint32_t MSG_MOUSEMOVE = 0x0200;
constexpr uint32_t MSG_LBUTTONDOWN = 0x0201;
constexpr uint32_t MSG_LBUTTONUP = 0x0202;
constexpr uint32_t MSG_LBUTTONDBLCLK = 0x0203;
constexpr uint32_t MSG_RBUTTONDOWN = 0x0204;
constexpr uint32_t MSG_RBUTTONUP = 0x0205;
constexpr uint32_t MSG_RBUTTONDBLCLK = 0x0206;
constexpr uint32_t MSG_MBUTTONDOWN = 0x0207;
constexpr uint32_t MSG_MBUTTONUP = 0x0208;
constexpr uint32_t MSG_MBUTTONDBLCLK = 0x0209;
constexpr uint32_t MSG_DEVICECHANGE = 0x0219;
constexpr uint32_t MSG_ENTERSIZEMOVE = 0x0231;
constexpr uint32_t MSG_EXITSIZEMOVE = 0x0232;
constexpr uint32_t MSG_WOM_DONE = 0x03BD;

constexpr uint32_t SIZE_TYPE_MINIMIZED = 1;
constexpr uint32_t SYSCOMMAND_KEYMENU = 0xF100;
constexpr uint32_t SYSCOMMAND_SCREENSAVE = 0xF140;
constexpr uint32_t SYSCOMMAND_MONITORPOWER = 0xF170;
constexpr uint32_t VKEY_RETURN = 0x0D;
constexpr uint32_t VKEY_F4 = 0x73;
constexpr uint32_t VKEY_F6 = 0x75;
constexpr uint32_t VKEY_F7 = 0x76;
constexpr uint32_t VKEY_F8 = 0x77;
constexpr uint32_t VKEY_F11 = 0x7A;
constexpr uint32_t MOUSE_KEYS_BUTTONS = 0x0001 | 0x0002 | 0x0010;  // left, right, middle held
// Extra information of mouse messages made from touch or pen input.
constexpr uint32_t TOUCH_SIGNATURE_MASK = 0xFFFFFF00;
constexpr uint32_t TOUCH_SIGNATURE = 0xFF515700;

constexpr int32_t INPUT_CODE_ALT = 10;
constexpr int32_t INPUT_CODE_MOUSE_LEFT = 108;
constexpr int32_t INPUT_CODE_MOUSE_RIGHT = 109;
constexpr int32_t INPUT_CODE_MOUSE_MIDDLE = 110;
constexpr int32_t MIN_TRACK_WIDTH = 320;
constexpr int32_t MIN_TRACK_HEIGHT = 240;
constexpr int32_t MAX_TRACK_SIZE = 32768;

// MINMAXINFO's layout.
struct MinMaxInfo {
    int32_t reserved[2], maxSize[2], maxPosition[2], minTrackSize[2], maxTrackSize[2];
};

struct WindowState {
    int32_t clientWidth = 0;  // each at least 8 once a size has arrived
    int32_t clientHeight = 0;
    int32_t windowMinimized = 0;
    int32_t windowActive = 0;
    // Inside a move or size loop the rectangle is kept current but written
    // to the save file once, when the loop ends.
    bool inSizeMove = false;
    bool rectPendingSave = false;
};

struct WindowCalls {
    // The window system.
    intptr_t (*defaultProc)(void* window, uint32_t msg, uintptr_t wParam, intptr_t lParam);
    void (*hideCursor)();
    void (*captureMouse)(void* window);
    void (*releaseMouse)();
    uint32_t (*messageExtraInfo)();
    bool (*isIconic)(void* window);
    bool (*windowRect)(void* window, int32_t rect[4]);
    void (*toggleFullscreen)();
    void (*enableNonClientDpiScaling)(void* window);
    // Input, pads and sound.
    void (*clearInput)();
    int32_t (*inputCodeForVirtualKey)(uint32_t virtualKey);
    void (*setKeyState)(int32_t code, int32_t down);
    void (*reopenPadPorts)();
    void (*onAudioBufferDone)();
};

intptr_t handleWindowMessage(WindowState& s, HostContext& c, const WindowCalls& calls, void* window, uint32_t msg,
                             uintptr_t wParam, intptr_t lParam);

// Ends a move or size loop: the rectangle kept during it is saved, once.
// Called for the loop's end message, and by the pump and the shutdown,
// which run only outside such a loop: when the end message never came,
// the rectangle is still saved.
void endSizeMove(WindowState& s, HostContext& c);

// Keeps Settings.windowRect current while the window is a plain, visible,
// active window of a running renderer, and has the settings saved.
void storeWindowRect(WindowState& s, HostContext& c, const WindowCalls& calls, void* window);

}  // namespace vesk
