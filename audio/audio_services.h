// The audio, music, movie and subtitle services given to the game modules.
#pragma once

namespace vesk {

struct HostContext;

// Slots 73-91.
void publishAudioServices(HostContext& c);

}  // namespace vesk
