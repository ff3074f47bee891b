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
    uint32_t frameWidth;
    uint32_t frameHeight;
    int32_t ticksPerFrame;
    int32_t tickAccumulator;
    bool hasStream;
    bool hasDecoder;
};

// Ticks per frame for a frame rate of numerator/denominator. Rates above the
// tick rate (and a zero numerator) give 1, a frame per tick; very slow rates
// are held to a minute per frame so the accumulator cannot overflow.
int32_t theoraTicksPerFrame(uint32_t fpsNumerator, uint32_t fpsDenominator);

// 1 when a Theora stream was found (with or without a working decoder), 0
// when the file does not open or holds none (the source is then closed).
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
    void addTicks(int32_t ticks) override { addSourceTicks(movie_.tickAccumulator, ticks); }
    bool advanceFrame(bool copyWanted) override { return decodeTheoraFrame(&movie_, copyWanted) != 0; }
    int32_t pictureWidth() const override { return int32_t(movie_.frameWidth); }
    int32_t pictureHeight() const override { return int32_t(movie_.frameHeight); }

private:
    TheoraMovie& movie_;
};

}  // namespace vesk
