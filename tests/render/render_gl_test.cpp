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

// Queries the renderer itself never makes, looked up for these tests only.
template <typename F>
F extraEntry(const char* name) {
    return reinterpret_cast<F>(reinterpret_cast<void*>(wglGetProcAddress(name)));
}

// Every sampler name of every program reads its own texture unit.
TEST_F(RendererGl, EverySamplerNameReadsItsOwnUnit) {
    auto getUniformiv = extraEntry<PFNGLGETUNIFORMIVPROC>("glGetUniformiv");
    ASSERT_NE(nullptr, getUniformiv);
    const char* const names[6] = {"sTex0", "sTex1", "sShadow", "sNoise", "sTex0_wrap", "sTex0_mirror"};
    int used[6] = {};
    for (int n = 0; n < SHADER_PROGRAM_COUNT; ++n) {
        for (int unit = 0; unit < 6; ++unit) {
            GLint location = gl.getUniformLocation(shaderPrograms[n].programId, names[unit]);
            if (location < 0) continue;
            ++used[unit];
            GLint value = -1;
            getUniformiv(shaderPrograms[n].programId, location, &value);
            EXPECT_EQ(unit, value) << "program " << n << " " << names[unit];
        }
    }
    for (int unit = 0; unit < 6; ++unit) EXPECT_GT(used[unit], 0) << names[unit] << " is read by some program";
}

// The six sampler objects hold the filters, wraps and limits of their table,
// units 0..3 take the sampler of the slot they show and units 4 and 5 keep
// the repeating and mirrored samplers.
TEST_F(RendererGl, SamplerObjectsAndTheirUnits) {
    auto getSamplerParameteriv = extraEntry<PFNGLGETSAMPLERPARAMETERIVPROC>("glGetSamplerParameteriv");
    auto getSamplerParameterfv = extraEntry<PFNGLGETSAMPLERPARAMETERFVPROC>("glGetSamplerParameterfv");
    ASSERT_NE(nullptr, getSamplerParameteriv);
    struct Want {
        GLint minFilter, magFilter, wrapS, wrapT, wrapR, compareMode;
        float anisotropy, maxLod;
    };
    const float defaultLod = 1000.0f;
    const Want want[6] = {
        {GL_NEAREST, GL_NEAREST, GL_CLAMP_TO_EDGE, GL_CLAMP_TO_EDGE, GL_CLAMP_TO_EDGE, GL_NONE, 1, defaultLod},
        {GL_LINEAR_MIPMAP_LINEAR, GL_LINEAR, GL_CLAMP_TO_EDGE, GL_CLAMP_TO_EDGE, GL_CLAMP_TO_EDGE, GL_NONE, 8, 5},
        {GL_LINEAR, GL_LINEAR, GL_CLAMP_TO_BORDER, GL_CLAMP_TO_BORDER, GL_CLAMP_TO_BORDER, GL_COMPARE_REF_TO_TEXTURE, 1, defaultLod},
        {GL_LINEAR_MIPMAP_LINEAR, GL_LINEAR, GL_REPEAT, GL_REPEAT, GL_CLAMP_TO_EDGE, GL_NONE, 8, 5},
        {GL_LINEAR_MIPMAP_LINEAR, GL_LINEAR, GL_MIRRORED_REPEAT, GL_MIRRORED_REPEAT, GL_CLAMP_TO_EDGE, GL_NONE, 8, 5},
        {GL_LINEAR, GL_LINEAR, GL_REPEAT, GL_REPEAT, GL_REPEAT, GL_NONE, 1, defaultLod},
    };
    for (int i = 0; i < 6; ++i) {
        GLuint id = rendererContext.samplers[i];
        const GLenum names[6] = {GL_TEXTURE_MIN_FILTER, GL_TEXTURE_MAG_FILTER, GL_TEXTURE_WRAP_S,
                                 GL_TEXTURE_WRAP_T,     GL_TEXTURE_WRAP_R,     GL_TEXTURE_COMPARE_MODE};
        const GLint values[6] = {want[i].minFilter, want[i].magFilter, want[i].wrapS,
                                 want[i].wrapT,     want[i].wrapR,     want[i].compareMode};
        for (int k = 0; k < 6; ++k) {
            GLint got = -1;
            getSamplerParameteriv(id, names[k], &got);
            EXPECT_EQ(values[k], got) << "sampler " << i << " parameter 0x" << std::hex << names[k];
        }
        float anisotropy = 0, maxLod = 0;
        getSamplerParameterfv(id, GL_TEXTURE_MAX_ANISOTROPY, &anisotropy);
        getSamplerParameterfv(id, GL_TEXTURE_MAX_LOD, &maxLod);
        EXPECT_EQ(want[i].anisotropy, anisotropy) << "sampler " << i;
        EXPECT_EQ(want[i].maxLod, maxLod) << "sampler " << i;
        if (want[i].compareMode != GL_NONE) {
            GLint func = 0;
            float border[4] = {};
            getSamplerParameteriv(id, GL_TEXTURE_COMPARE_FUNC, &func);
            getSamplerParameterfv(id, GL_TEXTURE_BORDER_COLOR, border);
            EXPECT_EQ(GL_LEQUAL, func);
            EXPECT_EQ((std::vector<float>{1, 1, 1, 1}), std::vector<float>(border, border + 4));
        }
    }
    // The sampler each slot is read with, slot 0 to 18.
    const int slotSampler[19] = {0, 0, 1, 1, 1, 0, 1, 1, 1, 1, 1, 0, 0, 0, 5, 2, 0, 0, 0};
    auto boundSampler = [](int unit) {
        GLint bound = -1;
        gl.activeTexture(GL_TEXTURE0 + unit);
        gl.getIntegerv(GL_SAMPLER_BINDING, &bound);
        return bound;
    };
    const int draws[][4] = {{3, 0, 15, 14}, {1, 5, 6, 7}, {2, 8, 9, 10}, {12, 13, 16, 17}, {4, 11, 18, 3}};
    beginFrame(1, false);  // every frame starts with no sampler recorded
    for (const auto& slots : draws) {
        renderState.program = 0;
        for (int u = 0; u < 4; ++u) renderState.textureSlots[u] = slots[u];
        ASSERT_TRUE(applyRenderState(0));
        for (int u = 0; u < 4; ++u)
            EXPECT_EQ(GLint(rendererContext.samplers[slotSampler[slots[u]]]), boundSampler(u)) << "unit " << u << " slot " << slots[u];
        EXPECT_EQ(GLint(rendererContext.samplers[3]), boundSampler(4));
        EXPECT_EQ(GLint(rendererContext.samplers[4]), boundSampler(5));
    }
    for (int u = 0; u < 4; ++u) renderState.textureSlots[u] = 0;
    gl.activeTexture(GL_TEXTURE0);
}

