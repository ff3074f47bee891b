// The GL texture of each of the 19 fixed slots, as the render-state cache
// binds them; the slot table itself is in render/texture_slots.h.
#pragma once

#include <cstdint>

#include "render/texture_slots.h"

namespace vesk {

// 0 before the slot is created.
extern uint32_t textureNames[TEXTURE_SLOT_COUNT];

}  // namespace vesk
