#include "audio/movie/theora_source.h"

#include <algorithm>
#include <cstring>
#include <numeric>

#include <emmintrin.h>

#include "audio/movie/movie_planes.h"
#include "host/clock.h"
#include "host/game_paths.h"

namespace vesk {

namespace {

constexpr int64_t MAX_TICKS_PER_FRAME = int64_t{TICKS_PER_SECOND} * 60;
constexpr uint64_t MAX_TIMING_TERM = uint64_t{1} << 20;

// Appends up to one chunk of the file to the sync state; the count read.
size_t readChunk(TheoraMovie* m) {
    char* buffer = ogg_sync_buffer(&m->sync, THEORA_READ_CHUNK);
    if (!buffer) return 0;
    size_t got = std::fread(buffer, 1, THEORA_READ_CHUNK, m->file);
    ogg_sync_wrote(&m->sync, long(got));
    return got;
}

// Looks at the beginning-of-stream pages for the first one whose first
// packet is a Theora header; stops at the first other page or the end.
void findTheoraStream(TheoraMovie* m) {
    for (;;) {
        if (readChunk(m) == 0) return;
        while (ogg_sync_pageout(&m->sync, &m->page) > 0) {
            if (!ogg_page_bos(&m->page)) {
                if (m->hasStream) ogg_stream_pagein(&m->stream, &m->page);
                return;
            }
            ogg_stream_state trial;
            if (ogg_stream_init(&trial, ogg_page_serialno(&m->page)) != 0) continue;
            ogg_stream_pagein(&trial, &m->page);
            bool taken = false;
            if (!m->hasStream && ogg_stream_packetout(&trial, &m->packet) == 1 &&
                theora_decode_header(&m->info, &m->comment, &m->packet) >= 0) {
                m->stream = trial;
                m->hasStream = true;
                taken = true;
            }
            if (!taken) ogg_stream_clear(&trial);
        }
    }
}

// The second and third headers; the count of headers accepted in all.
int readRemainingHeaders(TheoraMovie* m) {
    int headers = 1;
    while (headers < 3) {
        int got = ogg_stream_packetout(&m->stream, &m->packet);
        if (got < 0) break;
        if (got > 0) {
            if (theora_decode_header(&m->info, &m->comment, &m->packet) < 0) break;
            ++headers;
            continue;
        }
        if (ogg_sync_pageout(&m->sync, &m->page) > 0) {
            ogg_stream_pagein(&m->stream, &m->page);
        } else if (readChunk(m) == 0) {
            break;
        }
    }
    return headers;
}

// The next packet of the Theora stream. Pages already in the sync state go
// first: a short file is read whole by the first chunk, and reading again
// would only find its end.
bool nextPacket(TheoraMovie* m) {
    while (ogg_stream_packetout(&m->stream, &m->packet) != 1) {
        if (ogg_sync_pageout(&m->sync, &m->page) > 0) {
            ogg_stream_pagein(&m->stream, &m->page);
        } else if (readChunk(m) == 0) {
            return false;
        }
    }
    return true;
}

// The frameWidth x frameHeight picture at the stream's picture offset into
// the planes, cut to what both the decoded frame and the planes hold.
void copyFrame(const TheoraMovie* m) {
    const yuv_buffer& f = m->frame;
    const int64_t frameW = std::max(f.y_width, 0), frameH = std::max(f.y_height, 0);
    const int32_t x0 = int32_t(std::min<int64_t>(m->pictureX, frameW));
    const int32_t y0 = int32_t(std::min<int64_t>(m->pictureY, frameH));
    const int32_t width = int32_t(std::min<int64_t>({m->frameWidth, frameW - x0, MOVIE_PLANE_WIDTH}));
    const int32_t height = int32_t(std::min<int64_t>({m->frameHeight, frameH - y0, MOVIE_PLANE_HEIGHT}));
    for (int32_t j = 0; j < height; ++j) {
        std::memcpy(movieLumaPlane[j], f.y + ptrdiff_t(y0 + j) * f.y_stride + x0, size_t(width));
    }
    copyTheoraChroma(f, {x0, y0, width, height}, &movieChromaPlane[0][0]);
}

// Whether chroma sits at half the luma size both ways (subsampled planes are
// half the luma size; anything else is full size).
int32_t subsampledX(const yuv_buffer& f) { return f.uv_width < f.y_width ? 1 : 0; }
int32_t subsampledY(const yuv_buffer& f) { return f.uv_height < f.y_height ? 1 : 0; }

// False when the picture's chroma is not all inside the planes of f.
bool chromaFits(const yuv_buffer& f, const TheoraPictureRect& r) {
    if (r.width < 2 || r.height < 2) return false;
    return ((r.x + r.width - 1) >> subsampledX(f)) < f.uv_width &&
           ((r.y + r.height - 1) >> subsampledY(f)) < f.uv_height;
}

}  // namespace

void averageTheoraChroma(const yuv_buffer& f, const TheoraPictureRect& r, uint16_t* pairs) {
    if (!chromaFits(f, r)) return;
    const int32_t sx = subsampledX(f), sy = subsampledY(f);
    const unsigned char* u = f.u;
    const unsigned char* v = f.v;
    for (int32_t j = 0; j < r.height / 2; ++j) {
        const ptrdiff_t r0 = ptrdiff_t((r.y + 2 * j) >> sy) * f.uv_stride;
        const ptrdiff_t r1 = ptrdiff_t((r.y + 2 * j + 1) >> sy) * f.uv_stride;
        uint16_t* row = pairs + ptrdiff_t(j) * MOVIE_CHROMA_WIDTH;
        for (int32_t i = 0; i < r.width / 2; ++i) {
            const ptrdiff_t c0 = (r.x + 2 * i) >> sx, c1 = (r.x + 2 * i + 1) >> sx;
            unsigned cb = (u[r0 + c0] + u[r0 + c1] + u[r1 + c0] + u[r1 + c1] + 2) >> 2;
            unsigned cr = (v[r0 + c0] + v[r0 + c1] + v[r1 + c0] + v[r1 + c1] + 2) >> 2;
            row[i] = uint16_t(cr << 8 | cb);
        }
    }
}

void copyTheoraChroma(const yuv_buffer& f, const TheoraPictureRect& r, uint16_t* pairs) {
    // 4:2:0 at an even offset: each pair lies over one Cb and one Cr sample,
    // whose mean is itself, so the rows are interleaved as they are.
    if (!(subsampledX(f) && subsampledY(f) && r.x % 2 == 0 && r.y % 2 == 0)) {
        averageTheoraChroma(f, r, pairs);
        return;
    }
    if (!chromaFits(f, r)) return;
    const int32_t count = r.width / 2;
    for (int32_t j = 0; j < r.height / 2; ++j) {
        const ptrdiff_t at = ptrdiff_t(r.y / 2 + j) * f.uv_stride + r.x / 2;
        const unsigned char* u = f.u + at;
        const unsigned char* v = f.v + at;
        uint8_t* row = reinterpret_cast<uint8_t*>(pairs + ptrdiff_t(j) * MOVIE_CHROMA_WIDTH);
        int32_t i = 0;
        for (; i + 16 <= count; i += 16) {
            const __m128i cb = _mm_loadu_si128(reinterpret_cast<const __m128i*>(u + i));
            const __m128i cr = _mm_loadu_si128(reinterpret_cast<const __m128i*>(v + i));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(row + 2 * i), _mm_unpacklo_epi8(cb, cr));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(row + 2 * i + 16), _mm_unpackhi_epi8(cb, cr));
        }
        for (; i < count; ++i) {
            row[2 * i] = u[i];
            row[2 * i + 1] = v[i];
        }
    }
}

