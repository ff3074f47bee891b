/*
 * Draws indexed triangles from either the shared dynamic buffers or a mesh's own vertex array.
 * renderState.currentMesh tracks which is bound, so drawIndexed rebinds only on a change.
 * createMesh parses a blob (two int32 counts, then the indices, then the vertices) into new GL
 * objects, and destroyMesh deletes them and frees the record. Both createMesh and
 * uploadDynamicGeometry leave the default buffers bound.
 */
#include "render/geometry.h"

#include <cstdlib>
#include <cstring>

#include "render/gl_api.h"
#include "render/render_state.h"
#include "render/renderer_context.h"
#include "render/vertex_format.h"

namespace vesk {

namespace {

// currentMesh after the mesh it named was destroyed: differs from every live
// mesh and from null, so the next draw binds whatever it needs.
MeshBuffers destroyedMesh;

void bindDefaultBuffers() {
    const RendererContext& r = rendererContext;
    gl.bindVertexArray(r.defaultVertexArray);
    gl.bindBuffer(GL_ELEMENT_ARRAY_BUFFER, r.dynamicIndexBuffer);
    gl.bindBuffer(GL_ARRAY_BUFFER, r.dynamicVertexBuffer);
}

void bindMesh(const MeshBuffers& m) {
    gl.bindVertexArray(m.vertexArray);
    gl.bindBuffer(GL_ELEMENT_ARRAY_BUFFER, m.indexBuffer);
    gl.bindBuffer(GL_ARRAY_BUFFER, m.vertexBuffer);
}

}  // namespace

void uploadDynamicGeometry(const uint32_t* indices, uint32_t indexCount, const void* vertices, uint32_t vertexCount) {
    bindDefaultBuffers();
    // Null now matches the default buffers just bound.
    renderState.currentMesh = nullptr;
    renderState.dynamicGeometryRefused = indexCount > DYNAMIC_INDEX_LIMIT || vertexCount > DYNAMIC_VERTEX_LIMIT;
    if (renderState.dynamicGeometryRefused) return;
    // Indices are 4 bytes each; vertices use format 0's stride.
    gl.bufferSubData(GL_ELEMENT_ARRAY_BUFFER, 0, GLsizeiptr{indexCount} * 4, indices);
    gl.bufferSubData(GL_ARRAY_BUFFER, 0, GLsizeiptr{vertexCount} * VERTEX_FORMAT_STRIDES[0], vertices);
}

void drawIndexed(MeshBuffers* mesh, uint32_t first, uint32_t count, int32_t brightness) {
    // A null mesh means the dynamic buffers with 32-bit indices.
    int32_t indexSize = mesh ? mesh->indexSize : 4;
    // An empty mesh draws nothing.
    if (indexSize == 0) return;
    // Past the end of the index buffer GL would read outside it.
    const uint64_t indexLimit = mesh ? mesh->indexCount : DYNAMIC_INDEX_LIMIT;
    // Summed in 64 bits so first + count cannot wrap. For example, first 0xFFFFFFFF with count 2
    // gives 2^32+1, which is refused.
    if (uint64_t{first} + count > indexLimit) return;
    if (!mesh && renderState.dynamicGeometryRefused) return;
    RenderState& s = renderState;
    if (mesh != s.currentMesh) {
        if (mesh) bindMesh(*mesh);
        else bindDefaultBuffers();
        s.currentMesh = mesh;
    }
    // When the render state cannot be applied, the draw is skipped.
    if (!applyRenderState(brightness)) return;
    // The offset is in bytes: first 10 with 2-byte indices starts at byte 20.
    gl.drawElements(GL_TRIANGLES, static_cast<GLsizei>(count), indexSize == 4 ? GL_UNSIGNED_INT : GL_UNSIGNED_SHORT,
                    reinterpret_cast<const void*>(uintptr_t{first} * static_cast<uint32_t>(indexSize)));
}

MeshBuffers* createMesh(const void* blob, int32_t vertexFormat, int32_t indexSize) {
    // calloc leaves indexSize 0, so a mesh returned early, including one for a null blob, is empty
    // and never drawn.
    auto* m = static_cast<MeshBuffers*>(std::calloc(1, sizeof(MeshBuffers)));
    if (!m || !blob) return m;
    int32_t counts[2];
    std::memcpy(counts, blob, sizeof counts);
    int64_t indexCount = counts[0], vertexCount = counts[1];
    // What GL could not be given sensibly makes an empty mesh.
    bool valid = vertexFormat >= 0 && vertexFormat <= 4 && (indexSize == 2 || indexSize == 4) && indexCount > 0 &&
                 vertexCount > 0;
    if (!valid) return m;
    int64_t indexBytes = indexCount * indexSize;
    int64_t vertexBytes = vertexCount * VERTEX_FORMAT_STRIDES[vertexFormat];
    // Indices start after the 8-byte header. Vertices follow at 8 plus the index bytes, rounded up
    // to 4 when they are 2 mod 4. For example, 6 index bytes put the vertices at 16, and 12 index
    // bytes put them at 20.
    int64_t vertexOffset = 8 + ((indexBytes + 2) / 4) * 4;
    const auto* bytes = static_cast<const uint8_t*>(blob);
    gl.genVertexArrays(1, &m->vertexArray);
    GLuint buffers[2];
    gl.genBuffers(2, buffers);
    m->indexBuffer = buffers[0];
    m->vertexBuffer = buffers[1];
    m->vertexFormat = vertexFormat;
    m->indexSize = indexSize;
    m->indexCount = static_cast<uint32_t>(indexCount);
    bindMesh(*m);
    // The new mesh is bound and recorded before the layout and uploads, so those go to its own
    // objects.
    renderState.currentMesh = m;
    setVertexLayout(vertexFormat);
    gl.bufferData(GL_ELEMENT_ARRAY_BUFFER, indexBytes, bytes + 8, GL_STATIC_DRAW);
    gl.bufferData(GL_ARRAY_BUFFER, vertexBytes, bytes + vertexOffset, GL_DYNAMIC_DRAW);
    // Restores the default binding that currentMesh = null stands for.
    bindDefaultBuffers();
    renderState.currentMesh = nullptr;
    return m;
}

void destroyMesh(MeshBuffers* mesh) {
    if (!mesh) return;
    // An empty mesh made no GL objects to delete.
    if (mesh->indexSize != 0) {
        gl.deleteVertexArrays(1, &mesh->vertexArray);
        GLuint buffers[2] = {mesh->indexBuffer, mesh->vertexBuffer};
        gl.deleteBuffers(2, buffers);
    }
    // A new mesh may land at the same address: the deleted vertex array must
    // not stay assumed bound.
    if (renderState.currentMesh == mesh) renderState.currentMesh = &destroyedMesh;
    std::free(mesh);
}

}  // namespace vesk
