// What one mixBuffer costs with 32 looping voices, reverb and filter, as a
// fraction of the buffer's 1/15 s and as a ratio against an empty mix (no
// voices, no effects) measured in the same run.
#include <chrono>
#include <cstdio>
#include <memory>
#include <vector>

#include "audio/mixer.h"
#include "wav_builder.h"

using namespace vesk;

template <class F>
static double secondsPerCall(F&& f, int calls) {
    auto t0 = std::chrono::steady_clock::now();
    for (int i = 0; i < calls; ++i) f();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count() / calls;
}

int main() {
    std::vector<int16_t> samples(20000);
    for (size_t i = 0; i < samples.size(); ++i) samples[i] = int16_t((i * 7919) % 20000 - 10000);
    auto image = test::wav16(samples, 22050);
    std::vector<int16_t> out(MIX_FRAMES * 2);
    const int calls = 300;

    auto idle = std::make_unique<Mixer>();
    double baseline = secondsPerCall([&] { idle->mixBuffer(out.data(), true); }, calls);

    auto busy = std::make_unique<Mixer>();
    busy->setReverbPreset(6);
    busy->setAudioFilter(1);
    for (int v = 0; v < VOICE_COUNT; ++v) busy->playSample(image.data(), 20000, 50000 + v * 1000, v * 2000, 1);
    double full = secondsPerCall([&] { busy->mixBuffer(out.data(), true); }, calls);

    std::printf("mixBuffer, 32 looping voices + reverb + filter: %.3f ms = %.4f of the buffer's real time\n",
                full * 1e3, full / (double(MIX_FRAMES) / MIX_RATE));
    std::printf("ratio against an empty mix in the same run: %.1f\n", full / baseline);
    return 0;
}
