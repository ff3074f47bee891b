// The reverb against a model written straight from the register table and
// the documented processing steps, sharing nothing with the product's code.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <memory>
#include <random>
#include <sstream>

#include "audio/mixer.h"
#include "audio/reverb.h"
#include "host/game_index.h"
#include "wav_builder.h"

namespace vesk {
namespace {

// One row per register, one column per preset (off, room, studio small,
// medium, large, hall, space echo), as the SPU's 16-bit values.
const char* const REGISTER_ROWS[] = {
    "dApf1 0000 007D 0033 00B1 00E3 01A5 033D",
    "dApf2 0000 005B 0025 007F 00A9 0139 0231",
    "vIir 0000 6D80 70F0 70F0 6F60 6000 7E00",
    "vComb1 0000 54B8 4FA8 4FA8 4FA8 5000 5000",
    "vComb2 0000 BED0 BCE0 BCE0 BCE0 4C00 B400",
    "vComb3 0000 0000 4410 4510 4510 B800 B000",
    "vComb4 0000 0000 C0F0 BEF0 BEF0 BC00 4C00",
    "vWall 0000 BA80 9C00 B4C0 A680 C000 B000",
    "vApf1 0000 5800 5280 5280 5680 6000 6000",
    "vApf2 0000 5300 4EC0 4EC0 52C0 5C00 5400",
    "mLSame 0001 04D6 03E4 0904 0DFB 15BA 1ED6",
    "mRSame 0001 0333 031B 076B 0B58 11BB 1A31",
    "mLComb1 0001 03F0 03A4 0824 0D09 14C2 1D14",
    "mRComb1 0001 0227 02AF 065F 0A3C 10BD 183B",
    "mLComb2 0001 0374 0372 07A2 0BD9 11BC 1BC2",
    "mRComb2 0001 01EF 0266 0616 0973 0DC1 16B2",
    "dLSame 0000 0334 031C 076C 0B59 11C0 1A32",
    "dRSame 0000 01B5 025D 05ED 08DA 0DC3 15EF",
    "mLDiff 0001 0000 025C 05EC 08D9 0DC0 15EE",
    "mRDiff 0001 0000 018E 042E 05E9 09C1 1055",
    "mLComb3 0001 0000 022F 050F 07EC 0BC4 1334",
    "mRComb3 0001 0000 0135 0305 04B0 07C1 0F2D",
    "mLComb4 0001 0000 01D2 0462 06EF 0A00 11F6",
    "mRComb4 0001 0000 00B7 02B7 03D2 06CD 0C5D",
    "dLDiff 0000 0000 018F 042F 05EA 09C2 1056",
    "dRDiff 0000 0000 00B5 0265 031D 05C1 0AE1",
    "mLApf1 0001 01B4 00B4 0264 031C 05C0 0AE0",
    "mRApf1 0001 0136 0080 01B2 0238 041A 07A2",
    "mLApf2 0001 00B8 004C 0100 0154 0274 0464",
    "mRApf2 0001 005C 0026 0080 00AA 013A 0232",
    "vLIn 0000 8000 8000 8000 8000 8000 8000",
    "vRIn 0000 8000 8000 8000 8000 8000 8000",
    "workStart FFFE FB28 FC18 F6F8 F204 EA44 E128",
};
// Ring size in samples per preset: 0x40000 - workStart * 4. For preset 0 the masked workStart is
// 0xFFFE, or 65534; times 4 that is 262136, which leaves 8.
const int32_t RING_LENGTH[7] = {8, 4960, 4000, 9248, 14320, 22256, 31584};

using Registers = std::map<std::string, int32_t>;

// Reads, from each row, the value in the preset's column; the first word of the row names the
// register.
Registers registersOf(int preset) {
    Registers r;
    for (const char* row : REGISTER_ROWS) {
        std::istringstream in(row);
        std::string name, value;
        in >> name;
        for (int i = 0; i <= preset; ++i) in >> value;
        // Values above 0x7FFF become negative, as the SPU reads them: 0xBED0 turns into -16688.
        r[name] = int16_t(std::stoul(value, nullptr, 16));
    }
    // workStart alone is read as unsigned, so the work area starts at a positive offset.
    r["workStart"] &= 0xFFFF;
    return r;
}

// Independent model of the reverb: a 0x40000-sample ring, a cursor moving one step per computed
// frame, and output at half rate with the midpoint put in between.
class ReverbModel {
public:
    // workStart * 4 is the first sample of the work area; the ring runs from there to the end of
    // RAM.
    ReverbModel(int preset, int32_t level) : r(registersOf(preset)), level(level) {
        start = r["workStart"] * 4;
        length = 0x40000 - start;
        cursor = start;
        ram.assign(0x40000, 0);
    }

