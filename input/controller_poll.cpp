/*
 * Reads each open pad-library port and each XInput user once per frame into PadReadings in
 * input-code terms and lets one pad win. pollControllers records the winner's source and index in
 * InputSystem, updates inputDevice, and hands the winner to applyPad, which writes key states,
 * sticks and triggers. padHandles come from openPadPorts and reopenPadPorts, and closePadPorts
 * leaves every handle at -1.
 */
#include "input/controller_poll.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "host/host_context.h"
#include "input/input_codes.h"
#include "input/key_events.h"
#include "input/vibration.h"

namespace vesk {

namespace {

// XInput's analog triggers count as pressed above 30; these stand beside its
// 16 button bits in the word the table below reads.
constexpr uint8_t XINPUT_TRIGGER_THRESHOLD = 30;
// These bits sit above the 16 button bits, so heldCodes treats a trigger past the threshold like
// any button.
constexpr uint32_t XINPUT_LEFT_TRIGGER_PRESSED = 0x10000;
constexpr uint32_t XINPUT_RIGHT_TRIGGER_PRESSED = 0x20000;

// Each table lists the codes PAD_FIRST..PAD_LAST once, in the same order, so heldCodes fits in
// bits 0..15 and applyPad reports both sources alike.
struct ButtonCode {
    uint32_t mask;
    int32_t code;
};

// Reporting order of the pad library's buttons; the triggers' digital bits last.
constexpr ButtonCode LIBRARY_BUTTONS[] = {
    {PAD_BUTTON_UP, PAD_DPAD_UP},          {PAD_BUTTON_DOWN, PAD_DPAD_DOWN},
    {PAD_BUTTON_LEFT, PAD_DPAD_LEFT},      {PAD_BUTTON_RIGHT, PAD_DPAD_RIGHT},
    {PAD_BUTTON_OPTIONS, PAD_START},       {PAD_BUTTON_TOUCH_PAD, PAD_BACK},
    {PAD_BUTTON_L3, PAD_LEFT_THUMB},       {PAD_BUTTON_R3, PAD_RIGHT_THUMB},
    {PAD_BUTTON_L1, PAD_LEFT_SHOULDER},    {PAD_BUTTON_R1, PAD_RIGHT_SHOULDER},
    {PAD_BUTTON_CROSS, PAD_A},             {PAD_BUTTON_CIRCLE, PAD_B},
    {PAD_BUTTON_SQUARE, PAD_X},            {PAD_BUTTON_TRIANGLE, PAD_Y},
    {PAD_BUTTON_L2, PAD_LEFT_TRIGGER},     {PAD_BUTTON_R2, PAD_RIGHT_TRIGGER},
};

constexpr ButtonCode XINPUT_BUTTONS[] = {
    {XINPUT_BUTTON_DPAD_UP, PAD_DPAD_UP},             {XINPUT_BUTTON_DPAD_DOWN, PAD_DPAD_DOWN},
    {XINPUT_BUTTON_DPAD_LEFT, PAD_DPAD_LEFT},         {XINPUT_BUTTON_DPAD_RIGHT, PAD_DPAD_RIGHT},
    {XINPUT_BUTTON_START, PAD_START},                 {XINPUT_BUTTON_BACK, PAD_BACK},
    {XINPUT_BUTTON_LEFT_THUMB, PAD_LEFT_THUMB},       {XINPUT_BUTTON_RIGHT_THUMB, PAD_RIGHT_THUMB},
    {XINPUT_BUTTON_LEFT_SHOULDER, PAD_LEFT_SHOULDER}, {XINPUT_BUTTON_RIGHT_SHOULDER, PAD_RIGHT_SHOULDER},
    {XINPUT_BUTTON_A, PAD_A},                         {XINPUT_BUTTON_B, PAD_B},
    {XINPUT_BUTTON_X, PAD_X},                         {XINPUT_BUTTON_Y, PAD_Y},
    {XINPUT_LEFT_TRIGGER_PRESSED, PAD_LEFT_TRIGGER},  {XINPUT_RIGHT_TRIGGER_PRESSED, PAD_RIGHT_TRIGGER},
};

// One pad as read in this poll, in input-code terms.
struct PadReading {
    // active means any button bit is set or a stick axis is off centre after the dead zone; only
    // an active pad can take over.
    bool present = false;
    bool active = false;
    uint32_t heldCodes = 0;  // bit (code - PAD_FIRST)
    uint8_t triggers[2] = {};
    int32_t left[2] = {};
    int32_t right[2] = {};
};

// Example: a held d-pad up maps to code 106 and sets bit 14; mask bits absent from the table are
// dropped.
uint32_t heldCodes(uint32_t buttons, const ButtonCode* table, size_t count) {
    uint32_t held = 0;
    for (size_t i = 0; i < count; ++i) {
        if (buttons & table[i].mask) held |= 1u << (table[i].code - PAD_FIRST);
    }
    return held;
}

int32_t deadZoneOf(const HostContext& c) {
    return static_cast<int32_t>((c.settings.flags & FLAGS_DEAD_ZONE) >> FLAGS_DEAD_ZONE_SHIFT);
}

// Stick bytes are 0x80-centred with y growing downward. y is 127 - byte, so
// both ends reach full deflection (byte 0: 127, byte 255: -128); the centre
// byte 0x80 would read -1 and reads 0.
int32_t byteX(uint8_t b) { return b - 128; }
int32_t byteY(uint8_t b) { return b == 0x80 ? 0 : 127 - b; }

// A failed read or a disconnected pad returns an absent, inactive reading with all axes zero.
PadReading readLibraryPad(InputSystem& in, int32_t handle, int32_t zone) {
    PadReading r;
    PadState& s = in.padStateBuffer;
    if (in.pads->readState(handle, &s) != 0 || !s.connected) return r;
    r.present = true;
    r.heldCodes = heldCodes(s.buttons, LIBRARY_BUTTONS, std::size(LIBRARY_BUTTONS));
    r.left[0] = deadZone(byteX(s.leftX), zone);
    r.left[1] = deadZone(byteY(s.leftY), zone);
    r.right[0] = deadZone(byteX(s.rightX), zone);
    r.right[1] = deadZone(byteY(s.rightY), zone);
    r.triggers[0] = s.leftTrigger;
    r.triggers[1] = s.rightTrigger;
    // Analog trigger values alone count as no activity here; only the trigger bits in s.buttons
    // do.
    r.active = s.buttons != 0 || r.left[0] != 0 || r.left[1] != 0 || r.right[0] != 0 || r.right[1] != 0;
    return r;
}

PadReading readXInputPad(InputSystem& in, uint32_t user, int32_t zone) {
    PadReading r;
    XInputPadState s{};
    if (in.xinput.getState(user, &s) != XINPUT_SUCCESS) return r;
    r.present = true;
    uint32_t buttons = s.buttons;
    // A value of 31 sets the trigger's bit and so counts as activity; a value of 30 does not.
    if (s.leftTrigger > XINPUT_TRIGGER_THRESHOLD) buttons |= XINPUT_LEFT_TRIGGER_PRESSED;
    if (s.rightTrigger > XINPUT_TRIGGER_THRESHOLD) buttons |= XINPUT_RIGHT_TRIGGER_PRESSED;
    r.heldCodes = heldCodes(buttons, XINPUT_BUTTONS, std::size(XINPUT_BUTTONS));
    // The top byte of each axis goes through the same dead zone as the library's stick bytes.
    r.left[0] = deadZone(s.thumbLX >> 8, zone);
    r.left[1] = deadZone(s.thumbLY >> 8, zone);
    r.right[0] = deadZone(s.thumbRX >> 8, zone);
    r.right[1] = deadZone(s.thumbRY >> 8, zone);
    r.triggers[0] = s.leftTrigger;
    r.triggers[1] = s.rightTrigger;
    r.active = buttons != 0 || r.left[0] != 0 || r.left[1] != 0 || r.right[0] != 0 || r.right[1] != 0;
    return r;
}

void applyPad(InputSystem& in, const PadReading& r, const ButtonCode* order, size_t count) {
    HostContext& c = in.context;
    // keyDownPrev is copied before any code changes, so it holds the state from before this pad
    // was applied.
    std::memcpy(c.keyDownPrev, c.keyDown, sizeof c.keyDown);
    // Every code once per poll, held or not, in the source's own order.
    for (size_t i = 0; i < count; ++i) setKeyState(c, order[i].code, (r.heldCodes >> (order[i].code - PAD_FIRST)) & 1);
    in.padTriggers[0] = r.triggers[0];
    in.padTriggers[1] = r.triggers[1];
    c.leftStick[0] = r.left[0];
    c.leftStick[1] = r.left[1];
    c.rightStick[0] = r.right[0];
    c.rightStick[1] = r.right[1];
}

// Any Steam type not listed reads as an XInput pad.
int32_t inputDeviceForSteamType(int32_t type) {
    switch (type) {
        case 5:
        case 12:
            return INPUT_DEVICE_PS4;
        case 10:
            return INPUT_DEVICE_SWITCH;
        case 13:
            return INPUT_DEVICE_PS5;
        default:
            return INPUT_DEVICE_XINPUT;
    }
}

}  // namespace

// The zone counts tenths of half the range: dz = zone * (range/2) / 10, where range is 127 above
// zero and 128 below, and whatever lies past dz is stretched back over the full range. Example
// with zone 5 and v 100: dz = 31 and the result is 69*127/96 = 91. For zones 0..15, v 127 stays
// 127 and v -128 stays -128, and zone 0 returns v unchanged.
int32_t deadZone(int32_t v, int32_t zone) {
    if (v == 0) return 0;
    const int32_t range = v > 0 ? 127 : 128;
    const int32_t dz = zone * (range / 2) / 10;
    const int32_t magnitude = std::abs(v);
    if (magnitude <= dz) return 0;
    const int32_t r = (magnitude - dz) * range / (range - dz);
    return v > 0 ? r : -r;
}

void pollControllers(InputSystem& in) {
    HostContext& c = in.context;
    if (c.pumpMessages) c.pumpMessages();
    // Sticks are zeroed before the window check, so an inactive window leaves them centred while
    // key states keep their last values.
    c.leftStick[0] = c.leftStick[1] = 0;
    c.rightStick[0] = c.rightStick[1] = 0;
    if (!in.windowActive()) return;
    const int32_t zone = deadZoneOf(c);

    PadReading library[PAD_PORT_COUNT];
    PadReading xinput[XINPUT_USER_COUNT];
    bool libraryConnected = false;
    for (int32_t i = 0; i < PAD_PORT_COUNT; ++i) {
        // A port with no handle, or with no library, stays a default absent reading.
        if (in.pads && in.padHandles[i] >= 0) library[i] = readLibraryPad(in, in.padHandles[i], zone);
        libraryConnected = libraryConnected || library[i].present;
    }
    if (in.xinput.getState) {
        for (int32_t j = 0; j < XINPUT_USER_COUNT; ++j) xinput[j] = readXInputPad(in, static_cast<uint32_t>(j), zone);
    }

    // One winner per poll: an XInput pad with activity before a library pad,
    // the highest index among several. Without activity the choice stays, so
    // two live pads cannot trade places from frame to frame.
    PadSource source = in.activeSource;
    int32_t index = source == PadSource::XINPUT ? in.activeXInputPad : in.activePad;
    bool winnerActive = false;
    // Later active readings overwrite earlier ones: with library pad 0 and XInput users 1 and 3
    // all active, XInput user 3 wins.
    auto consider = [&](const PadReading* readings, int32_t count, PadSource kind) {
        for (int32_t i = 0; i < count; ++i) {
            if (!readings[i].active) continue;
            source = kind;
            index = i;
            winnerActive = true;
        }
    };
    consider(library, PAD_PORT_COUNT, PadSource::LIBRARY);
    consider(xinput, XINPUT_USER_COUNT, PadSource::XINPUT);

    const int32_t previousIndex = in.activeSource == PadSource::XINPUT ? in.activeXInputPad : in.activePad;
    const bool switching = source != in.activeSource || index != previousIndex;
    // An active library pad, while the device is neither PS4 nor PS5, claims the device as PS4, so
    // the apply step below accepts it in this same poll.
    const bool libraryTakesOver = winnerActive && source == PadSource::LIBRARY && c.inputDevice != INPUT_DEVICE_PS5 &&
                                  c.inputDevice != INPUT_DEVICE_PS4;
    // Cleared while the pad and device that gave input so far are still the
    // recorded ones, so the stop reaches the pad that was rumbling.
    if (switching || libraryTakesOver) clearInput(in);
    if (switching) {
        in.activeSource = source;
        if (source == PadSource::XINPUT) {
            in.activeXInputPad = index;
        } else {
            in.activePad = index;
        }
    }
    if (libraryTakesOver) c.inputDevice = INPUT_DEVICE_PS4;
    // Under Steam the device follows Steam's type for that index, and it stays unchanged when
    // Steam reports no type.
    if (winnerActive && source == PadSource::XINPUT) {
        int32_t type = 0;
        if (!in.steam.running()) {
            c.inputDevice = INPUT_DEVICE_XINPUT;
        } else if (in.steam.controllerType(index, &type)) {
            c.inputDevice = inputDeviceForSteamType(type);
        }
    }

    // While the device is of another kind, a library pad gives no input until it shows activity.
    if (source == PadSource::LIBRARY && library[index].present &&
        (c.inputDevice == INPUT_DEVICE_PS5 || c.inputDevice == INPUT_DEVICE_PS4)) {
        applyPad(in, library[index], LIBRARY_BUTTONS, std::size(LIBRARY_BUTTONS));
        in.padInputSeen = 1;
    }
    // Once every library pad is gone after one was applied, input is cleared a single time so its
    // buttons do not stay held.
    if (!libraryConnected && in.padInputSeen) {
        in.padInputSeen = 0;
        clearInput(in);
    }
    // Under Steam an XInput pad applies whatever device Steam named.
    if (source == PadSource::XINPUT && xinput[index].present &&
        (c.inputDevice == INPUT_DEVICE_XINPUT || in.steam.running())) {
        applyPad(in, xinput[index], XINPUT_BUTTONS, std::size(XINPUT_BUTTONS));
    }
}

void openPadPorts(InputSystem& in) {
    // Handles are set to -1 first, so a missing library or a nonzero init result leaves every port
    // closed.
    std::fill(std::begin(in.padHandles), std::end(in.padHandles), -1);
    if (!in.pads) return;
    PadInitParams params{};
    params.allocHook = [](uint64_t size) { return std::malloc(size); };
    params.freeHook = std::free;
    params.bluetoothOption = 1;
    if (in.pads->init(&params) != 0) return;
    reopenPadPorts(in);
}

// Open ports are closed first, then ports 1..4 open into padHandles[0..3]. Any negative result is
// stored as -1, which is the value every check treats as closed.
void reopenPadPorts(InputSystem& in) {
    if (!in.pads) return;
    for (int32_t& handle : in.padHandles) {
        if (handle >= 0) in.pads->close(handle);
    }
    for (int32_t port = 1; port <= PAD_PORT_COUNT; ++port) {
        int32_t& handle = in.padHandles[port - 1];
        handle = in.pads->open(port, 0, 0, 0);
        if (handle >= 0) {
            in.pads->setVibrationMode(handle, PAD_VIBRATION_MODE_HOST);
        } else {
            handle = -1;
        }
    }
}

// Each handle ends at -1 before the library stops, so a later poll reads no port.
void closePadPorts(InputSystem& in) {
    if (!in.pads) return;
    for (int32_t& handle : in.padHandles) {
        if (handle >= 0) in.pads->close(handle);
        handle = -1;
    }
    in.pads->terminate();
}

}  // namespace vesk
