// Renderer start-up and shutdown as WinMain sees them.
#pragma once

#include <cstdint>

namespace vesk {

// Context, shader programs, texture slots, fonts; fills the renderer slots of
// HostContext, shutdownRenderer among them.
void startRenderer();
// Size of the current render target (of the window after a size reset);
// 0 before the renderer has started.
int32_t renderTargetWidth();
int32_t renderTargetHeight();

}  // namespace vesk
