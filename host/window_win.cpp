// Main window: process set-up, creation, fullscreen switch, window procedure
// binding and the message pump. The message table itself is in
// window_messages.cpp; this file gives it the real calls.
#include <windows.h>

#include <atomic>
#include <vector>

#include "audio/audio_output.h"
#include "host/game_index.h"
#include "host/host_context.h"
#include "host/proc_address_win.h"
#include "host/sticky_keys.h"
#include "host/window.h"
#include "host/window_geometry.h"
#include "host/window_messages.h"
#include "input/input.h"
#include "input/input_startup.h"
#include "render/render_size.h"

namespace vesk {

// The platform-free constants in window_messages.h must equal the Windows values, so the message
// table can be tested without windows.h and still match real messages.
static_assert(MSG_DESTROY == WM_DESTROY && MSG_MOVE == WM_MOVE && MSG_SIZE == WM_SIZE &&
              MSG_ACTIVATE == WM_ACTIVATE && MSG_CLOSE == WM_CLOSE && MSG_SETCURSOR == WM_SETCURSOR &&
              MSG_GETMINMAXINFO == WM_GETMINMAXINFO && MSG_NCCREATE == WM_NCCREATE);
static_assert(MSG_KEYDOWN == WM_KEYDOWN && MSG_KEYUP == WM_KEYUP && MSG_SYSKEYDOWN == WM_SYSKEYDOWN &&
              MSG_SYSKEYUP == WM_SYSKEYUP && MSG_SYSCOMMAND == WM_SYSCOMMAND && MSG_MOUSEMOVE == WM_MOUSEMOVE);
static_assert(MSG_LBUTTONDOWN == WM_LBUTTONDOWN && MSG_LBUTTONUP == WM_LBUTTONUP &&
              MSG_LBUTTONDBLCLK == WM_LBUTTONDBLCLK && MSG_RBUTTONDOWN == WM_RBUTTONDOWN &&
              MSG_RBUTTONUP == WM_RBUTTONUP && MSG_RBUTTONDBLCLK == WM_RBUTTONDBLCLK &&
              MSG_MBUTTONDOWN == WM_MBUTTONDOWN && MSG_MBUTTONUP == WM_MBUTTONUP &&
              MSG_MBUTTONDBLCLK == WM_MBUTTONDBLCLK);
static_assert(MSG_DEVICECHANGE == WM_DEVICECHANGE && MSG_ENTERSIZEMOVE == WM_ENTERSIZEMOVE &&
              MSG_EXITSIZEMOVE == WM_EXITSIZEMOVE && MSG_WOM_DONE == MM_WOM_DONE);
static_assert(SIZE_TYPE_MINIMIZED == SIZE_MINIMIZED && SYSCOMMAND_KEYMENU == SC_KEYMENU &&
              SYSCOMMAND_SCREENSAVE == SC_SCREENSAVE && SYSCOMMAND_MONITORPOWER == SC_MONITORPOWER);
static_assert(VKEY_RETURN == VK_RETURN && VKEY_F4 == VK_F4 && VKEY_F6 == VK_F6 && VKEY_F7 == VK_F7 &&
              VKEY_F8 == VK_F8 && VKEY_F11 == VK_F11);
// StickyKeysRecord has to mirror STICKYKEYS field for field.
static_assert(sizeof(StickyKeysRecord) == sizeof(STICKYKEYS) &&
              offsetof(StickyKeysRecord, size) == offsetof(STICKYKEYS, cbSize) &&
              offsetof(StickyKeysRecord, flags) == offsetof(STICKYKEYS, dwFlags));
static_assert(MOUSE_KEYS_BUTTONS == (MK_LBUTTON | MK_RBUTTON | MK_MBUTTON));
// The WM_GETMINMAXINFO lParam is reinterpreted as MinMaxInfo, so its size and both tracking
// offsets must match MINMAXINFO.
static_assert(sizeof(MinMaxInfo) == sizeof(MINMAXINFO) &&
              offsetof(MinMaxInfo, minTrackSize) == offsetof(MINMAXINFO, ptMinTrackSize) &&
              offsetof(MinMaxInfo, maxTrackSize) == offsetof(MINMAXINFO, ptMaxTrackSize));

static const char* const WINDOW_CLASS = "VeskWnd";
static const char* const WINDOW_CAPTION = "Vesk Zarnel I-III Remorrow";

using EnableNonClientDpiScalingFn = BOOL(WINAPI*)(HWND);
using SetProcessDpiAwarenessContextFn = BOOL(WINAPI*)(HANDLE);
using SetProcessDpiAwarenessFn = HRESULT(WINAPI*)(int);
using SetProcessDpiAwareFn = BOOL(WINAPI*)();

// Null before creation and after WM_NCDESTROY; the functions below that pass it to Win32 check it
// first.
static HWND mainWindow;
// Written by the window procedure; read by the pump, the size getters and the audio thread.
static WindowState windowState;
// The windowed placement taken on entering fullscreen and put back on leaving it.
static WINDOWPLACEMENT savedPlacement;
// Resolved in setUpProcess; it stays null under -ldpi or where User32 does not export the
// function, and enableNonClientDpiScaling then does nothing.
static EnableNonClientDpiScalingFn enableNonClientDpiScalingFn;
static StickyKeysGuard stickyKeys;

// Both calls broadcast the change, so other programs see it too.
static bool readStickyKeys(StickyKeysRecord& out) {
    // cbSize must be set for the read; only the flags are passed on.
    STICKYKEYS value = {sizeof value, 0};
    if (!SystemParametersInfoA(SPI_GETSTICKYKEYS, sizeof value, &value, SPIF_SENDCHANGE)) return false;
    out = {value.cbSize, value.dwFlags};
    return true;
}
static bool writeStickyKeys(const StickyKeysRecord& in) {
    // The size comes from the Win32 struct, so the record's size field is not used when writing.
    STICKYKEYS value = {sizeof value, in.flags};
    return SystemParametersInfoA(SPI_SETSTICKYKEYS, sizeof value, &value, SPIF_SENDCHANGE) != 0;
}
static const StickyKeysCalls STICKY_KEYS_CALLS = {readStickyKeys, writeStickyKeys};

void setUpProcess(const CommandLine& cmd) {
    if (!cmd.lowDpi) {
        HMODULE user32 = LoadLibraryA("User32.dll");
        HMODULE shcore = LoadLibraryA("Shcore.dll");
        auto byContext = procAddress<SetProcessDpiAwarenessContextFn>(user32, "SetProcessDpiAwarenessContext");
        auto legacy = procAddress<SetProcessDpiAwareFn>(user32, "SetProcessDPIAware");
        auto byLevel = procAddress<SetProcessDpiAwarenessFn>(shcore, "SetProcessDpiAwareness");
        enableNonClientDpiScalingFn = procAddress<EnableNonClientDpiScalingFn>(user32, "EnableNonClientDpiScaling");
        // Newest interface first: the per-monitor awareness context, then Shcore's per-monitor
        // level, then the system-wide call; at most one runs.
        if (byContext)
            byContext(reinterpret_cast<HANDLE>(intptr_t{-3}));  // per-monitor aware
        else if (byLevel)
            byLevel(2);  // per-monitor aware
        else if (legacy)
            legacy();
    }
    // Runs even under -ldpi: sticky keys are switched off whatever the DPI choice.
    stickyKeys.switchOff(STICKY_KEYS_CALLS);
}

// Writes the setting back only if switchOff read it, and only on the first call; win_main calls it
// on both its early failure path and the normal shutdown.
void restoreStickyKeys() { stickyKeys.restore(STICKY_KEYS_CALLS); }

static intptr_t defaultProc(void* window, uint32_t msg, uintptr_t wParam, intptr_t lParam) {
    return DefWindowProcA(static_cast<HWND>(window), msg, wParam, lParam);
}
static void hideCursor() { SetCursor(nullptr); }
static void captureMouse(void* window) { SetCapture(static_cast<HWND>(window)); }
static void releaseMouse() { ReleaseCapture(); }
static uint32_t messageExtraInfo() { return static_cast<uint32_t>(GetMessageExtraInfo()); }
static bool isIconic(void* window) { return IsIconic(static_cast<HWND>(window)); }
static bool windowRect(void* window, int32_t rect[4]) {
    RECT r;
    if (!GetWindowRect(static_cast<HWND>(window), &r)) return false;
    rect[0] = r.left;
    rect[1] = r.top;
    rect[2] = r.right;
    rect[3] = r.bottom;
    return true;
}
static void enableNonClientDpiScaling(void* window) {
    if (enableNonClientDpiScalingFn) enableNonClientDpiScalingFn(static_cast<HWND>(window));
}

// Positional initialiser: the order must follow WindowCalls' field order, since a function of
// matching type in the wrong slot would still compile.
static const WindowCalls WINDOW_CALLS = {
    defaultProc, hideCursor, captureMouse, releaseMouse, messageExtraInfo, isIconic, windowRect, toggleFullscreen,
    enableNonClientDpiScaling, clearInput, inputCodeForVirtualKey, setKeyState, reopenPadPorts, onAudioBufferDone,
};

static LRESULT CALLBACK windowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    // Forget the handle once the window is gone, whoever destroyed it.
    if (msg == WM_NCDESTROY && hwnd == mainWindow) mainWindow = nullptr;
    // Every message, including WM_NCCREATE sent before CreateWindowExA returns, goes through the
    // platform-free table with this file's single WindowState.
    return handleWindowMessage(windowState, hostContext, WINDOW_CALLS, hwnd, msg, wParam, lParam);
}

