// Texture pages: converting the modules' 8-bit paletted and 16-bit pages to
// RGBA, and the names under which DDS pages and screen pictures are stored.
#pragma once

#include <cstddef>
#include <cstdint>

namespace vesk {

constexpr int32_t PAGE_SIDE = 256;
constexpr size_t PAGE_TEXELS = PAGE_SIDE * PAGE_SIDE;
constexpr size_t PAGE_RGBA_BYTES = PAGE_TEXELS * 4;
constexpr size_t PALETTE_BYTES = 256 * 3;
constexpr size_t PAGE_NAME_BYTES = 32;
constexpr int32_t FIRST_GAME_PAGE_MIN = 8000;  // pages 8000..8999 live in the first game's folder
constexpr int32_t FIRST_GAME_PAGE_MAX = 8999;
constexpr int32_t HD_PAGE_MIN = 8000;  // pages with high-resolution replacements
constexpr int32_t HD_PAGE_MAX = 8499;

// Index 0 is transparent black; v > 0 is palette entry v, opaque. A null
// palette makes the whole page transparent.
void convertPage8(const uint8_t* indices, const uint8_t* palette, uint8_t* rgba);
// 0 is transparent black; else 5-5-5 (bit 15 ignored) scaled by 8, opaque.
void convertPage16(const uint8_t* colors, uint8_t* rgba);  // little-endian u16s, any alignment

// "TEX\%d.DDS", or with "_1024"/"_2048" for resolution 1/2 when hd is set.
void formatPageName(int32_t page, bool hd, int32_t textureResolution, char (&out)[PAGE_NAME_BYTES]);

// True for names containing "LEGAL_": those pictures come from the first game.
bool isLegalPicture(const char* name);
// Formats a picture path from a pattern with one %s; false when it does not
// fit 32 bytes (the name limit: 20 characters, 23 for "LEGAL_" names).
bool formatPictureName(const char* pattern, const char* name, char (&out)[PAGE_NAME_BYTES]);

}  // namespace vesk
