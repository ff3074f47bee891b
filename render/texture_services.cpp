#include "render/texture_services.h"

#include <cmath>

#include "host/host_context.h"
#include "render/dds_loaders.h"
#include "render/gl_api.h"
#include "render/render_size.h"
#include "render/render_state.h"
#include "render/renderer_context.h"
#include "render/texture_slot_table.h"

namespace vesk {

TextureContext textureContext;

constexpr int32_t TEXTURE_UNITS_FOR_SLOTS = 4;

static unsigned targetOf(int32_t slot) {
    return textureSlotTable[slot].kind == TEXTURE_KIND_VOLUME ? GL_TEXTURE_3D : GL_TEXTURE_2D_ARRAY;
}

// Binding on unit 0 behind the render state's back: its next draw rebinds the
// unit (and units 4 and 5, which follow unit 0).
static void forgetUnit0() { renderState.appliedSlots[0] = APPLIED_UNKNOWN; }

// The slot's texture name changed (deleted or made anew): units that had the
// slot applied hold another name now, or none.
static void forgetUnitsHolding(int32_t slot) {
    int32_t* applied = renderState.appliedSlots;
    for (int32_t u = 0; u < TEXTURE_UNITS_FOR_SLOTS; ++u)
        if (applied[u] == slot) applied[u] = APPLIED_UNKNOWN;
}

void createTextureSlot(int32_t slot) {
    const TextureContext& t = textureContext;
    if (textureNames[slot]) deleteTextureSlot(slot);
    const TextureSlotDesc& row = textureSlotTable[slot];
    const PixelFormatDesc& pf = PIXEL_FORMATS[row.pixelFormat];
    const unsigned target = targetOf(slot);
    gl.genTextures(1, &textureNames[slot]);
    // Also after a draw made while the slot had no texture.
    forgetUnitsHolding(slot);
    gl.activeTexture(GL_TEXTURE0);
    gl.bindTexture(target, textureNames[slot]);
    forgetUnit0();
    // The sampler objects decide filtering and wrapping when drawing.
    gl.texParameteri(target, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    gl.texParameteri(target, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    gl.texParameteri(target, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    gl.texParameteri(target, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    gl.texParameteri(target, GL_TEXTURE_WRAP_R, GL_CLAMP_TO_EDGE);
    gl.texParameteri(target, GL_TEXTURE_MAX_LEVEL, row.mipLevels - 1);
    int32_t w = row.width ? row.width : t.host->getRenderWidth();
    int32_t h = row.height ? row.height : t.host->getRenderHeight();
    for (int32_t level = 0; level < row.mipLevels; ++level, w >>= 1, h >>= 1) {
        if (row.pixelFormat == PIXEL_FORMAT_BC7)
            gl.compressedTexImage3D(target, level, pf.internalFormat, w, h, row.layers, 0, w * h * row.layers,
                                      nullptr);
        else
            gl.texImage3D(target, level, int(pf.internalFormat), w, h, row.layers, 0, pf.format, pf.type,
                            nullptr);
    }
}

void deleteTextureSlot(int32_t slot) {
    if (!textureNames[slot]) return;
    gl.deleteTextures(1, &textureNames[slot]);
    textureNames[slot] = 0;
    // GL unbinds a deleted texture from every unit that held it.
    forgetUnitsHolding(slot);
    forgetUnit0();
}

void uploadTextureLayer(int32_t slot, int32_t layer, int32_t level, const void* data) {
    const TextureSlotDesc& row = textureSlotTable[slot];
    const int32_t w = row.width >> level, h = row.height >> level;
    if (w <= 0 || h <= 0) return;  // window-sized rows have no table size
    const PixelFormatDesc& pf = PIXEL_FORMATS[row.pixelFormat];
    gl.activeTexture(GL_TEXTURE0);
    gl.bindTexture(GL_TEXTURE_2D_ARRAY, textureNames[slot]);
    forgetUnit0();
    if (row.pixelFormat == PIXEL_FORMAT_BC7)
        gl.compressedTexSubImage3D(GL_TEXTURE_2D_ARRAY, level, 0, 0, layer, w, h, 1, GL_COMPRESSED_RGBA_BPTC_UNORM,
                                   w * h, data);
    else
        gl.texSubImage3D(GL_TEXTURE_2D_ARRAY, level, 0, 0, layer, w, h, 1, pf.format, pf.type, data);
}

void uploadVolumeTexture(int32_t slot, const void* data) {
    const TextureSlotDesc& row = textureSlotTable[slot];
    const PixelFormatDesc& pf = PIXEL_FORMATS[row.pixelFormat];
    gl.activeTexture(GL_TEXTURE0);
    gl.bindTexture(GL_TEXTURE_3D, textureNames[slot]);
    forgetUnit0();
    gl.texImage3D(GL_TEXTURE_3D, 0, int(pf.internalFormat), row.width, row.height, row.layers, 0, pf.format,
                  pf.type, data);
}

void setRenderTarget(int32_t colourSlot, int32_t depthSlot, int32_t level, int32_t layer) {
    TextureContext& t = textureContext;
    const RendererContext& r = rendererContext;
    // Nothing bound for sampling may be the target being drawn into.
    int32_t* applied = renderState.appliedSlots;
    for (int32_t u = 0; u < TEXTURE_UNITS_FOR_SLOTS; ++u) {
        if (applied[u] == 0) continue;
        applied[u] = 0;
        gl.activeTexture(GL_TEXTURE0 + u);
        gl.bindTexture(GL_TEXTURE_2D_ARRAY, 0);
    }
    if (colourSlot == 0 && depthSlot == 0) {
        renderState.dirty |= DIRTY_SHADOW;
        gl.bindFramebuffer(GL_FRAMEBUFFER, uint32_t(r.windowFramebuffer));
        renderTargetWidth = t.clientWidth ? t.clientWidth() : 0;
        renderTargetHeight = t.clientHeight ? t.clientHeight() : 0;
        return;
    }
    gl.bindFramebuffer(GL_FRAMEBUFFER, r.framebufferObject);
    if (colourSlot) {
        gl.framebufferTextureLayer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, textureNames[colourSlot], level, layer);
        gl.drawBuffer(GL_COLOR_ATTACHMENT0);
        gl.readBuffer(GL_COLOR_ATTACHMENT0);
    } else {
        // Depth only: with no read buffer either, strict drivers call it complete.
        gl.framebufferTextureLayer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, 0, 0, 0);
        gl.drawBuffer(GL_NONE);
        gl.readBuffer(GL_NONE);
    }
    gl.framebufferTextureLayer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, depthSlot ? textureNames[depthSlot] : 0,
                               depthSlot ? level : 0, depthSlot ? layer : 0);
    gl.checkFramebufferStatus(GL_FRAMEBUFFER);
    const TextureSlotDesc& sized = textureSlotTable[colourSlot ? colourSlot : depthSlot];
    renderTargetWidth = sized.width;
    renderTargetHeight = sized.height;
}

uint32_t averageTargetColor(int32_t slot) {
    const TextureSlotDesc& row = textureSlotTable[slot];
    const uint64_t n = uint64_t(row.width > 0 ? row.width : 0) * uint64_t(row.height > 0 ? row.height : 0);
    uint8_t* pixels = scratchBuffer(*textureContext.host);
    if (n == 0 || n * 4 > SCRATCH_BUFFER_BYTES || !pixels) return 0xFF000000u;
    // The stored bytes, never linearised by the read: some drivers decode sRGB
    // targets on read while framebuffer sRGB is on, and the curve below would
    // then be applied twice.
    gl.disable(GL_FRAMEBUFFER_SRGB);
    gl.readPixels(0, 0, row.width, row.height, GL_RGBA, GL_UNSIGNED_BYTE, pixels);
    gl.enable(GL_FRAMEBUFFER_SRGB);
    float linear[256];
    for (int v = 0; v < 256; ++v) linear[v] = std::pow(float(v) * (1.0f / 255.0f), 2.2f);
    double sum[3] = {};
    for (uint64_t i = 0; i < n; ++i)
        for (int ch = 0; ch < 3; ++ch) sum[ch] += linear[pixels[4 * i + ch]];
    uint32_t result = 0xFF000000u;
    for (int ch = 0; ch < 3; ++ch) {
        float mean = float(sum[ch] / double(n));
        result |= uint32_t(std::pow(mean, 0.45454544f) * 255.0f) << (8 * ch);
    }
    return result;
}

}  // namespace vesk
