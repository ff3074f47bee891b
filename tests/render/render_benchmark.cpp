// Benchmark, not a test: prints bench rows (median of runs, each a ratio
// against a baseline measured in the same run), asserts nothing.
//  1. GL calls per draw for a synthetic frame script, with the render-state
//     cache on and forced off (recording fake).
//  2. CPU time per draw for the same script on the machine's GL.
//  3. Building the programs with every compile and link issued before any
//     status is read against a build that reads each status right away; the
//     start-up to the first present as context.
//  4. Frames per second for a fixed scene streamed through the dynamic
//     buffers, rewriting them in place against orphaning them first.
#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <vector>

#include "fake_gl.h"
#include "render/draw_mode.h"
#include "render/frame.h"
#include "render/geometry.h"
#include "render/matrix_services.h"
#include "render/gl_api.h"
#include "render/gl_context_win.h"
#include "render/render_objects.h"
#include "render/render_state.h"
#include "render/renderer_context.h"
#include "render/shader_program.h"
#include "render/texture_slot_table.h"
#include "tests/bench_row.h"

using namespace vesk;
using Clock = std::chrono::steady_clock;

namespace {

float zeros[384];
const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

// A frame as a game draws it: runs of draws with the same mode, a mode
// change every few draws, matrices per object.
struct Draw {
    int program, blend, slot0, dirty;
};
std::vector<Draw> frameScript() {
    const int programs[] = {2, 33, 59, 62, 63, 70, 71, 5};
    std::vector<Draw> s;
    for (int i = 0; i < 2000; ++i) {
        int run = i / 6;
        s.push_back({programs[run % 8], (run / 8) % 3, 1 + run % 3, i % 2 ? int(DIRTY_OBJECT) : int(DIRTY_PARAMS)});
    }
    return s;
}

void resetState() {
    RenderState& s = renderState;
    s = RenderState{};
    s.appliedProgram = SHADER_PROGRAM_COUNT;
    s.projection = s.shadow = identity;
    s.view = s.object = identity;
    s.params = s.drawParams;
    s.fogColor = s.shaderColor;
    s.joints = s.lightPositions = s.lightColors = s.ambient = zeros;
    s.depthTest = s.depthWrite = 1;
}

void runScript(const std::vector<Draw>& script, bool draw) {
    for (const Draw& d : script) {
        renderState.program = d.program;
        renderState.blendMode = d.blend;
        renderState.textureSlots[0] = d.slot0;
        renderState.dirty |= static_cast<uint32_t>(d.dirty);
        if (applyRenderState(0) && draw) gl.drawElements(GL_TRIANGLES, 6, GL_UNSIGNED_INT, nullptr);
    }
}

double seconds(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double>(b - a).count(); }

// Baseline build: each program's status read right after its link.
void buildSequentially() {
    for (int n = 0; n < SHADER_PROGRAM_COUNT; ++n) {
        const char* vs = shaderSource(programSources[n].vertex);
        const char* fs = shaderSource(programSources[n].fragment);
        if (!vs || !fs) continue;
        GLuint p = gl.createProgram();
        for (auto [type, text] : {std::pair{GLenum(GL_VERTEX_SHADER), vs}, {GLenum(GL_FRAGMENT_SHADER), fs}}) {
            GLuint sh = gl.createShader(type);
            gl.shaderSource(sh, 1, &text, nullptr);
            gl.compileShader(sh);
            GLint ok;
            gl.getShaderiv(sh, GL_COMPILE_STATUS, &ok);
            gl.attachShader(p, sh);
            gl.deleteShader(sh);
        }
        for (GLuint a = 0; a < 8; ++a) gl.bindAttribLocation(p, a, "aCoord");
        gl.linkProgram(p);
        GLint ok;
        gl.getProgramiv(p, GL_LINK_STATUS, &ok);
        char log[1024];
        gl.getProgramInfoLog(p, sizeof log, nullptr, log);
        // The same lookups the renderer makes after a link.
        gl.useProgram(p);
        for (int u = 0; u < 6; ++u) {
            GLint unit = u;
            gl.uniform1iv(gl.getUniformLocation(p, "sTex0"), 1, &unit);
        }
        for (const char* name : uniformNames) gl.getUniformLocation(p, name);
        gl.deleteProgram(p);
    }
}

}  // namespace

