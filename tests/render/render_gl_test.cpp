// The renderer against a real OpenGL 3.2 core context (Mesa under Wine):
// every program links, the uniforms each program uses match what its sources
// read, and pixels read back match independent computations.
#include <windows.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "render/frame.h"
#include "render/gl_api.h"
#include "render/gl_context_win.h"
#include "render/render_objects.h"
#include "render/render_state.h"
#include "render/renderer_context.h"
#include "render/shader_program.h"
#include "render/texture_slot_table.h"

namespace vesk {
namespace {

constexpr int W = 64, H = 16;

struct Vertex {  // vertex format 0
    float coord[3];
    uint8_t extra[4];
    int16_t normal[4];
    int16_t texCoord[4];
    uint8_t light[4];
    uint8_t color[4];
};
static_assert(sizeof(Vertex) == 40);

double srgbEncode(double linear) {
    linear = std::min(std::max(linear, 0.0), 1.0);
    return linear <= 0.0031308 ? linear * 12.92 : 1.055 * std::pow(linear, 1 / 2.4) - 0.055;
}

class RendererGl : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        WNDCLASSA wc = {};
        wc.lpfnWndProc = DefWindowProcA;
        wc.lpszClassName = "VeskRenderTest";
        RegisterClassA(&wc);
        RECT r = {0, 0, W, H};
        AdjustWindowRect(&r, WS_POPUP, FALSE);
        window = CreateWindowA("VeskRenderTest", "render test", WS_POPUP, 0, 0, r.right - r.left, r.bottom - r.top,
                               nullptr, nullptr, nullptr, nullptr);
        ShowWindow(window, SW_SHOW);
        const char* error = nullptr;
        ready = createGlContext(window, error);
        if (!ready) return;
        buildShaderPrograms();
        createRenderObjects();
    }
    static void TearDownTestSuite() {
        if (ready) deleteRenderObjects();
        destroyGlContext();
        DestroyWindow(window);
    }
    void SetUp() override {
        ASSERT_TRUE(ready);
        setRenderStateCache(true);
        RenderState& s = renderState;
        static const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
        static const float rows[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
        s.projection = identity;
        s.view = s.object = rows;
        s.shadow = identity;
        std::memcpy(s.drawParams, identity, sizeof s.drawParams);
        s.params = s.drawParams;
        s.fogColor = s.zeroVector;
        s.joints = s.lightPositions = s.lightColors = s.ambient = zeros;
        s.depthTest = s.depthWrite = 0;
        s.dirty = DIRTY_ALL_UNIFORMS;
        gl.viewport(0, 0, W, H);
        gl.scissor(0, 0, W, H);
    }
    // A quad over the whole target in format 0; untextured programs read the
    // colour, the screen-space ones the corner flags in the coordinates.
    void drawQuad(const uint8_t rgba[4]) {
        Vertex v[4] = {};
        const int corners[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
        for (int i = 0; i < 4; ++i) {
            v[i].coord[0] = corners[i][0] * 2.0f - 1.0f;
            v[i].coord[1] = corners[i][1] * 2.0f - 1.0f;
            v[i].texCoord[0] = v[i].texCoord[2] = static_cast<int16_t>(corners[i][0]);
            v[i].texCoord[1] = v[i].texCoord[3] = static_cast<int16_t>(corners[i][1]);
            v[i].normal[0] = v[i].normal[1] = 1;
            std::memcpy(v[i].color, rgba, 4);
        }
        // Both windings, so the cull flag of the program does not matter.
        const uint32_t indices[12] = {0, 1, 2, 0, 2, 3, 0, 2, 1, 0, 3, 2};
        gl.bindVertexArray(rendererContext.defaultVertexArray);
        gl.bindBuffer(GL_ELEMENT_ARRAY_BUFFER, rendererContext.dynamicIndexBuffer);
        gl.bindBuffer(GL_ARRAY_BUFFER, rendererContext.dynamicVertexBuffer);
        gl.bufferSubData(GL_ELEMENT_ARRAY_BUFFER, 0, sizeof indices, indices);
        gl.bufferSubData(GL_ARRAY_BUFFER, 0, sizeof v, v);
        ASSERT_TRUE(applyRenderState(0));
        gl.drawElements(GL_TRIANGLES, 12, GL_UNSIGNED_INT, nullptr);
    }
    std::vector<uint8_t> readBack() {
        std::vector<uint8_t> px(W * H * 4);
        gl.readPixels(0, 0, W, H, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
        return px;
    }
    static HWND window;
    static bool ready;
    static float zeros[384];
};
HWND RendererGl::window;
bool RendererGl::ready;
float RendererGl::zeros[384];

// Which of the twelve uniforms each program's sources read, worked out from
// the source formulas: P proj, V view, S shadow, M model, A params, F fog
// colour, C contacts, J joints, L light positions, K light colours,
// B ambient, R brightness. Skinned meshes take no object transform (their
// joints carry it); static meshes light with the room's shadow and no ambient.
const char* const USED_UNIFORMS[SHADER_PROGRAM_COUNT] = {
    "PVMA",        "PV",          "PVMA",        "PVMA",        "PVMAR",       "PVSMAFLKBR",  // 0-5
    "PVMALKBR",    "PVSMFJLKBR",  "PVSMAFJLKBR", "PVSMAFJLKBR", "PVJ",         "PVFJLKBR",    // 6-11
    "PVAFJLKBR",   "PVFJ",        "PVSMFJLKBR",  "PVAFJLKBR",   "PVSMFJLKBR",  "PVSMAFJLKBR", // 12-17
    "PVSAFJLKBR",  "PVSAFJLKBR",  "PVSMFJLKBR",  "PVSMAFJLKBR", "PVSAFJLKBR",  "PVSAFJLKBR",  // 18-23
    "PVSMFJLKBR",  "PVSMAFJLKBR", "PVJ",         "PVSMFJLKBR",  "PVFJLKBR",    "PVFJ",        // 24-29
    "PVSMAFJLKBR", "PVAFJLKBR",   "PVAFJLKBR",   "PVMAR",       "PVSMFCLKR",   "PVSMFCLKR",   // 30-35
    "PVSMFCLKR",   "PVSMAFLKR",   "PVMAF",       "PVSMAFLKR",   "PVSMAFLKR",   "PVSMAFLKR",   // 36-41
    "PVSMAFLKR",   "PVMAFR",      "PVMF",        "PVSMAFLKR",   "PVSMAFLKR",   "PVSMAFCLKR",  // 42-47
    "PVSMAFLKR",   "PVSMAFCLKR",  "PVMAF",       "PVSMAFLKR",   "PVMFR",       "PVMAFR",      // 48-53
    "PVSMAFCLKR",  "PVSMFLKR",    "PVM",         "PVM",         "PVMF",        "PVMA",        // 54-59
    "PVMAF",       "PVMAF",       "PVM",         "PVMA",        "PVMA",        "PA",          // 60-65
    "PA",          "A",           "",            "",            "PA",          "PA",          // 66-71
    "PA",          "PA",                                                                      // 72-73
};

TEST_F(RendererGl, EveryProgramLinksAndReadsItsUniforms) {
    const char letters[] = "PVSMAFCJLKBR";
    for (int n = 0; n < SHADER_PROGRAM_COUNT; ++n) {
        ASSERT_TRUE(shaderPrograms[n].usable) << "program " << n;
        std::string got;
        for (int u = 0; u < UNIFORM_COUNT; ++u)
            if (shaderPrograms[n].uniformLocations[u] >= 0) got += letters[u];
        EXPECT_EQ(std::string(USED_UNIFORMS[n]), got) << "program " << n;
    }
}

TEST_F(RendererGl, ClearColourGoesThroughTheSrgbFramebuffer) {
    const float colour[4] = {0.5f, 0.2f, 0.0f, 1.0f};
    std::memcpy(renderState.clearColor, colour, sizeof colour);
    beginFrame(3, true);
    std::vector<uint8_t> px = readBack();
    for (int c = 0; c < 3; ++c) EXPECT_NEAR(srgbEncode(colour[c]) * 255, px[c], 1.0) << c;
    beginFrame(1, false);  // without the high-definition flag: black
    px = readBack();
    EXPECT_EQ(0, px[0] + px[1] + px[2]);
}

TEST_F(RendererGl, BlendModes) {
    // Program 62 outputs the vertex colour made linear; the framebuffer
    // encodes the blended result back.
    const double dst[3] = {0.25, 0.5, 0.75};
    const uint8_t srcBytes[4] = {128, 64, 32, 255};
    auto lin = [](double encoded) { return std::pow(encoded, 2.2); };
    struct Case {
        int mode;
        double (*blend)(double s, double d);
    } cases[] = {
        {0, [](double s, double) { return s; }},
        {1, [](double s, double d) { return s + d * 0.0; }},
        {2, [](double s, double d) { return s + d; }},
        {3, [](double s, double d) { return d - s; }},
        {4, [](double s, double d) { return d * s; }},
    };
    for (const Case& c : cases) {
        float clearLinear[4] = {float(dst[0]), float(dst[1]), float(dst[2]), 1.0f};
        std::memcpy(renderState.clearColor, clearLinear, sizeof clearLinear);
        beginFrame(1, true);
        renderState.program = 62;
        renderState.depthTest = 0;
        renderState.blendMode = c.mode;
        drawQuad(srcBytes);
        std::vector<uint8_t> px = readBack();
        for (int ch = 0; ch < 3; ++ch) {
            double s = lin(srcBytes[ch] / 255.0);
            double want = srgbEncode(c.blend(s, dst[ch])) * 255;
            EXPECT_NEAR(want, px[(H / 2 * W + W / 2) * 4 + ch], 2.0) << "mode " << c.mode << " channel " << ch;
        }
    }
    renderState.blendMode = 0;
}

GLuint makeTexture(GLenum internal, GLenum format, const uint8_t* data, int width) {
    GLuint t = 0;
    gl.genTextures(1, &t);
    gl.activeTexture(GL_TEXTURE0);
    gl.bindTexture(GL_TEXTURE_2D_ARRAY, t);
    gl.texImage3D(GL_TEXTURE_2D_ARRAY, 0, internal, width, 1, 1, 0, format, GL_UNSIGNED_BYTE, data);
    return t;
}

// The movie picture: Y'CbCr to RGB, checked per texel against the formula.
TEST_F(RendererGl, MoviePictureMatchesItsFormula) {
    const uint8_t luma[4] = {16, 235, 128, 60};
    const uint8_t chroma[8] = {128, 128, 128, 128, 90, 200, 240, 30};
    GLuint names[2] = {makeTexture(GL_R8, GL_RED, luma, 4), makeTexture(GL_RG8, GL_RG, chroma, 4)};
    textureNames[12] = names[0];
    textureNames[13] = names[1];
    renderState.appliedSlots[0] = -1;  // the upload above bound unit 0 behind the cache's back
    for (float fullRange : {0.0f, 1.0f}) {
        beginFrame(1, false);
        renderState.program = 73;
        renderState.textureSlots[0] = 12;
        renderState.textureSlots[1] = 13;
        // The quad's corners are already in clip space: no extent around them.
        const float params[4] = {0, 0, fullRange, 0};
        std::memcpy(renderState.drawParams, params, sizeof params);
        renderState.dirty |= DIRTY_PARAMS;
        const uint8_t white[4] = {255, 255, 255, 255};
        drawQuad(white);
        std::vector<uint8_t> px = readBack();
        for (int t = 0; t < 4; ++t) {
            double y = luma[t] / 255.0, cb = chroma[2 * t] / 255.0 - 0.5, cr = chroma[2 * t + 1] / 255.0 - 0.5;
            double rgb[3];
            if (fullRange > 0) {
                rgb[0] = y + 1.402 * cr, rgb[1] = y - 0.3437 * cb - 0.7143 * cr, rgb[2] = y + 1.772 * cb;
            } else {
                y = (y - 1.0 / 15.0) * 1.1643;
                rgb[0] = y + 1.5958 * cr, rgb[1] = y - 0.39173 * cb - 0.8129 * cr, rgb[2] = y + 2.017 * cb;
            }
            const uint8_t* p = &px[(H / 2 * W + t * (W / 4) + W / 8) * 4];
            for (int c = 0; c < 3; ++c) {
                double linear = std::pow(std::max(rgb[c], 0.0), 2.2);
                EXPECT_NEAR(srgbEncode(linear) * 255, p[c], 2.0) << "texel " << t << " channel " << c << " full " << fullRange;
            }
        }
    }
    renderState.textureSlots[0] = renderState.textureSlots[1] = 0;
    gl.deleteTextures(2, names);
    textureNames[12] = textureNames[13] = 0;
}

// The same frame script with the cache on and forced off gives the same pixels.
TEST_F(RendererGl, CacheOnAndOffGiveIdenticalFrames) {
    std::vector<uint8_t> frames[2];
    for (bool cache : {true, false}) {
        setRenderStateCache(cache);
        beginFrame(3, false);
        const struct {
            int program, blend, depthTest, polygonOffset;
            uint8_t colour[4];
        } script[] = {
            {62, 0, 0, 0, {200, 30, 30, 255}}, {62, 2, 0, 1, {20, 90, 30, 255}}, {62, 2, 0, 1, {20, 90, 30, 255}},
            {62, 3, 1, 0, {10, 10, 60, 255}},  {62, 4, 0, 0, {255, 128, 200, 255}}, {62, 1, 0, 0, {40, 40, 40, 128}},
        };
        for (const auto& d : script) {
            renderState.program = d.program;
            renderState.blendMode = d.blend;
            renderState.depthTest = d.depthTest;
            renderState.polygonOffset = d.polygonOffset;
            drawQuad(d.colour);
        }
        frames[cache ? 0 : 1] = readBack();
    }
    setRenderStateCache(true);
    renderState.blendMode = 0;
    EXPECT_EQ(frames[0], frames[1]);
    EXPECT_NE(0, frames[0][0] + frames[0][1] + frames[0][2]);
}

}  // namespace
}  // namespace vesk
