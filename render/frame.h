// Frame begin and present: the GL side, with what they read from the host
// record passed in.
#pragma once

#include <cstdint>

namespace vesk {

// Puts the state the render-state cache relies on back into a known form,
// binds the dynamic buffers and clears: bit 0 colour, bit 1 depth; stencil
// always. hdMode chooses the stored clear colour over opaque black.
void beginFrame(int32_t flags, bool hdMode);

// Applies the vertical-sync setting when it changed, then swaps.
int32_t presentFrame(int32_t vsync);

// The swap interval last given to the driver; -1 before the first present.
int32_t swapIntervalInEffect();

void setRenderSize(int32_t width, int32_t height);

}  // namespace vesk
