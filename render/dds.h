// DDS files as the host accepts them: plain 32-bit, DX10 RGBA8 and DX10 BC7.
// Only the fields below are read; every other file is refused. Files come from
// the game folders, so every length is checked before anything is read.
#pragma once

#include <cstdint>

namespace vesk {

constexpr uint64_t DDS_HEADER_BYTES = 128;
constexpr uint64_t DDS_DX10_HEADER_BYTES = 148;
// No texture is larger; keeps every size product far inside 64 bits.
constexpr uint32_t DDS_MAX_SIDE = 65536;

enum class DdsVariant { PLAIN_32, DX10_RGBA8, DX10_BC7 };

struct DdsImage {
    DdsVariant variant;
    uint32_t width;
    uint32_t height;
    const uint8_t* data;  // texel data, level 0 first
    uint64_t dataBytes;   // from data to the end of the file
};

// False when the file is not one of the three variants, has a zero or
// oversized side, or is shorter than its header or its level 0.
bool parseDds(const uint8_t* file, uint64_t fileBytes, DdsImage& out);

// Bytes of one level of w x h texels: 16 per 4 x 4 block for BC7, else 4 per texel.
uint64_t ddsLevelBytes(DdsVariant variant, uint32_t width, uint32_t height);

// BC7 files only go into BC7 slots and 32-bit files only into 4-byte slots.
bool ddsFitsPixelFormat(DdsVariant variant, int32_t pixelFormat);

// One 2 x 2 box-filter step on 4-byte texels: dst is (w/2) x (h/2), each byte
// the truncated mean of its four sources. dst may equal src (in place).
void halveTexels(const uint8_t* src, uint32_t width, uint32_t height, uint8_t* dst);

// Repeats every cell (a 4-byte texel or a 16-byte BC7 block) of a cols x rows
// grid as a k x k square; dst rows are cols x k cells long. dst must not overlap src.
void enlargeCells(const uint8_t* src, uint32_t cols, uint32_t rows, uint32_t cellBytes, uint32_t k, uint8_t* dst);

}  // namespace vesk
