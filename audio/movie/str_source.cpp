#include "audio/movie/str_source.h"

#include <algorithm>
#include <climits>
#include <cstring>

#include "audio/movie/mdec_decoder.h"
#include "host/game_paths.h"

namespace vesk {

namespace {

constexpr long SECTOR_HEAD_BYTES = 24;
constexpr long HEADER_END = SECTOR_HEAD_BYTES + 32;  // the chunk header follows the head
constexpr long PAYLOAD_END = HEADER_END + STR_SECTOR_PAYLOAD;

// Refills the window from the read position. A seek only when the file is
// not already there (after a rewind that left the window, or a failure).
bool fillWindow(StrMovie* m) {
    m->windowStart = m->pos;
    m->windowBytes = 0;
    if (m->filePos != m->pos) {
        if (std::fseek(m->file, m->pos, SEEK_SET) != 0) {
            m->filePos = -1;
            return false;
        }
        m->filePos = m->pos;
    }
    const size_t want = size_t(std::min<long>(long(sizeof m->window), m->size - m->pos));
    m->windowBytes = long(std::fread(m->window, 1, want, m->file));
    m->filePos += m->windowBytes;
    return true;
}

// The next sector's bytes from the read position: a pointer into the memory
// image or the file's window, and how many there are, a whole sector's or
// fewer at the end of the data (or after a short read).
long sectorAt(StrMovie* m, const uint8_t** at) {
    const long want = std::min<long>(STR_SECTOR_BYTES, m->size - m->pos);
    if (want <= 0) return 0;
    if (!m->file) {
        *at = m->memory + m->pos;
        return want;
    }
    if (m->pos < m->windowStart || m->pos + want > m->windowStart + m->windowBytes) {
        if (!fillWindow(m)) return 0;
    }
    *at = m->window + (m->pos - m->windowStart);
    return std::min(want, m->windowStart + m->windowBytes - m->pos);
}

void rewindMovie(StrMovie* m) { m->pos = 0; }  // the window stays: it may hold the start

uint16_t u16At(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }
uint32_t u32At(const uint8_t* p) { return uint32_t(u16At(p)) | uint32_t(u16At(p + 2)) << 16; }

void startMovie(StrMovie* m) {
    m->frameBytes = 0;
    readStrFrame(m, false);
    rewindMovie(m);
    m->tickAccumulator = 0;
}

}  // namespace

bool strOpenFile(StrMovie* movie, const char* path) {
    FILE* file = std::fopen(path, "rb");
    if (!file) return false;
    // The window is the buffer: each read goes straight to the system.
    std::setvbuf(file, nullptr, _IONBF, 0);
    long size = -1;
    if (std::fseek(file, 0, SEEK_END) == 0) size = std::ftell(file);
    if (size < 0 || std::fseek(file, 0, SEEK_SET) != 0) {
        std::fclose(file);
        return false;
    }
    movie->file = file;
    movie->memory = nullptr;
    movie->size = size;
    movie->pos = 0;
    movie->windowStart = movie->windowBytes = 0;
    movie->filePos = 0;
    startMovie(movie);
    return true;
}

bool strOpenMemory(StrMovie* movie, const uint8_t* data, size_t size) {
    if (!data || size > size_t(LONG_MAX)) return false;
    movie->file = nullptr;
    movie->memory = data;
    movie->size = long(size);
    movie->pos = 0;
    startMovie(movie);
    return true;
}

bool strIsOpen(const StrMovie* movie) { return movie->file || movie->memory; }

void strClose(StrMovie* movie) {
    if (movie->file) std::fclose(movie->file);
    movie->file = nullptr;
    movie->memory = nullptr;
    movie->size = movie->pos = 0;
    movie->windowStart = movie->windowBytes = movie->filePos = 0;
}

namespace {

int32_t ticksOfSectors(int32_t sectors) { return sectors > 0 && 150 / sectors < 20 ? 2 : 1; }

// lastDueOnly: keep the frame only when copy is set and it is the last one
// due, which its own playing time decides; that is known from its first
// sector's chunk count, before any payload is read.
bool readFrame(StrMovie* movie, bool copy, bool lastDueOnly, bool* kept) {
    *kept = false;
    if (!strIsOpen(movie)) return false;
    if (copy) movie->frameBytes = 0;
    bool decided = !lastDueOnly || !copy;
    for (;;) {
        // A sector cut off by the end of the data fails where reading its
        // head, chunk header, payload and tail in turn would, its read
        // position past the parts that were whole.
        const uint8_t* sector = nullptr;
        const long bytes = sectorAt(movie, &sector);
        if (bytes < HEADER_END) {
            if (bytes >= SECTOR_HEAD_BYTES) movie->pos += SECTOR_HEAD_BYTES;
            return false;
        }
        const uint8_t* header = sector + SECTOR_HEAD_BYTES;
        const bool whole = bytes == STR_SECTOR_BYTES;
        if (u32At(header) != STR_CHUNK_MAGIC) {
            movie->pos += whole ? STR_SECTOR_BYTES : HEADER_END;
            if (!whole) return false;
            continue;
        }
        uint16_t chunk = u16At(header + 4), count = u16At(header + 6);
        if (chunk == 0) {
            movie->width = u16At(header + 16);
            movie->height = u16At(header + 18);
            movie->quantScale = u16At(header + 24);
            movie->version = u16At(header + 26);
            movie->frameFill = 0;
        }
        if (!decided) {
            // A frame whose first sector is missing goes by the last time known.
            int32_t ticks = chunk == 0 ? ticksOfSectors(count) : std::max(movie->ticksPerFrame, 1);
            copy = movie->tickAccumulator < ticks;
            decided = true;
        }
        // A frame longer than the buffer keeps its first STR_FRAME_SECTORS payloads.
        bool fits = movie->frameFill <= int32_t(sizeof movie->frameBuffer) - STR_SECTOR_PAYLOAD;
        if (copy && fits && bytes >= PAYLOAD_END) {
            std::memcpy(movie->frameBuffer + movie->frameFill, sector + HEADER_END, STR_SECTOR_PAYLOAD);
            if (!whole) {
                movie->pos += PAYLOAD_END;
                return false;
            }
        }
        if (!whole) {
            movie->pos += HEADER_END;
            return false;
        }
        movie->pos += STR_SECTOR_BYTES;
        if (movie->frameFill <= INT32_MAX - STR_SECTOR_PAYLOAD) movie->frameFill += STR_SECTOR_PAYLOAD;
        if (chunk + 1 == count) {
            int32_t sectors = movie->frameFill / STR_SECTOR_PAYLOAD;
            movie->ticksPerFrame = ticksOfSectors(sectors);
            if (copy) {
                int32_t stored = movie->frameFill;
                if (stored > int32_t(sizeof movie->frameBuffer)) stored = int32_t(sizeof movie->frameBuffer);
                movie->frameBytes = stored;
                *kept = true;
            }
            return true;
        }
    }
}

}  // namespace

bool readStrFrame(StrMovie* movie, bool copy) {
    bool kept;
    return readFrame(movie, copy, false, &kept);
}

int32_t strNextFrame(StrMovie* movie, bool copyWanted) {
    // No frame read yet leaves ticksPerFrame 0; a frame still costs a tick.
    movie->tickAccumulator -= std::max(movie->ticksPerFrame, 1);
    // Whether another frame falls due after this one depends on this one's
    // own playing time, not the one before it.
    bool kept;
    if (!readFrame(movie, copyWanted, true, &kept)) return -1;
    return kept ? 1 : 0;
}

int32_t strAdvance(StrMovie* movie, int32_t ticks, bool copy) {
    if (ticks > 0) addSourceTicks(movie->tickAccumulator, ticks);
    int32_t frames = 0;
    while (movie->tickAccumulator >= std::max(movie->ticksPerFrame, 1)) {
        if (strNextFrame(movie, copy) < 0) return -1;
        ++frames;
    }
    return frames;
}

bool strDecodeFrame(StrMovie* movie, const MoviePlanes& planes) {
    if (movie->frameBytes <= STR_FRAME_HEADER_BYTES) return false;
    decodeMdecFrame(movie->frameBuffer + STR_FRAME_HEADER_BYTES, size_t(movie->frameBytes - STR_FRAME_HEADER_BYTES),
                    movie->version, movie->width, movie->height, movie->quantScale, planes,
                    {movie->mdecStream, sizeof movie->mdecStream});
    return true;
}

bool StrSource::open(const char* relativePath) {
    strClose(&movie_);
    char path[MOVIE_PATH_BYTES] = {};
    return buildGamePath(relativePath, path, sizeof path) && strOpenFile(&movie_, path);
}

bool StrSource::advanceFrame(bool copyWanted) {
    int32_t read = strNextFrame(&movie_, copyWanted);
    if (read > 0) strDecodeFrame(&movie_, stagingMoviePlanes());
    return read >= 0;
}

}  // namespace vesk
