// Sample voices and the mixer: the sound-effect services and mixBuffer, which
// the audio thread calls for every output buffer.
#pragma once

#include <atomic>
#include <cstdint>

#include "audio/low_pass.h"
#include "audio/music.h"
#include "audio/reverb.h"

namespace vesk {

constexpr int VOICE_COUNT = 32;
constexpr int MIX_FRAMES = MUSIC_FRAMES;  // 1/15 s at 44,100 Hz
constexpr int32_t MIX_RATE = 44100;

// Positions and steps are 24.8 fixed point; volume is a gain 0..32768; pan -1024..1024.
struct Voice {
    const uint8_t* data;  // NULL: free. Read by isSamplePlaying without the lock.
    int32_t position;
    int32_t end;
    int32_t bits;
    int32_t volume;
    int32_t step;
    int32_t pan;
    int32_t loop;
    int32_t rate;
};

// A linear request 0..32767 scaled by the master volume 0..255 into a gain.
int32_t sampleVolume(int32_t volume, int32_t soundVolume, bool thirdGame);
// A 16-bit direction (0 ahead, 0x4000 right) to -1024..1024; behind folds to the front.
int32_t panFromDirection(int32_t direction);

class Mixer {
public:
    Mixer();

    int32_t playSample(const void* wav, int32_t volume, int32_t pitch, int32_t pan, int32_t loop);
    int32_t isSamplePlaying(int32_t voice) const;
    void stopSample(int32_t voice);  // -1: all sample voices
    void setSamplePanVolume(int32_t voice, int32_t pan, int32_t volume);
    void setSamplePitch(int32_t voice, int32_t pitch);
    void setSoundVolume(int32_t volume) { soundVolume_.store(volume, std::memory_order_relaxed); }
    int32_t setReverbLevel(int32_t n) { return reverb_.setLevel(n); }
    void setReverbPreset(uint16_t preset);
    void setAudioFilter(int32_t on);

    // MIX_FRAMES interleaved stereo frames, left first. hdMode is the
    // enhanced presentation, where the reverb is heard and the filter acts;
    // ticks times the subtitle hold; pauseMutedMusic pauses a muted track.
    void mixBuffer(int16_t* out, bool hdMode, TickSource ticks = nullptr, bool pauseMutedMusic = false);
    // Every voice silent, the music stopped with nothing to resume, the reverb
    // work area and the filter state cleared; the preset, levels and volumes stay.
    void reset();

    MusicPlayer& music() { return music_; }

    const Voice& voice(int i) const { return voices_[i]; }

private:
    void mixVoice(Voice& v);
    int32_t gainFor(int32_t volume) const;

    Voice voices_[VOICE_COUNT];
    std::atomic<int32_t> soundVolume_{255};
    Reverb reverb_;
    LowPassState lowPass_{};
    int32_t accumulator_[MIX_FRAMES][2];
    MusicPlayer music_;
};

// The one the HostContext services and the audio thread use.
Mixer& audioMixer();

}  // namespace vesk
