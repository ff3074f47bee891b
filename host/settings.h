// Settings: the 656-byte persisted options block. It lives inside HostContext
// at 0x850 and at offset 4 of savegame.dat; the game modules read and change
// it in place, so the layout is fixed.
#pragma once

#include <cstddef>
#include <cstdint>

namespace vesk {

struct KeyBinding {
    uint32_t actionBit;
    uint32_t keyCode;     // input code 0..116
    uint32_t altKeyCode;  // input code, 117 = none
};
static_assert(sizeof(KeyBinding) == 12);

constexpr int KEY_BINDING_SETS = 2;
constexpr int KEY_BINDINGS_PER_SET = 14;

struct Settings {
    int32_t language;  // 0x000
    uint32_t flags;    // 0x004
    int32_t brightness;
    uint16_t module00C[2];
    int32_t fullscreen;  // 0x010
    int32_t windowRect[4];  // left, top, right, bottom
    uint8_t module024[20];
    KeyBinding keyBindings[KEY_BINDING_SETS][KEY_BINDINGS_PER_SET];  // 0x038
    int32_t module188[3];
    uint8_t module194[4];
    uint8_t module198[4];
    uint8_t module19C[168];
    uint8_t challengeMode;  // 0x244
    uint8_t module245[3];
    uint8_t module248;
    uint8_t module249[39];
    int32_t module270;
    int32_t module274;
    uint8_t module278[24];
};

static_assert(offsetof(Settings, flags) == 0x004);
static_assert(offsetof(Settings, brightness) == 0x008);
static_assert(offsetof(Settings, module00C) == 0x00C);
static_assert(offsetof(Settings, fullscreen) == 0x010);
static_assert(offsetof(Settings, windowRect) == 0x014);
static_assert(offsetof(Settings, module024) == 0x024);
static_assert(offsetof(Settings, keyBindings) == 0x038);
static_assert(offsetof(Settings, module188) == 0x188);
static_assert(offsetof(Settings, module194) == 0x194);
static_assert(offsetof(Settings, module198) == 0x198);
static_assert(offsetof(Settings, module19C) == 0x19C);
static_assert(offsetof(Settings, challengeMode) == 0x244);
static_assert(offsetof(Settings, module248) == 0x248);
static_assert(offsetof(Settings, module249) == 0x249);
static_assert(offsetof(Settings, module270) == 0x270);
static_assert(offsetof(Settings, module274) == 0x274);
static_assert(offsetof(Settings, module278) == 0x278);
static_assert(sizeof(Settings) == 656);

// Flags word.
// Enhanced presentation (reverb heard in every game, low-pass filter able to act).
constexpr uint32_t FLAG_HD_MODE = 1u << 0;
constexpr uint32_t FLAG_ONLINE_LINKED = 1u << 23;
// The last-game field is two bits wide.
constexpr uint32_t FLAGS_LAST_GAME_SHIFT = 19;
constexpr uint32_t FLAGS_LAST_GAME = 3u << FLAGS_LAST_GAME_SHIFT;

}  // namespace vesk
