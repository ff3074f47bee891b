// What the movie player needs from each of its two sources: the Ogg Theora
// file (enhanced) and the STR sector file (classic). Both advance on the host
// tick clock; only the active one copies pictures into the staging planes.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>

namespace vesk {

// A movie file's path below the game's folder, as the sources build it.
constexpr size_t MOVIE_PATH_BYTES = 256;

class MovieSource {
public:
    virtual ~MovieSource() = default;

    // relativePath is below the running game's folder. True when the source
    // is open afterwards.
    virtual bool open(const char* relativePath) = 0;
    virtual bool isOpen() const = 0;
    // Harmless when closed.
    virtual void close() = 0;

    // What a frame costs and what has been gathered, both in the source's
    // own accumulator units (host ticks, or a fraction of one); the cost is
    // at least 1 while open and may change with every frame read.
    virtual int32_t ticksPerFrame() const = 0;
    virtual int32_t tickAccumulator() const = 0;
    virtual void addTicks(int32_t ticks) = 0;
    // Spends one frame's ticks and moves on one frame; copies the picture
    // into the planes when copyWanted is set and this is the last frame due.
    // False at the end of the movie or on an error.
    virtual bool advanceFrame(bool copyWanted) = 0;

    // Size of the picture the source delivers; width 0 while none is known.
    virtual int32_t pictureWidth() const = 0;
    virtual int32_t pictureHeight() const = 0;
};

// Adds ticks (or units) to a source's accumulator, held at the i32 range: a caller that
// stalls for long must not wrap it negative and stop the movie.
inline void addSourceTicks(int32_t& accumulator, int64_t ticks) {
    accumulator = int32_t(std::clamp<int64_t>(int64_t{accumulator} + ticks, INT32_MIN, INT32_MAX));
}

}  // namespace vesk