TheoraFrameTiming theoraFrameTiming(uint32_t fpsNumerator, uint32_t fpsDenominator) {
    if (fpsNumerator == 0 || fpsDenominator == 0) return {1, 1};
    // A frame lasts denominator / numerator seconds: with a tick worth
    // numerator units, a frame costs denominator x 30 of them.
    uint64_t cost = uint64_t{fpsDenominator} * TICKS_PER_SECOND, value = fpsNumerator;
    uint64_t common = std::gcd(cost, value);
    cost /= common;
    value /= common;
    if (cost > uint64_t(MAX_TICKS_PER_FRAME) * value) return {int32_t(MAX_TICKS_PER_FRAME), 1};
    // Odd rates with large terms: the larger one becomes 2^20 and the other
    // is rounded to match, which keeps the rate to a part in 2^15 or better.
    if (cost > MAX_TIMING_TERM || value > MAX_TIMING_TERM) {
        uint64_t larger = std::max(cost, value);
        cost = std::max<uint64_t>((cost * MAX_TIMING_TERM + larger / 2) / larger, 1);
        value = std::max<uint64_t>((value * MAX_TIMING_TERM + larger / 2) / larger, 1);
    }
    return {int32_t(cost), int32_t(value)};
}

int32_t openTheoraMovie(TheoraMovie* movie, const char* relativePath) {
    char path[MOVIE_PATH_BYTES] = {};
    if (!buildGamePath(relativePath, path, sizeof path)) return 0;
    FILE* file = std::fopen(path, "rb");
    if (!file) return 0;
    return openTheoraFile(movie, file);
}

