// Sample voices, the volume and pan curves and the voice mix.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <random>

#include "audio/mixer.h"
#include "host/game_index.h"
#include "wav_builder.h"

namespace vesk {
namespace {

using test::wav16;
using test::WavBuilder;

// Largest module volume; with master 255 it maps to gain 32768, which passes samples unchanged
// because the mix scales by gain >> 15.
constexpr int32_t FULL = 32767;
// Pitch that plays a 44100 Hz image at its own rate: a step of 256 per output frame, positions
// being in 1/256 of a sample.
constexpr int32_t UNIT_PITCH = 65536;

class MixerTest : public ::testing::Test {
protected:
    // Each test runs with game index 0 set and puts -1 back afterwards, so no test leaves its game
    // selected for the next.
    void SetUp() override { setCurrentGame(0); }
    void TearDown() override { setCurrentGame(-1); }

    // One buffer as (left, right) pairs; the classic presentation.
    std::vector<int16_t> mix(bool hd = false) {
        // MIX_FRAMES interleaved stereo frames; hd picks the enhanced presentation, in which the
        // audio filter can act.
        std::vector<int16_t> out(MIX_FRAMES * 2);
        mixer->mixBuffer(out.data(), hd);
        return out;
    }

    // A fresh mixer per test, so voices and master volume start from their initial state.
    std::unique_ptr<Mixer> mixer = std::make_unique<Mixer>();
};

// Seeded uniform noise in [lo, hi], so any failing frame reproduces.
std::vector<int16_t> noise(size_t n, uint32_t seed, int lo = -32768, int hi = 32767) {
    std::mt19937 rng(seed);
    std::uniform_int_distribution<int> d(lo, hi);
    std::vector<int16_t> v(n);
    for (auto& s : v) s = int16_t(d(rng));
    return v;
}

// panFromDirection maps the low 16 bits of a direction to -1024..1024: 0x4000 gives 1024, 0xC000
// gives -1024, 0 and 0x8000 give 0, and 0x2000 and 0x6000 both give 512, so front and back fold
// onto one pan.
TEST(Curves, PanDirections) {
    struct {
        int32_t direction, pan;
    } cases[] = {{0, 0}, {0x4000, 1024}, {0xC000, -1024}, {0x8000, 0}, {0x6000, 512}, {0x2000, 512},
                 {0xA000, -512}, {0x10000 + 0x4000, 1024}, {-0x4000, -1024}, {1, 1}, {-1, -1},
                 // Module values past 0x7FFFBFFF: only the low 16 bits count.
                 {0x7FFFC000, -1024}, {INT32_MAX, -1}, {INT32_MIN, 0}, {INT32_MIN + 0x4000, 1024}};
    for (auto c : cases) EXPECT_EQ(c.pan, panFromDirection(c.direction)) << std::hex << c.direction;
}

TEST(Curves, VolumeIsCircularAndMeanWithLinearForTheThirdGame) {
    // Reference curve: c is volume/32767 times master/255, clamped to 0..1; the gain is 1 - sqrt(1
    // - c²), a quarter circle, averaged with c itself for the third game, all times 32768.
    auto model = [](double volume, double master, bool third) {
        double c = std::clamp(volume / 32767 * (master / 255), 0.0, 1.0);
        double g = 1 - std::sqrt(1 - c * c);
        return (third ? (g + c) / 2 : g) * 32768;
    };
    EXPECT_EQ(32768, sampleVolume(FULL, 255, false));
    EXPECT_EQ(32768, sampleVolume(FULL, 255, true));
    EXPECT_EQ(0, sampleVolume(FULL, 0, false));
    // A negative volume clamps to zero gain.
    EXPECT_EQ(0, sampleVolume(-100, 255, false));
    EXPECT_EQ(32768, sampleVolume(FULL, 1000, false));  // master stored unclamped, result limited
    // Volume 16384 gives c ≈ 0.5: 1 - sqrt(0.75) ≈ 0.134, and averaged with 0.5 for the third game
    // ≈ 0.317.
    EXPECT_NEAR(0.134 * 32768, sampleVolume(16384, 255, false), 0.001 * 32768);
    EXPECT_NEAR(0.317 * 32768, sampleVolume(16384, 255, true), 0.001 * 32768);
    // Across these volumes and masters the integer curve stays within one unit of the real-valued
    // model.
    for (int32_t v : {1, 1000, 8000, 16384, 24000, 32000})
        for (int32_t m : {255, 128, 17})
            for (bool third : {false, true}) EXPECT_NEAR(model(v, m, third), sampleVolume(v, m, third), 1.0);
}

// Voices are handed out lowest free index first.
TEST_F(MixerTest, ThirtyThirdVoiceIsRefusedAndStopAllFreesEveryVoice) {
    auto image = wav16({1, 2, 3});
    for (int i = 0; i < VOICE_COUNT; ++i) EXPECT_EQ(i, mixer->playSample(image.data(), FULL, UNIT_PITCH, 0, 1));
    // With every voice busy, the request is refused with -1.
    EXPECT_EQ(-1, mixer->playSample(image.data(), FULL, UNIT_PITCH, 0, 1));
    mixer->stopSample(5);
    EXPECT_EQ(0, mixer->isSamplePlaying(5));
    // The lowest free index is reused, here the one just stopped.
    EXPECT_EQ(5, mixer->playSample(image.data(), FULL, UNIT_PITCH, 0, 1));
    // -1 stops every voice at once.
    mixer->stopSample(-1);
    for (int i = 0; i < VOICE_COUNT; ++i) EXPECT_EQ(0, mixer->isSamplePlaying(i));
    EXPECT_EQ(0, mixer->playSample(image.data(), FULL, UNIT_PITCH, 0, 1));
}

TEST_F(MixerTest, UnplayableImageGetsTheFreeIndexWhichStaysFree) {
    auto good = wav16({1, 2, 3});
    auto bad = good;
    // Changing the first header byte makes the image unplayable, yet playSample still returns the
    // index it would have used.
    bad[0] = 'r';
    EXPECT_EQ(0, mixer->playSample(good.data(), FULL, UNIT_PITCH, 0, 1));
    EXPECT_EQ(1, mixer->playSample(bad.data(), FULL, UNIT_PITCH, 0, 1));
    EXPECT_EQ(0, mixer->isSamplePlaying(1));
    EXPECT_EQ(1, mixer->playSample(good.data(), FULL, UNIT_PITCH, 0, 1));
}

// Indices -2 and 32 and above lie outside the voice table; each call with them must leave voice 0
// as playSample set it.
TEST_F(MixerTest, VoiceIndexOutsideTheTableChangesNothing) {
    auto image = wav16({1, 2, 3});
    ASSERT_EQ(0, mixer->playSample(image.data(), FULL, UNIT_PITCH, 0, 1));
    for (int32_t bad : {-2, 32, 33, 1000}) {
        mixer->stopSample(bad);
        mixer->setSamplePitch(bad, 1);
        mixer->setSamplePanVolume(bad, 0x4000, 0);
        EXPECT_EQ(0, mixer->isSamplePlaying(bad));
    }
    // Unlike stopSample, isSamplePlaying does not treat -1 as every voice.
    EXPECT_EQ(0, mixer->isSamplePlaying(-1));
    EXPECT_EQ(1, mixer->isSamplePlaying(0));
    // Step 256 and gain 32768 are what unit pitch and full volume produce, so neither out-of-range
    // setter wrote voice 0.
    EXPECT_EQ(256, mixer->voice(0).step);
    EXPECT_EQ(32768, mixer->voice(0).volume);
}

// With MIX_FRAMES + 1000 frames, the first buffer is all sample data with the voice still playing;
// the second holds the last 1000 frames and then silence, and the voice is free after it.
TEST_F(MixerTest, SixteenBitAtUnitGainComesOutUnchangedAndEndsInItsLastBuffer) {
    auto samples = noise(MIX_FRAMES + 1000, 1);
    // The two extremes check that unit gain neither clips nor wraps at -32768 and 32767.
    samples[0] = -32768, samples[1] = 32767;
    auto image = wav16(samples);
    ASSERT_EQ(0, mixer->playSample(image.data(), FULL, UNIT_PITCH, 0, 0));
    auto first = mix();
    EXPECT_EQ(1, mixer->isSamplePlaying(0));
    auto second = mix();
    EXPECT_EQ(0, mixer->isSamplePlaying(0));
    for (int i = 0; i < MIX_FRAMES; ++i) {
        ASSERT_EQ(samples[i], first[2 * i]) << i;
        ASSERT_EQ(samples[i], first[2 * i + 1]) << i;
        int16_t want = i < 1000 ? samples[MIX_FRAMES + i] : 0;
        ASSERT_EQ(want, second[2 * i]) << i;
        ASSERT_EQ(want, second[2 * i + 1]) << i;
    }
}

// 8-bit data is unsigned: (x - 128) * 256 gives 128 → 0, 0 → -32768, 255 → 32512, 1 → -32512, and
// the fifth frame, past the four samples, is silent.
TEST_F(MixerTest, EightBitSamplesAreCentredOn128) {
    auto image = WavBuilder().fmt(44100, 8).data8({128, 0, 255, 1}).build();
    ASSERT_EQ(0, mixer->playSample(image.data(), FULL, UNIT_PITCH, 0, 0));
    auto out = mix();
    const int16_t want[] = {0, -32768, 127 * 256, -127 * 256, 0};
    for (int i = 0; i < 5; ++i) EXPECT_EQ(want[i], out[2 * i]) << i;
}

TEST_F(MixerTest, LoopRestartsAtZeroWhateverTheOvershoot) {
    const std::vector<int16_t> s = {1000, 2000, 5000};
    auto image = wav16(s);
    // Step 256 repeats every 3 frames; step 300 visits 0, 300, 600, then
    // overshoots to 900 and restarts at 0, so it too repeats every 3 frames.
    for (int32_t pitch : {UNIT_PITCH, 300 * 65536 / 256}) {
        auto m = std::make_unique<Mixer>();
        ASSERT_EQ(0, m->playSample(image.data(), FULL, pitch, 0, 1));
        std::vector<int16_t> out(MIX_FRAMES * 2);
        m->mixBuffer(out.data(), false);
        int16_t want[3] = {1000, 2000, 5000};
        // At step 300, frame 1 sits at 300 = sample 1 plus 44/256, giving 2000 + 3000·44/256 =
        // 2515; frame 2 at 600 lies on the last sample, which has no next one to blend with, so it
        // gives 5000.
        if (pitch != UNIT_PITCH) want[1] = int16_t(2000 + (3000 * 44 >> 8)), want[2] = 5000;
        for (int i = 0; i < MIX_FRAMES; ++i) ASSERT_EQ(want[i % 3], out[2 * i]) << "pitch " << pitch << " frame " << i;
        EXPECT_EQ(1, m->isSamplePlaying(0));
    }
}

// The model steps p = i·step in 1/256 sample units, interpolates linearly between neighbouring
// samples and rounds down.
TEST_F(MixerTest, PitchStepsAndLinearInterpolationMatchARealValuedModel) {
    auto samples = noise(4000, 2);
    for (auto [rate, pitch] : {std::pair{22050, UNIT_PITCH}, {44100, 40000}, {48000, 70001}, {8000, 200000}}) {
        auto image = wav16(samples, rate);
        auto m = std::make_unique<Mixer>();
        ASSERT_EQ(0, m->playSample(image.data(), FULL, pitch, 0, 0));
        // Integer steps, e.g. pitch 70001 at 48000 Hz: 70001/256 = 273, then 273·48000/44100 =
        // 297.
        const int64_t step = int64_t(pitch / 256) * rate / 44100;
        EXPECT_EQ(step, m->voice(0).step);
        std::vector<int16_t> out(MIX_FRAMES * 2);
        m->mixBuffer(out.data(), false);
        const int64_t end = int64_t(samples.size()) * 256;
        for (int i = 0; i < MIX_FRAMES; ++i) {
            const int64_t p = i * step;
            double want = 0;
            // Past the end, the non-looping voice has stopped and the frame is silent.
            if (p < end) {
                // The sample value at the real-valued time p / 256, the last
                // sample holding on to its own value.
                double t = p / 256.0;
                size_t k = size_t(t);
                double next = k + 1 < samples.size() ? samples[k + 1] : samples[k];
                // std::floor rounds down for negative values too, where an integer cast would
                // round toward zero.
                want = std::floor(samples[k] + (next - samples[k]) * (t - k));
            }
            ASSERT_EQ(want, out[2 * i]) << "rate " << rate << " frame " << i;
        }
    }
    // A 22050 Hz image at unit pitch steps half a sample per output frame: 256·22050/44100 = 128.
    EXPECT_EQ(128, [&] {
        auto image = wav16(samples, 22050);
        mixer->playSample(image.data(), FULL, UNIT_PITCH, 0, 0);
        return mixer->voice(0).step;
    }());
}

// Each side's gain is (sqrt(1 ∓ p)·0.8 + 0.2)·volume with p = pan/1024, and the sample is scaled
// by gain >> 15.
TEST_F(MixerTest, PanAndVolumeGiveThePowerCurveGains) {
    auto image = wav16(std::vector<int16_t>(MIX_FRAMES + 10, 10000));
    for (auto [direction, volume] : {std::pair{0x4000, FULL}, {0xC000, FULL}, {0x1234, 20000}, {0, 5000}}) {
        auto m = std::make_unique<Mixer>();
        ASSERT_EQ(0, m->playSample(image.data(), volume, UNIT_PITCH, direction, 0));
        const float p = float(m->voice(0).pan) / 1024.0f;
        const float g = float(m->voice(0).volume);
        const int32_t gl = int32_t((std::sqrt(1.0f - p) * 0.8f + 0.2f) * g);
        const int32_t gr = int32_t((std::sqrt(1.0f + p) * 0.8f + 0.2f) * g);
        std::vector<int16_t> out(MIX_FRAMES * 2);
        m->mixBuffer(out.data(), false);
        // Frame 50, well inside the constant part; out[100] is its left channel and out[101] its
        // right.
        EXPECT_EQ(10000 * gl >> 15, out[100]);
        EXPECT_EQ(10000 * gr >> 15, out[101]);
    }
    // Fully right: 0.2 of the volume on the left, about 1.33 on the right.
    auto m = std::make_unique<Mixer>();
    m->playSample(image.data(), FULL, UNIT_PITCH, 0x4000, 0);
    std::vector<int16_t> out(MIX_FRAMES * 2);
    m->mixBuffer(out.data(), false);
    EXPECT_NEAR(2000, out[0], 1);
    EXPECT_NEAR(13314, out[1], 1);
}

// Master volume is folded into a voice's gain only when that gain is computed, so voice 0 keeps
// 32768 after master 0, while voice 1, started under master 0, gets 0 until setSamplePanVolume
// recomputes it.
TEST_F(MixerTest, MasterVolumeAppliesOnlyToVolumesComputedLater) {
    auto image = wav16({1, 2, 3});
    ASSERT_EQ(0, mixer->playSample(image.data(), FULL, UNIT_PITCH, 0, 1));
    mixer->setSoundVolume(0);
    ASSERT_EQ(1, mixer->playSample(image.data(), FULL, UNIT_PITCH, 0, 1));
    EXPECT_EQ(32768, mixer->voice(0).volume);
    EXPECT_EQ(0, mixer->voice(1).volume);
    mixer->setSoundVolume(255);
    mixer->setSamplePanVolume(1, 0x4000, FULL);
    EXPECT_EQ(32768, mixer->voice(1).volume);
    EXPECT_EQ(1024, mixer->voice(1).pan);
    mixer->setSamplePitch(1, 2 * UNIT_PITCH);
    // Doubling the pitch doubles the step, from 256 to 512.
    EXPECT_EQ(512, mixer->voice(1).step);
}

// A negative pitch must not move before sample 0: played once, it gives 300 and then stops;
// looping, it gives 300 on every frame.
TEST_F(MixerTest, NegativePitchNeverReadsBeforeTheSample) {
    auto image = wav16({300, 400, 500});
    ASSERT_EQ(0, mixer->playSample(image.data(), FULL, -UNIT_PITCH, 0, 0));
    auto out = mix();
    EXPECT_EQ(300, out[0]);
    EXPECT_EQ(0, out[2]);
    EXPECT_EQ(0, mixer->isSamplePlaying(0));
    ASSERT_EQ(0, mixer->playSample(image.data(), FULL, -UNIT_PITCH, 0, 1));
    out = mix();
    for (int i = 0; i < MIX_FRAMES; ++i) ASSERT_EQ(300, out[2 * i]) << i;  // restarts at 0 every frame
}

// A rate and pitch of INT32_MAX would give a step far beyond 32 bits; it is held at INT32_MAX, so
// each frame overshoots the 100 samples and the loop restarts at sample 0 across two buffers.
TEST_F(MixerTest, HugeStepNeitherWrapsNorReadsPastTheEnd) {
    auto samples = noise(100, 3);
    auto image = wav16(samples, INT32_MAX);
    ASSERT_EQ(0, mixer->playSample(image.data(), FULL, INT32_MAX, 0, 1));
    EXPECT_EQ(INT32_MAX, mixer->voice(0).step);
    for (int n = 0; n < 2; ++n) {
        auto out = mix();
        for (int i = 0; i < MIX_FRAMES; ++i) ASSERT_EQ(samples[0], out[2 * i]) << i;
    }
}

// Two voices of 30000 sum to 60000 and clip to 32767; out[19] is the right channel of frame 9, the
// last sample, and frame 10 is silent.
TEST_F(MixerTest, SumIsClippedToSixteenBits) {
    auto image = wav16(std::vector<int16_t>(10, 30000));
    mixer->playSample(image.data(), FULL, UNIT_PITCH, 0, 0);
    mixer->playSample(image.data(), FULL, UNIT_PITCH, 0, 0);
    auto out = mix();
    EXPECT_EQ(32767, out[0]);
    EXPECT_EQ(32767, out[19]);
    EXPECT_EQ(0, out[20]);
}

TEST_F(MixerTest, ResetSilencesEveryVoiceAndSwitchesTheFilterOff) {
    auto samples = noise(MIX_FRAMES, 4);
    auto image = wav16(samples);
    mixer->playSample(image.data(), FULL, UNIT_PITCH, 0, 1);
    mixer->setAudioFilter(1);
    mixer->reset();
    EXPECT_EQ(0, mixer->isSamplePlaying(0));
    // reset zeroes the voice records, including their bit depth.
    EXPECT_EQ(0, mixer->voice(0).bits);
    for (int16_t s : mix(true)) ASSERT_EQ(0, s);
    // The zeroed record has no bit depth, so an image without "fmt " cannot play.
    auto bare = WavBuilder().data16({1, 2}).build();
    // The free index 0 is returned, but the voice never starts.
    EXPECT_EQ(0, mixer->playSample(bare.data(), FULL, UNIT_PITCH, 0, 0));
    EXPECT_EQ(0, mixer->isSamplePlaying(0));
    // Unfiltered even in the enhanced presentation.
    ASSERT_EQ(0, mixer->playSample(image.data(), FULL, UNIT_PITCH, 0, 0));
    auto out = mix(true);
    // At unit gain the samples would pass straight through, so any filtering would show as a
    // difference here.
    for (int i = 0; i < MIX_FRAMES; ++i) ASSERT_EQ(samples[i], out[2 * i]) << i;
}

}  // namespace
}  // namespace vesk
