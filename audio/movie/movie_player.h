// The movie player behind openMovie, updateMovie, drawMovie and closeMovie:
// two versions of each movie opened side by side and advanced together on
// the tick clock; the enhanced one shows while FLAG_HD_MODE is set or the
// classic file is missing. Everything it calls outside goes through the
// HostContext slots, so tests can drive it with fakes.
#pragma once

#include <cstdint>

#include "audio/movie/movie_source.h"

namespace vesk {

struct HostContext;

// Rows of black band cut from the top and bottom of the first game's classic movies.
constexpr int32_t CLASSIC_BAND_ROWS = 44;
constexpr int32_t MOVIE_NAME_MIN = 4;
constexpr int32_t MOVIE_NAME_MAX = 35;
constexpr int32_t MOVIE_DRAW_TYPE = 73;
constexpr int32_t MOVIE_LUMA_SLOT = 12;
constexpr int32_t MOVIE_CHROMA_SLOT = 13;

// Vertex format 0, as the movie quad fills it.
struct MovieVertex {
    float position[3];
    uint8_t extra[4];
    int16_t normal[4];
    int16_t texCoord[4];
    uint8_t light[4];
    uint8_t color[4];
};
static_assert(sizeof(MovieVertex) == 40);

class MoviePlayer {
public:
    // serviceAudio, when set, is called at every turn of update's wait for
    // the next frame: the sound device's requests for buffers arrive as
    // window messages, which nothing else answers while a module waits there.
    MoviePlayer(HostContext& c, MovieSource& enhanced, MovieSource& classic, void (*resetAudio)(),
                void (*serviceAudio)() = nullptr)
        : c_(c), enhanced_(enhanced), classic_(classic), resetAudio_(resetAudio), serviceAudio_(serviceAudio) {}

    int32_t open(const char* name);
    int32_t update();
    void draw();
    void close();

private:
    bool enhancedActive() const;

    HostContext& c_;
    MovieSource& enhanced_;
    MovieSource& classic_;
    void (*resetAudio_)();
    void (*serviceAudio_)();
};

}  // namespace vesk
