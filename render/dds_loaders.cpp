/*
 * Loads DDS files into texture slots through the scratch buffer. readDdsFile reads a whole file
 * into the buffer and parses it; each upload function checks the image against the slot's row in
 * textureSlotTable and passes every level to uploadTextureLayer. Room behind the file in the
 * buffer is work space: zero padding for short BC7 files and the enlarged levels of a page. The
 * load functions pair one read with one upload; only loadDdsPicture reports the outcome, as 1 or
 * 0.
 */
#include "render/dds_loaders.h"

#include <cstring>

#include "host/host_context.h"
#include "render/file_read.h"
#include "render/texture_slots.h"

namespace vesk {

uint8_t* scratchBuffer(HostContext& c) {
    return c.getScratchBuffer ? static_cast<uint8_t*>(c.getScratchBuffer()) : nullptr;
}

bool readDdsFile(HostContext& c, const char* path, DdsImage& image) {
    uint8_t* scratch = scratchBuffer(c);
    if (!scratch) return false;
    int64_t size = readFileInto(path, scratch, SCRATCH_BUFFER_BYTES, false);
    // A negative size counts as a failed read.
    return size >= 0 && parseDds(scratch, uint64_t(size), image);
}

// Offset of the first scratch byte behind the file, whose data image points at.
static uint64_t fileEnd(HostContext& c, const DdsImage& image) {
    // For a DX10 file data starts 148 bytes in and dataBytes is the rest, so this equals the
    // file's size.
    return uint64_t(image.data - scratchBuffer(c)) + image.dataBytes;
}

static uint32_t cellBytes(DdsVariant v) { return v == DdsVariant::DX10_BC7 ? 16 : 4; }
static uint32_t cellSide(DdsVariant v) { return v == DdsVariant::DX10_BC7 ? 4 : 1; }

bool uploadDdsLevels(HostContext& c, const DdsImage& image, int32_t slot, int32_t layer) {
    const TextureSlotDesc& row = textureSlotTable[slot];
    if (!ddsFitsPixelFormat(image.variant, row.pixelFormat)) return false;
    if (image.width != uint32_t(row.width) || image.height != uint32_t(row.height)) return false;
    // Same address as image.data but writable, since the 32-bit path filters levels over the
    // file's bytes.
    uint8_t* data = scratchBuffer(c) + (image.data - scratchBuffer(c));  // the file is ours to change
    if (image.variant == DdsVariant::DX10_BC7) {
        uint64_t need = 0;
        for (int32_t i = 0; i < row.mipLevels; ++i)
            need += ddsLevelBytes(image.variant, image.width >> i, image.height >> i);
        // When levels run past the file's end, the bytes behind it are zeroed so the missing
        // levels upload as zeros; that padding must fit in the scratch buffer.
        if (need > image.dataBytes) {
            uint64_t start = fileEnd(c, image);
            if (start + (need - image.dataBytes) > SCRATCH_BUFFER_BYTES) return false;
            std::memset(scratchBuffer(c) + start, 0, need - image.dataBytes);
        }
        uint64_t at = 0;
        for (int32_t i = 0; i < row.mipLevels; ++i) {
            c.uploadTextureLayer(slot, layer, i, data + at);
            at += ddsLevelBytes(image.variant, image.width >> i, image.height >> i);
        }
        return true;
    }
    // 32-bit: level 0 from the file, each further level box-filtered in place
    // from the one before; levels stored in the file are not used.
    uint32_t w = image.width, h = image.height;
    for (int32_t i = 0; i < row.mipLevels; ++i) {
        if (i > 0) {
            // Level i is filtered from level i - 1 in place, so a 256 x 256 slot with 3 levels
            // uploads 256, 128 and 64.
            halveTexels(data, w, h, data);
            w /= 2;
            h /= 2;
        }
        c.uploadTextureLayer(slot, layer, i, data);
    }
    return true;
}

bool uploadDdsPicture(HostContext& c, const DdsImage& image, int32_t slot) {
    const TextureSlotDesc& row = textureSlotTable[slot];
    if (!ddsFitsPixelFormat(image.variant, row.pixelFormat) || row.width <= 0) return false;
    // A taller picture passes; only its top rows are used, at the slot's size.
    if (image.width != uint32_t(row.width) || image.height < uint32_t(row.height)) return false;
    c.uploadTextureLayer(slot, 0, 0, image.data);
    return true;
}

bool uploadDdsEnlarged(HostContext& c, const DdsImage& image, int32_t layer) {
    const TextureSlotDesc& row = textureSlotTable[HD_PAGE_SLOT];
    if (!ddsFitsPixelFormat(image.variant, row.pixelFormat)) return false;
    const uint64_t w = image.width, h = image.height, s = uint32_t(row.width), t = uint32_t(row.height);
    if (w >= s && h >= t) return false;
    const uint64_t k = s / w;
    // k comes from the width, then both sides are checked: 512 x 512 for a 2048 x 2048 slot gives
    // k 4, while 512 x 256 fails the height test.
    if (k < 2 || (k & (k - 1)) != 0 || w * k != s || h * k != t) return false;
    // Whole BC7 blocks only: a repeated partial block would not be the slot's size.
    const uint32_t side = cellSide(image.variant), bytes = cellBytes(image.variant);
    if (w % side || h % side) return false;
    const uint64_t cols = w / side, rows = h / side;
    // Level 0 is the largest picture built; every level reuses the room behind the file.
    const uint64_t start = fileEnd(c, image);
    // Level 0 is the largest level built, so this check covers every level written at dst.
    if (start + cols * k * rows * k * bytes > SCRATCH_BUFFER_BYTES) return false;
    uint8_t* dst = scratchBuffer(c) + start;
    int32_t log2k = 0;
    while ((uint64_t(1) << log2k) < k) ++log2k;
    for (int32_t i = 0; i < row.mipLevels; ++i) {
        // With k 4 and 512 sides, levels 0 to 2 repeat cells 4, 2 and 1 times, giving 2048, 1024
        // and 512.
        if (i <= log2k) {
            enlargeCells(image.data, uint32_t(cols), uint32_t(rows), bytes, uint32_t(k >> i), dst);
        } else {
            int32_t j = i - log2k;
            uint64_t at = 0;
            // Level 3 then is the file's level 1 (256 x 256), found by skipping level 0's bytes.
            for (int32_t l = 0; l < j; ++l) at += ddsLevelBytes(image.variant, uint32_t(w >> l), uint32_t(h >> l));
            uint64_t levelBytes = ddsLevelBytes(image.variant, uint32_t(w >> j), uint32_t(h >> j));
            if (at + levelBytes <= image.dataBytes) std::memcpy(dst, image.data + at, levelBytes);
            else std::memset(dst, 0, levelBytes);
        }
        c.uploadTextureLayer(HD_PAGE_SLOT, layer, i, dst);
    }
    return true;
}

void loadDdsIntoSlot(HostContext& c, const char* path, int32_t slot, int32_t layer) {
    DdsImage image;
    if (readDdsFile(c, path, image)) uploadDdsLevels(c, image, slot, layer);
}

int32_t loadDdsPicture(HostContext& c, const char* path, int32_t slot) {
    DdsImage image;
    return readDdsFile(c, path, image) && uploadDdsPicture(c, image, slot) ? 1 : 0;
}

void loadDdsUpscaled(HostContext& c, const char* path, int32_t layer) {
    DdsImage image;
    if (readDdsFile(c, path, image)) uploadDdsEnlarged(c, image, layer);
}

}  // namespace vesk
