// The audio lock shared by every sound service and the audio thread.
#pragma once

#include <mutex>

namespace vesk {

// Re-entrant: the mixer holds it for a whole buffer and calls services that
// take it again (subtitles, music lookup).
std::recursive_mutex& audioLock();

}  // namespace vesk
