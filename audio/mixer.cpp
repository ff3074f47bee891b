/*
 * Mixes up to 32 sample voices, a reverb, a moving-average filter and the music into one 16-bit
 * stereo buffer per call. The voice services run on the caller's thread under the shared audio
 * lock, and mixBuffer holds that lock for a whole buffer: it clears the 32-bit accumulator, lets
 * the music take its pending request, adds each voice, applies reverb and filter, adds the music
 * and clamps. A voice is busy exactly while its data pointer is non-null, so freeing one is
 * storing null.
 */
#include "audio/mixer.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <mutex>

#include "audio/audio_lock.h"
#include "audio/sample_image.h"
#include "host/game_index.h"

namespace vesk {

static constexpr int32_t THIRD_GAME = 2;

// isSamplePlaying reads the data pointer on another thread without the lock.
static void setData(Voice& v, const uint8_t* data) {
    std::atomic_ref<const uint8_t*>(v.data).store(data, std::memory_order_relaxed);
}

static const uint8_t* dataOf(const Voice& v) {
    return std::atomic_ref<const uint8_t*>(const_cast<const uint8_t*&>(v.data)).load(std::memory_order_relaxed);
}

// A circular curve: volume 16384 at master 255 gives c = 0.5 and g = 1 - sqrt(0.75) = 0.134, a
// gain of about 4390; the blend raises g to 0.317, about 10387. Full volume gives 32768, negative
// inputs 0.
int32_t sampleVolume(int32_t volume, int32_t soundVolume, bool thirdGame) {
    const float x = (float(volume) / 32767.0f) * (float(soundVolume) / 255.0f);
    const float c = std::clamp(x, 0.0f, 1.0f);
    float g = 1.0f - std::sqrt(1.0f - c * c);
    // The third game mixes the circular curve with the linear one.
    if (thirdGame) g = (g + c) * 0.5f;
    return int32_t(std::clamp(g, 0.0f, 1.0f) * 32768.0f);
}

// Worked: 0 gives a = 0x4000, pan 0; 0x4000 gives a = INT16_MIN, then 0x7FFF, b = 16383, pan
// (16383 + 15) >> 4 = 1024; 0xC000 gives a = 0, pan -1024; 0x8000 gives -16384, folded to 16384,
// pan 0.
int32_t panFromDirection(int32_t direction) {
    // Only the low 16 bits count; unsigned so that no module value overflows.
    int16_t a = int16_t(uint16_t(uint32_t(direction) + 0x4000u));
    if (a < 0) a = a == INT16_MIN ? int16_t(0x7FFF) : int16_t(-a);
    const int32_t b = a - 0x4000;
    return b > 0 ? (b + 15) >> 4 : b >> 4;
}

// Pitch 16.16 times the sample's rate, as a 24.8 step per output frame. Kept
// in 32 bits whatever the module passes.
static int32_t stepFor(int32_t pitch, int32_t rate) {
    // Pitch 0x10000 on a 22,050 Hz sample: 256 x 22050 / 44100 = 128, half a sample per output
    // frame.
    const int64_t step = int64_t(pitch >> 8) * rate / MIX_RATE;
    return int32_t(std::clamp<int64_t>(step, INT32_MIN, INT32_MAX));
}

Mixer::Mixer() { std::memset(voices_, 0, sizeof voices_); }

int32_t Mixer::gainFor(int32_t volume) const {
    return sampleVolume(volume, soundVolume_.load(std::memory_order_relaxed), getCurrentGame() == THIRD_GAME);
}

int32_t Mixer::playSample(const void* wav, int32_t volume, int32_t pitch, int32_t pan, int32_t loop) {
    std::lock_guard guard(audioLock());
    int index = 0;
    while (index < VOICE_COUNT && voices_[index].data) ++index;
    if (index == VOICE_COUNT) return -1;
    Voice& v = voices_[index];
    v.volume = gainFor(volume);
    v.pan = panFromDirection(pan);
    v.loop = loop;
    SampleData sample;
    // An unreadable sample still returns this index, but with data left null the voice stays free
    // and reports not playing.
    if (!findSampleData(static_cast<const uint8_t*>(wav), v.rate, v.bits, sample)) return index;
    v.position = 0;
    v.step = stepFor(pitch, v.rate);
    v.end = int32_t(sample.sampleCount << 8);
    setData(v, sample.data);
    return index;
}

int32_t Mixer::isSamplePlaying(int32_t voice) const {
    if (voice < 0 || voice >= VOICE_COUNT) return 0;
    return dataOf(voices_[voice]) ? 1 : 0;
}

void Mixer::stopSample(int32_t voice) {
    std::lock_guard guard(audioLock());
    if (voice == -1) {
        for (int i = 0; i < VOICE_COUNT; ++i) setData(voices_[i], nullptr);
    } else if (voice >= 0 && voice < VOICE_COUNT) {
        setData(voices_[voice], nullptr);
    }
}

// The master volume is read now, so a later setSoundVolume does not reach voices already set.
void Mixer::setSamplePanVolume(int32_t voice, int32_t pan, int32_t volume) {
    if (voice < 0 || voice >= VOICE_COUNT) return;
    std::lock_guard guard(audioLock());
    voices_[voice].pan = panFromDirection(pan);
    voices_[voice].volume = gainFor(volume);
}

void Mixer::setSamplePitch(int32_t voice, int32_t pitch) {
    if (voice < 0 || voice >= VOICE_COUNT) return;
    std::lock_guard guard(audioLock());
    voices_[voice].step = stepFor(pitch, voices_[voice].rate);
}

void Mixer::setReverbPreset(uint16_t preset) {
    std::lock_guard guard(audioLock());
    reverb_.setPreset(preset);
}

void Mixer::setAudioFilter(int32_t on) {
    std::atomic_ref<int32_t>(lowPass_.filterEnabled).store(on, std::memory_order_relaxed);
}

void Mixer::mixVoice(Voice& v) {
    const float p = float(v.pan) / 1024.0f;
    // Centre pan gives both sides the full volume; pan 1024 gives the left 0.2 of it and the right
    // sqrt(2) x 0.8 + 0.2, about 1.33.
    const int32_t gainLeft = int32_t((std::sqrt(1.0f - p) * 0.8f + 0.2f) * float(v.volume));
    const int32_t gainRight = int32_t((std::sqrt(1.0f + p) * 0.8f + 0.2f) * float(v.volume));
    const bool wide = v.bits == 16;
    auto sampleAt = [&](int64_t i) -> int32_t {
        // 16-bit data is signed little-endian; 8-bit is unsigned about 128, scaled by 256 to the
        // same range.
        if (wide) return int16_t(uint16_t(v.data[2 * i] | v.data[2 * i + 1] << 8));
        return (int32_t(v.data[i]) - 128) * 256;
    };
    // 64 bits so that no step, however large, wraps the position; a position
    // that runs below zero (negative pitch) counts as the end.
    const int64_t end = v.end;
    int64_t position = v.position;
    for (int i = 0; i < MIX_FRAMES; ++i) {
        if (position >= end || position < 0) {
            if (!v.loop) {
                setData(v, nullptr);
                return;
            }
            position = 0;  // the overshoot is dropped
        }
        const int32_t s0 = sampleAt(position >> 8);
        // The following sample is held at the last one ((end - 1) >> 8), so interpolating near the
        // end reads nothing past the data.
        const int32_t s1 = sampleAt(std::min(position + 256, end - 1) >> 8);
        const int32_t frac = int32_t(position & 0xFF);
        const int32_t s = s0 + (((s1 - s0) * frac) >> 8);
        position += v.step;
        accumulator_[i][0] += (s * gainLeft) >> 15;
        accumulator_[i][1] += (s * gainRight) >> 15;
    }
    // Clamped into int32 range; a stored -1 or end ends or loops the voice on its next buffer.
    v.position = int32_t(std::clamp<int64_t>(position, -1, end));
}

void Mixer::mixBuffer(int16_t* out, bool hdMode, TickSource ticks, bool pauseMutedMusic) {
    std::lock_guard guard(audioLock());
    const uint32_t tickCount = ticks ? ticks() : 0;  // under the lock: see TickSource
    std::memset(accumulator_, 0, sizeof accumulator_);
    music_.handleRequest(tickCount);
    for (int i = 0; i < VOICE_COUNT; ++i) {
        if (voices_[i].data) mixVoice(voices_[i]);
    }
    if (reverb_.active()) reverb_.process(accumulator_, MIX_FRAMES, hdMode || getCurrentGame() == THIRD_GAME);
    const bool filterOn = std::atomic_ref<int32_t>(lowPass_.filterEnabled).load(std::memory_order_relaxed) != 0;
    // Filter history is fed every buffer; the means replace the frames only when the filter is on
    // and hdMode is set.
    lowPassStep(lowPass_, accumulator_, MIX_FRAMES, filterOn && hdMode);
    // After the effects: the music is neither reverberated nor filtered.
    music_.mix(accumulator_, filterOn, pauseMutedMusic, tickCount);
    for (int i = 0; i < MIX_FRAMES; ++i) {
        out[2 * i] = int16_t(std::clamp(accumulator_[i][0], -32768, 32767));
        out[2 * i + 1] = int16_t(std::clamp(accumulator_[i][1], -32768, 32767));
    }
}

void Mixer::reset() {
    std::lock_guard guard(audioLock());
    for (Voice& v : voices_) {
        setData(v, nullptr);
        v.position = v.end = v.bits = v.volume = v.step = v.pan = v.loop = v.rate = 0;
    }
    music_.reset();
    reverb_.clearWorkArea();
    std::atomic_ref<int32_t>(lowPass_.filterEnabled).store(0, std::memory_order_relaxed);
    std::memset(lowPass_.historyLeft, 0, sizeof lowPass_.historyLeft);
    std::memset(lowPass_.historyRight, 0, sizeof lowPass_.historyRight);
    lowPass_.sumLeft = lowPass_.sumRight = lowPass_.historyIndex = 0;
}

Mixer& audioMixer() {
    static Mixer mixer;
    return mixer;
}

}  // namespace vesk
