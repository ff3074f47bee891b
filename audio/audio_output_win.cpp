#include "audio/audio_output.h"

namespace vesk {

// No output device is opened yet: the program runs silent.
void openAudioOutput(void*) {}
void resetAudio() {}
void onAudioBufferDone() {}
void closeAudioOutput() {}
void closeMusicStream() {}

}  // namespace vesk
