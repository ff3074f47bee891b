/*
 * Keeps a running sum per channel over a 32-slot ring: each frame adds its value and drops the one
 * it overwrites, and the mask wrap needs LOWPASS_TAPS a power of two.
 */
#include "audio/low_pass.h"

namespace vesk {

void lowPassStep(LowPassState& s, int32_t (*frames)[2], int count, bool apply) {
    for (int n = 0; n < count; ++n) {
        const int i = s.historyIndex;
        s.sumLeft += frames[n][0] - s.historyLeft[i];
        s.sumRight += frames[n][1] - s.historyRight[i];
        s.historyLeft[i] = frames[n][0];
        s.historyRight[i] = frames[n][1];
        s.historyIndex = (i + 1) & (LOWPASS_TAPS - 1);
        if (apply) {
            frames[n][0] = s.sumLeft / LOWPASS_TAPS;
            frames[n][1] = s.sumRight / LOWPASS_TAPS;
        }
    }
}

}  // namespace vesk
