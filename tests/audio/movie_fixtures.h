// Reads the Ogg Theora fixtures that make_movie_fixtures.sh writes at test
// time, and ffmpeg's decode of each, frame by frame.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "audio/movie/movie_planes.h"

namespace movie_fixtures {

inline std::string path(const char* name) { return std::string(MOVIE_FIXTURE_DIR) + "/" + name; }

inline std::vector<uint8_t> readAll(const std::string& file) {
    std::vector<uint8_t> bytes;
    if (FILE* f = std::fopen(file.c_str(), "rb")) {
        uint8_t buffer[65536];
        size_t got;
        while ((got = std::fread(buffer, 1, sizeof buffer, f)) > 0) bytes.insert(bytes.end(), buffer, buffer + got);
        std::fclose(f);
    }
    return bytes;
}

// ffmpeg's frames of a w x h picture, planar, with chroma planes subsampled
// by 2 horizontally when sx is 1 and vertically when sy is 1.
struct Reference {
    int32_t width, height;
    std::vector<uint8_t> bytes;
    int32_t sx = 1, sy = 1;
    int32_t chromaWidth() const { return (width + sx) >> sx; }
    int32_t chromaHeight() const { return (height + sy) >> sy; }
    size_t frameBytes() const { return size_t(width) * height + 2 * size_t(chromaWidth()) * chromaHeight(); }
    size_t frames() const { return bytes.size() / frameBytes(); }
    const uint8_t* luma(size_t frame) const { return bytes.data() + frame * frameBytes(); }
    const uint8_t* cb(size_t frame) const { return luma(frame) + size_t(width) * height; }
    const uint8_t* cr(size_t frame) const { return cb(frame) + size_t(chromaWidth()) * chromaHeight(); }
    // The 4:2:0 sample over luma pixels 2x..2x+1 of rows 2y..2y+1: the mean of
    // the distinct chroma samples there, rounded to nearest.
    uint8_t mean(const uint8_t* plane, int32_t x, int32_t y) const {
        int32_t c0 = (2 * x) >> sx, c1 = (2 * x + 1) >> sx, r0 = (2 * y) >> sy, r1 = (2 * y + 1) >> sy;
        int32_t sum = 0, n = 0;
        for (int32_t r = r0; r <= r1; ++r)
            for (int32_t c = c0; c <= c1; ++c) sum += plane[r * chromaWidth() + c], ++n;
        return uint8_t((sum + n / 2) / n);
    }
};

// Mismatches between the planes and reference frame `frame`, over the part
// of the picture the planes hold; 0 when they agree byte for byte.
inline int planeMismatches(const Reference& ref, size_t frame) {
    using namespace vesk;
    int bad = 0;
    int32_t w = std::min(ref.width, MOVIE_PLANE_WIDTH), h = std::min(ref.height, MOVIE_PLANE_HEIGHT);
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) bad += movieLumaPlane[y][x] != ref.luma(frame)[y * ref.width + x];
    for (int32_t y = 0; y < h / 2; ++y)
        for (int32_t x = 0; x < w / 2; ++x) {
            uint16_t want = uint16_t(ref.mean(ref.cr(frame), x, y) << 8 | ref.mean(ref.cb(frame), x, y));
            bad += movieChromaPlane[y][x] != want;
        }
    return bad;
}

}  // namespace movie_fixtures
