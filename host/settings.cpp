/*
 * Builds and repairs the persisted Settings block: two default key-binding sets, a reset of one
 * set, fresh settings for a new save, and the in-place upgrade of settings from an older format.
 * makeFreshSettings zeroes the whole block first, so any field it does not set reads as zero, and
 * fills both binding sets through resetKeyBindings.
 */
#include "host/settings.h"

#include <cstring>

namespace vesk {

namespace {
constexpr uint32_t bit(int n) { return 1u << n; }
constexpr uint32_t NO_KEY = 117;
}  // namespace

// Each row is action bit, key code, alternate key code; NO_KEY leaves an action with no alternate.
const KeyBinding defaultKeyBindings[KEY_BINDING_SETS][KEY_BINDINGS_PER_SET] = {
    {
        {bit(0), 2, 106},
        {bit(1), 3, 107},
        {bit(2), 0, 104},
        {bit(3), 1, 105},
        {bit(7), 8, 97},
        {bit(4), 10, 94},
        {bit(6), 9, 92},
        {bit(5), 4, 95},
        {bit(9), 42, 96},
        {bit(12), 88, 93},
        {bit(19), 80, NO_KEY},
        {bit(29), 81, 102},
        {bit(30), 78, 103},
        {bit(25), 108, 100},
    },
    {
        {bit(0), 43, 106},
        {bit(1), 39, 107},
        {bit(2), 21, 104},
        {bit(3), 24, 105},
        {bit(7), 10, 94},
        {bit(4), 4, 92},
        {bit(6), 25, 95},
        {bit(5), 109, 102},
        {bit(9), 110, 101},
        {bit(12), 9, 93},
        {bit(19), 26, NO_KEY},
        {bit(29), 23, 96},
        {bit(30), 8, 100},
        {bit(25), 108, 103},
    },
};

void resetKeyBindings(Settings& s, int32_t set) {
    // Any set other than 0 or 1 is ignored, leaving the bindings untouched.
    if (set != 0 && set != 1) return;
    std::memcpy(s.keyBindings[set], defaultKeyBindings[set], sizeof s.keyBindings[set]);
}

void makeFreshSettings(Settings& s, int32_t language) {
    std::memset(&s, 0, sizeof s);
    s.language = language;
    s.flags = FRESH_FLAGS;
    s.module00C[0] = s.module00C[1] = 6;
    s.fullscreen = 1;
    resetKeyBindings(s, 0);
    resetKeyBindings(s, 1);
}

void upgradeSettings(Settings& s) {
    s.flags &= ~FLAG_OLD_FORMAT_BIT17;
    // The module fields from 0x194 up to 0x290 start over, the challenge
    // mode and the two fields the statistics reset clears among them.
    uint8_t* block = reinterpret_cast<uint8_t*>(&s);
    // Clears 252 bytes (0x290 - 0x194) before the defaults below go back.
    std::memset(block + 0x194, 0, 0x290 - 0x194);
    const uint8_t at194[4] = {3, 3, 0, 0};
    const uint8_t at198[4] = {3, 3, 3, 2};
    std::memcpy(s.module194, at194, 4);
    std::memcpy(s.module198, at198, 4);
    s.module274 = 1;
}

}  // namespace vesk