int main() {
    std::vector<Draw> script = frameScript();
    double callsPerDraw[2];
    for (bool cache : {true, false}) {
        installFakeGl();
        for (uint32_t& s : rendererContext.samplers) s = 1;
        for (ShaderProgram& p : shaderPrograms) {
            p.usable = true;
            for (int32_t& l : p.uniformLocations) l = 1;
        }
        resetState();
        setRenderStateCache(cache);
        runScript(script, false);
        callsPerDraw[cache ? 0 : 1] = double(fake.calls.size()) / script.size();
    }
    // Counted, not timed: one run says it all.
    bench::row("gl-calls", "GL calls per draw, render-state cache on / off", 1, callsPerDraw[0] / callsPerDraw[1],
               "%.2f / %.2f calls, %zu-draw frame script", callsPerDraw[0], callsPerDraw[1], script.size());

    WNDCLASSA wc = {};
    wc.lpfnWndProc = DefWindowProcA;
    wc.lpszClassName = "VeskRenderBenchmark";
    RegisterClassA(&wc);
    HWND window = CreateWindowA(wc.lpszClassName, "", WS_POPUP, 0, 0, 320, 240, nullptr, nullptr, nullptr, nullptr);
    ShowWindow(window, SW_SHOW);
    auto t0 = Clock::now();
    const char* error = nullptr;
    if (!createGlContext(window, error)) {
        std::printf("no context: %s\n", error);
        return 1;
    }
    auto t1 = Clock::now();
    buildShaderPrograms();
    auto t2 = Clock::now();
    createRenderObjects();
    beginFrame(3, false);
    presentFrame(0);
    gl.finish();
    auto t3 = Clock::now();
    // Alternating rounds after the start-up, so neither build profits from
    // running second.
    constexpr int BUILD_RUNS = 3;
    std::vector<double> batched, sequential;
    for (int round = 0; round < BUILD_RUNS; ++round) {
        auto s0 = Clock::now();
        deleteShaderPrograms();
        buildShaderPrograms();
        gl.finish();
        auto s1 = Clock::now();
        buildSequentially();
        gl.finish();
        auto s2 = Clock::now();
        batched.push_back(seconds(s0, s1));
        sequential.push_back(seconds(s1, s2));
    }
    const double issued = bench::median(batched), each = bench::median(sequential);
    bench::row("program-build", "shader programs, all issued first / each status read at once", BUILD_RUNS, issued / each,
               "%.3f s / %.3f s; start-up to first present %.3f s (context %.3f s, programs %.3f s)", issued, each,
               seconds(t0, t3), seconds(t0, t1), seconds(t1, t2));

    // Both modes warm up first (the driver compiles state variants on first
    // use); then they alternate.
    constexpr int DRAW_RUNS = 5;
    std::vector<double> perDraw[2];
    for (int round = 0; round <= DRAW_RUNS; ++round)
        for (bool cache : {true, false}) {
            resetState();
            setRenderStateCache(cache);
            gl.finish();
            auto a = Clock::now();
            runScript(script, true);
            gl.finish();
            auto b = Clock::now();
            if (round > 0) perDraw[cache ? 0 : 1].push_back(seconds(a, b) / script.size() * 1e6);
        }
    const double on = bench::median(perDraw[0]), off = bench::median(perDraw[1]);
    bench::row("cpu-per-draw", "CPU time per draw on this GL, render-state cache on / off", DRAW_RUNS, on / off,
               "%.2f us / %.2f us", on, off);
    // A fixed scene of 2000 quads, streamed every frame.
    constexpr uint32_t QUADS = 2000;
    std::vector<uint8_t> vertices(QUADS * 4 * 40);
    std::vector<uint32_t> indices(QUADS * 6);
    for (uint32_t q = 0; q < QUADS; ++q) {
        for (int c = 0; c < 4; ++c) {
            float* xyz = reinterpret_cast<float*>(&vertices[(q * 4 + c) * 40]);
            xyz[0] = -1.0f + (q % 50) * 0.04f + (c == 1 || c == 2 ? 0.03f : 0.0f);
            xyz[1] = -1.0f + (q / 50) * 0.05f + (c >= 2 ? 0.04f : 0.0f);
            xyz[2] = 0.0f;
            std::memset(&vertices[(q * 4 + c) * 40 + 36], 0xFF, 4);
        }
        const uint32_t quad[6] = {0, 2, 1, 0, 3, 2};
        for (int i = 0; i < 6; ++i) indices[q * 6 + i] = q * 4 + quad[i];
    }
    resetState();
    resetUniformPointers();
    const int32_t identity12[12] = {16384, 0, 0, 0, 0, 16384, 0, 0, 0, 0, 16384, 0};
    setViewMatrix(identity12);
    setModelMatrix(identity12);
    setOrtho(-1, 1, -1, 1, -1, 1);
    useOrthoProjection();
    constexpr int SCENE_RUNS = 4;
    std::vector<double> fps[2];
    for (int round = 0; round < SCENE_RUNS; ++round)
        for (int orphan = 0; orphan < 2; ++orphan) {
            gl.finish();
            auto a = Clock::now();
            const int frames = 60;
            for (int f = 0; f < frames; ++f) {
                beginFrame(3, false);
                if (orphan) {
                    gl.bindVertexArray(rendererContext.defaultVertexArray);
                    gl.bufferData(GL_ELEMENT_ARRAY_BUFFER, DYNAMIC_INDEX_BYTES, nullptr, GL_DYNAMIC_DRAW);
                    gl.bufferData(GL_ARRAY_BUFFER, DYNAMIC_VERTEX_BYTES, nullptr, GL_DYNAMIC_DRAW);
                }
                uploadDynamicGeometry(indices.data(), static_cast<uint32_t>(indices.size()), vertices.data(), QUADS * 4);
                selectDrawMode(62, nullptr, 0, {2.0f, 0, 0});
                drawIndexed(nullptr, 0, static_cast<uint32_t>(indices.size()), 0);
                presentFrame(0);
            }
            gl.finish();
            auto b = Clock::now();
            fps[orphan].push_back(frames / seconds(a, b));
        }
    const double inPlace = bench::median(fps[0]), orphaned = bench::median(fps[1]);
    bench::row("streamed-scene", "frames per second, buffers rewritten in place / orphaned", SCENE_RUNS,
               inPlace / orphaned, "%.1f / %.1f fps, 2000 quads", inPlace, orphaned);

    deleteRenderObjects();
    destroyGlContext();
    DestroyWindow(window);
    return 0;
}
