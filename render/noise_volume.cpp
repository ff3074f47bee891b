#include "render/noise_volume.h"

#include <cstdio>
#include <cstring>

namespace vesk {

size_t readNoiseVolume(const char* path, uint8_t* buffer, size_t capacity) {
    size_t got = 0;
    if (std::FILE* f = std::fopen(path, "rb")) {
        // Read until the end or the buffer is full; no size is taken from a
        // 32-bit file position.
        while (got < capacity) {
            size_t n = std::fread(buffer + got, 1, capacity - got, f);
            if (n == 0) break;
            got += n;
        }
        std::fclose(f);
    }
    if (got < NOISE_VOLUME_BYTES) std::memset(buffer + got, 0, NOISE_VOLUME_BYTES - got);
    return got;
}

}  // namespace vesk
