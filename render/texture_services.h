// The texture-slot services of HostContext: creating, deleting and filling the
// GL textures of the slot table, render targets and their read-back. They call
// OpenGL at once, through the TextureGl table of textureContext.
#pragma once

#include <cstdint>

#include "render/texture_gl.h"
#include "render/texture_slots.h"

namespace vesk {

struct HostContext;

// An appliedSlots entry the render state cannot vouch for: the next draw binds
// that unit again whatever slot it asks for.
constexpr int32_t APPLIED_SLOT_UNKNOWN = -1;

struct TextureContext {
    const TextureGl* gl = nullptr;
    HostContext* host = nullptr;  // getRenderWidth, getRenderHeight, getScratchBuffer
    uint32_t names[TEXTURE_SLOT_COUNT] = {};  // 0 = no texture
    uint32_t framebufferObject = 0;
    uint32_t windowFramebuffer = 0;
    // Fields owned elsewhere that these services keep true; renderer start-up
    // points them at the render state and the window's client size.
    int32_t* appliedSlots = nullptr;  // texture units 0..3
    uint32_t* dirty = nullptr;        // uniform dirty bits
    int32_t* renderTargetWidth = nullptr;
    int32_t* renderTargetHeight = nullptr;
    const int32_t* clientWidth = nullptr;
    const int32_t* clientHeight = nullptr;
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
