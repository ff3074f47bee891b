// Sound output as WinMain drives it.
#pragma once

namespace vesk {

// Start-up step 16: audio lock, waveOut device reporting to `window`, audio thread.
void openAudioOutput(void* window);
// Between runs: voices, music, reverb work area and filter state cleared.
void resetAudio();
// MM_WOM_DONE from the window: a buffer finished playing.
void onAudioBufferDone();
// Answers only the MM_WOM_DONE messages waiting for the window, for loops
// that wait without pumping messages (updateMovie).
void handleAudioMessages();
// Shutdown steps 1 and 6.
void closeAudioOutput();
void closeMusicStream();

}  // namespace vesk
