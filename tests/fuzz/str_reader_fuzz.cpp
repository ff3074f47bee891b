// Arbitrary bytes as an STR movie: opened from memory and played through to
// its end in uneven tick steps, every copied frame decoded.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "audio/movie/str_source.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static auto movie = std::make_unique<vesk::StrMovie>();
    static std::vector<uint8_t> luma(vesk::MOVIE_LUMA_BYTES), chroma(vesk::MOVIE_CHROMA_BYTES);
    *movie = {};
    if (!vesk::strOpenMemory(movie.get(), data, size)) return 0;
    for (int32_t step = 1; step < 1000; ++step) {
        int32_t frames = vesk::strAdvance(movie.get(), step % 3, step & 1);
        if (frames < 0) break;
        if (frames > 0) vesk::strDecodeFrame(movie.get(), {luma.data(), chroma.data()});
    }
    vesk::strClose(movie.get());
    return 0;
}
