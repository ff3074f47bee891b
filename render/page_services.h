// The texture-page and screen-picture services of HostContext, and the
// textures renderer start-up loads. They take the record explicitly; the slot
// functions hand them the host's one instance.
#pragma once

#include <cstdint>

#include "host/host_context.h"

namespace vesk {

// Page i into layer i + 1 of slots 1 and 2, converted to RGBA. The
// conversion does not use the scratch buffer, so pages and palettes a module
// keeps there stay intact. Any bitsPerTexel but 8 and 16 converts nothing:
// each layer gets the scratch buffer as it is (pages already laid out as RGBA).
void uploadTexturePages(HostContext& c, const uint8_t* const* pages, int32_t count, const uint8_t* palette,
                        int32_t bitsPerTexel, PagePaletteFn pagePalette);
// List positions 0..min(count, 383) - 1 into layers 1.. of the page slot (or of
// the high-resolution slot). The list is copied first: it may lie in the
// scratch buffer that every file read overwrites.
void loadTexturePages(HostContext& c, const uint16_t* list, uint16_t count);
// List positions first..first + count - 1 into layers first + 1...
void loadTexturePageRange(HostContext& c, const uint16_t* list, uint16_t first, uint16_t count);
// 1 when the picture loaded: "LEGAL_" names from the first game into slot 8,
// others from both the classic and the enhanced folder into slots 7 and 8.
int32_t loadScreenPicture(HostContext& c, const char* name);

// Renderer start-up: sizes and creates slots 0..15, then fills the white
// pages, the white texture, the noise volume and the fonts of all three games.
// Paths name their game directly; nextGame is not touched.
void createStartupTextures(HostContext& c);

}  // namespace vesk
