// Arbitrary MDEC bitstreams: the first 8 bytes choose version, size and
// quantiser scale (as a frame's chunk header would), the rest is the data.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "audio/movie/mdec_decoder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 8) return 0;
    static std::vector<uint8_t> luma(vesk::MOVIE_LUMA_BYTES), chroma(vesk::MOVIE_CHROMA_BYTES);
    // Just large enough, so ASan sees a read past the padding.
    std::vector<uint8_t> stream(size - 8 + vesk::MDEC_STREAM_PADDING);
    auto u16 = [data](int i) { return int32_t(data[i] | data[i + 1] << 8); };
    int32_t version = (data[0] & 1) ? 3 : 2;
    int32_t width = u16(2), height = u16(4), quantScale = u16(6);
    vesk::decodeMdecFrame(data + 8, size - 8, version, width, height, quantScale, {luma.data(), chroma.data()},
                          {stream.data(), stream.size()});
    return 0;
}
