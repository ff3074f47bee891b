// Puts the texture-slot, texture-page and picture services into HostContext.
#include "render/texture_publish.h"

#include "host/window.h"
#include "render/page_services.h"
#include "render/texture_services.h"

namespace vesk {

// These adapters add hostContext, which the signatures the modules call do not carry.
static void uploadTexturePagesSlot(const uint8_t* const* pages, int32_t count, const uint8_t* palette,
                                   int32_t bitsPerTexel, PagePaletteFn pagePalette) {
    uploadTexturePages(hostContext, pages, count, palette, bitsPerTexel, pagePalette);
}

// The first argument of both page loaders is not used.
static void loadTexturePagesSlot(const void*, const uint16_t* list, uint16_t count) {
    loadTexturePages(hostContext, list, count);
}

static void loadTexturePageRangeSlot(const void*, const uint16_t* list, uint16_t first, uint16_t count) {
    loadTexturePageRange(hostContext, list, first, count);
}

static int32_t loadScreenPictureSlot(const char* name) { return loadScreenPicture(hostContext, name); }

// textureContext is set first: createTextureSlot reads host for window-sized rows, and
// setRenderTarget reads the client size when returning to the window.
void publishTextureServices(HostContext& c) {
    textureContext = TextureContext{&c, clientWidth, clientHeight};
    // The slot services already match their slot signatures, so they are stored directly. The page
    // and picture slots go through the adapters above.
    c.setRenderTarget = setRenderTarget;
    c.createTextureSlot = createTextureSlot;
    c.deleteTextureSlot = deleteTextureSlot;
    c.uploadTextureLayer = uploadTextureLayer;
    c.uploadVolumeTexture = uploadVolumeTexture;
    c.averageTargetColor = averageTargetColor;
    c.uploadTexturePages = uploadTexturePagesSlot;
    c.loadTexturePages = loadTexturePagesSlot;
    c.loadTexturePageRange = loadTexturePageRangeSlot;
    c.loadScreenPicture = loadScreenPictureSlot;
}

}  // namespace vesk
