#include "audio/audio_services.h"

namespace vesk {

// None of the sound services exists yet; their slots stay null.
void publishAudioServices(HostContext&) {}

}  // namespace vesk
