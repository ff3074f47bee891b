// Decoder of the PlayStation motion-decoder (MDEC) frame bitstream, versions
// 2 and 3: macroblocks of Cr, Cb and four luma 8x8 blocks, run down each
// column, with MPEG-1 style codes, an AAN inverse DCT in 12-bit fixed point
// and samples written with 128 as every component's zero level.
//
// The bitstream is 16-bit little-endian words read from bit 15 down. Damaged
// input is bounded, not reported: the frame is abandoned at the first block
// that runs out of data, holds an invalid code or steps past position 63, and
// the macroblocks already written stay.
#pragma once

#include <cstddef>
#include <cstdint>

#include "audio/movie/movie_planes.h"

namespace vesk {

// A reader for taking codes one at a time with the functions below; the
// frame decoder has a faster one of its own and shares their code tables.
struct MdecBitReader {
    const uint8_t* data;
    size_t sizeBits;  // whole 16-bit words only
    size_t pos;       // bits consumed
    bool overrun;     // a read went past the data; it returned zero bits
};

void initMdecBitReader(MdecBitReader* reader, const uint8_t* data, size_t size);
uint32_t readMdecBits(MdecBitReader* reader, int32_t count);

// Zigzag position -> natural index, and the dequantiser by zigzag position
// (quantiser matrix times the AAN prescale in 16.16).
extern const uint8_t mdecZigzag[64];
const uint32_t* mdecDequant();

int32_t readDcDifferential(MdecBitReader* reader, int32_t size);
// One AC code: false at the end of the block. An invalid code (12 or more
// leading zeros) also returns false and sets *run to -1.
bool readAcCode(MdecBitReader* reader, int32_t* run, int32_t* level);
// Columns first, then rows, giving what unbounded arithmetic gives (results
// past the i32 range held at its ends). The mask must match the data, since
// what it shows empty is not looked at: -1 only when every coefficient but
// the DC is 0 (each result is then the DC), 0 only when every coefficient
// below row 0 is 0, else bit c set for each column c with a non-zero
// coefficient below row 0. Given so, the result is the full transform's.
void inverseDct8x8(int32_t block[64], int32_t columnMask);

// Zero bytes the decoder's reader keeps after a frame's words. A block starts
// within the data, and a block reading zeros stops at its first AC code, so
// at most two reads of at most 26 bits each go past the data: with the 63
// bits a refill looks ahead, the loads stay within 24 bytes of its end.
constexpr size_t MDEC_STREAM_PADDING = 64;

// The decoder's working copy of a frame (its words byte-swapped, then the
// padding), owned by the caller so that decoding allocates nothing: room for
// the largest frame's bytes plus MDEC_STREAM_PADDING.
struct MdecStreamBuffer {
    uint8_t* bytes;
    size_t capacity;
};

// size: the valid bytes at data; those past what buffer holds are not read.
// Macroblocks outside the planes are decoded but not written. Samples are
// those of the transform in unbounded arithmetic; a dequantised coefficient
// past the i32 range (only a quantiser scale past 5,906 gives one) is held at
// its ends.
void decodeMdecFrame(const uint8_t* data, size_t size, int32_t version, int32_t width,
                     int32_t height, int32_t quantScale, const MoviePlanes& planes,
                     const MdecStreamBuffer& buffer);

}  // namespace vesk
