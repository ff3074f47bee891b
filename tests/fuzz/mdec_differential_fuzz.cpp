// The fast MDEC decoder against the plain one of the tests on the same
// bytes: the first 8 choose version, size and quantiser scale (as in
// mdec_bitstream_fuzz), the rest is the frame. Any differing sample stops
// the run.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "audio/movie/mdec_decoder.h"
#include "tests/audio/movie/mdec_plain_decoder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 8) return 0;
    static std::vector<uint8_t> fastLuma(vesk::MOVIE_LUMA_BYTES), fastChroma(vesk::MOVIE_CHROMA_BYTES);
    static std::vector<uint8_t> plainLuma(vesk::MOVIE_LUMA_BYTES), plainChroma(vesk::MOVIE_CHROMA_BYTES);
    auto u16 = [data](int i) { return int32_t(data[i] | data[i + 1] << 8); };
    const int32_t version = (data[0] & 1) ? 3 : 2;
    // Pictures up to 511 x 511 keep each input quick; the planes' edges are
    // mdec_bitstream_fuzz's. Only the rows they reach are set and compared.
    const int32_t width = u16(2) & 511, height = u16(4) & 511, quantScale = u16(6);
    const size_t lumaBytes = size_t(vesk::MOVIE_PLANE_WIDTH) * size_t(height);
    const size_t chromaBytes = size_t(vesk::MOVIE_PLANE_WIDTH) * size_t(height / 2);
    std::memset(fastLuma.data(), 0x5A, lumaBytes);
    std::memset(plainLuma.data(), 0x5A, lumaBytes);
    std::memset(fastChroma.data(), 0xA5, chromaBytes);
    std::memset(plainChroma.data(), 0xA5, chromaBytes);
    std::vector<uint8_t> stream(size - 8 + vesk::MDEC_STREAM_PADDING);
    vesk::decodeMdecFrame(data + 8, size - 8, version, width, height, quantScale, {fastLuma.data(), fastChroma.data()},
                          {stream.data(), stream.size()});
    plain_mdec::decodeFrame(data + 8, size - 8, version, width, height, quantScale,
                            {plainLuma.data(), plainChroma.data()});
    for (size_t i = 0; i < lumaBytes; ++i) {
        if (fastLuma[i] != plainLuma[i]) {
            std::fprintf(stderr, "luma (%zu, %zu): fast %d, plain %d (version %d, scale %d)\n", i % 1920, i / 1920,
                         fastLuma[i], plainLuma[i], version, quantScale);
            std::abort();
        }
    }
    for (size_t i = 0; i < chromaBytes; ++i) {
        if (fastChroma[i] != plainChroma[i]) {
            std::fprintf(stderr, "chroma (%zu, %zu): fast %d, plain %d (version %d, scale %d)\n", i % 1920, i / 1920,
                         fastChroma[i], plainChroma[i], version, quantScale);
            std::abort();
        }
    }
    return 0;
}
