/*
 * Turns one frame of mouse, pad and key state into the module's InputRecord and the action bits it
 * returns. readInput fixes the order: captureMouse produces mouseDelta, pollControllers writes
 * sticks, triggers and key states, and fillInputRecord reads them all. The record must keep its
 * look values between calls, because each frame adds to them. HostContext carries idleFrames,
 * lastKey and lastActions from frame to frame.
 */
#include "input/input_record.h"

#include <algorithm>

#include "host/host_context.h"
#include "input/input_codes.h"
#include "input/controller_poll.h"
#include "input/key_events.h"
#include "input/vibration.h"

namespace vesk {

namespace {

// Stick values within 32 of centre give no movement and no look.
constexpr int32_t STICK_THRESHOLD = 32;
constexpr int32_t FULL_MAGNITUDE = 256;
// inputDevice value no host code sets; a module may set it to get mouse look.
constexpr int32_t INPUT_DEVICE_MOUSE = 6;

// Movement magnitude and direction bits of one left-stick axis.
int32_t stickMagnitude(int32_t v, int32_t base, bool directions, uint32_t positiveBits, uint32_t negativeBits,
                       uint32_t& bits) {
    // Past the threshold, the excess is the magnitude: v 100 gives 68 with the positive bits, and
    // v -50 gives 18 with the negative bits. Inside the threshold, base comes back with no bits
    // set.
    if (v > STICK_THRESHOLD) {
        if (directions) bits |= positiveBits;
        return v - STICK_THRESHOLD;
    }
    if (v < -STICK_THRESHOLD) {
        if (directions) bits |= negativeBits;
        return -STICK_THRESHOLD - v;
    }
    return base;
}

// Right-stick deflection past the threshold, signed.
int32_t lookDeflection(int32_t v) {
    if (v > STICK_THRESHOLD) return v - STICK_THRESHOLD;
    if (v < -STICK_THRESHOLD) return v + STICK_THRESHOLD;
    return 0;
}

int16_t clampPitch(int32_t v, int32_t limit) { return static_cast<int16_t>(std::clamp(v, -limit, limit)); }

// One sixteenth toward zero; what is too small to move by that goes to zero.
int16_t decayTowardZero(int16_t value) {
    // Division truncates toward zero: 1000 steps by -62 to 938, and any value from -15 to 15 gets
    // a step of 0 and becomes 0.
    const int32_t step = (-value * 16) / 256;
    return step == 0 ? 0 : static_cast<int16_t>(value + step);
}

}  // namespace

void captureMouse(InputSystem& in) {
    HostContext& c = in.context;
    const bool capture = in.windowActive() && c.mouseLook != 0;
    if (capture) {
        int32_t cx = 0;
        int32_t cy = 0;
        in.cursor.windowCentre(&cx, &cy);
        int32_t px = cx;
        int32_t py = cy;
        // A failed read counts as no movement.
        if (!in.cursor.getCursorPos(&px, &py)) {
            px = cx;
            py = cy;
        }
        // Under Wine a read can report the pointer before Wine's own cursor
        // state has seen it move, and a move to where that state still puts
        // the cursor is dropped: the cursor would stay off centre and count
        // the same move again next frame. A move to the place just read first
        // makes the one to the centre real; on Windows it changes nothing.
        if (px != cx || py != cy) in.cursor.setCursorPos(px, py);
        in.cursor.setCursorPos(cx, cy);
        in.cursor.hideCursor();
        // On the first captured frame the start position is saved and the delta stays zero, so the
        // jump to the centre is not read as a look.
        if (!in.mouseCaptured) {
            in.savedCursorX = px;
            in.savedCursorY = py;
            c.mouseDelta[0] = c.mouseDelta[1] = 0;
        } else {
            const uint32_t flags = flagsWordOf(c);
            // Example: a read 5 right of and 3 above centre gives a delta of (5, 3), or (5, -3)
            // with FLAG_INVERT_Y. Mouse inversion happens here, not in fillInputRecord.
            c.mouseDelta[0] = (px - cx) * ((flags & FLAG_INVERT_X) ? -1 : 1);
            // Screen y grows downward; moving the mouse up looks up.
            c.mouseDelta[1] = (py - cy) * ((flags & FLAG_INVERT_Y) ? 1 : -1);
        }
    } else if (in.mouseCaptured) {
        // Releasing the capture puts the cursor back where the capture found it.
        in.cursor.setCursorPos(in.savedCursorX, in.savedCursorY);
        c.mouseDelta[0] = c.mouseDelta[1] = 0;
    }
    in.mouseCaptured = capture ? 1 : 0;
}

uint32_t readInput(InputSystem& in, InputRecord* record, int32_t mode) {
    captureMouse(in);
    pollControllers(in);
    return fillInputRecord(in, record, mode);
}

uint32_t fillInputRecord(InputSystem& in, InputRecord* record, int32_t mode) {
    HostContext& c = in.context;
    InputRecord& r = *record;
    advanceVibration(in);
    const uint32_t flags = flagsWordOf(c);
    const bool altBindings = (flags & FLAG_ALT_BINDINGS) != 0;
    const bool mouseLookLayout = mode == 0 && altBindings;
    const int32_t sensitivity = static_cast<int32_t>((flags & FLAGS_LOOK_SENSITIVITY) >> FLAGS_LOOK_SENSITIVITY_SHIFT);
    // An idle left stick gives the full magnitude of 256, or 0 in the mouse-look layout.
    const int32_t base = mouseLookLayout ? 0 : FULL_MAGNITUDE;
    const bool directions = c.stickDirectionsOff == 0;
    const uint8_t* held = c.keyDown;
    uint32_t bits = 0;

    int32_t magX = stickMagnitude(c.leftStick[0], base, directions, ACTION_RIGHT | ACTION_MENU_RIGHT,
                                  ACTION_LEFT | ACTION_MENU_LEFT, bits);
    r.freeStrafe = 0;
    r.freeForward = 0;
    if (c.devFreeCamera != 0 || c.freeMoveInput != 0) {
        r.freeForward = static_cast<int8_t>(held[KEY_W] - held[KEY_S]);
        r.freeStrafe = static_cast<int8_t>(held[KEY_D] - held[KEY_A]);
    }
    for (int32_t i = 0; i < 4; ++i) r.faceButtons[i] = held[PAD_A + i];
    int32_t magY = stickMagnitude(c.leftStick[1], base, directions, ACTION_UP | ACTION_MENU_UP,
                                  ACTION_DOWN | ACTION_MENU_DOWN, bits);
    // Example with sensitivity 5: a magnitude of 68 becomes 68*5*16/10 = 544 and is then clamped
    // to 256. Alt bindings skip this scaling.
    if (!altBindings) {
        magX = magX * sensitivity * 16 / 10;
        magY = magY * sensitivity * 16 / 10;
    }
    magX = std::min(magX, FULL_MAGNITUDE);
    magY = std::min(magY, FULL_MAGNITUDE);
    if (c.devFreeCamera != 0) {
        // The free camera drops the four movement bits but keeps the menu bits.
        bits &= ~(ACTION_UP | ACTION_DOWN | ACTION_LEFT | ACTION_RIGHT);
        magX = FULL_MAGNITUDE;
    }

    // Look: right stick, then the mouse.
    r.lookYawPrev = r.lookYaw;
    // The Prev fields hold the values this call started from, and the idle test compares against
    // them.
    r.lookPitchPrev = r.lookPitch;
    r.lookPitchWidePrev = r.lookPitchWide;
    const bool invertX = (flags & FLAG_INVERT_X) != 0;
    const bool invertY = (flags & FLAG_INVERT_Y) != 0;
    const int32_t yawScale = invertX ? -16 : 16;
    const int32_t pitchScale = invertY ? -16 : 16;
    if (const int32_t d = lookDeflection(c.rightStick[0]); d != 0) {
        // Example with sensitivity 5 and deflection 68: yaw moves by 544, and the int16 cast lets
        // it wrap.
        r.lookYaw = static_cast<int16_t>(r.lookYaw + yawScale * sensitivity * d / 10);
    }
    if (const int32_t d = lookDeflection(c.rightStick[1]); d != 0) {
        // The same step goes to both pitch values, each clamped to its own limit.
        const int32_t k = pitchScale * sensitivity * d / 10;
        r.lookPitch = clampPitch(r.lookPitch + k, LOOK_PITCH_LIMIT);
        r.lookPitchWide = clampPitch(r.lookPitchWide + k, LOOK_PITCH_WIDE_LIMIT);
    }
    if (mouseLookLayout || c.inputDevice == INPUT_DEVICE_MOUSE) {
        // Only the low 16 bits count, as a signed value.
        const int32_t mx = static_cast<int16_t>(c.mouseDelta[0] & 0xFFFF);
        const int32_t my = static_cast<int16_t>(c.mouseDelta[1] & 0xFFFF);
        // This uses twice the stick's factor and no invert term; the deltas are zeroed after use
        // so a move counts only once.
        r.lookYaw = static_cast<int16_t>(r.lookYaw + sensitivity * mx * 32 / 10);
        const int32_t k = sensitivity * my * 32 / 10;
        c.mouseDelta[0] = c.mouseDelta[1] = 0;
        r.lookPitch = clampPitch(r.lookPitch + k, LOOK_PITCH_LIMIT);
        r.lookPitchWide = clampPitch(r.lookPitchWide + k, LOOK_PITCH_WIDE_LIMIT);
    }

    // Idle auto-centre of the look values.
    const bool centreOff = mouseLookLayout && (c.lookCentreMode == 0 || c.lookCentreMode == 2);
    if (!centreOff) {
        // After 30 frames (mouse-look layout) or 60 frames with yaw and pitch unchanged, each
        // further still frame moves them a sixteenth toward zero. lookPitchWide is not centred.
        const int32_t threshold = mouseLookLayout ? 30 : 60;
        if (r.lookYaw == r.lookYawPrev && r.lookPitch == r.lookPitchPrev) {
            c.idleFrames += 1;
            if (c.idleFrames >= threshold) {
                r.lookPitch = decayTowardZero(r.lookPitch);
                r.lookYaw = decayTowardZero(r.lookYaw);
            }
        } else {
            c.idleFrames = 0;
        }
    }

    r.leftStickX = c.leftStick[0];
    r.leftStickY = c.leftStick[1];
    r.rightStickX = invertX ? -c.rightStick[0] : c.rightStick[0];
    r.rightStickY = invertY ? -c.rightStick[1] : c.rightStick[1];
    r.leftTrigger = in.padTriggers[0];
    r.rightTrigger = in.padTriggers[1];
    r.moveX = static_cast<int16_t>(magX);
    r.moveY = static_cast<int16_t>(magY);
    r.inputLastKey = c.lastKey;
    // lastKey is reported once, then reads -1 until something sets it again.
    c.lastKey = -1;

    bits |= c.padActions | c.keyActions;
    // A direction with magnitude 0 moves at the full 256. This runs before opposite sides cancel,
    // so left plus right keeps moveX at 256 with neither bit set.
    if (magX == 0 && (bits & (ACTION_LEFT | ACTION_RIGHT))) r.moveX = FULL_MAGNITUDE;
    if ((bits & (ACTION_LEFT | ACTION_RIGHT)) == (ACTION_LEFT | ACTION_RIGHT)) bits &= ~(ACTION_LEFT | ACTION_RIGHT);
    if (magY == 0 && (bits & (ACTION_UP | ACTION_DOWN))) r.moveY = FULL_MAGNITUDE;
    if ((bits & (ACTION_UP | ACTION_DOWN)) == (ACTION_UP | ACTION_DOWN)) {
        bits = (bits & ~(ACTION_UP | ACTION_DOWN)) | ACTION_UP_AND_DOWN;
    }
    // Walking with no vertical direction turns the remaining side bit into its walk form.
    if ((bits & ACTION_WALK) && !(bits & (ACTION_UP | ACTION_DOWN))) {
        if (bits & ACTION_LEFT) {
            bits = (bits & ~ACTION_LEFT) | ACTION_WALK_LEFT;
        } else if (bits & ACTION_RIGHT) {
            bits = (bits & ~ACTION_RIGHT) | ACTION_WALK_RIGHT;
        }
    }

    // HD mode toggles only on the frame the presentation bit appears relative to lastActions, and
    // never while the toggle is locked.
    if ((bits & ACTION_PRESENTATION) && !(c.lastActions & ACTION_PRESENTATION) && c.presentationToggleLocked == 0) {
        setFlagsWordOf(c, flagsWordOf(c) ^ FLAG_HD_MODE);
    }
    if (held[KEY_F3] || (held[PAD_LEFT_THUMB] && held[PAD_RIGHT_THUMB])) bits |= ACTION_DEBUG;
    c.mouseButtons = (held[MOUSE_LEFT] ? 1 : 0) | (held[MOUSE_RIGHT] ? 2 : 0);
    // In free-move input, a trigger above 128 or any mouse button fires.
    if (c.freeMoveInput != 0 && (in.padTriggers[0] > 128 || in.padTriggers[1] > 128 || c.mouseButtons != 0)) {
        bits |= ACTION_FIRE;
    }
    if (c.devMode != 0) {
        // T takes priority over R, and resetTicks runs only when the rate changes.
        const int32_t rate = held[KEY_T] ? 150 : held[KEY_R] ? 6 : 30;
        if (c.devTickRate != rate) {
            c.devTickRate = rate;
            if (c.resetTicks) c.resetTicks();
        }
    }
    // Kept for the next call's presentation edge test.
    c.lastActions = bits;
    return bits;
}

}  // namespace vesk
