// The main window's size rule and message table, with recording stand-ins
// for the window system, input, pads, sound and the HostContext slots.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <string>
#include <vector>

#include "host/host_context.h"
#include "host/sticky_keys.h"
#include "host/window_geometry.h"
#include "host/window_messages.h"
#include "input/input.h"

using namespace vesk;

namespace {

// The request is kept only when the screen is at least 128 pixels wider and 128 taller than it:
// 1408x848 keeps 1280x720, while 1407 or 847 falls back to 854x480. INT32_MIN falls back without
// the subtraction overflowing.
TEST(WindowGeometry, ClientSizeFallsBackWhenTheScreenIsTooSmall) {
    struct Case {
        int32_t screenW, screenH, reqW, reqH, w, h;
    } cases[] = {
        {1366, 768, 1280, 720, 854, 480}, {1920, 1080, 1280, 720, 1280, 720}, {1408, 848, 1280, 720, 1280, 720},
        {1407, 848, 1280, 720, 854, 480}, {1920, 847, 1280, 720, 854, 480},   {640, 480, 320, 200, 320, 200},
        {INT32_MIN, 1080, 1280, 720, 854, 480},
    };
    for (const Case& k : cases) {
        int32_t w = k.reqW, h = k.reqH;
        mainClientSize(k.screenW, k.screenH, w, h);
        EXPECT_EQ(k.w, w) << k.screenW << "x" << k.screenH;
        EXPECT_EQ(k.h, h) << k.screenW << "x" << k.screenH;
    }
}

// The frame gives the outer size, for example 1288 - (-8) = 1296 by 728 - (-31) = 759. The left
// edge is (1920 - 1296) / 2 = 312 plus the frame's -8, which is 304; the top is (1080 - 759) / 2 =
// 160 plus -31, which is 129. Division truncates toward zero.
TEST(WindowGeometry, OuterWindowIsCentredRoundingTowardZero) {
    struct Case {
        int32_t screenW, screenH;
        ScreenRect frame;
        WindowPlacementRect want;
    } cases[] = {
        {1920, 1080, {-8, -31, 1288, 728}, {304, 129, 1296, 759}},
        {1366, 768, {-8, -31, 862, 488}, {240, 93, 870, 519}},
        {800, 600, {-8, -31, 863, 488}, {-43, 9, 871, 519}},  // (800 - 871) / 2 = -35, not -36
    };
    for (const Case& k : cases) {
        WindowPlacementRect got = centredWindow(k.screenW, k.screenH, k.frame);
        EXPECT_EQ(k.want.x, got.x);
        EXPECT_EQ(k.want.y, got.y);
        EXPECT_EQ(k.want.width, got.width);
        EXPECT_EQ(k.want.height, got.height);
    }
}

// A rectangle (left, top, right, bottom) is usable only when right > left, bottom > top, and it
// overlaps the inside of at least one monitor; touching an edge is not enough, a width that
// overflows 32 bits is refused, and an empty monitor list accepts nothing.
TEST(WindowGeometry, SavedRectangleMustHaveASizeAndLieOnAMonitor) {
    const ScreenRect monitors[] = {{0, 0, 1920, 1080}, {1920, 0, 3200, 1024}};
    struct Case {
        int32_t rect[4];
        bool usable;
    } cases[] = {
        {{0, 0, 0, 0}, false},
        {{100, 100, 100, 500}, false},
        {{100, 500, 900, 400}, false},
        {{100, 100, 900, 700}, true},
        {{-500, -400, 10, 10}, true},      // partly on screen
        {{2000, 100, 2500, 600}, true},    // second monitor
        {{3200, 0, 3600, 400}, false},     // touches the edge only
        {{-4000, 0, -3000, 500}, false},   // off every monitor
        {{INT32_MIN, 0, INT32_MAX, 500}, false},  // width does not fit 32 bits
        {{0, INT32_MIN, 500, INT32_MAX}, false},
    };
    for (const Case& k : cases)
        EXPECT_EQ(k.usable, savedRectUsable(k.rect, monitors, 2)) << k.rect[0] << "," << k.rect[1];
    const int32_t good[4] = {0, 0, 100, 100};
    EXPECT_FALSE(savedRectUsable(good, monitors, 0));
}

// Recording stand-ins.
std::vector<std::string> events;
// extraInfo, iconic and currentRect are what the matching fakes return, set per case by the tests.
uint32_t extraInfo;
bool iconic;
int32_t currentRect[4];
void record(const std::string& e) { events.push_back(e); }
// The default procedure returns 77, so a test can tell a message that was passed on from one the
// handler answered itself.
intptr_t fakeDefault(void*, uint32_t msg, uintptr_t, intptr_t) {
    record("default " + std::to_string(msg));
    return 77;
}
void fakeHideCursor() { record("hideCursor"); }
void fakeCapture(void*) { record("capture"); }
void fakeRelease() { record("release"); }
uint32_t fakeExtraInfo() { return extraInfo; }
bool fakeIconic(void*) { return iconic; }
bool fakeWindowRect(void*, int32_t r[4]) {
    std::memcpy(r, currentRect, sizeof currentRect);
    return true;
}
void fakeToggle() { record("toggleFullscreen"); }
void fakeDpi(void*) { record("dpi"); }
void fakeClearInput() { record("clearInput"); }
// Three virtual keys map to input codes; every other key gets -1, which the handler treats as
// having no input code.
int32_t fakeCode(uint32_t vk) {
    switch (vk) {
        case VKEY_RETURN: return 42;
        case 'A': return 20;
        case VKEY_F7: return 60;
        default: return -1;
    }
}
void fakeSetKeyState(int32_t code, int32_t down) { record("key " + std::to_string(code) + " " + std::to_string(down)); }
void fakeReopen() { record("reopenPads"); }
void fakeBufferDone() { record("bufferDone"); }
void slotResetRenderSize() { record("resetRenderSize"); }
uint32_t slotResetTicks() {
    record("resetTicks");
    return 0;
}
int32_t slotSaveSettings() {
    record("saveSettings");
    return 1;
}
void slotRequestQuit() { record("requestQuit"); }

const WindowCalls CALLS = {fakeDefault, fakeHideCursor, fakeCapture,   fakeRelease,    fakeExtraInfo,
                           fakeIconic,  fakeWindowRect, fakeToggle,    fakeDpi,        fakeClearInput,
                           fakeCode,    fakeSetKeyState, fakeReopen,   fakeBufferDone};

using Events = std::vector<std::string>;
// Bit 30 of lParam marks an auto-repeated key-down.
constexpr intptr_t REPEAT = intptr_t{1} << 30;
const std::string DEFAULT = "default ";

class WindowMessages : public ::testing::Test {
protected:
    // SetUp installs the quit, ticks and save services but not resetRenderSize, so the renderer
    // counts as not running until running() is called.
    void SetUp() override {
        events.clear();
        extraInfo = 0;
        iconic = false;
        int32_t r[4] = {10, 20, 1306, 779};
        std::memcpy(currentRect, r, sizeof r);
        c.requestQuit = slotRequestQuit;
        c.resetTicks = slotResetTicks;
        c.saveSettings = slotSaveSettings;
        c.inputDevice = INPUT_DEVICE_KEYBOARD;
    }
    intptr_t send(uint32_t msg, uintptr_t wParam = 0, intptr_t lParam = 0) {
        return handleWindowMessage(s, c, CALLS, this, msg, wParam, lParam);
    }
    // The renderer runs and the window is a plain active window.
    void running() {
        c.resetRenderSize = slotResetRenderSize;
        s.windowActive = 1;
    }
    // Returns and clears the event log, so each check sees only what happened since the last take.
    Events take() {
        Events e = events;
        events.clear();
        return e;
    }

