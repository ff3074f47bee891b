// The 19 fixed texture slots and the 8 pixel formats they use. Host and game
// modules name textures only by slot number; this table fixes each slot's
// size, layers, levels, format, kind and sampler.
#pragma once

#include <cstdint>

namespace vesk {

constexpr int32_t TEXTURE_SLOT_COUNT = 19;
constexpr int32_t PIXEL_FORMAT_COUNT = 8;
constexpr int32_t PIXEL_FORMAT_BC7 = 6;  // the only compressed row
constexpr int32_t HD_PAGE_SLOT = 4;

enum TextureKind : int32_t {
    TEXTURE_KIND_ARRAY = 0,
    TEXTURE_KIND_VOLUME = 1,
    TEXTURE_KIND_COLOR_TARGET = 2,
    TEXTURE_KIND_DEPTH_TARGET = 3,
};

struct TextureSlotDesc {
    int32_t width;   // 0: the render width when the slot is created
    int32_t height;  // 0: the render height when the slot is created
    int32_t layers;  // depth for the volume kind
    int32_t mipLevels;
    int32_t pixelFormat;
    int32_t kind;
    int32_t samplerIndex;
};

struct PixelFormatDesc {
    uint32_t internalFormat;
    uint32_t format;
    uint32_t type;
    int32_t bytesPerTexel;  // 0 for the block-compressed row
};

// Row 4's size is set once at renderer start-up; everything else is fixed.
extern TextureSlotDesc textureSlotTable[TEXTURE_SLOT_COUNT];
extern const PixelFormatDesc PIXEL_FORMATS[PIXEL_FORMAT_COUNT];
extern const int32_t TEXTURE_RESOLUTION_SIZES[3];

inline const PixelFormatDesc& slotPixelFormat(int32_t slot) {
    return PIXEL_FORMATS[textureSlotTable[slot].pixelFormat];
}
inline bool slotIsCompressed(int32_t slot) { return textureSlotTable[slot].pixelFormat == PIXEL_FORMAT_BC7; }

// Bytes one layer of the slot takes at a mip level, by the table size: w x h
// bytes for BC7 (as the compressed upload is sized), w x h x texel size else.
inline uint64_t slotLayerBytes(int32_t slot, int32_t level) {
    const TextureSlotDesc& d = textureSlotTable[slot];
    uint64_t texels = uint64_t(uint32_t(d.width >> level)) * uint32_t(d.height >> level);
    return slotIsCompressed(slot) ? texels : texels * uint32_t(slotPixelFormat(slot).bytesPerTexel);
}

// Sizes the high-resolution page slot by the HostContext field textureResolution
// (0..2); any other value leaves the slot as it is.
void sizeHdPageSlot(int32_t textureResolution);

}  // namespace vesk