bool createMainWindow(void* instance, const CommandLine& cmd) {
    HINSTANCE hInstance = static_cast<HINSTANCE>(instance);
    const int32_t screenWidth = GetSystemMetrics(SM_CXSCREEN);
    const int32_t screenHeight = GetSystemMetrics(SM_CYSCREEN);
    int32_t width = cmd.width, height = cmd.height;
    // The requested size shrinks to 854 by 480 when it does not fit the screen less 128 pixels
    // each way.
    mainClientSize(screenWidth, screenHeight, width, height);
    RECT frame = {0, 0, width, height};
    // Grows the client rectangle to the outer size of an overlapped window without a menu; left
    // and top become negative, as centredWindow expects.
    AdjustWindowRect(&frame, WS_OVERLAPPEDWINDOW, FALSE);
    WindowPlacementRect at = centredWindow(screenWidth, screenHeight, {frame.left, frame.top, frame.right, frame.bottom});

    WNDCLASSEXA wc = {};
    wc.cbSize = sizeof wc;
    wc.style = CS_HREDRAW | CS_VREDRAW;
    wc.lpfnWndProc = windowProc;
    // The class uses the executable's module handle; the window itself gets the instance passed
    // in.
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.hIcon = LoadIconA(wc.hInstance, "MAINICON");
    wc.hIconSm = wc.hIcon;
    wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
    wc.lpszClassName = WINDOW_CLASS;
    RegisterClassExA(&wc);
    // Created without WS_VISIBLE; showMainWindow shows it later in start-up.
    mainWindow = CreateWindowExA(0, WINDOW_CLASS, WINDOW_CAPTION, WS_OVERLAPPEDWINDOW, at.x, at.y, at.width,
                                 at.height, nullptr, nullptr, hInstance, nullptr);
    return mainWindow != nullptr;
}

