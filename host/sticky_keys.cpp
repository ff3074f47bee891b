/*
 * Saves the sticky-keys record read at start-up and writes zeroed flags; restore writes that
 * record back once, and only after a successful read.
 */
#include "host/sticky_keys.h"

namespace vesk {

void StickyKeysGuard::switchOff(const StickyKeysCalls& calls) {
    StickyKeysRecord current{sizeof(StickyKeysRecord), 0};
    if (!calls.read(current)) return;
    saved_ = current;
    haveSaved_ = true;
    calls.write(StickyKeysRecord{sizeof(StickyKeysRecord), 0});
}

void StickyKeysGuard::restore(const StickyKeysCalls& calls) {
    if (!haveSaved_) return;
    haveSaved_ = false;
    calls.write(saved_);
}

}  // namespace vesk
