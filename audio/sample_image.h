// RIFF WAVE images that game modules hand to playSample. The image lies in the
// module's memory and nothing but its RIFF size field bounds it, so the walk
// never reads past that end.
#pragma once

#include <cstdint>

namespace vesk {

// Positions are 24.8 fixed point in 32 bits, so a sample may hold at most this
// many samples; longer data is cut here.
constexpr uint32_t MAX_SAMPLE_COUNT = 0x7FFFFFFFu >> 8;

struct SampleData {
    const uint8_t* data;
    uint32_t sampleCount;
};

// Walks the chunks from byte 12 up to the first "data" chunk. A "fmt " chunk
// on the way updates rate and bits in place; without one the caller's values
// stay. False when the image is not RIFF, a "fmt " body is shorter than 16
// bytes, no "data" chunk lies inside the RIFF size, bits is neither 8 nor 16,
// or the data holds no whole sample.
bool findSampleData(const uint8_t* image, int32_t& rate, int32_t& bits, SampleData& out);

}  // namespace vesk
