// Main window: creation, window procedure and message pump.
#include <windows.h>

#include <atomic>

#include "host/game_index.h"
#include "host/host_context.h"
#include "host/window.h"
#include "audio/audio_output.h"

namespace vesk {

static HWND mainWindow;
// Bit 0 of the last WM_SIZE's size type; the audio thread idles on it.
static std::atomic<int32_t> minimized{0};

static LRESULT CALLBACK windowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
        case WM_DESTROY:
            hostContext.requestQuit();
            return 0;
        case WM_CLOSE:
            // The close button asks for a quit like Alt+F4; the window itself
            // lives until the shutdown sequence destroys it.
            hostContext.requestQuit();
            return 0;
        case WM_SIZE:
            minimized.store(int32_t(wParam & 1), std::memory_order_relaxed);
            return 0;
        case MM_WOM_DONE:
            onAudioBufferDone();
            return 0;
        default:
            return DefWindowProcA(hwnd, msg, wParam, lParam);
    }
}

void setUpProcess(const CommandLine&) {}

bool createMainWindow(void* instance, const CommandLine& cmd) {
    HINSTANCE hInstance = static_cast<HINSTANCE>(instance);
    int screenW = GetSystemMetrics(SM_CXSCREEN);
    int screenH = GetSystemMetrics(SM_CYSCREEN);
    RECT rect = {0, 0, cmd.width, cmd.height};
    AdjustWindowRect(&rect, WS_OVERLAPPEDWINDOW, FALSE);
    int outerW = rect.right - rect.left;
    int outerH = rect.bottom - rect.top;

    WNDCLASSEXA wc = {};
    wc.cbSize = sizeof wc;
    wc.style = CS_HREDRAW | CS_VREDRAW;
    wc.lpfnWndProc = windowProc;
    wc.hInstance = hInstance;
    wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
    wc.lpszClassName = "VeskWnd";
    RegisterClassExA(&wc);
    mainWindow = CreateWindowExA(0, "VeskWnd", "Vesk Zarnel I-III Remorrow", WS_OVERLAPPEDWINDOW,
                                 (screenW - outerW) / 2 + rect.left, (screenH - outerH) / 2 + rect.top, outerW,
                                 outerH, nullptr, nullptr, hInstance, nullptr);
    return mainWindow != nullptr;
}

void restoreWindowRect() {}
void toggleFullscreen() {}
void restoreStickyKeys() {}

void showMainWindow() { ShowWindow(mainWindow, SW_SHOWDEFAULT); }

void setWindowCaption(const char* caption) { SetWindowTextA(mainWindow, caption); }

void destroyMainWindow() {
    if (mainWindow) DestroyWindow(mainWindow);
    mainWindow = nullptr;
}

void pumpMessages() {
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
}

void* mainWindowHandle() { return mainWindow; }

bool windowMinimized() { return minimized.load(std::memory_order_relaxed) != 0; }

}  // namespace vesk
