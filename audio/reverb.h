// Reverb after the PlayStation SPU's reverb unit: its 32-register layout, seven
// of its presets, run at half the output rate over a 512 KiB work area.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>

namespace vesk {

// The SPU's reverb registers in their documented order. d and m registers are
// work-area addresses in 8-byte units, v registers signed 1.15 gains.
struct ReverbPreset {
    int16_t dApf1, dApf2, vIir, vComb1, vComb2, vComb3, vComb4, vWall, vApf1, vApf2;
    int16_t mLSame, mRSame, mLComb1, mRComb1, mLComb2, mRComb2, dLSame, dRSame;
    int16_t mLDiff, mRDiff, mLComb3, mRComb3, mLComb4, mRComb4, dLDiff, dRDiff;
    int16_t mLApf1, mRApf1, mLApf2, mRApf2, vLIn, vRIn;
};
static_assert(sizeof(ReverbPreset) == 64);

constexpr int REVERB_PRESET_COUNT = 7;
constexpr int32_t REVERB_WORK_SAMPLES = 0x40000;
constexpr int32_t REVERB_LEVELS[5] = {0, 4096, 6144, 16384, 32767};
// Off, room, studio small, medium and large, hall, space echo.
extern const ReverbPreset REVERB_PRESETS[REVERB_PRESET_COUNT];
// First used work-area address of each preset, in 8-byte units.
extern const uint16_t REVERB_WORK_START[REVERB_PRESET_COUNT];

class Reverb {
public:
    // n limited to 0..4; returns the level chosen.
    int32_t setLevel(int32_t n);
    int32_t level() const { return level_.load(std::memory_order_relaxed); }
    // Under the audio lock. Same index again or one outside 0..6: nothing.
    void setPreset(uint16_t preset);
    bool active() const { return preset_ != nullptr; }
    // One output frame; the model itself runs only when compute is set. Its
    // outputs are heard only when audible, but it runs either way.
    void frame(int32_t left, int32_t right, bool compute, bool audible, int32_t& outLeft, int32_t& outRight);
    // Every frame of a mix: runs the model on every second frame (the phase
    // carries over between buffers) and adds the outputs to the frames.
    void process(int32_t (*frames)[2], int count, bool audible);
    void clearWorkArea() { work_.fill(0); }

private:
    int32_t index(int32_t reg, int32_t extra) const;
    int32_t read(int32_t reg) const { return work_[index(reg, 0)]; }
    void write(int32_t reg, int32_t extra, int64_t value);

    const ReverbPreset* preset_ = nullptr;
    uint16_t presetIndex_ = 0xFFFF;
    std::atomic<int32_t> level_{0};
    int32_t start_ = 0;
    int32_t cursor_ = 0;
    int32_t outLeft_ = 0, outRight_ = 0;
    int32_t prevLeft_ = 0, prevRight_ = 0;
    uint32_t phase_ = 0;
    std::array<int16_t, REVERB_WORK_SAMPLES> work_{};
};

}  // namespace vesk
