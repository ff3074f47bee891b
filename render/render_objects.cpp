/*
 * Creates, once a context is current, the GL objects and fixed pipeline state that every frame
 * relies on, and records in rendererContext the names that render_state.cpp later binds. It sets
 * up one vertex array with dynamic index and vertex buffers, then a table-driven set of samplers,
 * then the framebuffer names. After setting the fixed state it seeds renderState's applied-state
 * cache to match what GL now holds, so the first applyRenderState sends only real differences.
 */
#include "render/render_objects.h"

#include "render/gl_api.h"
#include "render/render_state.h"
#include "render/renderer_context.h"
#include "render/shader_program.h"
#include "render/vertex_format.h"

namespace vesk {

// Shared with the binding code, which indexes samplers by each slot's samplerIndex.
RendererContext rendererContext;

namespace {

struct SamplerSettings {
    GLint minFilter, magFilter;
    bool anisotropic;  // anisotropy 8 and LOD limit 5
    GLint wrapST, wrapR;
    bool comparing;
};

// Row i configures sampler i. Row 2 is a depth-compare sampler whose white border passes any
// LEQUAL test outside the map; rows 3 and 4 are the repeat and mirror samplers fixed to units 4
// and 5.
const SamplerSettings SAMPLERS[SAMPLER_COUNT] = {
    {GL_NEAREST, GL_NEAREST, false, GL_CLAMP_TO_EDGE, GL_CLAMP_TO_EDGE, false},
    {GL_LINEAR_MIPMAP_LINEAR, GL_LINEAR, true, GL_CLAMP_TO_EDGE, GL_CLAMP_TO_EDGE, false},
    {GL_LINEAR, GL_LINEAR, false, GL_CLAMP_TO_BORDER, GL_CLAMP_TO_BORDER, true},
    {GL_LINEAR_MIPMAP_LINEAR, GL_LINEAR, true, GL_REPEAT, GL_CLAMP_TO_EDGE, false},
    {GL_LINEAR_MIPMAP_LINEAR, GL_LINEAR, true, GL_MIRRORED_REPEAT, GL_CLAMP_TO_EDGE, false},
    {GL_LINEAR, GL_LINEAR, false, GL_REPEAT, GL_REPEAT, false},
};

void createSamplers(RendererContext& r) {
    gl.genSamplers(SAMPLER_COUNT, r.samplers);
    for (int i = 0; i < SAMPLER_COUNT; ++i) {
        const SamplerSettings& s = SAMPLERS[i];
        GLuint id = r.samplers[i];
        gl.samplerParameteri(id, GL_TEXTURE_MIN_FILTER, s.minFilter);
        gl.samplerParameteri(id, GL_TEXTURE_MAG_FILTER, s.magFilter);
        // Anisotropy and the LOD cap matter only to the mipmapped rows, which are exactly those
        // marked anisotropic.
        if (s.anisotropic) {
            gl.samplerParameteri(id, GL_TEXTURE_MAX_ANISOTROPY, 8);
            gl.samplerParameteri(id, GL_TEXTURE_MAX_LOD, 5);
        }
        gl.samplerParameteri(id, GL_TEXTURE_WRAP_S, s.wrapST);
        gl.samplerParameteri(id, GL_TEXTURE_WRAP_T, s.wrapST);
        gl.samplerParameteri(id, GL_TEXTURE_WRAP_R, s.wrapR);
        if (s.comparing) {
            static const GLfloat white[4] = {1.0f, 1.0f, 1.0f, 1.0f};
            gl.samplerParameteri(id, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
            gl.samplerParameteri(id, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
            gl.samplerParameterfv(id, GL_TEXTURE_BORDER_COLOR, white);
        }
    }
}

}  // namespace

void createRenderObjects() {
    RendererContext& r = rendererContext;
    gl.genVertexArrays(1, &r.defaultVertexArray);
    GLuint buffers[2];
    gl.genBuffers(2, buffers);
    r.dynamicIndexBuffer = buffers[0];
    r.dynamicVertexBuffer = buffers[1];
    // The element-buffer binding is stored in the vertex array, so the array must be bound first
    // or the index buffer would not belong to it.
    gl.bindVertexArray(r.defaultVertexArray);
    gl.bindBuffer(GL_ELEMENT_ARRAY_BUFFER, r.dynamicIndexBuffer);
    gl.bindBuffer(GL_ARRAY_BUFFER, r.dynamicVertexBuffer);
    setVertexLayout(0);
    // Null data only reserves storage; draws fill it later.
    gl.bufferData(GL_ELEMENT_ARRAY_BUFFER, DYNAMIC_INDEX_BYTES, nullptr, GL_DYNAMIC_DRAW);
    gl.bufferData(GL_ARRAY_BUFFER, DYNAMIC_VERTEX_BYTES, nullptr, GL_DYNAMIC_DRAW);

    createSamplers(r);
    // Units 4 and 5 keep these samplers for good: the per-draw code manages samplers only on units
    // 0..3, and binds only textures on 4 and 5.
    gl.bindSampler(4, r.samplers[3]);
    gl.bindSampler(5, r.samplers[4]);

    // Read before any framebuffer object is bound, so it names the window's framebuffer to return
    // to.
    gl.getIntegerv(GL_FRAMEBUFFER_BINDING, &r.windowFramebuffer);
    gl.genFramebuffers(1, &r.framebufferObject);

    gl.disable(GL_BLEND);
    gl.enable(GL_SCISSOR_TEST);
    gl.enable(GL_CULL_FACE);
    gl.cullFace(GL_BACK);
    // Clockwise triangles are front faces, so back-face culling drops counter-clockwise ones.
    gl.frontFace(GL_CW);
    gl.enable(GL_POLYGON_OFFSET_FILL);
    gl.enable(GL_FRAMEBUFFER_SRGB);
    gl.depthFunc(GL_LEQUAL);
    // The cache starts from what GL now holds (its defaults plus the above):
    // depth writes are on until a draw asks otherwise.
    renderState.appliedDepthTest = 0;
    renderState.appliedDepthWrite = 1;
    renderState.appliedPolygonOffset = 0;
    renderState.appliedBlendMode = 0;
    // SHADER_PROGRAM_COUNT means none: applyRenderState refuses to draw until a program is chosen,
    // and the first program use then sets culling explicitly.
    renderState.appliedProgram = SHADER_PROGRAM_COUNT;
    renderState.program = SHADER_PROGRAM_COUNT;
}

void deleteRenderObjects() {
    // Programs go first, before the objects they may reference.
    deleteShaderPrograms();
    RendererContext& r = rendererContext;
    gl.deleteFramebuffers(1, &r.framebufferObject);
    gl.deleteSamplers(SAMPLER_COUNT, r.samplers);
}

}  // namespace vesk
