/*
 * Turns the game modules' cameras, fixed-point transforms and shader inputs into floats in the
 * shared renderState, setting a dirty bit for each uniform group that changes so that
 * applyRenderState uploads only those groups before the next draw. Array inputs such as joints and
 * lights are kept as pointers, not copies, and are read when that upload happens. A null input
 * becomes ZERO_UNIFORMS or zeros. captureShadowMatrix combines the projection, view rotation and
 * model matrix already stored, so those must be set before it is called.
 */
#include "render/matrix_services.h"

#include <cstring>

#include "render/gl_api.h"
#include "render/render_state.h"

namespace vesk {

// Handed to the modules, which may write through the pointer: not read-only.
static float shadowBiasMatrix[16] = {0.5f, 0, 0, 0, 0, 0.5f, 0, 0, 0, 0, 0.5f, 0, 0.5f, 0.5f, 0.5f, 1};
// 384 floats are 96 vec4s, the largest count uploaded from one of these pointers (the joints), so
// any uniform pointed here reads only zeros.
const float ZERO_UNIFORMS[384] = {};

namespace {

// The pointer is stored, not the data: the caller's array must stay alive and unchanged until the
// next draw uploads it, and later edits are not re-sent unless the setter is called again.
const float* orZeros(const float* p) { return p ? p : ZERO_UNIFORMS; }

// Copies into render-state storage, so unlike orZeros the caller's buffer may be reused at once;
// null clears the destination.
void copyOrZero(float* out, const void* in, size_t bytes) {
    if (in) std::memcpy(out, in, bytes);
    else std::memset(out, 0, bytes);
}

// A fixed-point matrix to three float rows; translations optionally scaled.
void rowsOf(const int32_t m[12], float rows[3][4], bool scaleTranslation) {
    // Example: an entry of 16384 becomes 1.0f. Translations are scaled only for model matrices;
    // view translations stay in raw units.
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c) rows[r][c] = static_cast<float>(m[r * 4 + c]) * FIXED_ONE;
        rows[r][3] = static_cast<float>(m[r * 4 + 3]) * (scaleTranslation ? FIXED_ONE : 1.0f);
    }
}

}  // namespace

// Only projection and shadow point at owned matrices; every other group reads zeros until its
// setter repoints it.
void resetUniformPointers() {
    RenderState& s = renderState;
    s.projection = s.projectionMatrix;
    s.view = s.object = s.params = s.fogColor = ZERO_UNIFORMS;
    s.joints = s.lightPositions = s.lightColors = s.ambient = ZERO_UNIFORMS;
    s.shadow = s.shadowMatrix;
}

// Element (row r, column c) sits at c * 4 + r, so each output is the dot product of row r of a and
// column c of b.
void multiplyMatrix4(float* out, const float* a, const float* b) {
    for (int c = 0; c < 4; ++c)
        for (int r = 0; r < 4; ++r) {
            float sum = 0;
            for (int j = 0; j < 4; ++j) sum += a[j * 4 + r] * b[c * 4 + j];
            out[c * 4 + r] = sum;
        }
}

// m[0] is height / (width * t): with width 640, height 480 and t 1 it is 0.75. The negative m[5]
// flips y, and m[11] = -1 puts -z into w.
void setPerspective(float t, int32_t width, int32_t height, float zNear, float zFar) {
    float* m = renderState.projectionMatrix;
    std::memset(m, 0, 16 * sizeof(float));
    m[0] = 1.0f / (static_cast<float>(width) * t / static_cast<float>(height));
    m[5] = -1.0f / t;
    m[10] = (zNear + zFar) / (zNear - zFar);
    m[11] = -1.0f;
    m[14] = 2.0f * zFar * zNear / (zNear - zFar);
    renderState.dirty |= DIRTY_PROJECTION;
}

// Writes only orthoMatrix; it takes effect when useOrthoProjection copies it. Example: left 0,
// right 640 gives m[0] = 2/640 and m[12] = -1, so x 0 maps to -1 and x 640 to 1.
void setOrtho(float left, float right, float bottom, float top, float zNear, float zFar) {
    float* m = renderState.orthoMatrix;
    std::memset(m, 0, 16 * sizeof(float));
    m[0] = 2.0f / (right - left);
    m[5] = 2.0f / (top - bottom);
    m[10] = 2.0f / (zNear - zFar);
    m[12] = (left + right) / (left - right);
    m[13] = (bottom + top) / (bottom - top);
    m[14] = (zNear + zFar) / (zNear - zFar);
    m[15] = 1.0f;
    renderState.dirty |= DIRTY_PROJECTION;
}

// Example: renderHeight 480, y 0, height 100 gives GL y 380, the bottom edge of the top 100 rows.
void setScissor(int32_t x, int32_t y, int32_t width, int32_t height, int32_t renderHeight) {
    gl.scissor(x, renderHeight - y - height, width, height);
}

