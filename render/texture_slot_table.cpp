/*
 * Holds the GL texture name of each of the fixed texture slots.
 */
#include "render/texture_slot_table.h"

namespace vesk {

uint32_t textureNames[TEXTURE_SLOT_COUNT];

}  // namespace vesk
