// The 19 fixed texture slots: what each one holds and how it is sampled.
// The render-state cache reads the kind and sampler of a slot and its GL name.
#pragma once

#include <cstdint>

namespace vesk {

constexpr int TEXTURE_SLOT_COUNT = 19;

enum TextureKind : int32_t { TEXTURE_ARRAY = 0, TEXTURE_VOLUME = 1, TEXTURE_COLOUR_TARGET = 2, TEXTURE_DEPTH_TARGET = 3 };

struct TextureSlotDesc {
    int32_t width;   // 0: the render width when the slot is created
    int32_t height;  // 0: the render height when the slot is created
    int32_t layers;
    int32_t mipLevels;
    int32_t pixelFormat;
    int32_t kind;
    int32_t samplerIndex;
};

extern TextureSlotDesc textureSlotTable[TEXTURE_SLOT_COUNT];
// The GL texture of each slot; 0 before the slot is created.
extern uint32_t textureNames[TEXTURE_SLOT_COUNT];

}  // namespace vesk
