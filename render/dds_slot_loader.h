// Loading a DDS file into a layer of a texture slot.
#pragma once

#include <cstdint>

namespace vesk {

// Loads the file at path (already a full relative path) into layer `layer`
// of texture slot `slot`. A missing or unusable file leaves the layer as it
// was and returns false.
bool loadDdsIntoSlot(const char* path, int32_t slot, int32_t layer);

}  // namespace vesk
