// The sticky-keys guard: the player's setting is read at start-up, sticky
// keys are switched off (holding Shift would pop up their dialog), and the
// setting read is put back at shutdown. Apart from Win32 so it can be tested.
#pragma once

#include <cstdint>

namespace vesk {

// STICKYKEYS's layout (window_win.cpp checks).
struct StickyKeysRecord {
    uint32_t size;
    uint32_t flags;
};

struct StickyKeysCalls {
    bool (*read)(StickyKeysRecord& out);
    bool (*write)(const StickyKeysRecord& value);
};

class StickyKeysGuard {
public:
    // Switches sticky keys off only when the player's setting could be read:
    // without it there would be nothing to put back.
    void switchOff(const StickyKeysCalls& calls);
    // Puts the setting read back, once.
    void restore(const StickyKeysCalls& calls);

private:
    StickyKeysRecord saved_{};
    bool haveSaved_ = false;
};

}  // namespace vesk
