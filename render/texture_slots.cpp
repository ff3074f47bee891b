#include "render/texture_slots.h"

#include "render/gl_api.h"

namespace vesk {

// clang-format off
TextureSlotDesc textureSlotTable[TEXTURE_SLOT_COUNT] = {
    //  w     h     layers levels format kind sampler
    {    1,    1,   1,  1, 2, TEXTURE_KIND_ARRAY,        0},  // 0: never bound for drawing
    {  256,  256, 128,  1, 2, TEXTURE_KIND_ARRAY,        0},  // 1: converted pages
    {  256,  256, 128,  1, 3, TEXTURE_KIND_ARRAY,        1},  // 2: converted pages, sRGB
    {  512,  512, 384,  6, 6, TEXTURE_KIND_ARRAY,        1},  // 3: DDS pages
    { 2048, 2048,  16,  6, 6, TEXTURE_KIND_ARRAY,        1},  // 4: high-resolution pages
    {  256,  256,  29,  1, 4, TEXTURE_KIND_ARRAY,        0},  // 5: fonts, classic
    { 2048, 2048,  29,  6, 6, TEXTURE_KIND_ARRAY,        1},  // 6: fonts, enhanced
    {  856,  480,   1,  1, 4, TEXTURE_KIND_ARRAY,        1},  // 7: screen picture, classic
    { 1920, 1080,   1,  1, 6, TEXTURE_KIND_ARRAY,        1},  // 8: screen picture, enhanced
    { 1280,  720,   1,  1, 3, TEXTURE_KIND_COLOR_TARGET, 1},  // 9
    { 1280,  720,   1,  1, 3, TEXTURE_KIND_COLOR_TARGET, 1},  // 10
    { 1280,  720,   1,  1, 7, TEXTURE_KIND_DEPTH_TARGET, 0},  // 11
    { 1920,  960,   1,  1, 0, TEXTURE_KIND_ARRAY,        0},  // 12: movie luma
    {  960,  480,   1,  1, 1, TEXTURE_KIND_ARRAY,        0},  // 13: movie chroma
    {  128,  128, 128,  1, 0, TEXTURE_KIND_VOLUME,       5},  // 14: noise volume
    { 1024, 1024,   1,  1, 7, TEXTURE_KIND_DEPTH_TARGET, 2},  // 15: shadow map
    {    0,    0,   1,  1, 3, TEXTURE_KIND_COLOR_TARGET, 0},  // 16: window-sized
    {    0,    0,   1,  1, 3, TEXTURE_KIND_COLOR_TARGET, 0},  // 17: window-sized
    {    0,    0,   1,  1, 7, TEXTURE_KIND_DEPTH_TARGET, 0},  // 18: window-sized depth
};

const PixelFormatDesc PIXEL_FORMATS[PIXEL_FORMAT_COUNT] = {
    {GL_R8, GL_RED, GL_UNSIGNED_BYTE, 1},
    {GL_RG8, GL_RG, GL_UNSIGNED_BYTE, 2},
    {GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE, 4},
    {GL_SRGB8_ALPHA8, GL_RGBA, GL_UNSIGNED_BYTE, 4},
    {GL_RGBA8, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, 4},
    {GL_SRGB8_ALPHA8, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, 4},
    {GL_COMPRESSED_RGBA_BPTC_UNORM, GL_COMPRESSED_RGBA_BPTC_UNORM, 0, 0},
    {GL_DEPTH_COMPONENT, GL_DEPTH_COMPONENT, GL_UNSIGNED_SHORT, 2},
};
// clang-format on

const int32_t TEXTURE_RESOLUTION_SIZES[3] = {512, 1024, 2048};

void sizeHdPageSlot(int32_t textureResolution) {
    if (textureResolution < 0 || textureResolution > 2) return;
    textureSlotTable[HD_PAGE_SLOT].width = TEXTURE_RESOLUTION_SIZES[textureResolution];
    textureSlotTable[HD_PAGE_SLOT].height = TEXTURE_RESOLUTION_SIZES[textureResolution];
}

}  // namespace vesk
