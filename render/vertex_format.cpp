/*
 * Keeps the five vertex layouts as attribute tables and applies one to the currently bound vertex
 * array and array buffer through the gl wrapper. Each layout lists up to seven attributes by
 * shader location, component count, type, normalization and byte offset. setVertexLayout walks the
 * chosen list, enabling each location and pointing it at its offset, with the stride that
 * VERTEX_FORMAT_STRIDES gives for the same format number.
 */
#include "render/vertex_format.h"

#include <cstdint>

#include "render/gl_api.h"

namespace vesk {

namespace {

struct Attribute {
    GLuint location;
    GLint components;
    GLenum type;
    GLboolean normalized;
    uintptr_t offset;
};

// Only the first count entries of attributes are read; unlisted trailing entries are
// zero-initialized.
struct Layout {
    int count;
    Attribute attributes[7];
};

// Locations: 0 aCoord, 1 aExtra, 2 aNormal, 3 aTexCoord, 4 aLight, 5 aColor, 6 aFlags, 7 aTexUV.
const Layout LAYOUTS[5] = {
    {6, {{0, 3, GL_FLOAT, GL_FALSE, 0}, {1, 4, GL_UNSIGNED_BYTE, GL_TRUE, 12}, {2, 4, GL_SHORT, GL_FALSE, 16},
         {3, 4, GL_SHORT, GL_FALSE, 24}, {4, 4, GL_UNSIGNED_BYTE, GL_TRUE, 32}, {5, 4, GL_UNSIGNED_BYTE, GL_TRUE, 36}}},
    {4, {{0, 4, GL_SHORT, GL_FALSE, 0}, {2, 4, GL_UNSIGNED_BYTE, GL_FALSE, 8}, {4, 4, GL_UNSIGNED_BYTE, GL_TRUE, 12},
         {5, 4, GL_UNSIGNED_BYTE, GL_TRUE, 16}}},
    {4, {{0, 3, GL_FLOAT, GL_FALSE, 0}, {2, 4, GL_SHORT, GL_FALSE, 12}, {4, 4, GL_UNSIGNED_BYTE, GL_FALSE, 20},
         {5, 4, GL_UNSIGNED_BYTE, GL_TRUE, 24}}},
    {7, {{0, 3, GL_FLOAT, GL_FALSE, 0}, {3, 4, GL_SHORT, GL_FALSE, 12}, {1, 4, GL_UNSIGNED_BYTE, GL_TRUE, 20},
         {2, 4, GL_UNSIGNED_BYTE, GL_TRUE, 24}, {4, 4, GL_UNSIGNED_BYTE, GL_TRUE, 28},
         {5, 4, GL_UNSIGNED_BYTE, GL_TRUE, 32}, {6, 4, GL_UNSIGNED_BYTE, GL_TRUE, 36}}},
    {5, {{0, 3, GL_FLOAT, GL_FALSE, 0}, {2, 4, GL_SHORT, GL_FALSE, 12}, {4, 4, GL_UNSIGNED_BYTE, GL_FALSE, 20},
         {5, 4, GL_UNSIGNED_BYTE, GL_TRUE, 24}, {7, 2, GL_FLOAT, GL_FALSE, 28}}},
};

}  // namespace

void setVertexLayout(int32_t format) {
    // Any value outside 1..4, negatives included, falls back to layout 0, so LAYOUTS and
    // VERTEX_FORMAT_STRIDES are never indexed outside their five rows.
    if (format < 1 || format > 4) format = 0;
    const Layout& layout = LAYOUTS[format];
    for (int i = 0; i < layout.count; ++i) {
        const Attribute& a = layout.attributes[i];
        gl.enableVertexAttribArray(a.location);
        // With an array buffer bound, GL reads this pointer argument as a byte offset into that
        // buffer, hence the integer offset cast to a pointer.
        gl.vertexAttribPointer(a.location, a.components, a.type, a.normalized, VERTEX_FORMAT_STRIDES[format],
                               reinterpret_cast<const void*>(a.offset));
    }
}

}  // namespace vesk
