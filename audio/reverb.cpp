/*
 * Runs a reverb modelled on the SPU's. setPreset picks one of the register tables cast into
 * ReverbPreset records and sets start_ and cursor_ to its first work-area sample; process then
 * hands each output frame to frame. On every second frame, frame reads delayed samples around
 * cursor_ and mixes same-side and cross-side reflections, four comb taps and two all-pass stages.
 * It writes the results back into the ring work_ and advances cursor_. setPreset must run before
 * frame, which dereferences preset_.
 */
#include "audio/reverb.h"

#include <algorithm>
#include <array>
#include <bit>

namespace vesk {

// The presets as the SPU's 16-bit register values, one record per preset.
static constexpr ReverbPreset presetFromRegisters(const uint16_t (&r)[32]) {
    int16_t values[32] = {};
    // Each unsigned register becomes its two's-complement value, so 0x8000 reads as -32768.
    for (int i = 0; i < 32; ++i) values[i] = int16_t(r[i]);
    return std::bit_cast<ReverbPreset>(std::to_array(values));
}

// clang-format off
constexpr uint16_t PRESET_REGISTERS[REVERB_PRESET_COUNT][32] = {
    // off: every gain 0, so the model runs and stays silent
    {0x0000, 0x0000, 0x0000, 0x0000, 0x0000, 0x0000, 0x0000, 0x0000, 0x0000, 0x0000,
     0x0001, 0x0001, 0x0001, 0x0001, 0x0001, 0x0001, 0x0000, 0x0000,
     0x0001, 0x0001, 0x0001, 0x0001, 0x0001, 0x0001, 0x0000, 0x0000,
     0x0001, 0x0001, 0x0001, 0x0001, 0x0000, 0x0000},
    // room
    {0x007D, 0x005B, 0x6D80, 0x54B8, 0xBED0, 0x0000, 0x0000, 0xBA80, 0x5800, 0x5300,
     0x04D6, 0x0333, 0x03F0, 0x0227, 0x0374, 0x01EF, 0x0334, 0x01B5,
     0x0000, 0x0000, 0x0000, 0x0000, 0x0000, 0x0000, 0x0000, 0x0000,
     0x01B4, 0x0136, 0x00B8, 0x005C, 0x8000, 0x8000},
    // studio small
    {0x0033, 0x0025, 0x70F0, 0x4FA8, 0xBCE0, 0x4410, 0xC0F0, 0x9C00, 0x5280, 0x4EC0,
     0x03E4, 0x031B, 0x03A4, 0x02AF, 0x0372, 0x0266, 0x031C, 0x025D,
     0x025C, 0x018E, 0x022F, 0x0135, 0x01D2, 0x00B7, 0x018F, 0x00B5,
     0x00B4, 0x0080, 0x004C, 0x0026, 0x8000, 0x8000},
    // studio medium
    {0x00B1, 0x007F, 0x70F0, 0x4FA8, 0xBCE0, 0x4510, 0xBEF0, 0xB4C0, 0x5280, 0x4EC0,
     0x0904, 0x076B, 0x0824, 0x065F, 0x07A2, 0x0616, 0x076C, 0x05ED,
     0x05EC, 0x042E, 0x050F, 0x0305, 0x0462, 0x02B7, 0x042F, 0x0265,
     0x0264, 0x01B2, 0x0100, 0x0080, 0x8000, 0x8000},
    // studio large
    {0x00E3, 0x00A9, 0x6F60, 0x4FA8, 0xBCE0, 0x4510, 0xBEF0, 0xA680, 0x5680, 0x52C0,
     0x0DFB, 0x0B58, 0x0D09, 0x0A3C, 0x0BD9, 0x0973, 0x0B59, 0x08DA,
     0x08D9, 0x05E9, 0x07EC, 0x04B0, 0x06EF, 0x03D2, 0x05EA, 0x031D,
     0x031C, 0x0238, 0x0154, 0x00AA, 0x8000, 0x8000},
    // hall
    {0x01A5, 0x0139, 0x6000, 0x5000, 0x4C00, 0xB800, 0xBC00, 0xC000, 0x6000, 0x5C00,
     0x15BA, 0x11BB, 0x14C2, 0x10BD, 0x11BC, 0x0DC1, 0x11C0, 0x0DC3,
     0x0DC0, 0x09C1, 0x0BC4, 0x07C1, 0x0A00, 0x06CD, 0x09C2, 0x05C1,
     0x05C0, 0x041A, 0x0274, 0x013A, 0x8000, 0x8000},
    // space echo
    {0x033D, 0x0231, 0x7E00, 0x5000, 0xB400, 0xB000, 0x4C00, 0xB000, 0x6000, 0x5400,
     0x1ED6, 0x1A31, 0x1D14, 0x183B, 0x1BC2, 0x16B2, 0x1A32, 0x15EF,
     0x15EE, 0x1055, 0x1334, 0x0F2D, 0x11F6, 0x0C5D, 0x1056, 0x0AE1,
     0x0AE0, 0x07A2, 0x0464, 0x0232, 0x8000, 0x8000},
};
// clang-format on

const ReverbPreset REVERB_PRESETS[REVERB_PRESET_COUNT] = {
    presetFromRegisters(PRESET_REGISTERS[0]), presetFromRegisters(PRESET_REGISTERS[1]),
    presetFromRegisters(PRESET_REGISTERS[2]), presetFromRegisters(PRESET_REGISTERS[3]),
    presetFromRegisters(PRESET_REGISTERS[4]), presetFromRegisters(PRESET_REGISTERS[5]),
    presetFromRegisters(PRESET_REGISTERS[6]),
};

const uint16_t REVERB_WORK_START[REVERB_PRESET_COUNT] = {0xFFFE, 0xFB28, 0xFC18, 0xF6F8, 0xF204, 0xEA44, 0xE128};

// x times a 1.15 gain, truncated toward zero.
static int64_t gain(int64_t x, int64_t v) { return x * v / 32768; }

int32_t Reverb::setLevel(int32_t n) {
    // Out-of-range n is clamped, so 7 gives REVERB_LEVELS[4] = 32767 and -1 gives 0.
    int32_t level = REVERB_LEVELS[std::clamp(n, 0, 4)];
    level_.store(level, std::memory_order_relaxed);
    return level;
}

void Reverb::setPreset(uint16_t preset) {
    // presetIndex_ starts at 0xFFFF, so the first valid call always goes through; repeating the
    // current index keeps cursor_ and the level.
    if (preset == presetIndex_ || preset >= REVERB_PRESET_COUNT) return;
    presetIndex_ = preset;
    // Four 16-bit samples make one 8-byte unit: room's 0xFB28 * 4 = 0x3ECA0, which leaves a ring
    // of 0x40000 - 0x3ECA0 = 4960 samples.
    start_ = cursor_ = int32_t(REVERB_WORK_START[preset]) * 4;
    preset_ = &REVERB_PRESETS[preset];
    // Every preset change resets the level: presets 0..3 take 0, 4096, 6144 and 16384, and presets
    // 4..6 all take 32767.
    level_.store(REVERB_LEVELS[std::min<int>(preset, 4)], std::memory_order_relaxed);
}

int32_t Reverb::index(int32_t reg, int32_t extra) const {
    const int32_t length = REVERB_WORK_SAMPLES - start_;
    // Addresses count from cursor_ and wrap within start_ to the end; with 4960 samples and
    // cursor_ at start_, reg 0x01B4 lands 436 * 4 = 1744 past start_.
    int32_t offset = (reg * 4 + extra + cursor_ - start_) % length;
    // C++ % keeps the dividend's sign, so a negative address such as mLApf1 - dApf1 needs one
    // length added.
    if (offset < 0) offset += length;
    return start_ + offset;
}

void Reverb::write(int32_t reg, int32_t extra, int64_t value) {
    work_[index(reg, extra)] = int16_t(std::clamp<int64_t>(value, -32768, 32767));
}

void Reverb::frame(int32_t left, int32_t right, bool compute, bool audible, int32_t& outLeft, int32_t& outRight) {
    if (compute) {
        const ReverbPreset& p = *preset_;
        const int64_t lIn = gain(left, p.vLIn);
        const int64_t rIn = gain(right, p.vRIn);
        // vIir weighs the new reflection and 32768 - vIir the sample read at the m address, a
        // first-order blend of the two.
        const int64_t iirRest = 32768 - p.vIir;
        const int64_t a0 = gain(gain(read(p.dLSame), p.vWall) + lIn, p.vIir) + gain(read(p.mLSame), iirRest);
        const int64_t a1 = gain(gain(read(p.dRSame), p.vWall) + rIn, p.vIir) + gain(read(p.mRSame), iirRest);
        // The Diff pair crosses channels: the left result b0 takes the right side's dRDiff delay,
        // and b1 takes the left side's dLDiff.
        const int64_t b0 = gain(gain(read(p.dRDiff), p.vWall) + lIn, p.vIir) + gain(read(p.mLDiff), iirRest);
        const int64_t b1 = gain(gain(read(p.dLDiff), p.vWall) + rIn, p.vIir) + gain(read(p.mRDiff), iirRest);
        const int64_t c0 = gain(read(p.mLComb1), p.vComb1) + gain(read(p.mLComb2), p.vComb2) +
                           gain(read(p.mLComb3), p.vComb3) + gain(read(p.mLComb4), p.vComb4);
        const int64_t c1 = gain(read(p.mRComb1), p.vComb1) + gain(read(p.mRComb2), p.vComb2) +
                           gain(read(p.mRComb3), p.vComb3) + gain(read(p.mRComb4), p.vComb4);
        const int64_t fa0 = read(p.mLApf1 - p.dApf1);
        const int64_t fa1 = read(p.mRApf1 - p.dApf1);
        const int64_t fb0 = read(p.mLApf2 - p.dApf2);
        const int64_t fb1 = read(p.mRApf2 - p.dApf2);
        // An extra of 4 samples is one 8-byte unit, so these results land one address past where
        // the m registers are read on this frame.
        write(p.mLSame, 4, a0);
        write(p.mRSame, 4, a1);
        write(p.mLDiff, 4, b0);
        write(p.mRDiff, 4, b1);
        // vApf1 with bit 15 and every bit above inverted
        const int64_t w = int32_t(p.vApf1) ^ ~int32_t(0x7FFF);
        write(p.mLApf1, 0, c0 - gain(fa0, p.vApf1));
        write(p.mRApf1, 0, c1 - gain(fa1, p.vApf1));
        write(p.mLApf2, 0, gain(c0, p.vApf1) - gain(fa0, w) - gain(fb0, p.vApf2));
        write(p.mRApf2, 0, gain(c1, p.vApf1) - gain(fa1, w) - gain(fb1, p.vApf2));
        const int32_t lvl = level();
        // Both all-pass outputs are summed, divided by 3 and scaled by level over 16384: a sum of
        // 3000 at level 16384 gives 1000, and at 32767 it gives 1999.
        const int32_t newLeft = ((read(p.mLApf1) + read(p.mLApf2)) / 3 * lvl) >> 14;
        const int32_t newRight = ((read(p.mRApf1) + read(p.mRApf2)) / 3 * lvl) >> 14;
        // The older pair is kept for the midpoint below and for the frames that skip the model.
        prevLeft_ = outLeft_;
        outLeft_ = newLeft;
        prevRight_ = outRight_;
        outRight_ = newRight;
        outLeft = prevLeft_ + (newLeft - prevLeft_) / 2;
        outRight = prevRight_ + (newRight - prevRight_) / 2;
        // cursor_ moves one sample per computed frame and goes back to start_ after sample
        // 0x3FFFF.
        if (++cursor_ > REVERB_WORK_SAMPLES - 1) cursor_ = start_;
    } else {
        outLeft = prevLeft_;
        outRight = prevRight_;
    }
    // Only the returned pair is silenced; the work area has been updated as usual.
    if (!audible) outLeft = outRight = 0;
}

void Reverb::process(int32_t (*frames)[2], int count, bool audible) {
    for (int i = 0; i < count; ++i) {
        // phase_ is incremented before the test, so from 0 the first frame of the first call
        // computes, and the count carries on across calls.
        ++phase_;
        int32_t outLeft, outRight;
        frame(frames[i][0], frames[i][1], (phase_ & 1) != 0, audible, outLeft, outRight);
        frames[i][0] += outLeft;
        frames[i][1] += outRight;
    }
}

}  // namespace vesk
