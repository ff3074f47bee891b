// The requested render state, what GL was last given, and the storage that
// the uniform pointers normally refer to. Services only write requests and
// dirty bits; applyRenderState, right before a draw, issues the GL calls
// whose value changed.
#pragma once

#include <climits>
#include <cstdint>

namespace vesk {

struct MeshBuffers;

constexpr uint32_t DIRTY_PROJECTION = 1u << 0;
constexpr uint32_t DIRTY_VIEW = 1u << 1;
constexpr uint32_t DIRTY_SHADOW = 1u << 2;
constexpr uint32_t DIRTY_FOG = 1u << 3;
constexpr uint32_t DIRTY_CONTACTS = 1u << 4;
constexpr uint32_t DIRTY_OBJECT = 1u << 16;
constexpr uint32_t DIRTY_PARAMS = 1u << 17;
constexpr uint32_t DIRTY_JOINTS = 1u << 18;
constexpr uint32_t DIRTY_LIGHT_POSITIONS = 1u << 19;
constexpr uint32_t DIRTY_LIGHT_COLORS = 1u << 20;
constexpr uint32_t DIRTY_AMBIENT = 1u << 21;
constexpr uint32_t DIRTY_ALL_UNIFORMS = 0x3F001F;

// An applied value GL cannot hold: the next apply sets that state again. Code
// that changes GL behind the cache's back (texture uploads bind on unit 0)
// writes it into the applied field it disturbed.
constexpr int32_t APPLIED_UNKNOWN = INT_MIN;

constexpr float POLYGON_OFFSET_FACTORS[2] = {0.0f, -4.0f};

struct RenderState {
    // Requested
    int32_t program;
    int32_t depthTest;
    int32_t depthWrite;
    int32_t polygonOffset;
    int32_t blendMode;
    int32_t textureSlots[4];
    int32_t unit0Source;
    uint32_t dirty;
    const float* projection;
    const float* view;
    const float* shadow;
    const float* object;
    const float* params;
    const float* fogColor;
    const float* joints;
    const float* lightPositions;
    const float* lightColors;
    const float* ambient;
    // Last given to GL
    int32_t appliedProgram;
    int32_t appliedDepthTest;
    int32_t appliedDepthWrite;
    int32_t appliedPolygonOffset;
    int32_t appliedBlendMode;
    int32_t appliedSlots[4];
    int32_t appliedSamplers[4];
    MeshBuffers* currentMesh;
    bool dynamicGeometryRefused;  // the last upload was too big: the buffers hold stale data
    const float* appliedProjection;
    const float* appliedFogColor;
    // Storage
    float orthoMatrix[16];
    float projectionMatrix[16];
    float shaderColor[4];
    float drawParams[4];
    float clearColor[4];
    float contacts[16][4];
    float objectBlock[4][4];
    float viewRotation[16];
    float modelMatrix[16];
    float zeroVector[4];
    float viewRows[4][4];
    float shadowMatrix[16];
};

extern RenderState renderState;

// Brings GL in line with the request. brightness is the settings' brightness
// step (low 4 bits count). Returns false, touching nothing, when the requested
// program is not a usable one: the caller then skips the draw.
bool applyRenderState(int32_t brightness);

}  // namespace vesk

namespace vesk {
// Off: every apply sets all state again, as if nothing had been applied
// before. Only the tests and the benchmark turn it off, to compare the cache
// against a frame without it; the program never does.
void setRenderStateCache(bool enabled);
}  // namespace vesk
