#include "audio/sample_image.h"

#include <algorithm>
#include <cstring>

namespace vesk {

static uint32_t readU32(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

bool findSampleData(const uint8_t* image, int32_t& rate, int32_t& bits, SampleData& out) {
    if (std::memcmp(image, "RIFF", 4) != 0) return false;
    // All offsets in 64 bits: a chunk size near 4 GiB must not wrap round.
    const uint64_t riffEnd = uint64_t(readU32(image + 4)) + 8;
    uint64_t pos = 12;
    while (pos + 8 <= riffEnd) {
        const uint8_t* chunk = image + pos;
        const uint64_t body = pos + 8;
        const uint64_t size = readU32(chunk + 4);
        if (std::memcmp(chunk, "fmt ", 4) == 0) {
            if (size < 16 || body + 16 > riffEnd) return false;
            rate = int32_t(readU32(image + body + 4));
            bits = int32_t(image[body + 14]) | int32_t(image[body + 15]) << 8;
        } else if (std::memcmp(chunk, "data", 4) == 0) {
            // Any other depth is refused rather than read as unsigned bytes:
            // 24 or 32 bits would play as noise of the wrong length, and 0
            // would divide the count by zero.
            if (bits != 8 && bits != 16) return false;
            const uint64_t bytes = std::min(size, riffEnd - body);
            const uint64_t count = std::min<uint64_t>(bytes * 8 / uint64_t(bits), MAX_SAMPLE_COUNT);
            if (count == 0) return false;
            out = {image + body, uint32_t(count)};
            return true;
        }
        pos = body + size;  // no pad byte after an odd size
    }
    return false;
}

}  // namespace vesk
