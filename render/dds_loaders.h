// Loading DDS files into texture slots. A file is read whole into the scratch
// buffer and reaches the renderer only through the uploadTextureLayer slot of
// HostContext. Missing or refused files change nothing.
#pragma once

#include <cstdint>

#include "render/dds.h"

namespace vesk {

struct HostContext;

constexpr uint64_t SCRATCH_BUFFER_BYTES = uint64_t(64) << 20;

// The scratch buffer, through its HostContext slot; null when there is none.
uint8_t* scratchBuffer(HostContext& c);

// Reads the file at path (a full game path) into the scratch buffer and parses
// it; image then points into the buffer.
bool readDdsFile(HostContext& c, const char* path, DdsImage& image);

// Every mip level of one layer. The file must match the slot's size and
// format. BC7 levels missing from the file's end are uploaded as zeros.
bool uploadDdsLevels(HostContext& c, const DdsImage& image, int32_t slot, int32_t layer);
// Level 0 of layer 0, taken at the slot's size: the picture must be as wide
// as the slot and at least as tall (its top rows are used).
bool uploadDdsPicture(HostContext& c, const DdsImage& image, int32_t slot);
// Enlarges a page by a power of two k >= 2 into the high-resolution page slot,
// every level of the layer: level i repeats each texel or BC7 block k >> i
// times, and once that reaches 1 the file's own smaller levels are used (zeros
// where the file has none). Needs width x k and height x k to be the slot's size.
bool uploadDdsEnlarged(HostContext& c, const DdsImage& image, int32_t layer);

void loadDdsIntoSlot(HostContext& c, const char* path, int32_t slot, int32_t layer);
int32_t loadDdsPicture(HostContext& c, const char* path, int32_t slot);
void loadDdsUpscaled(HostContext& c, const char* path, int32_t layer);

}  // namespace vesk
