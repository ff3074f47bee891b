// Renderer start-up and shutdown, and the services published in HostContext.
#include "render/renderer.h"

#include "host/host_context.h"
#include "host/window.h"
#include "render/draw_mode.h"
#include "render/frame.h"
#include "render/gl_api.h"
#include "render/gl_context_win.h"
#include "render/geometry.h"
#include "render/matrix_services.h"
#include "render/page_services.h"
#include "render/render_objects.h"
#include "render/render_size.h"
#include "render/render_state.h"
#include "render/shader_program.h"
#include "render/texture_publish.h"
#include "render/texture_services.h"

namespace vesk {

namespace {

// True once the GL table is filled: shutdown after a failed start-up must
// not call into GL.
bool glReady;

// Six slots of the renderer's block are kept for the modules' sake and do nothing.
void noOp() {}

void shutdownRendererService() {
    if (glReady) {
        // The textures go first, through the slot service, which also clears
        // their names and the bindings the render state keeps; the programs,
        // framebuffer and samplers then go together. GL needs no order here.
        for (int32_t slot = 0; slot < TEXTURE_SLOT_COUNT; ++slot) deleteTextureSlot(slot);
        deleteRenderObjects();
    }
    glReady = false;
    destroyGlContext();
}

void resetRenderSizeService() { setRenderSize(clientWidth(), clientHeight()); }
int32_t presentFrameService() { return presentFrame(hostContext.vsync); }
void beginFrameService(int32_t flags) { beginFrame(flags, (flagsWord() & FLAG_HD_MODE) != 0); }

// The scissor flips against the height the modules see as the render height.
void setScissorService(int32_t x, int32_t y, int32_t width, int32_t height) {
    HostContext& c = hostContext;
    setScissor(x, y, width, height, c.getRenderHeight ? c.getRenderHeight() : renderTargetHeight);
}

void drawIndexedService(MeshBuffers* mesh, uint32_t first, uint32_t count) {
    drawIndexed(mesh, first, count, hostContext.settings.brightness);
}

void selectDrawModeService(int32_t type, const float* params, int32_t blend) {
    HostContext& c = hostContext;
    DrawModeInputs in = {c.shaderParamDefault, c.useHdPages, c.getCurrentGame ? c.getCurrentGame() : 0};
    selectDrawMode(type, params, blend, in);
}

void writeMatrixServices(HostContext& c) {
    c.useOrthoProjection = useOrthoProjection;
    c.setViewMatrix = setViewMatrix;
    c.setModelMatrix = setModelMatrix;
    c.captureShadowMatrix = captureShadowMatrix;
    c.setShaderScalar = setShaderScalar;
    c.setClearColor = setClearColor;
    c.setShaderColor = setShaderColor;
    c.setShaderTime = setShaderTime;
    c.setShaderConstants = setShaderConstants;
    c.setShaderArray = setShaderArray;
    c.setShaderArrays = setShaderArrays;
    c.selectDrawMode = selectDrawModeService;
}

bool initRenderer(HWND window, const char*& error) {
    HostContext& c = hostContext;
    c.shutdownRenderer = shutdownRendererService;
    c.resetRenderSize = resetRenderSizeService;
    c.presentFrame = presentFrameService;
    c.noOp35 = c.noOp36 = c.noOp48 = c.noOp49 = c.noOp55 = c.noOp56 = noOp;
    c.beginFrame = beginFrameService;
    c.setPerspective = setPerspective;
    c.setOrtho = setOrtho;
    c.setScissor = setScissorService;
    c.setViewport = setViewport;
    c.uploadDynamicGeometry = uploadDynamicGeometry;
    c.drawIndexed = drawIndexedService;
    c.getShadowBiasMatrix = getShadowBiasMatrix;
    c.createMesh = createMesh;
    c.destroyMesh = destroyMesh;

    if (!createGlContext(window, error)) return false;
    glReady = true;
    buildShaderPrograms();
    createRenderObjects();
    return true;
}

}  // namespace

bool startRenderer(const char*& error) {
    if (!initRenderer(static_cast<HWND>(mainWindowHandle()), error)) return false;
    writeMatrixServices(hostContext);
    // The texture-slot services go in here with the page services, not before
    // the window is touched: nothing calls them earlier (modules load after
    // start-up), and a failed start leaves them null rather than pointing at
    // services that would call into a GL table never filled.
    publishTextureServices(hostContext);
    createStartupTextures(hostContext);
    resetUniformPointers();
    // Without this the render height stays 0 until the first size message
    // and the scissor flip hides every draw.
    resetRenderSizeService();
    return true;
}

}  // namespace vesk
