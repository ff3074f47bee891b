#include "render/texture_services.h"

#include <cmath>

#include "host/host_context.h"
#include "render/dds_loaders.h"
#include "render/gl_enums.h"

namespace vesk {

TextureContext textureContext;

constexpr uint32_t DIRTY_SHADOW_MATRIX = 1u << 2;  // the render state's bit for uShadowMatrix
constexpr int32_t TEXTURE_UNITS_FOR_SLOTS = 4;

static unsigned targetOf(int32_t slot) {
    return textureSlotTable[slot].kind == TEXTURE_KIND_VOLUME ? GL_TEXTURE_3D : GL_TEXTURE_2D_ARRAY;
}

// Binding on unit 0 behind the render state's back: its next draw rebinds the
// unit (and units 4 and 5, which follow unit 0).
static void forgetUnit0() {
    if (textureContext.appliedSlots) textureContext.appliedSlots[0] = APPLIED_SLOT_UNKNOWN;
}

void createTextureSlot(int32_t slot) {
    TextureContext& t = textureContext;
    const TextureGl& gl = *t.gl;
    if (t.names[slot]) deleteTextureSlot(slot);
    const TextureSlotDesc& row = textureSlotTable[slot];
    const PixelFormatDesc& pf = PIXEL_FORMATS[row.pixelFormat];
    const unsigned target = targetOf(slot);
    gl.glGenTextures(1, &t.names[slot]);
    gl.glActiveTexture(GL_TEXTURE0);
    gl.glBindTexture(target, t.names[slot]);
    forgetUnit0();
    // The sampler objects decide filtering and wrapping when drawing.
    gl.glTexParameteri(target, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    gl.glTexParameteri(target, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    gl.glTexParameteri(target, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    gl.glTexParameteri(target, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    gl.glTexParameteri(target, GL_TEXTURE_WRAP_R, GL_CLAMP_TO_EDGE);
    gl.glTexParameteri(target, GL_TEXTURE_MAX_LEVEL, row.mipLevels - 1);
    int32_t w = row.width ? row.width : t.host->getRenderWidth();
    int32_t h = row.height ? row.height : t.host->getRenderHeight();
    for (int32_t level = 0; level < row.mipLevels; ++level, w >>= 1, h >>= 1) {
        if (row.pixelFormat == PIXEL_FORMAT_BC7)
            gl.glCompressedTexImage3D(target, level, pf.internalFormat, w, h, row.layers, 0, w * h * row.layers,
                                      nullptr);
        else
            gl.glTexImage3D(target, level, int(pf.internalFormat), w, h, row.layers, 0, pf.format, pf.type,
                            nullptr);
    }
}

void deleteTextureSlot(int32_t slot) {
    TextureContext& t = textureContext;
    if (!t.names[slot]) return;
    t.gl->glDeleteTextures(1, &t.names[slot]);
    t.names[slot] = 0;
    // GL unbinds a deleted texture from every unit that held it.
    if (t.appliedSlots)
        for (int32_t u = 0; u < TEXTURE_UNITS_FOR_SLOTS; ++u)
            if (t.appliedSlots[u] == slot) t.appliedSlots[u] = APPLIED_SLOT_UNKNOWN;
    forgetUnit0();
}

void uploadTextureLayer(int32_t slot, int32_t layer, int32_t level, const void* data) {
    TextureContext& t = textureContext;
    const TextureGl& gl = *t.gl;
    const TextureSlotDesc& row = textureSlotTable[slot];
    const int32_t w = row.width >> level, h = row.height >> level;
    if (w <= 0 || h <= 0) return;  // window-sized rows have no table size
    const PixelFormatDesc& pf = PIXEL_FORMATS[row.pixelFormat];
    gl.glActiveTexture(GL_TEXTURE0);
    gl.glBindTexture(GL_TEXTURE_2D_ARRAY, t.names[slot]);
    forgetUnit0();
    if (row.pixelFormat == PIXEL_FORMAT_BC7)
        gl.glCompressedTexSubImage3D(GL_TEXTURE_2D_ARRAY, level, 0, 0, layer, w, h, 1, GL_COMPRESSED_RGBA_BPTC_UNORM,
                                     w * h, data);
    else
        gl.glTexSubImage3D(GL_TEXTURE_2D_ARRAY, level, 0, 0, layer, w, h, 1, pf.format, pf.type, data);
}

void uploadVolumeTexture(int32_t slot, const void* data) {
    TextureContext& t = textureContext;
    const TextureGl& gl = *t.gl;
    const TextureSlotDesc& row = textureSlotTable[slot];
    const PixelFormatDesc& pf = PIXEL_FORMATS[row.pixelFormat];
    gl.glActiveTexture(GL_TEXTURE0);
    gl.glBindTexture(GL_TEXTURE_3D, t.names[slot]);
    forgetUnit0();
    gl.glTexImage3D(GL_TEXTURE_3D, 0, int(pf.internalFormat), row.width, row.height, row.layers, 0, pf.format,
                    pf.type, data);
}

void setRenderTarget(int32_t colourSlot, int32_t depthSlot, int32_t level, int32_t layer) {
    TextureContext& t = textureContext;
    const TextureGl& gl = *t.gl;
    // Nothing bound for sampling may be the target being drawn into.
    if (t.appliedSlots)
        for (int32_t u = 0; u < TEXTURE_UNITS_FOR_SLOTS; ++u) {
            if (t.appliedSlots[u] == 0) continue;
            t.appliedSlots[u] = 0;
            gl.glActiveTexture(GL_TEXTURE0 + u);
            gl.glBindTexture(GL_TEXTURE_2D_ARRAY, 0);
        }
    if (colourSlot == 0 && depthSlot == 0) {
        if (t.dirty) *t.dirty |= DIRTY_SHADOW_MATRIX;
        gl.glBindFramebuffer(GL_FRAMEBUFFER, t.windowFramebuffer);
        if (t.renderTargetWidth) *t.renderTargetWidth = t.clientWidth ? *t.clientWidth : 0;
        if (t.renderTargetHeight) *t.renderTargetHeight = t.clientHeight ? *t.clientHeight : 0;
        return;
    }
    gl.glBindFramebuffer(GL_FRAMEBUFFER, t.framebufferObject);
    if (colourSlot) {
        gl.glFramebufferTextureLayer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, t.names[colourSlot], level, layer);
        gl.glDrawBuffer(GL_COLOR_ATTACHMENT0);
        gl.glReadBuffer(GL_COLOR_ATTACHMENT0);
    } else {
        // Depth only: with no read buffer either, strict drivers call it complete.
        gl.glFramebufferTextureLayer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, 0, 0, 0);
        gl.glDrawBuffer(GL_NONE);
        gl.glReadBuffer(GL_NONE);
    }
    gl.glFramebufferTextureLayer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, depthSlot ? t.names[depthSlot] : 0,
                                 depthSlot ? level : 0, depthSlot ? layer : 0);
    gl.glCheckFramebufferStatus(GL_FRAMEBUFFER);
    const TextureSlotDesc& sized = textureSlotTable[colourSlot ? colourSlot : depthSlot];
    if (t.renderTargetWidth) *t.renderTargetWidth = sized.width;
    if (t.renderTargetHeight) *t.renderTargetHeight = sized.height;
}

uint32_t averageTargetColor(int32_t slot) {
    TextureContext& t = textureContext;
    const TextureSlotDesc& row = textureSlotTable[slot];
    const uint64_t n = uint64_t(row.width > 0 ? row.width : 0) * uint64_t(row.height > 0 ? row.height : 0);
    uint8_t* pixels = scratchBuffer(*t.host);
    if (n == 0 || n * 4 > SCRATCH_BUFFER_BYTES || !pixels) return 0xFF000000u;
    t.gl->glReadPixels(0, 0, row.width, row.height, GL_RGBA, GL_UNSIGNED_BYTE, pixels);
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
