// The enhanced movie source: an Ogg Theora file read with libogg and decoded
// with libtheora's legacy interface, timed in host ticks, the last frame due
// copied into the staging planes. Other logical streams in the file (the
// sound, say) are ignored: a movie's sound is a separate music track.
#pragma once

#include <cstdint>
#include <cstdio>

#include <ogg/ogg.h>
#include <theora/theora.h>

#include "audio/movie/movie_source.h"

namespace vesk {

// Bytes asked of the file at a time, and only when no packet is left.
constexpr int32_t THEORA_READ_CHUNK = 65536;

struct TheoraMovie {
    FILE* file;  // null while closed
    ogg_sync_state sync;
    ogg_page page;
    ogg_packet packet;
    ogg_stream_state stream;  // the logical stream that carries Theora
    theora_info info;
    theora_comment comment;
    theora_state decoder;  // all zero until theora_decode_init succeeds
    yuv_buffer frame;
    uint32_t frameWidth;   // the picture, cut to the planes
    uint32_t frameHeight;
    uint32_t pictureX;     // where the picture sits in the decoded frame
    uint32_t pictureY;
    // The accumulator counts ticks times unitsPerTick, and a frame costs
    // ticksPerFrame of those units: frames due = ticks x rate / 30, exactly.
    // Rates of a whole number of ticks per frame keep unitsPerTick 1.
    int32_t ticksPerFrame;
    int32_t unitsPerTick;
    int32_t tickAccumulator;
    bool hasStream;
    bool hasDecoder;
};

// A frame's cost and a tick's worth in accumulator units for a frame rate of
// numerator/denominator: the rate over the tick rate in lowest terms. A zero
// numerator or denominator plays a frame per tick; very slow rates are held
// to a minute per frame, and both terms to a size the i32 accumulator holds.
struct TheoraFrameTiming {
    int32_t ticksPerFrame;
    int32_t unitsPerTick;
};
TheoraFrameTiming theoraFrameTiming(uint32_t fpsNumerator, uint32_t fpsDenominator);

// Where a picture lies in a decoded frame; its chroma goes to 4:2:0 pairs
// (Cb low, Cr high) in rows of MOVIE_CHROMA_WIDTH, one pair for each 2 x 2
// luma pixels.
struct TheoraPictureRect {
    int32_t x, y, width, height;
};
// Each pair the mean of the chroma samples under its luma pixels: one, two
// or four distinct samples, whatever the layout and offset.
void averageTheoraChroma(const yuv_buffer& frame, const TheoraPictureRect& picture, uint16_t* pairs);
// The same pairs; 4:2:0 at an even offset, where each mean is of one
// sample, straight copied.
void copyTheoraChroma(const yuv_buffer& frame, const TheoraPictureRect& picture, uint16_t* pairs);

// 1 when the file holds a Theora stream whose decoder could be set up; else
// 0 with the source closed (and its picture size and timing as they were).
int32_t openTheoraMovie(TheoraMovie* movie, const char* relativePath);
// The same on a file already open; the movie owns it from here on.
int32_t openTheoraFile(TheoraMovie* movie, FILE* file);
// 1 for a decoded frame; 0 at the end or on an error, the source then closed.
int32_t decodeTheoraFrame(TheoraMovie* movie, int32_t copyWanted);
void closeTheoraMovie(TheoraMovie* movie);

// The player's view of a TheoraMovie.
class TheoraSource final : public MovieSource {
public:
    explicit TheoraSource(TheoraMovie& movie) : movie_(movie) {}
    bool open(const char* relativePath) override { return openTheoraMovie(&movie_, relativePath) != 0; }
    bool isOpen() const override { return movie_.file != nullptr; }
    void close() override { closeTheoraMovie(&movie_); }
    int32_t ticksPerFrame() const override { return movie_.ticksPerFrame; }
    int32_t tickAccumulator() const override { return movie_.tickAccumulator; }
    void addTicks(int32_t ticks) override {
        addSourceTicks(movie_.tickAccumulator, int64_t{ticks} * movie_.unitsPerTick);
    }
    bool advanceFrame(bool copyWanted) override { return decodeTheoraFrame(&movie_, copyWanted) != 0; }
    int32_t pictureWidth() const override { return int32_t(movie_.frameWidth); }
    int32_t pictureHeight() const override { return int32_t(movie_.frameHeight); }

private:
    TheoraMovie& movie_;
};

}  // namespace vesk
