/*
 * Hands out one recursive mutex, created on first call and shared.
 */
#include "audio/audio_lock.h"

namespace vesk {

std::recursive_mutex& audioLock() {
    static std::recursive_mutex lock;
    return lock;
}

}  // namespace vesk