    // Computes only on odd frames. The odd frame gives the midpoint between the last two outputs,
    // truncated toward zero; the even frame gives the older one.
    std::pair<int32_t, int32_t> step(int32_t left, int32_t right, bool audible) {
        ++phase;
        if (phase % 2 == 1) compute(left, right);
        int32_t l = phase % 2 == 1 ? prev[0] + (out[0] - prev[0]) / 2 : prev[0];
        int32_t rr = phase % 2 == 1 ? prev[1] + (out[1] - prev[1]) / 2 : prev[1];
        // An inaudible frame still moves the model on; only its output is zeroed.
        if (!audible) return {0, 0};
        return {l, rr};
    }

private:
    // Fixed-point gain with 32768 as unity; the division truncates toward zero.
    static int64_t mul(int64_t x, int64_t gain) { return x * gain / 32768; }
    // A register holds an offset in units of 4 samples; extra is added in samples.
    int16_t& at(const std::string& reg, int extra = 0) { return at(r[reg] * 4 + extra); }
    int16_t& at(int32_t samples) {
        // Offsets are taken from the cursor and wrapped into the ring; the double modulo also maps
        // negatives: with length 8 and the cursor at start, -4 becomes 4.
        int32_t off = ((samples + cursor - start) % length + length) % length;
        return ram[start + off];
    }
    // Clamps a wide value to int16_t before it is stored in the ring.
    static int16_t sat(int64_t v) { return int16_t(v < -32768 ? -32768 : v > 32767 ? 32767 : v); }

    void compute(int32_t left, int32_t right) {
        int64_t lin = mul(left, r["vLIn"]), rin = mul(right, r["vRIn"]);
        int64_t iir = r["vIir"], wall = r["vWall"];
        // New value = (old d tap * vWall + input) * vIir, plus the m tap's current value * (32768
        // - vIir).
        auto reflect = [&](const char* d, const char* m, int64_t in) {
            return mul(mul(at(d), wall) + in, iir) + mul(at(m), 32768 - iir);
        };
        int64_t a0 = reflect("dLSame", "mLSame", lin), a1 = reflect("dRSame", "mRSame", rin);
        // The cross reflections read the other side's d register: dRDiff feeds the left m, dLDiff
        // the right.
        int64_t b0 = reflect("dRDiff", "mLDiff", lin), b1 = reflect("dLDiff", "mRDiff", rin);
        int64_t comb[2] = {0, 0};
        const char* side[2] = {"L", "R"};
        // Sums the four comb taps per side, each weighted by its vComb register; names are built
        // from the side letter and the digit.
        for (int s = 0; s < 2; ++s)
            for (int k = 1; k <= 4; ++k)
                comb[s] += mul(at(std::string("m") + side[s] + "Comb" + char('0' + k)),
                               r[std::string("vComb") + char('0' + k)]);
        int64_t fa0 = at((r["mLApf1"] - r["dApf1"]) * 4), fa1 = at((r["mRApf1"] - r["dApf1"]) * 4);
        int64_t fb0 = at((r["mLApf2"] - r["dApf2"]) * 4), fb1 = at((r["mRApf2"] - r["dApf2"]) * 4);
        // Writes go 4 samples past the m registers' read positions, after all reads at those
        // registers are done.
        at("mLSame", 4) = sat(a0);
        at("mRSame", 4) = sat(a1);
        at("mLDiff", 4) = sat(b0);
        at("mRDiff", 4) = sat(b1);
        int64_t apf1 = r["vApf1"], apf2 = r["vApf2"];
        // Moves vApf1 by 32768 toward zero; the second all-pass stage uses it as a gain.
        int64_t w = apf1 >= 0 ? apf1 - 32768 : apf1 + 32768;
        at("mLApf1") = sat(comb[0] - mul(fa0, apf1));
        at("mRApf1") = sat(comb[1] - mul(fa1, apf1));
        at("mLApf2") = sat(mul(comb[0], apf1) - mul(fa0, w) - mul(fb0, apf2));
        at("mRApf2") = sat(mul(comb[1], apf1) - mul(fa1, w) - mul(fb1, apf2));
        // Divides by 3 and scales by level, where 16384 keeps the sum at a third; the shift rounds
        // negative values down.
        int32_t newL = ((at("mLApf1") + at("mLApf2")) / 3 * level) >> 14;
        int32_t newR = ((at("mRApf1") + at("mRApf2")) / 3 * level) >> 14;
        prev[0] = out[0], prev[1] = out[1];
        out[0] = newL, out[1] = newR;
        // After the last RAM sample, the cursor wraps to the start of the work area.
        cursor = cursor + 1 > 0x3FFFF ? start : cursor + 1;
    }