static BOOL CALLBACK addMonitor(HMONITOR, HDC, LPRECT r, LPARAM list) {
    // Collects each monitor rectangle, in virtual-screen coordinates, into the vector passed
    // through LPARAM; returning TRUE keeps the enumeration going.
    reinterpret_cast<std::vector<ScreenRect>*>(list)->push_back({r->left, r->top, r->right, r->bottom});
    return TRUE;
}

void restoreWindowRect() {
    const int32_t* r = hostContext.settings.windowRect;
    std::vector<ScreenRect> monitors;
    EnumDisplayMonitors(nullptr, nullptr, addMonitor, reinterpret_cast<LPARAM>(&monitors));
    // savedRectUsable guarantees right above left and bottom above top with differences within
    // int32, so the sizes passed to MoveWindow cannot overflow.
    if (!mainWindow || !savedRectUsable(r, monitors.data(), monitors.size())) return;
    MoveWindow(mainWindow, r[0], r[1], r[2] - r[0], r[3] - r[1], TRUE);
}

void toggleFullscreen() {
    if (!mainWindow) return;
    Settings& settings = hostContext.settings;
    const LONG style = GetWindowLongA(mainWindow, GWL_STYLE);
    const int32_t wasFullscreen = settings.fullscreen;
    // Any overlapped-window style bit counts as windowed; going fullscreen removes them all, so
    // the next call takes the other branch.
    if (style & WS_OVERLAPPEDWINDOW) {
        savedPlacement.length = sizeof savedPlacement;
        MONITORINFO monitor = {};
        monitor.cbSize = sizeof monitor;
        // If the placement or the monitor cannot be read nothing changes: the style and the
        // setting stay windowed and nothing is saved.
        if (GetWindowPlacement(mainWindow, &savedPlacement) &&
            GetMonitorInfoA(MonitorFromWindow(mainWindow, MONITOR_DEFAULTTOPRIMARY), &monitor)) {
            settings.fullscreen = 1;
            SetWindowLongA(mainWindow, GWL_STYLE, style & ~WS_OVERLAPPEDWINDOW);
            const RECT& m = monitor.rcMonitor;
            // Covers the whole monitor the window overlaps most, or the primary one when it
            // overlaps none.
            SetWindowPos(mainWindow, HWND_TOP, m.left, m.top, m.right - m.left, m.bottom - m.top,
                         SWP_NOOWNERZORDER | SWP_FRAMECHANGED | SWP_NOREDRAW);
        }
    } else {
        SetWindowLongA(mainWindow, GWL_STYLE, style | WS_OVERLAPPEDWINDOW);
        // Puts back the placement saved on entering fullscreen, then the frame is recomputed
        // below.
        SetWindowPlacement(mainWindow, &savedPlacement);
        // The frame comes back with the style: recompute it so the client
        // area is exactly the one the window had before.
        SetWindowPos(mainWindow, nullptr, 0, 0, 0, 0,
                     SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOOWNERZORDER | SWP_FRAMECHANGED);
        settings.fullscreen = 0;
    }
    // Saves only on a real change: at start-up win_main calls this with the setting already 1, so
    // going fullscreen there writes nothing.
    if (settings.fullscreen != wasFullscreen && hostContext.saveSettings) hostContext.saveSettings();
}

