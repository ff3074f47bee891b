// Arbitrary bytes as an Ogg Theora movie: open, then decode every frame with
// the copy into the staging planes wanted.
#include <cstdio>

#include "audio/movie/theora_source.h"

using namespace vesk;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    FILE* file = fmemopen(const_cast<uint8_t*>(data), size, "rb");
    if (!file) return 0;
    static TheoraMovie movie;
    if (openTheoraFile(&movie, file)) {
        // Every packet is at least a byte of the input, so this ends.
        for (size_t frame = 0; frame <= size && decodeTheoraFrame(&movie, 1); ++frame) movie.tickAccumulator = movie.ticksPerFrame;
    }
    closeTheoraMovie(&movie);
    return 0;
}
