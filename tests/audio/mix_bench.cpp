// What one mixBuffer costs with 32 looping voices, reverb and filter, against
// the length of the buffer it makes (1/15 s): below 1 keeps up, and the ratio
// is the share of the audio thread's time it takes. An empty mix (no voices,
// no effects) is timed beside it for context. Median of several runs.
#include <memory>
#include <vector>

#include "audio/mixer.h"
#include "tests/bench_row.h"
#include "wav_builder.h"

using namespace vesk;

int main() {
    std::vector<int16_t> samples(20000);
    for (size_t i = 0; i < samples.size(); ++i) samples[i] = int16_t((i * 7919) % 20000 - 10000);
    auto image = test::wav16(samples, 22050);
    std::vector<int16_t> out(MIX_FRAMES * 2);
    constexpr int CALLS = 100, RUNS = 7;
    const double bufferSeconds = double(MIX_FRAMES) / MIX_RATE;

    auto idle = std::make_unique<Mixer>();
    auto busy = std::make_unique<Mixer>();
    busy->setReverbPreset(6);
    busy->setAudioFilter(1);
    for (int v = 0; v < VOICE_COUNT; ++v) busy->playSample(image.data(), 20000, 50000 + v * 1000, v * 2000, 1);

    std::vector<double> full, empty;
    for (int run = 0; run < RUNS; ++run) {
        empty.push_back(bench::seconds([&] {
            for (int i = 0; i < CALLS; ++i) idle->mixBuffer(out.data(), true);
        }) / CALLS);
        full.push_back(bench::seconds([&] {
            for (int i = 0; i < CALLS; ++i) busy->mixBuffer(out.data(), true);
        }) / CALLS);
    }
    const double f = bench::median(full), e = bench::median(empty);
    bench::row("mixer", "mixBuffer, 32 voices + reverb + filter / the buffer's length", RUNS, f / bufferSeconds,
               "%.3f ms per %.1f ms buffer; empty mix %.4f ms", f * 1e3, bufferSeconds * 1e3, e * 1e3);
    return 0;
}
