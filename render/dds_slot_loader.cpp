#include "render/dds_slot_loader.h"

namespace vesk {

// Placeholder until the DDS loaders land: loads nothing, so every layer
// keeps what it was created with.
bool loadDdsIntoSlot(const char*, int32_t, int32_t) { return false; }

}  // namespace vesk
