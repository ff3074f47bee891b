// The renderer's run-wide GL objects, made once at start-up.
#pragma once

#include <cstdint>

namespace vesk {

constexpr int SAMPLER_COUNT = 6;
constexpr uint32_t DYNAMIC_INDEX_BYTES = 786432;
constexpr uint32_t DYNAMIC_VERTEX_BYTES = 5242880;

struct RendererContext {
    void* window;
    void* deviceContext;
    void* glContext;
    uint32_t defaultVertexArray;
    uint32_t dynamicIndexBuffer;
    uint32_t dynamicVertexBuffer;
    uint32_t samplers[SAMPLER_COUNT];
    uint32_t framebufferObject;
    int32_t windowFramebuffer;
};

extern RendererContext rendererContext;

}  // namespace vesk
