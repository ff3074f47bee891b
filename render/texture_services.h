// The texture-slot services of HostContext: creating, deleting and filling the
// GL textures of the slot table, render targets and their read-back. They call
// OpenGL at once through the renderer's GL table, keep the texture names in
// textureNames and keep the render-state cache true.
#pragma once

#include <cstdint>

#include "render/texture_slots.h"

namespace vesk {

struct HostContext;

// What the services need from outside the renderer; renderer start-up fills it.
struct TextureContext {
    HostContext* host = nullptr;  // getRenderWidth, getRenderHeight, getScratchBuffer
    // The window's client size: the render size again once the window is the target.
    int32_t (*clientWidth)() = nullptr;
    int32_t (*clientHeight)() = nullptr;
};

extern TextureContext textureContext;

void createTextureSlot(int32_t slot);
void deleteTextureSlot(int32_t slot);
void uploadTextureLayer(int32_t slot, int32_t layer, int32_t level, const void* data);
void uploadVolumeTexture(int32_t slot, const void* data);
void setRenderTarget(int32_t colourSlot, int32_t depthSlot, int32_t level, int32_t layer);
// Mean colour of the bound target in linear light (stored values taken as
// gamma 2.2), as 0xFFBBGGRR. A slot without a table size gives opaque black.
uint32_t averageTargetColor(int32_t slot);

}  // namespace vesk