// What each sampler object does to a lookup: a four-texel row read through
// it at chosen coordinates, against the filter and wrap rules worked out by
// hand. Texel centres lie at 0.125, 0.375, 0.625, 0.875. The linear weights
// of llvmpipe carry 8 bits. Its mirrored repeat came back wrong for linear
// lookups below 0 and away from the edge between 1 and 2, so the mirrored
// cases stay where it agrees with the rule and still tell it from the others.
TEST_F(RendererGl, SamplersFilterAndWrapLookups) {
    auto samplerProgram = [](const char* declaration, const char* lookup) {
        std::string vs = "#version 150\nvoid main() { vec2 c[3] = vec2[3](vec2(-1, -1), vec2(3, -1), vec2(-1, 3));"
                         " gl_Position = vec4(c[gl_VertexID % 3], 0, 1); }\n";
        std::string fs = std::string("#version 150\nuniform vec4 at;\n") + declaration +
                         "\nout vec4 o;\nvoid main() { o = vec4(" + lookup + "); }\n";
        GLuint program = gl.createProgram();
        for (auto [type, text] : {std::pair<GLenum, std::string>{GL_VERTEX_SHADER, vs}, {GL_FRAGMENT_SHADER, fs}}) {
            GLuint shader = gl.createShader(type);
            const char* source = text.c_str();
            gl.shaderSource(shader, 1, &source, nullptr);
            gl.compileShader(shader);
            gl.attachShader(program, shader);
            gl.deleteShader(shader);
        }
        gl.linkProgram(program);
        return program;
    };
    GLuint programs[3] = {samplerProgram("uniform sampler2DArray s;", "texture(s, at.xyz)"),
                          samplerProgram("uniform sampler2DArrayShadow s;", "texture(s, at)"),
                          samplerProgram("uniform sampler3D s;", "texture(s, at.xyz)")};
    // A float target of one texel.
    GLuint target = 0, framebuffer = 0, textures[3] = {};
    gl.genTextures(1, &target);
    gl.activeTexture(GL_TEXTURE0);
    gl.bindTexture(GL_TEXTURE_2D_ARRAY, target);
    gl.texImage3D(GL_TEXTURE_2D_ARRAY, 0, GL_RGBA32F, 1, 1, 1, 0, GL_RGBA, GL_FLOAT, nullptr);
    gl.genFramebuffers(1, &framebuffer);
    gl.bindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    gl.framebufferTextureLayer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, target, 0, 0);
    ASSERT_EQ(GLenum(GL_FRAMEBUFFER_COMPLETE), gl.checkFramebufferStatus(GL_FRAMEBUFFER));
    const float row[4] = {0.1f, 0.3f, 0.6f, 0.9f};
    gl.genTextures(3, textures);
    gl.bindTexture(GL_TEXTURE_2D_ARRAY, textures[0]);
    gl.texImage3D(GL_TEXTURE_2D_ARRAY, 0, GL_R32F, 4, 1, 1, 0, GL_RED, GL_FLOAT, row);
    gl.texParameteri(GL_TEXTURE_2D_ARRAY, GL_TEXTURE_MAX_LEVEL, 0);
    gl.bindTexture(GL_TEXTURE_2D_ARRAY, textures[1]);
    const float depths[4] = {0.2f, 0.4f, 0.6f, 0.8f};
    gl.texImage3D(GL_TEXTURE_2D_ARRAY, 0, GL_DEPTH_COMPONENT32F, 4, 1, 1, 0, GL_DEPTH_COMPONENT, GL_FLOAT, depths);
    gl.texParameteri(GL_TEXTURE_2D_ARRAY, GL_TEXTURE_MAX_LEVEL, 0);
    gl.bindTexture(GL_TEXTURE_3D, textures[2]);
    const float column[4] = {0.1f, 0.3f, 0.6f, 0.9f};  // 1 x 1 x 4: along r
    gl.texImage3D(GL_TEXTURE_3D, 0, GL_R32F, 1, 1, 4, 0, GL_RED, GL_FLOAT, column);
    gl.texParameteri(GL_TEXTURE_3D, GL_TEXTURE_MAX_LEVEL, 0);

    struct Case {
        int sampler, kind;  // kind: 0 colour row, 1 depth row compared, 2 volume column
        float at[4];
        float want;
    } cases[] = {
        {0, 0, {0.30f, 0.5f, 0, 0}, 0.3f},    // nearest: texel 1
        {0, 0, {1.30f, 0.5f, 0, 0}, 0.9f},    // clamped to the last texel
        {1, 0, {0.30f, 0.5f, 0, 0}, 0.24f},   // linear between texels 0 and 1
        {1, 0, {-0.5f, 0.5f, 0, 0}, 0.1f},    // clamped
        {3, 0, {1.30f, 0.5f, 0, 0}, 0.24f},   // repeats: as 0.3
        {4, 0, {1.10f, 0.5f, 0, 0}, 0.9f},    // mirrored: as 0.9 (repeating would give 0.42)
        {4, 0, {2.30f, 0.5f, 0, 0}, 0.24f},   // mirrored twice: as 0.3 (clamping would give 0.9)
        {5, 0, {1.30f, 0.5f, 0, 0}, 0.24f},
        {2, 1, {0.375f, 0.5f, 0, 0.85f}, 0.0f},  // deeper than every texel near: fails
        {2, 1, {0.375f, 0.5f, 0, 0.1f}, 1.0f},   // nearer than every texel: holds
        {2, 1, {1.30f, 0.5f, 0, 0.9f}, 1.0f},   // outside: the white border, not the last depth 0.8
        {5, 2, {0.5f, 0.5f, 1.30f, 0}, 0.24f},  // the volume repeats along r
        {3, 2, {0.5f, 0.5f, 1.30f, 0}, 0.9f},   // the page samplers clamp r
    };
    gl.viewport(0, 0, 1, 1);
    gl.scissor(0, 0, 1, 1);
    const uint32_t indices[6] = {0, 1, 2, 0, 2, 1};
    gl.bindVertexArray(rendererContext.defaultVertexArray);
    gl.bindBuffer(GL_ELEMENT_ARRAY_BUFFER, rendererContext.dynamicIndexBuffer);
    gl.bufferSubData(GL_ELEMENT_ARRAY_BUFFER, 0, sizeof indices, indices);
    const int unit = 6;  // a unit the renderer never uses, so its bindings stay untouched
    for (const Case& c : cases) {
        GLuint program = programs[c.kind];
        gl.useProgram(program);
        GLint value = unit;
        gl.uniform1iv(gl.getUniformLocation(program, "s"), 1, &value);
        gl.uniform4fv(gl.getUniformLocation(program, "at"), 1, c.at);
        gl.activeTexture(GL_TEXTURE0 + unit);
        gl.bindTexture(c.kind == 2 ? GL_TEXTURE_3D : GL_TEXTURE_2D_ARRAY, textures[c.kind]);
        gl.bindSampler(unit, rendererContext.samplers[c.sampler]);
        gl.drawElements(GL_TRIANGLES, 6, GL_UNSIGNED_INT, nullptr);
        float got[4] = {};
        gl.readPixels(0, 0, 1, 1, GL_RGBA, GL_FLOAT, got);
        EXPECT_NEAR(c.want, got[0], 5e-3) << "sampler " << c.sampler << " at " << c.at[0] << ", " << c.at[1] << ", "
                                          << c.at[2] << " ref " << c.at[3];
    }
    gl.bindSampler(unit, 0);
    gl.activeTexture(GL_TEXTURE0);
    gl.bindFramebuffer(GL_FRAMEBUFFER, rendererContext.windowFramebuffer);
    gl.deleteFramebuffers(1, &framebuffer);
    gl.deleteTextures(3, textures);
    gl.deleteTextures(1, &target);
    for (GLuint p : programs) gl.deleteProgram(p);
    renderState.appliedProgram = SHADER_PROGRAM_COUNT;  // none: the next draw sets its program again
    renderState.appliedSlots[0] = APPLIED_UNKNOWN;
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
