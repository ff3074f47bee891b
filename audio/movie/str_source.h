// The classic movie source: a raw-sector PlayStation STR stream (2,352-byte
// CD-ROM XA Mode 2 sectors, video sectors possibly interleaved with others),
// read frame by frame on the host tick clock and decoded by the MDEC decoder.
//
// Raw sector: 24 bytes of sync, header and subheader (skipped), a 32-byte
// chunk header, 2,016 bytes of frame data, 280 bytes of error correction
// (skipped). Chunk header, little-endian: u32 magic 0x80010160 (anything else
// is not video), u16 chunk number within the frame, u16 chunk count, then at
// 16 u16 width and height, at 24 u16 quantiser scale and bitstream version.
// A frame's data is its sectors' payloads in arrival order; its first 8 bytes
// are a header, the MDEC bitstream follows.
//
// Use: strOpenFile/strOpenMemory; per displayed frame strAdvance with the
// ticks elapsed, and strDecodeFrame when it reports a copied frame; strClose.
// The movie player drives it frame by frame through StrSource instead.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "audio/movie/mdec_decoder.h"
#include "audio/movie/movie_planes.h"
#include "audio/movie/movie_source.h"

namespace vesk {

constexpr int32_t STR_SECTOR_BYTES = 2352;
constexpr int32_t STR_SECTOR_PAYLOAD = 2016;
constexpr int32_t STR_FRAME_SECTORS = 16;
constexpr uint32_t STR_CHUNK_MAGIC = 0x80010160;
constexpr int32_t STR_FRAME_HEADER_BYTES = 8;
// Sectors a file is read by at a time: a whole frame's worth, so a frame
// costs about one read and no seek.
constexpr int32_t STR_READ_SECTORS = 16;

struct StrMovie {
    FILE* file;               // open file, or null
    const uint8_t* memory;    // open memory image, or null
    long size;                // bytes of the file or image
    long pos;                 // read position in it
    long windowStart;         // file: offset of window[0]
    long windowBytes;         // file: bytes held in window
    long filePos;             // file: where the next fread starts; -1 when not known
    uint16_t width, height;   // of the current frame
    uint16_t quantScale;
    uint16_t version;
    int32_t frameFill;        // bytes gathered for the current frame, 2,016 per video sector
    int32_t ticksPerFrame;    // 1 or 2; 0 until a first frame has been read
    int32_t tickAccumulator;  // ticks gathered and not yet spent
    int32_t frameBytes;       // valid bytes in frameBuffer of the last copied frame; 0 if none
    uint8_t frameBuffer[STR_FRAME_SECTORS * STR_SECTOR_PAYLOAD];
    // The MDEC decoder's working copy of the frame, sized for the largest.
    uint8_t mdecStream[STR_FRAME_SECTORS * STR_SECTOR_PAYLOAD + MDEC_STREAM_PADDING];
    // The file's bytes from windowStart, read whole sectors at a time with
    // the C library's own buffer off.
    uint8_t window[STR_READ_SECTORS * STR_SECTOR_BYTES];
};

// Open, then read the first frame's fields and ticksPerFrame without its data
// and rewind; the accumulator starts at 0. False when the file does not open
// (the movie stays closed).
bool strOpenFile(StrMovie* movie, const char* path);
bool strOpenMemory(StrMovie* movie, const uint8_t* data, size_t size);
bool strIsOpen(const StrMovie* movie);
void strClose(StrMovie* movie);

// Reads through the last sector of the next video frame, keeping its data only
// when copy is set. Sectors past STR_FRAME_SECTORS in one frame are skipped.
// False at the end of the data (also a frame cut off by it) or a short read.
bool readStrFrame(StrMovie* movie, bool copy);

// Spends one frame's ticks (at least 1) and reads the next frame, keeping its
// data when copyWanted is set and it is the last frame due. 1 when it kept
// the frame, 0 when it only passed over it, -1 at the end of the data.
int32_t strNextFrame(StrMovie* movie, bool copyWanted);

// Adds ticks, then reads every frame that has fallen due; only the last one
// due, and only when copy is set, keeps its data. Frames read, or -1 when the
// movie ended (end of data).
int32_t strAdvance(StrMovie* movie, int32_t ticks, bool copy);

// Decodes the last copied frame into planes; false when there is none.
bool strDecodeFrame(StrMovie* movie, const MoviePlanes& planes);

// The player's view of a StrMovie: the file is looked up below the running
// game's folder, the last frame due is decoded into the staging planes, and
// the picture size stays that of the last frame read, also once closed.
class StrSource final : public MovieSource {
public:
    explicit StrSource(StrMovie& movie) : movie_(movie) {}
    bool open(const char* relativePath) override;
    bool isOpen() const override { return strIsOpen(&movie_); }
    void close() override { strClose(&movie_); }
    int32_t ticksPerFrame() const override { return movie_.ticksPerFrame; }
    int32_t tickAccumulator() const override { return movie_.tickAccumulator; }
    void addTicks(int32_t ticks) override { addSourceTicks(movie_.tickAccumulator, ticks); }
    bool advanceFrame(bool copyWanted) override;
    int32_t pictureWidth() const override { return movie_.width; }
    int32_t pictureHeight() const override { return movie_.height; }

private:
    StrMovie& movie_;
};

}  // namespace vesk
