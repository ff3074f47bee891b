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

static_assert(offsetof(Settings, language) == 0x000);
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
static_assert(offsetof(Settings, module245) == 0x245);
static_assert(offsetof(Settings, module248) == 0x248);
static_assert(offsetof(Settings, module249) == 0x249);
static_assert(offsetof(Settings, module270) == 0x270);
static_assert(offsetof(Settings, module274) == 0x274);
static_assert(offsetof(Settings, module278) == 0x278);
static_assert(sizeof(Settings) == 656);

// Flags word. Bits not named here belong to the game modules.
constexpr uint32_t FLAG_HD_MODE = 1u << 0;
constexpr uint32_t FLAG_ALT_BINDINGS = 1u << 1;
constexpr uint32_t FLAG_SWAP_CONFIRM = 1u << 2;
constexpr uint32_t FLAG_VIBRATION = 1u << 4;
constexpr uint32_t FLAGS_LOOK_SENSITIVITY_SHIFT = 6;
constexpr uint32_t FLAGS_LOOK_SENSITIVITY = 15u << FLAGS_LOOK_SENSITIVITY_SHIFT;
constexpr uint32_t FLAGS_DEAD_ZONE_SHIFT = 11;
constexpr uint32_t FLAGS_DEAD_ZONE = 15u << FLAGS_DEAD_ZONE_SHIFT;
constexpr uint32_t FLAG_INVERT_X = 1u << 15;
constexpr uint32_t FLAG_INVERT_Y = 1u << 16;
constexpr uint32_t FLAG_OLD_FORMAT_BIT17 = 1u << 17;  // cleared by the upgrade only
// The last-game field is two bits wide.
constexpr uint32_t FLAGS_LAST_GAME_SHIFT = 19;
constexpr uint32_t FLAGS_LAST_GAME = 3u << FLAGS_LAST_GAME_SHIFT;
constexpr uint32_t FLAG_ONLINE_LINKED = 1u << 23;
constexpr uint32_t FLAG_60FPS = 1u << 26;

// HD on, vibration on, look sensitivity 5, dead zone 3, last game 0, 30 fps,
// and the modules' own bits 3, 5, 10, 21 and 25.
constexpr uint32_t FRESH_FLAGS = 0x02201D79;

extern const KeyBinding defaultKeyBindings[KEY_BINDING_SETS][KEY_BINDINGS_PER_SET];

// Copies default set `set` over the block's set; any other set changes nothing.
void resetKeyBindings(Settings& s, int32_t set);
// The block a first start gets: zero but for the values the host gives.
void makeFreshSettings(Settings& s, int32_t language);
// Brings a block from a file older than format 60 (or a fresh one) up to date.
void upgradeSettings(Settings& s);

}  // namespace vesk
