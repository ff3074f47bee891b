/*
 * Reads the few DDS header fields the host needs, sizes mip levels, and does the two texel
 * operations the loaders use: a 2 x 2 box-filter halving and a cell repeat that enlarges a
 * picture. parseDds checks the length before any header read, picks the variant from the pixel
 * format, then requires level 0 to fit behind the header.
 */
#include "render/dds.h"

#include <cstring>

#include "render/texture_slots.h"

namespace vesk {

static uint32_t readU32(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

constexpr uint32_t DDPF_FOURCC = 4;
constexpr uint32_t FOURCC_DX10 = 0x30315844;  // "DX10"
constexpr uint32_t DXGI_R8G8B8A8_UNORM = 28;
constexpr uint32_t DXGI_BC7_UNORM = 98;

bool parseDds(const uint8_t* file, uint64_t fileBytes, DdsImage& out) {
    if (fileBytes < DDS_HEADER_BYTES) return false;
    uint64_t offset = DDS_HEADER_BYTES;
    // Offsets count from the start of the file, header included.
    if (readU32(file + 80) & DDPF_FOURCC) {
        if (readU32(file + 84) != FOURCC_DX10 || fileBytes < DDS_DX10_HEADER_BYTES) return false;
        uint32_t dxgi = readU32(file + 128);
        if (dxgi == DXGI_R8G8B8A8_UNORM) out.variant = DdsVariant::DX10_RGBA8;
        else if (dxgi == DXGI_BC7_UNORM) out.variant = DdsVariant::DX10_BC7;
        else return false;
        offset = DDS_DX10_HEADER_BYTES;
    } else {
        // Without a four-character code, only 32 bits per texel are accepted.
        if (readU32(file + 88) != 32) return false;
        out.variant = DdsVariant::PLAIN_32;
    }
    out.height = readU32(file + 12);
    out.width = readU32(file + 16);
    if (out.width == 0 || out.height == 0 || out.width > DDS_MAX_SIDE || out.height > DDS_MAX_SIDE) return false;
    out.data = file + offset;
    out.dataBytes = fileBytes - offset;
    // Only level 0 must fit; smaller levels may be missing from the file.
    return ddsLevelBytes(out.variant, out.width, out.height) <= out.dataBytes;
}

uint64_t ddsLevelBytes(DdsVariant variant, uint32_t width, uint32_t height) {
    // Partial blocks round up: a 10 x 6 BC7 level takes 3 x 2 blocks, 96 bytes; as 32-bit it takes
    // 240.
    if (variant == DdsVariant::DX10_BC7) return (uint64_t(width) + 3) / 4 * ((uint64_t(height) + 3) / 4) * 16;
    return uint64_t(width) * height * 4;
}

bool ddsFitsPixelFormat(DdsVariant variant, int32_t pixelFormat) {
    if (pixelFormat < 0 || pixelFormat >= PIXEL_FORMAT_COUNT) return false;
    if (variant == DdsVariant::DX10_BC7) return pixelFormat == PIXEL_FORMAT_BC7;
    // Both 32-bit variants go into any valid format of 4 bytes per texel.
    return PIXEL_FORMATS[pixelFormat].bytesPerTexel == 4;
}

void halveTexels(const uint8_t* src, uint32_t width, uint32_t height, uint8_t* dst) {
    const uint64_t rowBytes = uint64_t(width) * 4;
    // Odd sides drop their last column or row: 5 x 3 gives 2 x 1.
    const uint32_t outW = width / 2, outH = height / 2;
    // Output row y only reads input rows 2y and 2y + 1, which lie at or after
    // it, so working forwards is safe in place.
    for (uint32_t y = 0; y < outH; ++y) {
        const uint8_t* top = src + 2 * uint64_t(y) * rowBytes;
        const uint8_t* bottom = top + rowBytes;
        uint8_t* out = dst + uint64_t(y) * outW * 4;
        for (uint32_t x = 0; x < outW; ++x) {
            for (int c = 0; c < 4; ++c) {
                // Each channel is averaged on its own and truncated: 10, 11, 12 and 13 sum to 46
                // and give 11.
                unsigned sum = top[8 * x + c] + top[8 * x + 4 + c] + bottom[8 * x + c] + bottom[8 * x + 4 + c];
                out[4 * x + c] = uint8_t(sum / 4);
            }
        }
    }
}

void enlargeCells(const uint8_t* src, uint32_t cols, uint32_t rows, uint32_t cellBytes, uint32_t k, uint8_t* dst) {
    const uint64_t dstRowBytes = uint64_t(cols) * k * cellBytes;
    for (uint32_t y = 0; y < rows; ++y) {
        // Each source row becomes k destination rows: with 2 columns, 4-byte cells and k 2, a dst
        // row is 16 bytes and row y starts at byte 32y.
        uint8_t* first = dst + uint64_t(y) * k * dstRowBytes;
        uint8_t* out = first;
        for (uint32_t x = 0; x < cols; ++x) {
            const uint8_t* cell = src + (uint64_t(y) * cols + x) * cellBytes;
            for (uint32_t j = 0; j < k; ++j, out += cellBytes) std::memcpy(out, cell, cellBytes);
        }
        // The first widened row is built cell by cell; the other k - 1 rows are copies of it.
        for (uint32_t r = 1; r < k; ++r) std::memcpy(first + r * dstRowBytes, first, dstRowBytes);
    }
}

}  // namespace vesk
