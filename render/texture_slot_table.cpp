#include "render/texture_slot_table.h"

namespace vesk {

TextureSlotDesc textureSlotTable[TEXTURE_SLOT_COUNT] = {
    {1, 1, 1, 1, 2, TEXTURE_ARRAY, 0},
    {256, 256, 128, 1, 2, TEXTURE_ARRAY, 0},
    {256, 256, 128, 1, 3, TEXTURE_ARRAY, 1},
    {512, 512, 384, 6, 6, TEXTURE_ARRAY, 1},
    {2048, 2048, 16, 6, 6, TEXTURE_ARRAY, 1},
    {256, 256, 29, 1, 4, TEXTURE_ARRAY, 0},
    {2048, 2048, 29, 6, 6, TEXTURE_ARRAY, 1},
    {856, 480, 1, 1, 4, TEXTURE_ARRAY, 1},
    {1920, 1080, 1, 1, 6, TEXTURE_ARRAY, 1},
    {1280, 720, 1, 1, 3, TEXTURE_COLOUR_TARGET, 1},
    {1280, 720, 1, 1, 3, TEXTURE_COLOUR_TARGET, 1},
    {1280, 720, 1, 1, 7, TEXTURE_DEPTH_TARGET, 0},
    {1920, 960, 1, 1, 0, TEXTURE_ARRAY, 0},
    {960, 480, 1, 1, 1, TEXTURE_ARRAY, 0},
    {128, 128, 128, 1, 0, TEXTURE_VOLUME, 5},
    {1024, 1024, 1, 1, 7, TEXTURE_DEPTH_TARGET, 2},
    {0, 0, 1, 1, 3, TEXTURE_COLOUR_TARGET, 0},
    {0, 0, 1, 1, 3, TEXTURE_COLOUR_TARGET, 0},
    {0, 0, 1, 1, 7, TEXTURE_DEPTH_TARGET, 0},
};

uint32_t textureNames[TEXTURE_SLOT_COUNT];

}  // namespace vesk
