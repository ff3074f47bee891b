// The per-frame input record a game module hands to readInput, and the
// filling of it. The record is compiled into the modules: offsets are fixed.
#pragma once

#include <cstddef>
#include <cstdint>

#include "input/input_system.h"

namespace vesk {

struct InputRecord {
    int16_t moveX;  // 0..256
    int16_t moveY;
    int16_t lookYaw;  // wraps
    int16_t lookYawPrev;
    uint8_t module08[4];  // never written by the host
    int16_t lookPitch;  // -0x2000..0x2000
    int16_t lookPitchPrev;
    int16_t lookPitchWide;  // -0x4800..0x4800
    int16_t lookPitchWidePrev;
    uint8_t module14[4];  // never written by the host
    int32_t inputLastKey;
    int32_t leftStickX;
    int32_t leftStickY;  // up positive
    int32_t rightStickX;
    int32_t rightStickY;
    uint8_t leftTrigger;
    uint8_t rightTrigger;
    int8_t freeStrafe;   // D +1, A -1
    int8_t freeForward;  // W +1, S -1
    uint8_t faceButtons[4];
};

static_assert(offsetof(InputRecord, moveX) == 0x00);
static_assert(offsetof(InputRecord, moveY) == 0x02);
static_assert(offsetof(InputRecord, lookYaw) == 0x04);
static_assert(offsetof(InputRecord, lookYawPrev) == 0x06);
static_assert(offsetof(InputRecord, module08) == 0x08);
static_assert(offsetof(InputRecord, lookPitch) == 0x0C);
static_assert(offsetof(InputRecord, lookPitchPrev) == 0x0E);
static_assert(offsetof(InputRecord, lookPitchWide) == 0x10);
static_assert(offsetof(InputRecord, lookPitchWidePrev) == 0x12);
static_assert(offsetof(InputRecord, module14) == 0x14);
static_assert(offsetof(InputRecord, inputLastKey) == 0x18);
static_assert(offsetof(InputRecord, leftStickX) == 0x1C);
static_assert(offsetof(InputRecord, leftStickY) == 0x20);
static_assert(offsetof(InputRecord, rightStickX) == 0x24);
static_assert(offsetof(InputRecord, rightStickY) == 0x28);
static_assert(offsetof(InputRecord, leftTrigger) == 0x2C);
static_assert(offsetof(InputRecord, rightTrigger) == 0x2D);
static_assert(offsetof(InputRecord, freeStrafe) == 0x2E);
static_assert(offsetof(InputRecord, freeForward) == 0x2F);
static_assert(offsetof(InputRecord, faceButtons) == 0x30);
static_assert(sizeof(InputRecord) == 0x34);

constexpr int32_t LOOK_PITCH_LIMIT = 0x2000;
constexpr int32_t LOOK_PITCH_WIDE_LIMIT = 0x4800;

// Mouse capture, the pad poll, then the record filled.
uint32_t readInput(InputSystem& in, InputRecord* record, int32_t mode);
// For mouse look the cursor is held at the window centre and its offset
// becomes mouseDelta.
void captureMouse(InputSystem& in);
// Rumble stepped, then the record filled from the input state. Mode 0 with
// the alternative bindings is the mouse-look layout.
uint32_t fillInputRecord(InputSystem& in, InputRecord* record, int32_t mode);

}  // namespace vesk
