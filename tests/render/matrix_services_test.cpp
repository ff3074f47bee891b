/*
 * Tests the matrix and uniform setters against a fake GL. Each test starts from a fresh
 * RenderState with its uniform pointers reset, calls setters, then reads the stored floats, the
 * pointers and the dirty mask. Matrices are 16 floats in column-major order, so element 11 is row
 * 3, column 2. expectMatrix treats every unlisted element as zero. Scissor and viewport calls are
 * checked through the fake's recorded call strings.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "fake_gl.h"
#include "render/matrix_services.h"
#include "render/render_state.h"

namespace vesk {
namespace {

class MatrixServices : public ::testing::Test {
protected:
    // The fake GL goes in first and the zeroed state second; resetUniformPointers comes last
    // because the state assignment would overwrite the pointers it sets.
    void SetUp() override {
        installFakeGl();
        renderState = RenderState{};
        resetUniformPointers();
    }
};

// Each of the 16 elements is compared within 1e-6; an index missing from nonZero must be zero, and
// a repeated index takes its last value.
void expectMatrix(const float* got, std::initializer_list<std::pair<int, double>> nonZero) {
    for (int i = 0; i < 16; ++i) {
        double want = 0;
        for (auto [index, value] : nonZero)
            if (index == i) want = value;
        EXPECT_NEAR(want, got[i], 1e-6) << "element " << i;
    }
}

TEST_F(MatrixServices, PerspectiveAndOrtho) {
    // Traced: 1/(1280*1.0/720) = 0.5625 at element 0, -1/1.0 at 5, (100+1)/(1-100) at 10,
    // 2*100*1/(1-100) at 14, and -1 at 11.
    setPerspective(1.0f, 1280, 720, 1.0f, 100.0f);
    expectMatrix(renderState.projectionMatrix, {{0, 0.5625}, {5, -1}, {10, -101.0 / 99}, {11, -1}, {14, -200.0 / 99}});
    EXPECT_EQ(DIRTY_PROJECTION, renderState.dirty);
    // Left 0, right 320, bottom 240, top 0, near 0, far 1 give 2/320 = 0.00625, 2/(0-240) =
    // -1/120, -2/1, and translations -(320+0)/320 = -1, -(0+240)/(0-240) = 1, -(1+0)/1 = -1.
    setOrtho(0, 320, 240, 0, 0, 1);
    expectMatrix(renderState.orthoMatrix, {{0, 0.00625}, {5, -1.0 / 120}, {10, -2}, {12, -1}, {13, 1}, {14, -1}, {15, 1}});
    EXPECT_EQ(renderState.projectionMatrix, renderState.projection) << "setOrtho leaves the projection pointer";
    // Points the projection at the ortho matrix; the next setPerspective must point it back and
    // rewrite projectionMatrix.
    useOrthoProjection();
    setPerspective(1.0f, 1280, 720, 1.0f, 100.0f);
    EXPECT_EQ(renderState.projectionMatrix, renderState.projection);
    EXPECT_FLOAT_EQ(-1.0f, renderState.projectionMatrix[11]);
}

TEST_F(MatrixServices, ViewAndModelFromFixedPoint) {
    const int32_t m[12] = {16384, 0, 0, 100, 0, 16384, 0, 200, 0, 0, 16384, 300};
    setViewMatrix(m);
    // The view keeps the raw translations 100, 200, 300, scales only the rotation by 1/16384 and
    // negates the third rotation row, hence the -1.
    const float rows[16] = {1, 0, 0, 100, 0, 1, 0, 200, 0, 0, -1, 300, 0, 0, 0, 1};
    for (int i = 0; i < 16; ++i) EXPECT_FLOAT_EQ(rows[i], renderState.view[i]) << i;
    setModelMatrix(m);
    // The model divides all twelve values by 16384, translations included: 100/16384 =
    // 0.006103515625.
    const float object[12] = {1, 0, 0, 0.006103515625f, 0, 1, 0, 0.01220703125f, 0, 0, 1, 0.018310546875f};
    for (int i = 0; i < 12; ++i) EXPECT_FLOAT_EQ(object[i], renderState.object[i]) << i;
    EXPECT_EQ(DIRTY_VIEW | DIRTY_OBJECT, renderState.dirty);
}

TEST_F(MatrixServices, ShadowMatrixIsBiasTimesProjectionTimesViewTimesModel) {
    const int32_t view[12] = {0, 16384, 0, 5, -16384, 0, 0, 6, 0, 0, 16384, 7};
    const int32_t model[12] = {8192, 0, 0, 1000, 0, 16384, 0, -2000, 0, 0, 32768, 16384};
    setPerspective(0.5f, 640, 480, 2.0f, 500.0f);
    setViewMatrix(view);
    setModelMatrix(model);
    captureShadowMatrix(0);
    // Independent: rows of each factor in double, multiplied row by column.
    double v[4][4] = {{0, 1, 0, 0}, {-1, 0, 0, 0}, {0, 0, -1, 0}, {0, 0, 0, 1}};
    double mm[4][4] = {{0.5, 0, 0, 1000 / 16384.0}, {0, 1, 0, -2000 / 16384.0}, {0, 0, 2, 1}, {0, 0, 0, 1}};
    double p[4][4] = {};
    p[0][0] = 1 / (640 * 0.5 / 480);
    p[1][1] = -1 / 0.5;
    p[2][2] = 502.0 / -498.0;
    p[2][3] = 2 * 500 * 2 / -498.0;
    p[3][2] = -1;
    double b[4][4] = {{0.5, 0, 0, 0.5}, {0, 0.5, 0, 0.5}, {0, 0, 0.5, 0.5}, {0, 0, 0, 1}};
    auto mul = [](double a[4][4], double c[4][4], double out[4][4]) {
        for (int r = 0; r < 4; ++r)
            for (int k = 0; k < 4; ++k) {
                out[r][k] = 0;
                for (int j = 0; j < 4; ++j) out[r][k] += a[r][j] * c[j][k];
            }
    };
    double vm[4][4], pvm[4][4], bpvm[4][4];
    mul(v, mm, vm);
    mul(p, vm, pvm);
    mul(b, pvm, bpvm);
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) EXPECT_NEAR(bpvm[r][c], renderState.shadowMatrix[c * 4 + r], 1e-5) << r << c;
    EXPECT_EQ(DIRTY_PROJECTION | DIRTY_VIEW | DIRTY_OBJECT, renderState.dirty) << "no dirty bit of its own";
    float before[16];
    std::copy(renderState.shadowMatrix, renderState.shadowMatrix + 16, before);
    captureShadowMatrix(1);  // one matrix only: other indices store nothing
    EXPECT_TRUE(std::equal(before, before + 16, renderState.shadowMatrix));
}

// Modules get the bias matrix as writable data; writing it must not fault,
// and the captures go on reading it from there.
TEST_F(MatrixServices, ShadowBiasMatrixIsWritable) {
    float* bias = getShadowBiasMatrix();
    expectMatrix(bias, {{0, 0.5}, {5, 0.5}, {10, 0.5}, {12, 0.5}, {13, 0.5}, {14, 0.5}, {15, 1}});
    float saved[16];
    std::copy(bias, bias + 16, saved);
    std::fill(bias, bias + 16, 0.0f);
    bias[15] = 2.0f;
    // After SetUp these matrices are zero; with only bias[15] = 2, the product is 2*1*1*1 at
    // element 15 alone.
    renderState.projectionMatrix[15] = 1.0f;
    renderState.viewRotation[15] = 1.0f;
    renderState.modelMatrix[15] = 1.0f;
    captureShadowMatrix(0);
    // The bias goes back before the checks, so later tests see the standard bias whatever the
    // checks find.
    std::copy(saved, saved + 16, bias);
    EXPECT_EQ(bias, getShadowBiasMatrix());
    expectMatrix(renderState.shadowMatrix, {{15, 2}});
}

TEST_F(MatrixServices, TimeScalarAndCopies) {
    // Time is stored divided by 7680 in objectBlock[3][0]: 7680 gives 1.0 and -384 gives -0.05.
    setShaderTime(7680);
    EXPECT_FLOAT_EQ(1.0f, renderState.objectBlock[3][0]);
    setShaderTime(-384);
    EXPECT_FLOAT_EQ(-0.05f, renderState.objectBlock[3][0]);
    setShaderScalar(3);
    setShaderTime(0);
    EXPECT_EQ((std::vector<float>{0, 3, 0, 0}), std::vector<float>(renderState.objectBlock[3], renderState.objectBlock[3] + 4));
    float colour[4] = {1, 2, 3, 4};
    setShaderColor(colour);
    colour[0] = 9;
    EXPECT_EQ(1.0f, renderState.shaderColor[0]) << "copied at once";
    EXPECT_TRUE(renderState.dirty & DIRTY_FOG);
}

TEST_F(MatrixServices, NullArgumentsPointAtZeros) {
    EXPECT_EQ(ZERO_UNIFORMS, renderState.joints) << "pointers start at zeros";
    EXPECT_EQ(ZERO_UNIFORMS, renderState.ambient);
    const float lights[24] = {1};
    setShaderArrays(lights, nullptr, lights);
    EXPECT_EQ(lights, renderState.lightPositions) << "kept, not copied";
    EXPECT_EQ(ZERO_UNIFORMS, renderState.lightColors);
    setShaderArray(nullptr);
    EXPECT_EQ(ZERO_UNIFORMS, renderState.joints);
    setShaderColor(nullptr);
    EXPECT_EQ(0.0f, renderState.shaderColor[0]);
    setShaderConstants(nullptr);
    setModelMatrix(nullptr);
    EXPECT_EQ(0.0f, renderState.objectBlock[0][0]);
}

TEST_F(MatrixServices, ScissorFlipsAgainstTheRenderHeight) {
    // Scissor y is flipped against the last argument: 720 - 20 - 50 = 650, and 48 - 0 - 48 = 0.
    // The viewport goes through unflipped.
    setScissor(10, 20, 100, 50, 720);
    setScissor(0, 0, 64, 48, 48);
    setViewport(1, 2, 3, 4);
    EXPECT_EQ((std::vector<std::string>{"scissor 10 650 100 50", "scissor 0 0 64 48", "viewport 1 2 3 4"}), fake.take());
}

}  // namespace
}  // namespace vesk
