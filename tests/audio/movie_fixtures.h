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

// ffmpeg's yuv420p frames of a w x h picture.
struct Reference {
    int32_t width, height;
    std::vector<uint8_t> bytes;
    size_t frameBytes() const { return size_t(width) * height + 2 * size_t((width + 1) / 2) * ((height + 1) / 2); }
    size_t frames() const { return bytes.size() / frameBytes(); }
    const uint8_t* luma(size_t frame) const { return bytes.data() + frame * frameBytes(); }
    const uint8_t* cb(size_t frame) const { return luma(frame) + size_t(width) * height; }
    const uint8_t* cr(size_t frame) const { return cb(frame) + size_t((width + 1) / 2) * ((height + 1) / 2); }
};

// Mismatches between the planes and reference frame `frame`, over the part
// of the picture the planes hold; 0 when they agree byte for byte.
inline int planeMismatches(const Reference& ref, size_t frame) {
    using namespace vesk;
    int bad = 0;
    int32_t w = std::min(ref.width, MOVIE_PLANE_WIDTH), h = std::min(ref.height, MOVIE_PLANE_HEIGHT);
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) bad += movieLumaPlane[y][x] != ref.luma(frame)[y * ref.width + x];
    int32_t cw = (ref.width + 1) / 2;
    for (int32_t y = 0; y < h / 2; ++y)
        for (int32_t x = 0; x < w / 2; ++x) {
            uint16_t want = uint16_t(ref.cr(frame)[y * cw + x] << 8 | ref.cb(frame)[y * cw + x]);
            bad += movieChromaPlane[y][x] != want;
        }
    return bad;
}

}  // namespace movie_fixtures
