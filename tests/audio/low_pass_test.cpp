// The low-pass filter: a 32-frame moving sum divided by 32.
#include <gtest/gtest.h>

#include <random>

#include "audio/low_pass.h"

namespace vesk {
namespace {

// Feeds 5000 random stereo frames through lowPassStep in pieces whose lengths follow n = n*3 %
// 1000 + 1, then checks each output against a direct sum over the last 32 inputs.
TEST(LowPass, AppliedItIsTheMeanOfTheLast32FramesAcrossCalls) {
    std::mt19937 rng(7);
    std::uniform_int_distribution<int32_t> d(-100000, 100000);
    std::vector<int32_t> left(5000), right(5000);
    for (auto& v : left) v = d(rng);
    for (auto& v : right) v = d(rng);
    // Zero-initialized state acts as 32 frames of silence, so the early frames sum fewer than 32
    // inputs but still divide by 32.
    LowPassState s{};
    std::vector<int32_t> frames(2 * left.size());
    for (size_t i = 0; i < left.size(); ++i) frames[2 * i] = left[i], frames[2 * i + 1] = right[i];
    // Uneven pieces: the history carries over between buffers.
    for (size_t at = 0, n = 7; at < left.size(); at += n, n = n * 3 % 1000 + 1)
        lowPassStep(s, reinterpret_cast<int32_t(*)[2]>(&frames[2 * at]), int(std::min(n, left.size() - at)), true);
    for (size_t i = 0; i < left.size(); ++i) {
        int64_t sumL = 0, sumR = 0;
        for (size_t k = i >= 31 ? i - 31 : 0; k <= i; ++k) sumL += left[k], sumR += right[k];
        // The reference uses C++ division, which truncates toward zero, so for negative sums the
        // filter must round the same way, e.g. -33/32 gives -1.
        ASSERT_EQ(sumL / 32, frames[2 * i]) << i;
        ASSERT_EQ(sumR / 32, frames[2 * i + 1]) << i;
    }
}

TEST(LowPass, BypassedItLeavesFramesButKeepsTheHistory) {
    LowPassState s{};
    int32_t frames[40][2];
    for (int i = 0; i < 40; ++i) frames[i][0] = frames[i][1] = 1000 + i;
    lowPassStep(s, frames, 40, false);
    for (int i = 0; i < 40; ++i) ASSERT_EQ(1000 + i, frames[i][0]);
    // Switched on, the first frame already averages the 31 before it.
    int32_t next[1][2] = {{-70, -70}};
    lowPassStep(s, next, 1, true);
    // The window holds the 31 earlier frames 9..39 plus the new -70, all divided by 32.
    int32_t sum = -70;
    for (int i = 9; i < 40; ++i) sum += 1000 + i;
    EXPECT_EQ(sum / 32, next[0][0]);
}

TEST(LowPass, ConstantInputComesOutUnchangedAfter32Frames) {
    for (int32_t c : {12345, -777, 1}) {
        LowPassState s{};
        int32_t frames[64][2];
        for (auto& f : frames) f[0] = f[1] = c;
        lowPassStep(s, frames, 64, true);
        // From frame 31 on, the window holds 32 copies of c, so the sum divides back to c exactly.
        for (int i = 31; i < 64; ++i) EXPECT_EQ(c, frames[i][0]);
        // Frame 0 has only itself in the window: 12345/32 = 385, -777/32 = -24, 1/32 = 0.
        EXPECT_EQ(c / 32, frames[0][0]);
    }
}

}  // namespace
}  // namespace vesk