    WindowState s;
    HostContext c{};
};

// Alt+Enter toggles fullscreen once per press, and its repeats do nothing. A plain Enter counts as
// Alt+Enter when keyDown shows Alt held. Alt+F4 requests a quit, and F4 alone has no input code,
// so it does nothing. A system key-up and Alt+A reach input as ordinary keys, and every case
// returns 0.
TEST_F(WindowMessages, AltCombinationsAreTheHostsOwn) {
    struct Case {
        const char* name;
        uint32_t msg;
        uint32_t vk;
        intptr_t lParam;
        uint8_t altHeld;
        Events want;
    } cases[] = {
        {"Alt+Enter", MSG_SYSKEYDOWN, VKEY_RETURN, 0, 0, {"toggleFullscreen"}},
        {"Alt+Enter held: the repeats do nothing", MSG_SYSKEYDOWN, VKEY_RETURN, REPEAT, 0, {}},
        {"Enter while Alt is down", MSG_KEYDOWN, VKEY_RETURN, 0, 1, {"toggleFullscreen"}},
        {"Enter alone is a key", MSG_KEYDOWN, VKEY_RETURN, 0, 0, {"key 42 1"}},
        {"Alt+F4", MSG_SYSKEYDOWN, VKEY_F4, 0, 0, {"requestQuit"}},
        {"F4 alone", MSG_KEYDOWN, VKEY_F4, 0, 0, {}},
        {"Alt released Enter", MSG_SYSKEYUP, VKEY_RETURN, 0, 0, {"key 42 0"}},
        {"Alt+A is a key", MSG_SYSKEYDOWN, 'A', 0, 0, {"key 20 1"}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        c.keyDown[INPUT_CODE_ALT] = k.altHeld;
        EXPECT_EQ(0, send(k.msg, k.vk, k.lParam));
        EXPECT_EQ(k.want, take());
    }
}

// Before a key reaches input, keyDown is copied into keyDownPrev; a key coming after pad use first
// clears input and switches the device to the keyboard. A key with no input code still gets the
// copy.
TEST_F(WindowMessages, KeysReachInputAfterThePreviousStateIsKept) {
    c.keyDown[3] = 1;
    c.inputDevice = 2;  // a pad was in use
    send(MSG_KEYDOWN, 'A');
    EXPECT_EQ((Events{"clearInput", "key 20 1"}), take());
    EXPECT_EQ(INPUT_DEVICE_KEYBOARD, c.inputDevice);
    EXPECT_EQ(1, c.keyDownPrev[3]);
    c.keyDown[3] = 0;
    send(MSG_KEYUP, 0x99);  // no input code: only the previous state is taken
    EXPECT_EQ(Events{}, take());
    EXPECT_EQ(0, c.keyDownPrev[3]);
}

// Only a key-down in developer mode moves devKeyState: F6 takes 0 to 1 and 2 to 3 and leaves 1 as
// it is; F7 takes 0 to 4 and 5 to 0 and leaves 4 as it is.
TEST_F(WindowMessages, DeveloperKeys) {
    struct Case {
        int32_t devMode;
        uint32_t msg, vk;
        int32_t stateBefore, stateAfter;
    } cases[] = {
        {1, MSG_KEYDOWN, VKEY_F6, 0, 1}, {1, MSG_KEYDOWN, VKEY_F6, 2, 3}, {1, MSG_KEYDOWN, VKEY_F6, 1, 1},
        {1, MSG_KEYDOWN, VKEY_F7, 0, 4}, {1, MSG_KEYDOWN, VKEY_F7, 4, 4}, {1, MSG_KEYDOWN, VKEY_F7, 5, 0},
        {0, MSG_KEYDOWN, VKEY_F7, 0, 0}, {1, MSG_KEYUP, VKEY_F7, 0, 0},   {1, MSG_SYSKEYDOWN, VKEY_F7, 0, 0},
    };
    for (const Case& k : cases) {
        c.devMode = k.devMode;
        c.devKeyState = k.stateBefore;
        send(k.msg, k.vk);
        EXPECT_EQ(k.stateAfter, c.devKeyState) << k.vk << " from " << k.stateBefore;
    }
    // F7 then goes on as an ordinary key.
    c.devMode = 1;
    // Drops the events the cases above produced.
    take();
    send(MSG_KEYDOWN, VKEY_F7);
    EXPECT_EQ(Events{"key 60 1"}, take());

    // F8 flips devFreeCamera and mouseLook together; F11 flips devToggle.
    send(MSG_KEYDOWN, VKEY_F8);
    EXPECT_EQ(1, c.devFreeCamera);
    EXPECT_EQ(1, c.mouseLook);
    send(MSG_KEYDOWN, VKEY_F8);
    EXPECT_EQ(0, c.devFreeCamera);
    EXPECT_EQ(0, c.mouseLook);
    send(MSG_KEYDOWN, VKEY_F11);
    EXPECT_EQ(1, c.devToggle);
    send(MSG_KEYDOWN, VKEY_F11);
    EXPECT_EQ(0, c.devToggle);
}

// Left, right and middle buttons are codes 108, 109 and 110. Capture starts on a press and ends
// only when wParam reports no button still held. Clicks carrying the two extra-info values in the
// touch rows are dropped entirely, while 0xFF515600 is not, and no button changes the input
// device.
TEST_F(WindowMessages, MouseButtonsCaptureAndTouchIsIgnored) {
    struct Case {
        uint32_t msg;
        uintptr_t held;  // buttons still down, as the message reports them
        uint32_t extra;
        Events want;
    } cases[] = {
        {MSG_LBUTTONDOWN, 0x1, 0, {"key 108 1", "capture"}},
        {MSG_LBUTTONDBLCLK, 0x1, 0, {"key 108 1", "capture"}},
        {MSG_LBUTTONUP, 0, 0, {"key 108 0", "release"}},
        {MSG_RBUTTONDOWN, 0x2, 0, {"key 109 1", "capture"}},
        {MSG_RBUTTONUP, 0x1, 0, {"key 109 0"}},  // left still down: capture stays
        {MSG_MBUTTONDOWN, 0x10, 0, {"key 110 1", "capture"}},
        {MSG_MBUTTONUP, 0x2, 0, {"key 110 0"}},
        {MSG_MBUTTONUP, 0x10 ^ 0x10, 0, {"key 110 0", "release"}},
        {MSG_LBUTTONDOWN, 0x1, 0xFF515780, {}},  // touch or pen
        {MSG_LBUTTONUP, 0, 0xFF515701, {}},
        {MSG_LBUTTONDOWN, 0x1, 0xFF515600, {"key 108 1", "capture"}},
    };
    c.inputDevice = 2;
    for (const Case& k : cases) {
        extraInfo = k.extra;
        EXPECT_EQ(0, send(k.msg, k.held));
        EXPECT_EQ(k.want, take()) << k.msg;
    }
    EXPECT_EQ(2, c.inputDevice) << "mouse buttons leave the input device";
}

TEST_F(WindowMessages, SizeMinimiseAndRestore) {
    send(MSG_SIZE, 0, 3 | (5 << 16));
    EXPECT_EQ(8, s.clientWidth);
    EXPECT_EQ(8, s.clientHeight);
    // Before the renderer is installed, a resize stores the client size but triggers no reset.
    EXPECT_EQ(Events{}, take()) << "no renderer yet: no size reset";

    running();
    send(MSG_SIZE, SIZE_TYPE_MINIMIZED, 0);
    EXPECT_EQ(1, s.windowMinimized);
    EXPECT_EQ(Events{"resetRenderSize"}, take()) << "minimised: the rectangle is not stored";
    send(MSG_SIZE, 0, 1280 | (720 << 16));
    // Restoring from minimised resets the render size, resets the ticks and saves the settings, in
    // that order.
    EXPECT_EQ((Events{"resetRenderSize", "resetTicks", "saveSettings"}), take());
    EXPECT_EQ(0, s.windowMinimized);
    EXPECT_EQ(1280, s.clientWidth);
    EXPECT_EQ(720, s.clientHeight);
    // Every size type other than minimised clears windowMinimized.
    for (uintptr_t type : {2, 3, 4}) {  // maximised and the other size types
        send(MSG_SIZE, type, 1920 | (1080 << 16));
        EXPECT_EQ(0, s.windowMinimized) << type;
    }
    c.resetTicks = nullptr;  // before the services are installed
    send(MSG_SIZE, SIZE_TYPE_MINIMIZED, 0);
    take();
    send(MSG_SIZE, 0, 1280 | (720 << 16));
    // Without a resetTicks service, the restore skips that step and still saves.
    EXPECT_EQ((Events{"resetRenderSize", "saveSettings"}), take());
}

// Only the low 16 bits of wParam decide activation, so 0x10000 counts as inactive; every
// activation message clears input.
TEST_F(WindowMessages, ActivationUsesTheLowWordOnly) {
    struct Case {
        uintptr_t wParam;
        int32_t active;
    } cases[] = {{0, 0}, {1, 1}, {2, 1}, {0x10000, 0}, {0x10001, 1}};
    for (const Case& k : cases) {
        EXPECT_EQ(0, send(MSG_ACTIVATE, k.wParam));
        EXPECT_EQ(k.active, s.windowActive) << k.wParam;
        EXPECT_EQ(Events{"clearInput"}, take());
    }
}

// Close and destroy request a quit and return 0 without the default procedure. The key-menu,
// screen-saver and monitor-power commands are swallowed even with the low bits set. A device
// change of any kind clears input, reopens the pads and returns 1. Window creation sets up DPI
// handling before passing on.
TEST_F(WindowMessages, SystemMessages) {
    const std::string quit = "requestQuit";
    struct Case {
        const char* name;
        uint32_t msg;
        uintptr_t wParam;
        intptr_t result;
        Events want;
    } cases[] = {
        {"close asks for a quit and keeps the window", MSG_CLOSE, 0, 0, {quit}},
        {"destroy", MSG_DESTROY, 0, 0, {quit}},
        {"key menu", MSG_SYSCOMMAND, SYSCOMMAND_KEYMENU, 0, {}},
        {"key menu, low bits set", MSG_SYSCOMMAND, SYSCOMMAND_KEYMENU | 0xD, 0, {}},
        {"screen saver", MSG_SYSCOMMAND, SYSCOMMAND_SCREENSAVE | 0x2, 0, {}},
        {"monitor power", MSG_SYSCOMMAND, SYSCOMMAND_MONITORPOWER, 0, {}},
        {"minimise command", MSG_SYSCOMMAND, 0xF020, 77, {DEFAULT + std::to_string(MSG_SYSCOMMAND)}},
        {"device change", MSG_DEVICECHANGE, 0x8000, 1, {"clearInput", "reopenPads"}},
        {"device change, any kind", MSG_DEVICECHANGE, 7, 1, {"clearInput", "reopenPads"}},
        {"sound buffer done", MSG_WOM_DONE, 0, 0, {"bufferDone"}},
        {"mouse move", MSG_MOUSEMOVE, 0, 0, {}},
        {"creation", MSG_NCCREATE, 0, 77, {"dpi", DEFAULT + std::to_string(MSG_NCCREATE)}},
        {"anything else", 0x000F, 0, 77, {DEFAULT + "15"}},
    };
    for (const Case& k : cases) {
        EXPECT_EQ(k.result, send(k.msg, k.wParam)) << k.name;
        EXPECT_EQ(k.want, take()) << k.name;
    }
}

// The cursor is hidden, and 1 returned, only for an active window in mouse-look or fullscreen;
// otherwise the message goes to the default procedure. The size limits are filled in and 0 is
// returned.
TEST_F(WindowMessages, CursorAndTrackingSize) {
    struct Case {
        int32_t active, mouseLook, fullscreen;
        intptr_t result;
    } cases[] = {{1, 1, 0, 1}, {1, 0, 1, 1}, {1, 0, 0, 77}, {0, 1, 1, 77}};
    for (const Case& k : cases) {
        s.windowActive = k.active;
        c.mouseLook = k.mouseLook;
        c.settings.fullscreen = k.fullscreen;
        EXPECT_EQ(k.result, send(MSG_SETCURSOR));
        EXPECT_EQ(k.result == 1 ? Events{"hideCursor"} : Events{DEFAULT + std::to_string(MSG_SETCURSOR)}, take());
    }
    MinMaxInfo info{};
    EXPECT_EQ(0, send(MSG_GETMINMAXINFO, 0, reinterpret_cast<intptr_t>(&info)));
    EXPECT_EQ(320, info.minTrackSize[0]);
    EXPECT_EQ(240, info.minTrackSize[1]);
    EXPECT_EQ(32768, info.maxTrackSize[0]);
    EXPECT_EQ(32768, info.maxTrackSize[1]);
}

// A move copies the current window rectangle into settings and saves only when the renderer is
// installed and the window is not iconic, not fullscreen, not minimised and active.
TEST_F(WindowMessages, RectangleIsStoredOnlyForAPlainActiveWindow) {
    struct Case {
        const char* name;
        bool renderer, iconicWindow;
        int32_t fullscreen, minimized, active;
        bool stored;
    } cases[] = {
        {"plain", true, false, 0, 0, 1, true},      {"before the renderer", false, false, 0, 0, 1, false},
        {"iconic", true, true, 0, 0, 1, false},     {"borderless", true, false, 1, 0, 1, false},
        {"minimised", true, false, 0, 1, 1, false}, {"inactive", true, false, 0, 0, 0, false},
    };
    for (const Case& k : cases) {
        std::memset(c.settings.windowRect, 0, sizeof c.settings.windowRect);
        c.resetRenderSize = k.renderer ? slotResetRenderSize : nullptr;
        iconic = k.iconicWindow;
        c.settings.fullscreen = k.fullscreen;
        s.windowMinimized = k.minimized;
        s.windowActive = k.active;
        send(MSG_MOVE);
        EXPECT_EQ(k.stored ? 1306 : 0, c.settings.windowRect[2]) << k.name;
        EXPECT_EQ(k.stored ? Events{"saveSettings"} : Events{}, take()) << k.name;
    }
}

// Inside a size-move loop every move and size keeps the rectangle up to date without saving; the
// loop's end message saves once and then passes the message on.
TEST_F(WindowMessages, DraggingSavesOnceWhenTheMoveEnds) {
    running();
    send(MSG_ENTERSIZEMOVE);
    for (int32_t x : {11, 12, 40}) {
        currentRect[0] = x;
        send(MSG_MOVE);
        EXPECT_EQ(x, c.settings.windowRect[0]) << "kept current on every move";
    }
    currentRect[2] = 1400;
    send(MSG_SIZE, 0, 1390 | (720 << 16));
    EXPECT_EQ(1400, c.settings.windowRect[2]);
    EXPECT_EQ((Events{DEFAULT + std::to_string(MSG_ENTERSIZEMOVE), "resetRenderSize"}), take());
    send(MSG_EXITSIZEMOVE);
    EXPECT_EQ((Events{"saveSettings", DEFAULT + std::to_string(MSG_EXITSIZEMOVE)}), take());

    // A loop that stored nothing (borderless) writes nothing; a move outside
    // a loop is saved at once.
    c.settings.fullscreen = 1;
    send(MSG_ENTERSIZEMOVE);
    send(MSG_MOVE);
    send(MSG_EXITSIZEMOVE);
    EXPECT_EQ((Events{DEFAULT + std::to_string(MSG_ENTERSIZEMOVE), DEFAULT + std::to_string(MSG_EXITSIZEMOVE)}),
              take());
    // The borderless loop's move stored nothing, so the rectangle still holds the last x of the
    // loop above.
    EXPECT_EQ(40, c.settings.windowRect[0]) << "borderless moves leave the rectangle";
    c.settings.fullscreen = 0;
    send(MSG_MOVE);
    EXPECT_EQ(Events{"saveSettings"}, take());
    // With no saveSettings service the rectangle is still stored; only the save is skipped.
    c.saveSettings = nullptr;  // no save file service: the rectangle is still kept
    currentRect[0] = 99;
    send(MSG_MOVE);
    EXPECT_EQ(99, c.settings.windowRect[0]);
}

// A loop whose end message never comes (the window lost its capture, say):
// the pump or the shutdown still saves what the loop kept, once.
TEST_F(WindowMessages, MoveLoopWithoutItsEndMessageStillSavesOnce) {
    running();
    send(MSG_ENTERSIZEMOVE);
    currentRect[0] = 77;
    send(MSG_MOVE);
    take();
    // endSizeMove saves what the loop kept, once; a second call and the late end message then find
    // nothing pending.
    endSizeMove(s, c);
    EXPECT_EQ(Events{"saveSettings"}, take());
    endSizeMove(s, c);
    send(MSG_EXITSIZEMOVE);  // a late end message finds nothing to save
    EXPECT_EQ(Events{DEFAULT + std::to_string(MSG_EXITSIZEMOVE)}, take());
    // The loop is over: the next move is saved at once.
    currentRect[0] = 78;
    send(MSG_MOVE);
    EXPECT_EQ(Events{"saveSettings"}, take());
}

struct StickyKeysFake {
    bool readable = true;
    // The starting setting has size 8 and flags 0x1FF, so both a switch-off and a restore are
    // visible in the record.
    StickyKeysRecord setting{8, 0x1FF};
    int writes = 0;
};
StickyKeysFake sticky;
bool fakeReadSticky(StickyKeysRecord& out) {
    if (!sticky.readable) return false;
    out = sticky.setting;
    return true;
}
bool fakeWriteSticky(const StickyKeysRecord& in) {
    ++sticky.writes;
    sticky.setting = in;
    return true;
}
const StickyKeysCalls STICKY_CALLS = {fakeReadSticky, fakeWriteSticky};

// switchOff reads the setting and writes it back with flags cleared and the size kept; restore
// writes the saved setting back once, so a second restore is a no-op and there are two writes in
// all.
TEST(StickyKeys, OffForTheRunAndThePlayersSettingBackOnce) {
    sticky = StickyKeysFake{};
    StickyKeysGuard guard;
    guard.switchOff(STICKY_CALLS);
    EXPECT_EQ(0u, sticky.setting.flags);
    EXPECT_EQ(8u, sticky.setting.size);
    guard.restore(STICKY_CALLS);
    guard.restore(STICKY_CALLS);
    EXPECT_EQ(0x1FFu, sticky.setting.flags);
    EXPECT_EQ(2, sticky.writes);
}

// When the setting cannot be read, switchOff writes nothing and restore has nothing to put back.
TEST(StickyKeys, UnreadableSettingIsNeitherChangedNorRestored) {
    sticky = StickyKeysFake{};
    sticky.readable = false;
    StickyKeysGuard guard;
    guard.switchOff(STICKY_CALLS);
    guard.restore(STICKY_CALLS);
    EXPECT_EQ(0, sticky.writes);
    EXPECT_EQ(0x1FFu, sticky.setting.flags);
}

}  // namespace
