// Renderer start-up and shutdown, and the services published in HostContext.
#include "render/renderer.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "host/game_index.h"
#include "host/game_paths.h"
#include "host/host_context.h"
#include "host/window.h"
#include "render/dds_slot_loader.h"
#include "render/draw_mode.h"
#include "render/frame.h"
#include "render/gl_api.h"
#include "render/gl_context_win.h"
#include "render/geometry.h"
#include "render/matrix_services.h"
#include "render/noise_volume.h"
#include "render/render_objects.h"
#include "render/render_size.h"
#include "render/render_state.h"
#include "render/shader_program.h"
#include "render/texture_slot_table.h"

namespace vesk {

namespace {

constexpr uint32_t WHITE_PAGE_BYTES = 262144;
constexpr int32_t TEXTURE_RESOLUTION_SIZES[3] = {512, 1024, 2048};
constexpr int32_t BASE_FONTS[3] = {3, 2, 3};
constexpr uint64_t SCRATCH_BUFFER_BYTES = 67108864;

// True once the GL table is filled: shutdown after a failed start-up must
// not call into GL.
bool glReady;

// Six slots of the renderer's block are kept for the modules' sake and do nothing.
void noOp() {}

void shutdownRendererService() {
    if (glReady) deleteRenderObjects();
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
    const char* cache = std::getenv("VESK_RENDER_STATE_CACHE");
    setRenderStateCache(!(cache && std::strcmp(cache, "0") == 0));
    buildShaderPrograms();
    createRenderObjects();
    return true;
}

void loadFromGame(int32_t game, const char* relPath, int32_t slot, int32_t layer) {
    char path[256] = {};
    if (buildGamePathFor(game, relPath, path, sizeof path)) loadDdsIntoSlot(path, slot, layer);
}

// Start-up data of the texture slots. The slot services are reached through
// the record; until they are published this loads nothing.
void loadStartupTextures() {
    HostContext& c = hostContext;
    TextureSlotDesc& hdPages = textureSlotTable[4];
    int32_t resolution = c.textureResolution >= 0 && c.textureResolution <= 2 ? c.textureResolution : 2;
    hdPages.width = hdPages.height = TEXTURE_RESOLUTION_SIZES[resolution];
    if (c.createTextureSlot)
        for (int32_t slot = 0; slot <= 15; ++slot) c.createTextureSlot(slot);
    uint8_t* scratch = c.getScratchBuffer ? static_cast<uint8_t*>(c.getScratchBuffer()) : nullptr;
    if (scratch && c.uploadTextureLayer) {
        std::memset(scratch, 0xFF, WHITE_PAGE_BYTES);
        c.uploadTextureLayer(1, 0, 0, scratch);
        c.uploadTextureLayer(2, 0, 0, scratch);
    }
    loadFromGame(0, "TEX\\WHITE.DDS", 3, 0);
    if (scratch && c.uploadVolumeTexture) {
        char path[256] = {};
        if (buildGamePathFor(0, "DATA\\NOISE.RAW", path, sizeof path))
            readNoiseVolume(path, scratch, SCRATCH_BUFFER_BYTES);
        else
            std::memset(scratch, 0, NOISE_VOLUME_BYTES);
        c.uploadVolumeTexture(14, scratch);
    }
    int32_t layer = 0;
    for (int32_t game = 0; game < 3; ++game) {
        char name[32];
        for (int32_t j = 0; j < BASE_FONTS[game]; ++j, ++layer) {
            std::snprintf(name, sizeof name, "TEX\\FONT%d_OG.DDS", j);
            loadFromGame(game, name, 5, layer);
            std::snprintf(name, sizeof name, "TEX\\FONT%d.DDS", j);
            loadFromGame(game, name, 6, layer);
        }
        for (int32_t j = 0; j < 3; ++j) {
            std::snprintf(name, sizeof name, "TEX\\FONT_JA%d_OG.DDS", j);
            loadFromGame(game, name, 5, layer + j);
            std::snprintf(name, sizeof name, "TEX\\FONT_JA%d.DDS", j);
            loadFromGame(game, name, 6, layer + j);
        }
        for (int32_t k = 0; k < 4; ++k) {
            std::snprintf(name, sizeof name, "TEX\\FONT_CN%d_OG.DDS", k);
            loadFromGame(game, name, 5, layer + 3 + k);
            std::snprintf(name, sizeof name, "TEX\\FONT_CN%d.DDS", k);
            loadFromGame(game, name, 6, layer + 3 + k);
        }
        layer += 7;
    }
}

}  // namespace

bool startRenderer(const char*& error) {
    if (!initRenderer(static_cast<HWND>(mainWindowHandle()), error)) return false;
    writeMatrixServices(hostContext);
    loadStartupTextures();
    resetUniformPointers();
    // Without this the render height stays 0 until the first size message
    // and the scissor flip hides every draw.
    resetRenderSizeService();
    return true;
}

}  // namespace vesk