void showMainWindow() {
    if (mainWindow) ShowWindow(mainWindow, SW_SHOWDEFAULT);
}

void setWindowCaption(const char* caption) {
    if (mainWindow) SetWindowTextA(mainWindow, caption);
}

void endWindowMoveLoop() { endSizeMove(windowState, hostContext); }

void destroyMainWindow() {
    // DestroyWindow leads to WM_NCDESTROY, which clears the handle too; clearing it here as well
    // leaves it null even if the call fails.
    if (mainWindow) DestroyWindow(mainWindow);
    mainWindow = nullptr;
}

// Drains every queued message, then returns unless the window is minimised and no quit is
// requested; while minimised it polls every 10 ms.
void pumpMessages() {
    for (;;) {
        MSG msg;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
        }
        // A move or size loop runs inside a dispatch: here it is over.
        if (windowState.inSizeMove) endSizeMove(windowState, hostContext);
        // While minimised every caller waits here; sound keeps flowing
        // because the buffers are reported through this pump.
        if (isQuitRequested() || !windowState.windowMinimized) return;
        Sleep(10);
    }
}

void* mainWindowHandle() { return mainWindow; }

// A nonzero render-target size wins; zero means none is set, so the client size is used.
int32_t getRenderWidth() { return renderTargetWidth ? renderTargetWidth : windowState.clientWidth; }
int32_t getRenderHeight() { return renderTargetHeight ? renderTargetHeight : windowState.clientHeight; }

// The audio thread idles while the window is minimised.
bool windowMinimized() {
    // Relaxed load paired with the relaxed store in the WM_SIZE handler; only the flag itself is
    // shared, no other data is ordered by it.
    return std::atomic_ref<int32_t>(windowState.windowMinimized).load(std::memory_order_relaxed) != 0;
}

int32_t clientWidth() { return windowState.clientWidth; }
int32_t clientHeight() { return windowState.clientHeight; }

// Mouse look and the pad poll follow the WM_ACTIVATE state.
bool isWindowActive() { return windowState.windowActive != 0; }

}  // namespace vesk
