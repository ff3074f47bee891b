// The current render size: the window's client size, or a render target's
// size while one is set. 0 until the renderer has started.
#pragma once

#include <cstdint>

namespace vesk {

extern int32_t renderTargetWidth;
extern int32_t renderTargetHeight;

}  // namespace vesk
