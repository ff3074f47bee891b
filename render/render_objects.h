// The GL objects and fixed state every frame relies on: dynamic buffers,
// samplers, the framebuffer object. Made once the context is current.
#pragma once

namespace vesk {

void createRenderObjects();
// Programs, the 19 slot textures, the framebuffer object and the samplers.
// The vertex array and buffers go with the context.
void deleteRenderObjects();

}  // namespace vesk
