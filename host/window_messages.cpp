/*
 * Turns main-window messages into changes of WindowState and HostContext and into calls through
 * WindowCalls. Size, move and activation messages keep the client size, the minimised and active
 * flags and the saved window rectangle current. Key and mouse-button messages become input codes,
 * and a few messages are swallowed so the system's default action never runs. The move-loop flags
 * make storeWindowRect defer the save until endSizeMove, which the loop's end message, the pump or
 * the shutdown calls.
 */
#include "host/window_messages.h"

#include <atomic>

#include <cstring>

#include "host/host_context.h"
#include "input/input.h"

namespace vesk {

static void saveSettingsIfInstalled(HostContext& c) {
    if (c.saveSettings) c.saveSettings();
}

void storeWindowRect(WindowState& s, HostContext& c, const WindowCalls& calls, void* window) {
    // All must hold: not iconic, a renderer installed (resetRenderSize set), windowed, not
    // minimised and active; otherwise neither the setting nor the save file changes.
    if (calls.isIconic(window) || !c.resetRenderSize || c.settings.fullscreen || s.windowMinimized ||
        !s.windowActive)
        return;
    int32_t rect[4];
    if (!calls.windowRect(window, rect)) return;
    // The setting is updated at once even inside a move loop, so the deferred save writes the last
    // rectangle.
    std::memcpy(c.settings.windowRect, rect, sizeof rect);
    if (s.inSizeMove)
        s.rectPendingSave = true;
    else
        saveSettingsIfInstalled(c);
}

void endSizeMove(WindowState& s, HostContext& c) {
    s.inSizeMove = false;
    // Without a pending rectangle nothing is saved, so a call outside a loop only clears
    // inSizeMove.
    if (!s.rectPendingSave) return;
    s.rectPendingSave = false;
    saveSettingsIfInstalled(c);
}

static intptr_t handleKey(HostContext& c, const WindowCalls& calls, uint32_t msg, uint32_t vk,
                          intptr_t lParam) {
    const int32_t down = (msg == MSG_KEYDOWN || msg == MSG_SYSKEYDOWN) ? 1 : 0;
    // Either a system key-down or a plain key-down while the Alt input code is down; both branches
    // return before the input state is touched, so Enter and F4 with Alt never reach the game as
    // keys.
    if (msg == MSG_SYSKEYDOWN || (msg == MSG_KEYDOWN && c.keyDown[INPUT_CODE_ALT])) {
        if (vk == VKEY_RETURN) {
            // A held Alt+Enter repeats: one press switches once.
            const bool repeat = (static_cast<uint64_t>(lParam) >> 30) & 1;
            if (!repeat) calls.toggleFullscreen();
            return 0;
        }
        if (vk == VKEY_F4) {
            if (c.requestQuit) c.requestQuit();
            return 0;
        }
    }
    // Dev key state: F6 moves 0 to 1 and 2 to 3, F7 moves 0 to 4 and 5 to 0, and any other value
    // stays. F8 flips the free camera and makes mouse look follow it.
    if (msg == MSG_KEYDOWN && c.devMode) {
        switch (vk) {
            case VKEY_F6:
                if (c.devKeyState == 0) c.devKeyState = 1;
                else if (c.devKeyState == 2) c.devKeyState = 3;
                break;
            case VKEY_F7:
                if (c.devKeyState == 0) c.devKeyState = 4;
                else if (c.devKeyState == 5) c.devKeyState = 0;
                break;
            case VKEY_F8:
                c.devFreeCamera = c.devFreeCamera ? 0 : 1;
                c.mouseLook = c.devFreeCamera;
                break;
            case VKEY_F11:
                c.devToggle = c.devToggle ? 0 : 1;
                break;
        }
    }
    // The previous-state snapshot is taken for every key message that gets this far, before the
    // new state is set, including keys that have no input code.
    std::memcpy(c.keyDownPrev, c.keyDown, sizeof c.keyDown);
    const int32_t code = calls.inputCodeForVirtualKey(vk);
    if (code < 0) return 0;
    // Switching from another device clears input first, so buttons held there are not left down.
    if (c.inputDevice != INPUT_DEVICE_KEYBOARD) calls.clearInput();
    c.inputDevice = INPUT_DEVICE_KEYBOARD;
    calls.setKeyState(code, down);
    return 0;
}

static intptr_t handleMouseButton(const WindowCalls& calls, void* window, int32_t code, int32_t down,
                                  uintptr_t wParam) {
    // Mouse messages synthesised from touch or pen carry this signature in their extra information
    // and are dropped.
    if ((calls.messageExtraInfo() & TOUCH_SIGNATURE_MASK) == TOUCH_SIGNATURE) return 0;
    calls.setKeyState(code, down);
    // Capturing on a press keeps the release arriving even when the pointer has left the window.
    if (down)
        calls.captureMouse(window);
    else if (!(wParam & MOUSE_KEYS_BUTTONS))
        calls.releaseMouse();  // only once no button is held: a drag with two buttons keeps it
    return 0;
}

intptr_t handleWindowMessage(WindowState& s, HostContext& c, const WindowCalls& calls, void* window, uint32_t msg,
                             uintptr_t wParam, intptr_t lParam) {
    switch (msg) {
        case MSG_DESTROY:
            if (c.requestQuit) c.requestQuit();
            return 0;
        case MSG_CLOSE:
            // Like Alt+F4: the main loop ends and the shutdown destroys the
            // window, so nothing draws into or reports sound to a dead one.
            if (c.requestQuit) c.requestQuit();
            return 0;
        case MSG_MOVE:
            storeWindowRect(s, c, calls, window);
            return 0;
        case MSG_SIZE: {
            // Low word is the width, high word the height; the zero size sent when minimising
            // becomes 8 by 8.
            const uint32_t size = static_cast<uint32_t>(lParam);
            s.clientWidth = static_cast<int32_t>(size & 0xFFFF);
            s.clientHeight = static_cast<int32_t>(size >> 16);
            if (s.clientWidth < 8) s.clientWidth = 8;
            if (s.clientHeight < 8) s.clientHeight = 8;
            if (c.resetRenderSize) c.resetRenderSize();
            // Read before the flag is updated below, so the ticks reset on any size message that
            // arrives while the window was minimised, including the one that restores it.
            if (s.windowMinimized && c.resetTicks) c.resetTicks();
            // Maximised and the other size types are not minimised.
            std::atomic_ref<int32_t>(s.windowMinimized)
                .store(wParam == SIZE_TYPE_MINIMIZED ? 1 : 0, std::memory_order_relaxed);
            storeWindowRect(s, c, calls, window);
            return 0;
        }
        case MSG_ENTERSIZEMOVE:
            s.inSizeMove = true;
            return calls.defaultProc(window, msg, wParam, lParam);
        case MSG_EXITSIZEMOVE:
            endSizeMove(s, c);
            return calls.defaultProc(window, msg, wParam, lParam);
        case MSG_ACTIVATE:
            calls.clearInput();
            // The high word is the minimised flag; the low word says active or not.
            s.windowActive = (wParam & 0xFFFF) != 0 ? 1 : 0;
            return 0;
        case MSG_SETCURSOR:
            if (s.windowActive && (c.mouseLook || c.settings.fullscreen)) {
                calls.hideCursor();
                // Returning 1 marks the cursor as handled, so the default procedure does not bring
                // the arrow back.
                return 1;
            }
            return calls.defaultProc(window, msg, wParam, lParam);
        case MSG_GETMINMAXINFO: {
            // Only the tracking limits are written; the maximised size and position stay as the
            // system filled them in.
            MinMaxInfo* info = reinterpret_cast<MinMaxInfo*>(lParam);
            info->minTrackSize[0] = MIN_TRACK_WIDTH;
            info->minTrackSize[1] = MIN_TRACK_HEIGHT;
            info->maxTrackSize[0] = info->maxTrackSize[1] = MAX_TRACK_SIZE;
            return 0;
        }
        case MSG_NCCREATE:
            if (calls.enableNonClientDpiScaling) calls.enableNonClientDpiScaling(window);
            return calls.defaultProc(window, msg, wParam, lParam);
        case MSG_KEYDOWN:
        case MSG_KEYUP:
        case MSG_SYSKEYDOWN:
        case MSG_SYSKEYUP:
            return handleKey(c, calls, msg, static_cast<uint32_t>(wParam), lParam);
        case MSG_SYSCOMMAND:
            // The low four bits are used by the system itself.
            switch (wParam & 0xFFF0) {
                case SYSCOMMAND_KEYMENU:
                case SYSCOMMAND_SCREENSAVE:
                case SYSCOMMAND_MONITORPOWER:
                    // Returning 0 without the default procedure keeps the menu key from entering
                    // the menu loop and stops the screen saver and monitor power-down from
                    // starting.
                    return 0;
            }
            return calls.defaultProc(window, msg, wParam, lParam);
        case MSG_MOUSEMOVE:
            return 0;
        case MSG_LBUTTONDOWN:
        case MSG_LBUTTONUP:
        case MSG_LBUTTONDBLCLK:
        case MSG_RBUTTONDOWN:
        case MSG_RBUTTONUP:
        case MSG_RBUTTONDBLCLK:
        case MSG_MBUTTONDOWN:
        case MSG_MBUTTONUP:
        case MSG_MBUTTONDBLCLK: {
            // Left, right, middle in turn, each as down, up, double-click.
            const uint32_t i = msg - MSG_LBUTTONDOWN;
            return handleMouseButton(calls, window, INPUT_CODE_MOUSE_LEFT + static_cast<int32_t>(i / 3),
                                     i % 3 == 1 ? 0 : 1, wParam);
        }
        case MSG_DEVICECHANGE:
            // Held input is cleared before the pad ports are reopened, so no button stays down
            // across the change.
            calls.clearInput();
            calls.reopenPadPorts();
            return 1;
        case MSG_WOM_DONE:
            calls.onAudioBufferDone();
            return 0;
        default:
            return calls.defaultProc(window, msg, wParam, lParam);
    }
}

}  // namespace vesk
