/*
 * Brings GL in line with renderState before a draw, touching only what changed. Each applied*
 * field caches the value GL last received. The dirty bits choose which uniform groups to upload,
 * and changed pointers for the projection and fog color also mark their groups. The order matters:
 * switching programs marks every uniform dirty, because uniform values belong to each program, so
 * the program is switched before uploading, and then textures, samplers and fixed state follow.
 * With the cache disabled every call forgets the cache and resends everything.
 */
#include "render/render_state.h"

#include "render/gl_api.h"
#include "render/renderer_context.h"
#include "render/shader_program.h"
#include "render/texture_slot_table.h"

namespace vesk {

RenderState renderState;

namespace {

bool cacheEnabled = true;

// APPLIED_UNKNOWN never equals a requested value, so every comparison fails and everything is
// resent; the program value also forces culling to be set.
void forgetAppliedState(RenderState& s) {
    s.appliedProgram = SHADER_PROGRAM_COUNT;
    s.appliedDepthTest = s.appliedDepthWrite = s.appliedPolygonOffset = s.appliedBlendMode = APPLIED_UNKNOWN;
    for (int u = 0; u < 4; ++u) s.appliedSlots[u] = s.appliedSamplers[u] = APPLIED_UNKNOWN;
    s.appliedProjection = s.appliedFogColor = nullptr;
    s.dirty = DIRTY_ALL_UNIFORMS;
}

// Culling is a per-program property and is toggled only when it differs from the previous
// program's.
void useProgram(RenderState& s) {
    const ShaderProgram& next = shaderPrograms[s.program];
    if (s.appliedProgram == SHADER_PROGRAM_COUNT ||
        shaderPrograms[s.appliedProgram].cullBackFaces != next.cullBackFaces) {
        if (next.cullBackFaces) gl.enable(GL_CULL_FACE);
        else gl.disable(GL_CULL_FACE);
    }
    s.appliedProgram = s.program;
    gl.useProgram(next.programId);
    s.dirty = DIRTY_ALL_UNIFORMS;
}

// loc is indexed by UniformIndex; a negative location means the program lacks that uniform and it
// is skipped. The vec4 counts match the writers: view and model 4 each, contacts 16, joints 96,
// lights 4 and 4, ambient 6.
void uploadUniforms(RenderState& s, const int32_t* loc, int32_t brightness) {
    uint32_t d = s.dirty;
    auto vec4s = [&](UniformIndex u, uint32_t bit, int count, const float* data) {
        if ((d & bit) && loc[u] >= 0) gl.uniform4fv(loc[u], count, data);
    };
    if ((d & DIRTY_PROJECTION) && loc[U_PROJ_MATRIX] >= 0) gl.uniformMatrix4fv(loc[U_PROJ_MATRIX], 1, GL_FALSE, s.projection);
    // Recorded even without a location, so an unchanged pointer does not re-mark the group on
    // every draw.
    if (d & DIRTY_PROJECTION) s.appliedProjection = s.projection;
    vec4s(U_VIEW_MATRIX, DIRTY_VIEW, 4, s.view);
    if ((d & DIRTY_SHADOW) && loc[U_SHADOW_MATRIX] >= 0) gl.uniformMatrix4fv(loc[U_SHADOW_MATRIX], 1, GL_FALSE, s.shadow);
    vec4s(U_MODEL_MATRIX, DIRTY_OBJECT, 4, s.object);
    vec4s(U_PARAMS, DIRTY_PARAMS, 1, s.params);
    vec4s(U_FOG_COLOR, DIRTY_FOG, 1, s.fogColor);
    if (d & DIRTY_FOG) s.appliedFogColor = s.fogColor;
    // Only the low 4 bits count: 0 gives 1.0, 3 gives 0.85 and 15 gives 0.25. It is uploaded on
    // every call, whatever the dirty bits.
    const float bright[4] = {1.0f - static_cast<float>(brightness & 15) * 0.05f, 0.0f, 0.0f, 0.0f};
    if (loc[U_BRIGHTNESS] >= 0) gl.uniform4fv(loc[U_BRIGHTNESS], 1, bright);
    vec4s(U_CONTACTS, DIRTY_CONTACTS, 16, &s.contacts[0][0]);
    vec4s(U_JOINTS, DIRTY_JOINTS, 96, s.joints);
    vec4s(U_LIGHT_POS, DIRTY_LIGHT_POSITIONS, 4, s.lightPositions);
    vec4s(U_LIGHT_COL, DIRTY_LIGHT_COLORS, 4, s.lightColors);
    vec4s(U_AMBIENT, DIRTY_AMBIENT, 6, s.ambient);
    s.dirty = 0;
}

GLenum targetOf(int32_t slot) {
    return textureSlotTable[slot].kind == TEXTURE_KIND_VOLUME ? GL_TEXTURE_3D : GL_TEXTURE_2D_ARRAY;
}

// Slot 0 binds texture name 0. When unit 0 gets a nonzero slot, units 4 and 5 receive
// unit0Source's texture if set, otherwise the slot's own.
void bindTextureUnits(RenderState& s) {
    for (int u = 0; u < 4; ++u) {
        int32_t slot = s.textureSlots[u];
        if (slot != s.appliedSlots[u]) {
            s.appliedSlots[u] = slot;
            gl.activeTexture(GL_TEXTURE0 + u);
            gl.bindTexture(targetOf(slot), slot ? textureNames[slot] : 0);
            if (u == 0 && slot != 0) {
                uint32_t shown = textureNames[s.unit0Source ? s.unit0Source : slot];
                gl.activeTexture(GL_TEXTURE4);
                gl.bindTexture(GL_TEXTURE_2D_ARRAY, shown);
                gl.activeTexture(GL_TEXTURE5);
                gl.bindTexture(GL_TEXTURE_2D_ARRAY, shown);
            }
        }
        // Checked even when the slot is unchanged; slot 0 uses the sampler of table row 0.
        int32_t sampler = textureSlotTable[slot].samplerIndex;
        if (sampler != s.appliedSamplers[u]) {
            s.appliedSamplers[u] = sampler;
            gl.bindSampler(u, rendererContext.samplers[sampler]);
        }
    }
}

void applyFixedState(RenderState& s) {
    if (s.depthTest != s.appliedDepthTest) {
        s.appliedDepthTest = s.depthTest;
        if (s.depthTest) gl.enable(GL_DEPTH_TEST);
        else gl.disable(GL_DEPTH_TEST);
    }
    if (s.depthWrite != s.appliedDepthWrite) {
        s.appliedDepthWrite = s.depthWrite;
        gl.depthMask(s.depthWrite != 0 ? GL_TRUE : GL_FALSE);
    }
    if (s.polygonOffset != s.appliedPolygonOffset) {
        s.appliedPolygonOffset = s.polygonOffset;
        // Only bit 0 selects the factor, so any value maps to one of the two entries.
        gl.polygonOffset(POLYGON_OFFSET_FACTORS[s.polygonOffset & 1], 0.0f);
    }
    if (s.blendMode != s.appliedBlendMode) {
        // Blending is enabled when leaving mode 0 or an unknown state, and mode 0 then disables it
        // again. Modes 1 and 5 share premultiplied-alpha blending, 3 subtracts the source from the
        // destination and 4 multiplies. Other values keep blending on with the previous function.
        if (s.appliedBlendMode == 0 || s.appliedBlendMode == APPLIED_UNKNOWN) gl.enable(GL_BLEND);
        s.appliedBlendMode = s.blendMode;
        switch (s.blendMode) {
            case 0: gl.disable(GL_BLEND); break;
            case 1:
            case 5: gl.blendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA); gl.blendEquation(GL_FUNC_ADD); break;
            case 2: gl.blendFunc(GL_ONE, GL_ONE); gl.blendEquation(GL_FUNC_ADD); break;
            case 3: gl.blendFunc(GL_ONE, GL_ONE); gl.blendEquation(GL_FUNC_REVERSE_SUBTRACT); break;
            case 4: gl.blendFunc(GL_DST_COLOR, GL_ZERO); gl.blendEquation(GL_FUNC_ADD); break;
            default: break;
        }
    }
}

}  // namespace

void setRenderStateCache(bool enabled) { cacheEnabled = enabled; }

// Returns false without touching GL when the program is out of range or unusable. Pointer
// comparisons catch a swapped projection or fog pointer even when no setter raised its bit.
bool applyRenderState(int32_t brightness) {
    RenderState& s = renderState;
    if (s.program < 0 || s.program >= SHADER_PROGRAM_COUNT || !shaderPrograms[s.program].usable) return false;
    if (!cacheEnabled) forgetAppliedState(s);
    if (s.program != s.appliedProgram) useProgram(s);
    if (s.projection != s.appliedProjection) s.dirty |= DIRTY_PROJECTION;
    if (s.fogColor != s.appliedFogColor) s.dirty |= DIRTY_FOG;
    if (s.dirty) uploadUniforms(s, shaderPrograms[s.program].uniformLocations, brightness);
    bindTextureUnits(s);
    applyFixedState(s);
    return true;
}

}  // namespace vesk