void setViewport(int32_t x, int32_t y, int32_t width, int32_t height) { gl.viewport(x, y, width, height); }

float* getShadowBiasMatrix() { return shadowBiasMatrix; }

void useOrthoProjection() {
    RenderState& s = renderState;
    // A copy rather than a repoint: a later setPerspective overwrites this same storage.
    std::memcpy(s.projectionMatrix, s.orthoMatrix, sizeof s.projectionMatrix);
    s.projection = s.projectionMatrix;
    s.dirty |= DIRTY_PROJECTION;
}

// Fills two forms: viewRows, uploaded as four vec4 rows, and viewRotation, a column-major rotation
// with no translation, used only for the shadow capture. Only the rotation part of the third row
// is negated. A null matrix leaves zero rows with just [3][3] at 1.
void setViewMatrix(const int32_t m[12]) {
    RenderState& s = renderState;
    float rows[3][4] = {};
    if (m) rowsOf(m, rows, false);
    for (int c = 0; c < 3; ++c) rows[2][c] = -rows[2][c];
    std::memset(s.viewRows, 0, sizeof s.viewRows);
    std::memset(s.viewRotation, 0, sizeof s.viewRotation);
    for (int r = 0; r < 3; ++r) {
        std::memcpy(s.viewRows[r], rows[r], sizeof rows[r]);
        for (int c = 0; c < 3; ++c) s.viewRotation[c * 4 + r] = rows[r][c];
    }
    s.viewRows[3][3] = 1.0f;
    s.viewRotation[15] = 1.0f;
    s.view = &s.viewRows[0][0];
    s.dirty |= DIRTY_VIEW;
}

// objectBlock rows 0..2 hold the matrix. Row 3 is left alone because it carries the time and
// scalar set below, and all four rows are uploaded together as the model uniform.
void setModelMatrix(const int32_t m[12]) {
    RenderState& s = renderState;
    float rows[3][4] = {};
    if (m) rowsOf(m, rows, true);
    std::memset(s.modelMatrix, 0, sizeof s.modelMatrix);
    for (int r = 0; r < 3; ++r) {
        std::memcpy(s.objectBlock[r], rows[r], sizeof rows[r]);
        for (int c = 0; c < 4; ++c) s.modelMatrix[c * 4 + r] = rows[r][c];
    }
    s.modelMatrix[15] = 1.0f;
    s.object = &s.objectBlock[0][0];
    s.dirty |= DIRTY_OBJECT;
}

// shadow = bias x projection x viewRotation x model. The view translation is not part of it.
void captureShadowMatrix(int32_t index) {
    if (index != 0) return;  // there is one shadow matrix
    RenderState& s = renderState;
    float viewModel[16], projected[16];
    multiplyMatrix4(viewModel, s.viewRotation, s.modelMatrix);
    multiplyMatrix4(projected, s.projectionMatrix, viewModel);
    multiplyMatrix4(s.shadowMatrix, getShadowBiasMatrix(), projected);
}

void setShaderScalar(int32_t value) {
    // Travels in row 3 of the model uniform, so it goes up with DIRTY_OBJECT.
    renderState.objectBlock[3][1] = static_cast<float>(value);
    renderState.dirty |= DIRTY_OBJECT;
}

// No dirty bit: the clear color is never a uniform here.
void setClearColor(const float rgba[4]) { copyOrZero(renderState.clearColor, rgba, sizeof renderState.clearColor); }

void setShaderColor(const float v[4]) {
    copyOrZero(renderState.shaderColor, v, sizeof renderState.shaderColor);
    renderState.dirty |= DIRTY_FOG;
}

// The value is t / 256 / 30. Example: t 7680 gives q 30, r 0 and so 1.0. A negative t gives a
// negative r, which still sums correctly.
void setShaderTime(int32_t t) {
    int32_t q = t / 256;
    int32_t r = t - q * 256;
    renderState.objectBlock[3][0] = (static_cast<float>(r) * 0.00390625f + static_cast<float>(q)) / 30.0f;
    renderState.dirty |= DIRTY_OBJECT;
}

void setShaderConstants(const float v[16][4]) {
    // 16 vec4s, uploaded as the contacts uniform.
    copyOrZero(&renderState.contacts[0][0], v, sizeof renderState.contacts);
    renderState.dirty |= DIRTY_CONTACTS;
}

// Read as 96 vec4s at upload.
void setShaderArray(const float* v) {
    renderState.joints = orZeros(v);
    renderState.dirty |= DIRTY_JOINTS;
}

// Read as 4, 4 and 6 vec4s respectively at upload.
void setShaderArrays(const float* positions, const float* colors, const float* ambient) {
    RenderState& s = renderState;
    s.lightPositions = orZeros(positions);
    s.lightColors = orZeros(colors);
    s.ambient = orZeros(ambient);
    s.dirty |= DIRTY_LIGHT_POSITIONS | DIRTY_LIGHT_COLORS | DIRTY_AMBIENT;
}

}  // namespace vesk
