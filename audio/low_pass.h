// 32-frame moving-average low-pass filter over the mixed sound effects.
#pragma once

#include <cstdint>

namespace vesk {

constexpr int LOWPASS_TAPS = 32;

struct LowPassState {
    int32_t filterEnabled;  // written by setAudioFilter on the main thread
    int32_t historyLeft[LOWPASS_TAPS];
    int32_t historyRight[LOWPASS_TAPS];
    int32_t sumLeft, sumRight;
    int32_t historyIndex;
};

// The history always takes the frames, so switching the filter on starts
// smoothly; they are replaced by the 32-frame means only when apply is set.
void lowPassStep(LowPassState& s, int32_t (*frames)[2], int count, bool apply);

}  // namespace vesk