int32_t openTheoraFile(TheoraMovie* movie, FILE* file) {
    // An earlier movie left open would leak its file and library state.
    closeTheoraMovie(movie);
    TheoraMovie* m = movie;
    m->file = file;
    std::memset(&m->decoder, 0, sizeof m->decoder);
    std::memset(&m->stream, 0, sizeof m->stream);
    std::memset(&m->frame, 0, sizeof m->frame);
    m->hasStream = false;
    m->hasDecoder = false;
    theora_info_init(&m->info);
    theora_comment_init(&m->comment);
    ogg_sync_init(&m->sync);

    findTheoraStream(m);
    if (!m->hasStream) {
        closeTheoraMovie(m);
        return 0;
    }
    int headers = readRemainingHeaders(m);
    if (headers < 3 || theora_decode_init(&m->decoder, &m->info) != 0) {
        // Counting it open would end a good classic movie at its first frame.
        closeTheoraMovie(m);
        return 0;
    }
    m->hasDecoder = true;
    // Pictures larger than the planes are cut to them.
    m->frameWidth = std::min<uint32_t>(m->info.frame_width, MOVIE_PLANE_WIDTH);
    m->frameHeight = std::min<uint32_t>(m->info.frame_height, MOVIE_PLANE_HEIGHT);
    m->pictureX = m->info.offset_x;
    m->pictureY = m->info.offset_y;
    TheoraFrameTiming timing = theoraFrameTiming(m->info.fps_numerator, m->info.fps_denominator);
    m->ticksPerFrame = timing.ticksPerFrame;
    m->unitsPerTick = timing.unitsPerTick;
    // The first updateMovie then shows the first frame at once.
    m->tickAccumulator = m->ticksPerFrame;
    return 1;
}

int32_t decodeTheoraFrame(TheoraMovie* movie, int32_t copyWanted) {
    TheoraMovie* m = movie;
    if (!m->file) return 0;
    m->tickAccumulator -= m->ticksPerFrame;
    bool copy = copyWanted && m->tickAccumulator < m->ticksPerFrame;
    if (!nextPacket(m) || !m->hasDecoder || theora_decode_packetin(&m->decoder, &m->packet) < 0) {
        closeTheoraMovie(m);
        return 0;
    }
    if (copy && theora_decode_YUVout(&m->decoder, &m->frame) == 0) copyFrame(m);
    return 1;
}

void closeTheoraMovie(TheoraMovie* movie) {
    TheoraMovie* m = movie;
    if (!m->file) return;
    theora_comment_clear(&m->comment);
    theora_info_clear(&m->info);
    if (m->hasDecoder) theora_clear(&m->decoder);
    std::memset(&m->comment, 0, sizeof m->comment);
    std::memset(&m->info, 0, sizeof m->info);
    std::memset(&m->decoder, 0, sizeof m->decoder);
    if (m->hasStream) ogg_stream_clear(&m->stream);
    ogg_sync_clear(&m->sync);
    std::fclose(m->file);
    m->file = nullptr;
    m->hasStream = false;
    m->hasDecoder = false;
}

}  // namespace vesk
