/*
 * Frame start and present, plus the render-target size. beginFrame puts GL and renderState's
 * applied copies into one known state, rebinds the dynamic buffers with currentMesh cleared, then
 * clears. presentFrame tells the driver the swap interval only when vsync changes.
 */
#include "render/frame.h"

#include "render/gl_api.h"
#include "render/render_size.h"
#include "render/render_state.h"
#include "render/renderer_context.h"

namespace vesk {

int32_t renderTargetWidth;
int32_t renderTargetHeight;

// -1 matches neither 0 nor 1, so the first present always sets the interval.
static int32_t swapInterval = -1;

void beginFrame(int32_t flags, bool hdMode) {
    RenderState& s = renderState;
    // -1 marks every sampler unit as not yet applied.
    for (int32_t& sampler : s.appliedSamplers) sampler = -1;
    gl.enable(GL_DEPTH_TEST);
    gl.depthMask(GL_TRUE);
    // Wanted and applied values now agree with what GL was just given.
    s.depthTest = s.appliedDepthTest = s.depthWrite = s.appliedDepthWrite = 1;
    const RendererContext& r = rendererContext;
    gl.bindVertexArray(r.defaultVertexArray);
    gl.bindBuffer(GL_ELEMENT_ARRAY_BUFFER, r.dynamicIndexBuffer);
    gl.bindBuffer(GL_ARRAY_BUFFER, r.dynamicVertexBuffer);
    s.currentMesh = nullptr;
    GLbitfield mask = GL_STENCIL_BUFFER_BIT;
    if (flags & 2) mask |= GL_DEPTH_BUFFER_BIT;
    if (flags & 1) {
        if (hdMode) gl.clearColor(s.clearColor[0], s.clearColor[1], s.clearColor[2], s.clearColor[3]);
        else gl.clearColor(0.0f, 0.0f, 0.0f, 1.0f);
        mask |= GL_COLOR_BUFFER_BIT;
    }
    gl.clear(mask);
}

int32_t presentFrame(int32_t vsync) {
    int32_t interval = vsync ? 1 : 0;
    if (interval != swapInterval) {
        // The interval is recorded even without the extension, so the call is not retried each
        // frame.
        if (gl.swapIntervalEXT) gl.swapIntervalEXT(interval);
        swapInterval = interval;
    }
    return gl.swapBuffers();
}

int32_t swapIntervalInEffect() { return swapInterval; }

void setRenderSize(int32_t width, int32_t height) {
    renderTargetWidth = width;
    renderTargetHeight = height;
}

}  // namespace vesk