    Registers r;
    int32_t level;
    int32_t start, length, cursor;
    std::vector<int16_t> ram;
    int32_t out[2] = {0, 0}, prev[2] = {0, 0};
    uint32_t phase = 0;
};

std::vector<std::array<int32_t, 2>> impulseThenSilence(size_t frames) {
    std::vector<std::array<int32_t, 2>> in(frames, {0, 0});
    // One loud left sample, then silence, to follow the whole tail.
    in[0] = {20000, 0};
    return in;
}

std::vector<std::array<int32_t, 2>> noiseThenSilence(size_t noisy, size_t frames, uint32_t seed) {
    std::mt19937 rng(seed);
    // The seed makes the noise repeatable; values beyond 16 bits test saturation on input.
    std::uniform_int_distribution<int32_t> d(-40000, 40000);  // a mix may exceed 16 bits
    std::vector<std::array<int32_t, 2>> in(frames, {0, 0});
    for (size_t i = 0; i < noisy; ++i) in[i] = {d(rng), d(rng)};
    return in;
}

// Runs the product in buffer-sized pieces, as the mixer does.
std::vector<std::array<int32_t, 2>> runProduct(Reverb& reverb, std::vector<std::array<int32_t, 2>> frames,
                                               bool audible = true) {
    // process() adds the wet signal onto the frames, so the dry copy is subtracted afterwards to
    // leave only the reverb.
    auto dry = frames;
    for (size_t i = 0; i < frames.size(); i += MIX_FRAMES) {
        int n = int(std::min<size_t>(MIX_FRAMES, frames.size() - i));
        // The array of pairs is laid out as the int32_t[2] frames that process() takes; the last
        // piece may be shorter than a buffer.
        reverb.process(reinterpret_cast<int32_t(*)[2]>(frames[i].data()), n, audible);
    }
    for (size_t i = 0; i < frames.size(); ++i) frames[i] = {frames[i][0] - dry[i][0], frames[i][1] - dry[i][1]};
    return frames;
}

std::unique_ptr<Reverb> reverbWith(int preset, int levelIndex) {
    auto r = std::make_unique<Reverb>();
    r->setPreset(uint16_t(preset));
    r->setLevel(levelIndex);
    return r;
}

TEST(ReverbTable, PresetsAndWorkStartsMatchTheRegisterTable) {
    for (int p = 0; p < REVERB_PRESET_COUNT; ++p) {
        Registers r = registersOf(p);
        int16_t product[32];
        // The product's preset is read as 32 int16_t values in the row order of the table;
        // workStart is checked on its own.
        std::memcpy(product, &REVERB_PRESETS[p], sizeof product);
        for (int i = 0; i < 32; ++i) {
            std::istringstream in(REGISTER_ROWS[i]);
            std::string name;
            in >> name;
            EXPECT_EQ(r[name], product[i]) << "preset " << p << " " << name;
        }
        EXPECT_EQ(r["workStart"], REVERB_WORK_START[p]) << p;
        // The model's ring length, derived from workStart, must match the stated RING_LENGTH.
        EXPECT_EQ(RING_LENGTH[p], 0x40000 - r["workStart"] * 4) << p;
    }
}

TEST(Reverb, EveryPresetMatchesTheModelOnImpulseAndNoise) {
    for (int p = 0; p < REVERB_PRESET_COUNT; ++p) {
        for (int input = 0; input < 2; ++input) {
            // Impulse over 6 buffers, or 3 buffers of noise seeded by the preset and 5 of silence,
            // so the tail after the input is compared too.
            auto frames = input == 0 ? impulseThenSilence(6 * MIX_FRAMES) : noiseThenSilence(3 * MIX_FRAMES, 8 * MIX_FRAMES, p);
            auto reverb = reverbWith(p, 3);
            auto got = runProduct(*reverb, frames);
            // Level 16384 is what index 3 gives the product.
            ReverbModel model(p, 16384);
            for (size_t i = 0; i < frames.size(); ++i) {
                auto [l, r] = model.step(frames[i][0], frames[i][1], true);
                ASSERT_EQ(l, got[i][0]) << "preset " << p << " input " << input << " frame " << i;
                ASSERT_EQ(r, got[i][1]) << "preset " << p << " input " << input << " frame " << i;
            }
        }
    }
}

TEST(Reverb, ImpulseTailOfEveryPresetDecaysToExactlyZero) {
    // Preset 0 is skipped: it has no tail.
    for (int p = 1; p < REVERB_PRESET_COUNT; ++p) {
        auto reverb = reverbWith(p, 4);
        constexpr size_t seconds = 12;
        // Twelve seconds at 44100 frames a second.
        auto got = runProduct(*reverb, impulseThenSilence(seconds * 44100));
        size_t lastSound = 0;
        for (size_t i = 0; i < got.size(); ++i)
            if (got[i][0] || got[i][1]) lastSound = i;
        EXPECT_GT(lastSound, 1000u) << "preset " << p << " has a tail";
        // Silent for the last 5 s: more than twice the longest ring.
        EXPECT_LT(lastSound, (seconds - 5) * 44100) << "preset " << p;
    }
}

TEST(Reverb, PresetOffRunsButStaysSilent) {
    auto reverb = reverbWith(0, 4);
    // Preset 0 still runs the ring at level index 4, yet every output is zero.
    auto got = runProduct(*reverb, noiseThenSilence(MIX_FRAMES, 2 * MIX_FRAMES, 9));
    for (auto f : got) ASSERT_EQ((std::array<int32_t, 2>{0, 0}), f);
}

TEST(Reverb, InaudibleModelKeepsEvolvingAndItsTailComesInAtOnce) {
    auto reverb = reverbWith(5, 3);
    auto frames = impulseThenSilence(4 * MIX_FRAMES);
    std::vector<std::array<int32_t, 2>> quiet(frames.begin(), frames.begin() + 2 * MIX_FRAMES);
    std::vector<std::array<int32_t, 2>> loud(frames.begin() + 2 * MIX_FRAMES, frames.end());
    // While inaudible, every output frame is 0.
    for (auto f : runProduct(*reverb, quiet, false)) ASSERT_EQ((std::array<int32_t, 2>{0, 0}), f);
    // The state built while silent must come out at once: the model, run audibly throughout, gives
    // the expected values.
    auto got = runProduct(*reverb, loud, true);
    ReverbModel model(5, 16384);
    bool heard = false;
    for (size_t i = 0; i < frames.size(); ++i) {
        auto want = model.step(frames[i][0], frames[i][1], true);
        if (i < quiet.size()) continue;
        ASSERT_EQ(want.first, got[i - quiet.size()][0]) << i;
        heard |= want.first != 0;
    }
    EXPECT_TRUE(heard);
}

TEST(Reverb, LevelsAndPresetChoice) {
    Reverb reverb;
    EXPECT_FALSE(reverb.active());
    const int32_t levels[] = {0, 4096, 6144, 16384, 32767};
    // Indexes below 0 read as 0 and above 4 as 4.
    for (int n = -3; n <= 8; ++n) EXPECT_EQ(levels[std::clamp(n, 0, 4)], reverb.setLevel(n)) << n;
    reverb.setPreset(7);
    // Presets 7 and 0xFFFF leave the reverb inactive.
    reverb.setPreset(0xFFFF);
    EXPECT_FALSE(reverb.active());
    // A preset sets the level of index min(preset, 4) while no level has been chosen.
    const int32_t presetLevels[] = {0, 4096, 6144, 16384, 32767, 32767, 32767};
    for (int p = 0; p < REVERB_PRESET_COUNT; ++p) {
        reverb.setPreset(uint16_t(p));
        EXPECT_TRUE(reverb.active());
        EXPECT_EQ(presetLevels[p], reverb.level()) << p;
    }
    // The index already chosen leaves a level set since untouched.
    reverb.setLevel(1);
    reverb.setPreset(6);
    // After setLevel(1), neither a valid preset nor the invalid 9 changes the level.
    EXPECT_EQ(4096, reverb.level());
    reverb.setPreset(9);
    EXPECT_EQ(4096, reverb.level());
}

TEST(Reverb, MixerHearsItInTheEnhancedPresentationOrTheThirdGame) {
    auto image = test::wav16(std::vector<int16_t>(100, 20000));
    // Per case: game, enhanced-presentation flag, and whether a reverb tail is expected.
    for (auto [game, hd, heard] : {std::tuple{0, false, false}, {1, false, false}, {0, true, true}, {2, false, true}}) {
        setCurrentGame(game);
        auto mixer = std::make_unique<Mixer>();
        mixer->setReverbPreset(5);
        mixer->playSample(image.data(), 32767, 65536, 0, 0);
        std::vector<int16_t> out(MIX_FRAMES * 2);
        mixer->mixBuffer(out.data(), hd);
        bool tail = false;
        // The sample has only 100 frames, so anything from frame 200 on is tail.
        for (int i = 200; i < MIX_FRAMES; ++i) tail |= out[2 * i] != 0;
        EXPECT_EQ(heard, tail) << game << " " << hd;
    }
    setCurrentGame(-1);
}

TEST(Reverb, ResetEmptiesTheWorkAreaAndStopsTheFilterButKeepsThePreset) {
    setCurrentGame(0);
    auto mixer = std::make_unique<Mixer>();
    mixer->setReverbPreset(1);  // room, level 4096
    mixer->setAudioFilter(1);
    auto loud = test::wav16(std::vector<int16_t>(2000, 20000));
    mixer->playSample(loud.data(), 32767, 65536, 0, 0);
    std::vector<int16_t> out(MIX_FRAMES * 2);
    // Three buffers of a 2000-frame sample set the room ringing.
    for (int b = 0; b < 3; ++b) mixer->mixBuffer(out.data(), true);
    bool ringing = false;
    for (int i = 0; i < MIX_FRAMES; ++i) ringing |= out[2 * i] != 0;
    ASSERT_TRUE(ringing) << "the room still rings after the sample";

    mixer->reset();
    mixer->mixBuffer(out.data(), true);
    // The kept last outputs reach the first two frames; then the room is empty.
    for (int i = 2; i < MIX_FRAMES; ++i) ASSERT_EQ(0, out[2 * i]) << i;

    // The preset stays: an impulse rings as in a fresh room, unfiltered.
    auto impulse = test::wav16({20000});
    mixer->playSample(impulse.data(), 32767, 65536, 0, 0);
    // A fresh model at level 4096: reset must empty the work area, or the product would differ.
    ReverbModel model(1, 4096);
    bool tail = false;
    for (int b = 0; b < 2; ++b) {
        mixer->mixBuffer(out.data(), true);
        for (int i = 0; i < MIX_FRAMES; ++i) {
            const int32_t dry = b == 0 && i == 0 ? 20000 : 0;
            auto wet = model.step(dry, dry, true);
            // The filter is off after reset: output is the dry sample plus the wet tail, clamped
            // to 16 bits.
            ASSERT_EQ(std::clamp(dry + wet.first, -32768, 32767), out[2 * i]) << b << " " << i;
            ASSERT_EQ(std::clamp(dry + wet.second, -32768, 32767), out[2 * i + 1]) << b << " " << i;
            tail |= i > 0 && out[2 * i] != 0;
        }
    }
    EXPECT_TRUE(tail);
    setCurrentGame(-1);
}

}  // namespace
}  // namespace vesk
