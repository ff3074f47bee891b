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
    // Pictures up to 255 x 255 keep each input quick; the planes' edges are
    // mdec_bitstream_fuzz's. Only the picture's rows and columns are set and
    // compared.
    const int32_t width = u16(2) & 255, height = u16(4) & 255, quantScale = u16(6);
    const size_t stride = vesk::MOVIE_PLANE_WIDTH;
    for (int32_t row = 0; row < height; ++row) {
        std::memset(&fastLuma[row * stride], 0x5A, size_t(width));
        std::memset(&plainLuma[row * stride], 0x5A, size_t(width));
    }
    for (int32_t row = 0; row < height / 2; ++row) {
        std::memset(&fastChroma[row * stride], 0xA5, size_t(width));
        std::memset(&plainChroma[row * stride], 0xA5, size_t(width));
    }
    std::vector<uint8_t> stream(size - 8 + vesk::MDEC_STREAM_PADDING);
    vesk::decodeMdecFrame(data + 8, size - 8, version, width, height, quantScale, {fastLuma.data(), fastChroma.data()},
                          {stream.data(), stream.size()});
    plain_mdec::decodeFrame(data + 8, size - 8, version, width, height, quantScale,
                            {plainLuma.data(), plainChroma.data()});
    auto compare = [&](const char* plane, const std::vector<uint8_t>& fast, const std::vector<uint8_t>& plain,
                       int32_t rows) {
        for (int32_t row = 0; row < rows; ++row) {
            const size_t at = size_t(row) * stride;
            if (std::memcmp(&fast[at], &plain[at], size_t(width)) == 0) continue;
            for (int32_t x = 0; x < width; ++x) {
                if (fast[at + size_t(x)] == plain[at + size_t(x)]) continue;
                std::fprintf(stderr, "%s byte (%d, %d): fast %d, plain %d (version %d, scale %d)\n", plane, x, row,
                             fast[at + size_t(x)], plain[at + size_t(x)], version, quantScale);
                std::abort();
            }
        }
    };
    compare("luma", fastLuma, plainLuma, height);
    compare("chroma", fastChroma, plainChroma, height / 2);
    return 0;
}
