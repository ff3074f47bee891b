// Indexed triangle lists: the dynamic buffers a module streams into every
// frame, meshes made once from a data blob, and the draw call.
#pragma once

#include <cstddef>
#include <cstdint>

namespace vesk {

constexpr uint32_t DYNAMIC_INDEX_LIMIT = 196608;
constexpr uint32_t DYNAMIC_VERTEX_LIMIT = 131072;

// Host-allocated; the game modules hold it as an opaque pointer.
struct MeshBuffers {
    uint32_t vertexArray;
    uint32_t indexBuffer;
    uint32_t vertexBuffer;
    int32_t vertexFormat;
    int32_t indexSize;  // 4, 2, or 0 for an empty mesh
    // After the fields above, which modules may know: draws past it are skipped.
    uint32_t indexCount;
};
static_assert(offsetof(MeshBuffers, vertexFormat) == 12 && offsetof(MeshBuffers, indexSize) == 16);
static_assert(offsetof(MeshBuffers, indexCount) == 20 && sizeof(MeshBuffers) == 24);

// A refused upload (too many indices or vertices) leaves the dynamic buffers
// drawing nothing until the next accepted one: the old contents are stale.
void uploadDynamicGeometry(const uint32_t* indices, uint32_t indexCount, const void* vertices, uint32_t vertexCount);
// brightness: the settings' brightness step, for the render state.
void drawIndexed(MeshBuffers* mesh, uint32_t first, uint32_t count, int32_t brightness);
MeshBuffers* createMesh(const void* blob, int32_t vertexFormat, int32_t indexSize);
void destroyMesh(MeshBuffers* mesh);

}  // namespace vesk
