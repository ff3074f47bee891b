// Cameras, object transforms and per-draw shader inputs. Apart from the
// scissor and viewport, which go to GL at once, these only write the render
// state and its dirty bits.
#pragma once

#include <cstdint>

namespace vesk {

// Fixed-point matrices from the game modules: 3 x 4 row-major, 14 fraction bits.
constexpr float FIXED_ONE = 1.0f / 16384.0f;

// Zeros that every uniform pointer starts at, and that a null argument gives:
// no draw ever makes GL read through a null pointer.
extern const float ZERO_UNIFORMS[384];

void resetUniformPointers();

// out = a x b, column-major 4 x 4; out must not alias a or b.
void multiplyMatrix4(float* out, const float* a, const float* b);

void setPerspective(float t, int32_t width, int32_t height, float zNear, float zFar);
void setOrtho(float left, float right, float bottom, float top, float zNear, float zFar);
// Top-down rectangle of the current target, flipped against renderHeight.
void setScissor(int32_t x, int32_t y, int32_t width, int32_t height, int32_t renderHeight);
void setViewport(int32_t x, int32_t y, int32_t width, int32_t height);
// Clip -1..1 to texture 0..1; the captures read it from here.
float* getShadowBiasMatrix();
void useOrthoProjection();
void setViewMatrix(const int32_t m[12]);
void setModelMatrix(const int32_t m[12]);
void captureShadowMatrix(int32_t index);
void setShaderScalar(int32_t value);
void setClearColor(const float rgba[4]);
void setShaderColor(const float v[4]);
void setShaderTime(int32_t t);
void setShaderConstants(const float v[16][4]);
void setShaderArray(const float* v);
void setShaderArrays(const float* positions, const float* colors, const float* ambient);

}  // namespace vesk
