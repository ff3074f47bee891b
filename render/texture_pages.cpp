/*
 * Converts 256×256 pages to RGBA8 one texel at a time and builds the fixed-size names used to find
 * DDS pages and pictures. Both converters write PAGE_RGBA_BYTES into rgba and turn a value of 0
 * into transparent black.
 */
#include "render/texture_pages.h"

#include <cstdio>
#include <cstring>

namespace vesk {

void convertPage8(const uint8_t* indices, const uint8_t* palette, uint8_t* rgba) {
    for (size_t i = 0; i < PAGE_TEXELS; ++i, rgba += 4) {
        unsigned v = indices[i];
        if (v == 0 || !palette) {
            std::memset(rgba, 0, 4);
            continue;
        }
        // Palette entries are RGB triples, so index 255 reads bytes 765 to 767, the end of
        // PALETTE_BYTES.
        rgba[0] = palette[3 * v];
        rgba[1] = palette[3 * v + 1];
        rgba[2] = palette[3 * v + 2];
        rgba[3] = 255;
    }
}

void convertPage16(const uint8_t* colors, uint8_t* rgba) {
    for (size_t i = 0; i < PAGE_TEXELS; ++i, rgba += 4) {
        // The value is assembled byte by byte, so neither host byte order nor alignment matters.
        unsigned v = colors[2 * i] | colors[2 * i + 1] << 8;
        if (v == 0) {
            std::memset(rgba, 0, 4);
            continue;
        }
        // Bits 10 to 14 go to rgba[0]. For example, 0x7C00 gives 31*8 = 248 there and 0 elsewhere,
        // so a full channel reaches 248, not 255.
        rgba[0] = uint8_t(((v >> 10) & 31) * 8);
        rgba[1] = uint8_t(((v >> 5) & 31) * 8);
        rgba[2] = uint8_t((v & 31) * 8);
        rgba[3] = 255;
    }
}

void formatPageName(int32_t page, bool hd, int32_t textureResolution, char (&out)[PAGE_NAME_BYTES]) {
    const char* suffix = "";
    // For example, page 8100 with hd set and resolution 2 gives "TEX\8100_2048.DDS". Page 8600, or
    // resolution 0, keeps the plain name.
    if (hd && page >= HD_PAGE_MIN && page <= HD_PAGE_MAX) {
        if (textureResolution == 2) suffix = "_2048";
        else if (textureResolution == 1) suffix = "_1024";
    }
    std::snprintf(out, sizeof out, "TEX\\%d%s.DDS", int(page), suffix);
}

bool isLegalPicture(const char* name) { return std::strstr(name, "LEGAL_") != nullptr; }

bool formatPictureName(const char* pattern, const char* name, char (&out)[PAGE_NAME_BYTES]) {
    // snprintf returns the length it wanted to write, so n >= 32 means truncation. out is then
    // cleared so a partial path is never used.
    int n = std::snprintf(out, sizeof out, pattern, name);
    if (n < 0 || size_t(n) >= sizeof out) {
        out[0] = '\0';
        return false;
    }
    return true;
}

}  // namespace vesk
