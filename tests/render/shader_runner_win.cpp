// Runs the embedded shader sources on the machine's GL (Mesa under Wine) for
// the conformance check in shader_conformance.py, which writes the jobs and
// compares what comes back with its own model of each source.
//
//   shader_runner.exe JOBS RESULTS
//
// JOBS, one statement per line:
//   tex UNIT KIND W H D FILTER WRAPS WRAPT WRAPR V...   a texture on a unit (KIND array, volume or
//                                                        shadow; FILTER nearest or linear; wraps as GL
//                                                        enum numbers); W*H*D*4 values, 1 for shadow
//   vs LABEL FLOATS NAME...      a vertex source: each case is one point, its outputs NAME... captured
//                                by transform feedback, FLOATS floats in all
//   fs LABEL PASS-THROUGH        a fragment source behind a vertex stage written on one line by the
//                                checker; each case is one triangle drawn into one texel of a float
//                                target, attributes 0 (clip position) to 10 per vertex
//   u NAME N V...                a uniform of the current job (vec4 arrays and mat4, kept for later cases)
//   a LOC V...                   an attribute: 4 values (vs) or 12, three vertices (fs)
//   draw                         one case with the uniforms and attributes given so far
//   end                          the job's results are written
// RESULTS: per job a line "job LABEL", then one line of floats per case; written out
// at each job's end.
#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "render/gl_api.h"
#include "render/gl_context_win.h"
#include "render/shader_program.h"

using namespace vesk;

namespace {

// Entry points the runner calls through its own pointers. load fills each one in main, after the
// GL context exists.
struct Extra {
    PFNGLTRANSFORMFEEDBACKVARYINGSPROC transformFeedbackVaryings;
    PFNGLBEGINTRANSFORMFEEDBACKPROC beginTransformFeedback;
    PFNGLENDTRANSFORMFEEDBACKPROC endTransformFeedback;
    PFNGLBINDBUFFERBASEPROC bindBufferBase;
    PFNGLGETBUFFERSUBDATAPROC getBufferSubData;
    PFNGLDRAWARRAYSPROC drawArrays;
    PFNGLVERTEXATTRIB4FVPROC vertexAttrib4fv;
    PFNGLUNIFORM1FVPROC uniform1fv;
    PFNGLTEXPARAMETERFVPROC texParameterfv;
    PFNGLCLEARBUFFERFVPROC clearBufferfv;
    PFNGLDISABLEVERTEXATTRIBARRAYPROC disableVertexAttribArray;
} x;

template <typename F>
void load(F& f, const char* name) {
    f = reinterpret_cast<F>(reinterpret_cast<void*>(wglGetProcAddress(name)));
    if (!f) f = reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("opengl32.dll"), name)));
    if (!f) {
        std::fprintf(stderr, "missing %s\n", name);
        std::exit(2);
    }
}

// Vertex jobs bind these names to locations 0..7 in this order.
const char* const ATTRIBUTES[8] = {"aCoord", "aExtra", "aNormal", "aTexCoord", "aLight", "aColor", "aFlags", "aTexUV"};
// link points these sampler uniforms at units 0..5 in this order, which is the UNIT a tex
// statement names.
const char* const SAMPLERS[6] = {"sTex0", "sTex1", "sShadow", "sNoise", "sTex0_wrap", "sTex0_mirror"};
constexpr int TARGET = 256;  // the float target is TARGET x TARGET texels, one per case

// A compile failure prints the log and exits with code 3, so the checker sees the job it stopped
// on.
GLuint compile(GLenum type, const std::string& text) {
    GLuint shader = gl.createShader(type);
    const char* source = text.c_str();
    gl.shaderSource(shader, 1, &source, nullptr);
    gl.compileShader(shader);
    GLint ok = 0;
    gl.getShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        char log[4096] = {};
        gl.getShaderInfoLog(shader, sizeof log, nullptr, log);
        std::fprintf(stderr, "compile failed:\n%s\n", log);
        std::exit(3);
    }
    return shader;
}

GLuint link(GLuint program) {
    gl.linkProgram(program);
    GLint ok = 0;
    gl.getProgramiv(program, GL_LINK_STATUS, &ok);
    if (!ok) {
        char log[4096] = {};
        gl.getProgramInfoLog(program, sizeof log, nullptr, log);
        std::fprintf(stderr, "link failed:\n%s\n", log);
        std::exit(3);
    }
    gl.useProgram(program);
    // A sampler the source does not declare gets location -1, and GL ignores uniform calls at -1.
    for (int unit = 0; unit < 6; ++unit) gl.uniform1iv(gl.getUniformLocation(program, SAMPLERS[unit]), 1, &unit);
    return program;
}

// The current job. attributes holds 11 locations of 12 floats each: a vertex job reads the first 4
// of locations 0..7, and a fragment job reads all 12 as three vertices.
struct Job {
    bool vertex = false;
    std::string label;
    GLuint program = 0;
    int floats = 0;  // per case, vertex jobs
    int cases = 0;
    float attributes[11][12] = {};
};

// Reads every remaining word as a float. std::stof throws on a word that is not a number.
std::vector<float> numbers(std::istringstream& in) {
    std::vector<float> v;
    std::string t;
    while (in >> t) v.push_back(std::stof(t));
    return v;
}

void setTexture(std::istringstream& in) {
    int unit, w, h, d, wrapS, wrapT, wrapR;
    std::string kind, filter;
    in >> unit >> kind >> w >> h >> d >> filter >> wrapS >> wrapT >> wrapR;
    std::vector<float> v = numbers(in);
    // Volume textures go on the 3D target; array and shadow textures both use the 2D array target.
    GLenum target = kind == "volume" ? GL_TEXTURE_3D : GL_TEXTURE_2D_ARRAY;
    GLuint t = 0;
    gl.genTextures(1, &t);
    gl.activeTexture(GL_TEXTURE0 + unit);
    gl.bindTexture(target, t);
    // A shadow texture stores depth and compares against it with LEQUAL, so sampling returns the
    // comparison result. A white border makes lookups outside the texture pass.
    if (kind == "shadow") {
        gl.texImage3D(target, 0, GL_DEPTH_COMPONENT32F, w, h, d, 0, GL_DEPTH_COMPONENT, GL_FLOAT, v.data());
        gl.texParameteri(target, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
        gl.texParameteri(target, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
        const float white[4] = {1, 1, 1, 1};
        x.texParameterfv(target, GL_TEXTURE_BORDER_COLOR, white);
    } else {
        gl.texImage3D(target, 0, GL_RGBA32F, w, h, d, 0, GL_RGBA, GL_FLOAT, v.data());
    }
    GLint f = filter == "linear" ? GL_LINEAR : GL_NEAREST;
    gl.texParameteri(target, GL_TEXTURE_MIN_FILTER, f);
    gl.texParameteri(target, GL_TEXTURE_MAG_FILTER, f);
    gl.texParameteri(target, GL_TEXTURE_WRAP_S, wrapS);
    gl.texParameteri(target, GL_TEXTURE_WRAP_T, wrapT);
    gl.texParameteri(target, GL_TEXTURE_WRAP_R, wrapR);
    // Only level 0 is uploaded, and the min filter is never a mipmap mode.
    gl.texParameteri(target, GL_TEXTURE_MAX_LEVEL, 0);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: shader_runner JOBS RESULTS\n");
        return 2;
    }
    WNDCLASSA wc = {};
    wc.lpfnWndProc = DefWindowProcA;
    wc.lpszClassName = "VeskShaderRunner";
    RegisterClassA(&wc);
    // A small hidden popup that exists only to own the GL context. All drawing goes to the
    // framebuffer created below.
    HWND window = CreateWindowA("VeskShaderRunner", "shader runner", WS_POPUP, 0, 0, 8, 8, nullptr, nullptr, nullptr, nullptr);
    const char* error = nullptr;
    if (!createGlContext(window, error)) {
        std::fprintf(stderr, "no GL context: %s\n", error ? error : "");
        return 2;
    }
    // Loaded after the context is current, because wglGetProcAddress needs one.
    load(x.transformFeedbackVaryings, "glTransformFeedbackVaryings");
    load(x.beginTransformFeedback, "glBeginTransformFeedback");
    load(x.endTransformFeedback, "glEndTransformFeedback");
    load(x.bindBufferBase, "glBindBufferBase");
    load(x.getBufferSubData, "glGetBufferSubData");
    load(x.drawArrays, "glDrawArrays");
    load(x.vertexAttrib4fv, "glVertexAttrib4fv");
    load(x.uniform1fv, "glUniform1fv");
    load(x.texParameterfv, "glTexParameterfv");
    load(x.clearBufferfv, "glClearBufferfv");
    load(x.disableVertexAttribArray, "glDisableVertexAttribArray");

    GLuint vertexArray = 0, vertexBuffer = 0, feedback = 0, colour = 0, framebuffer = 0;
    gl.genVertexArrays(1, &vertexArray);
    // A single vertex array object stays bound for the whole run.
    gl.bindVertexArray(vertexArray);
    gl.genBuffers(1, &vertexBuffer);
    gl.genBuffers(1, &feedback);
    gl.genTextures(1, &colour);
    // The colour target sits on unit 7, past the six sampler units that tex statements fill.
    gl.activeTexture(GL_TEXTURE7);
    gl.bindTexture(GL_TEXTURE_2D_ARRAY, colour);
    gl.texImage3D(GL_TEXTURE_2D_ARRAY, 0, GL_RGBA32F, TARGET, TARGET, 1, 0, GL_RGBA, GL_FLOAT, nullptr);
    gl.genFramebuffers(1, &framebuffer);
    gl.bindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    gl.framebufferTextureLayer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, colour, 0, 0);
    if (gl.checkFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
        std::fprintf(stderr, "float target incomplete\n");
        return 2;
    }
    // Scissoring stays on. Fragment jobs widen it to the whole target for the sentinel clear and
    // narrow it to one texel per draw.
    gl.enable(GL_SCISSOR_TEST);

    std::ifstream in(argv[1]);
    std::ofstream out(argv[2]);
    std::string line;
    Job job;
    while (std::getline(in, line)) {
        std::istringstream words(line);
        std::string op;
        words >> op;
        if (op == "tex") {
            setTexture(words);
        } else if (op == "vs" || op == "fs") {
            // A new job resets the attributes and the case count. Uniforms live in the new
            // program, so they start unset too.
            job = Job{};
            job.vertex = op == "vs";
            words >> job.label;
            const char* body = shaderSource(job.label.c_str());
            if (!body) {
                std::fprintf(stderr, "no source %s\n", job.label.c_str());
                return 3;
            }
            job.program = gl.createProgram();
            if (job.vertex) {
                words >> job.floats;
                std::vector<std::string> names;
                std::string n;
                while (words >> n) names.push_back(n);
                // pointers refer into names, which stays alive through the
                // transformFeedbackVaryings call.
                std::vector<const char*> pointers;
                for (const std::string& s : names) pointers.push_back(s.c_str());
                GLuint vs = compile(GL_VERTEX_SHADER, body);
                gl.attachShader(job.program, vs);
                // Attribute locations and captured varyings both take effect at link, so they are
                // set before link().
                for (GLuint a = 0; a < 8; ++a) gl.bindAttribLocation(job.program, a, ATTRIBUTES[a]);
                x.transformFeedbackVaryings(job.program, GLsizei(pointers.size()), pointers.data(), GL_INTERLEAVED_ATTRIBS);
                link(job.program);
                gl.deleteShader(vs);
                gl.bindBuffer(GL_TRANSFORM_FEEDBACK_BUFFER, feedback);
                // Room for 4096 cases of job.floats floats each.
                gl.bufferData(GL_TRANSFORM_FEEDBACK_BUFFER, 4096 * job.floats * sizeof(float), nullptr, GL_STATIC_READ);
                x.bindBufferBase(GL_TRANSFORM_FEEDBACK_BUFFER, 0, feedback);
                // With every array disabled, each draw reads the generic values set by
                // vertexAttrib4fv.
                for (GLuint a = 0; a < 11; ++a) x.disableVertexAttribArray(a);
                // Points are only captured, not drawn. Transform feedback stays active until end,
                // so each draw appends one case's outputs in order.
                gl.enable(GL_RASTERIZER_DISCARD);
                x.beginTransformFeedback(GL_POINTS);
            } else {
                std::string passThrough;
                // The rest of the line after the label, leading space included, is the vertex
                // stage's body.
                std::getline(words, passThrough);
                GLuint vs = compile(GL_VERTEX_SHADER, "#version 150\n" + passThrough);
                GLuint fs = compile(GL_FRAGMENT_SHADER, body);
                gl.attachShader(job.program, vs);
                gl.attachShader(job.program, fs);
                // pPos takes location 0 and p1..p10 take 1..10, matching the 11 attribute slots.
                gl.bindAttribLocation(job.program, 0, "pPos");
                for (GLuint a = 1; a < 11; ++a) gl.bindAttribLocation(job.program, a, ("p" + std::to_string(a)).c_str());
                link(job.program);
                gl.deleteShader(vs);
                gl.deleteShader(fs);
                gl.disable(GL_RASTERIZER_DISCARD);
                // Every texel starts at -7, so a case whose triangle covers no pixel reads back as
                // -7.
                const float sentinel[4] = {-7, -7, -7, -7};
                gl.scissor(0, 0, TARGET, TARGET);
                x.clearBufferfv(GL_COLOR, 0, sentinel);
                gl.bindBuffer(GL_ARRAY_BUFFER, vertexBuffer);
                for (GLuint a = 0; a < 11; ++a) {
                    gl.enableVertexAttribArray(a);
                    // Vertices are interleaved at 11 vec4s per vertex, with attribute a at byte
                    // offset 16 * a.
                    gl.vertexAttribPointer(a, 4, GL_FLOAT, GL_FALSE, 11 * 4 * sizeof(float),
                                           reinterpret_cast<void*>(uintptr_t(a * 4 * sizeof(float))));
                }
            }
        } else if (op == "u") {
            std::string name;
            int n;
            words >> name >> n;
            std::vector<float> v = numbers(words);
            GLint location = gl.getUniformLocation(job.program, name.c_str());
            // Uniforms the source does not read are skipped without error.
            if (location < 0) continue;  // not read by this source
            // Two names are single matrices; anything else is a vec4 array of n / 4 elements, n
            // counting floats.
            if (name == "uProjMatrix" || name == "uShadowMatrix")
                gl.uniformMatrix4fv(location, 1, GL_FALSE, v.data());
            else
                gl.uniform4fv(location, n / 4, v.data());
        } else if (op == "a") {
            int loc;
            words >> loc;
            std::vector<float> v = numbers(words);
            // Values past the twelfth are dropped, and unset ones keep their earlier value within
            // the job.
            for (size_t i = 0; i < v.size() && i < 12; ++i) job.attributes[loc][i] = v[i];
        } else if (op == "draw") {
            if (job.vertex) {
                for (GLuint a = 0; a < 8; ++a) x.vertexAttrib4fv(a, job.attributes[a]);
                x.drawArrays(GL_POINTS, 0, 1);
            } else {
                // Turns the per-attribute rows into vertex-major order: vertex v, attribute a,
                // component c comes from attributes[a][4v + c].
                float vertices[3][11][4];
                for (int v = 0; v < 3; ++v)
                    for (int a = 0; a < 11; ++a)
                        for (int c = 0; c < 4; ++c)
                            vertices[v][a][c] = job.attributes[a][v * 4 + c];
                gl.bufferData(GL_ARRAY_BUFFER, sizeof vertices, vertices, GL_STREAM_DRAW);
                // Case c draws into texel (c % 256, c / 256); for example, case 300 goes to (44,
                // 1). The 1x1 viewport maps clip space onto that texel, and the scissor keeps the
                // draw inside it.
                int px = job.cases % TARGET, py = job.cases / TARGET;
                gl.viewport(px, py, 1, 1);
                gl.scissor(px, py, 1, 1);
                x.drawArrays(GL_TRIANGLES, 0, 3);
            }
            ++job.cases;
        } else if (op == "end") {
            out << "job " << job.label << "\n";
            // Nine significant digits are enough to write any float so it reads back unchanged.
            out.precision(9);
            if (job.vertex) {
                // Transform feedback ends before the buffer is read. The buffer is still bound
                // from the job's start.
                x.endTransformFeedback();
                std::vector<float> v(size_t(job.cases) * job.floats);
                x.getBufferSubData(GL_TRANSFORM_FEEDBACK_BUFFER, 0, v.size() * sizeof(float), v.data());
                for (int c = 0; c < job.cases; ++c) {
                    for (int i = 0; i < job.floats; ++i) out << (i ? " " : "") << v[size_t(c) * job.floats + i];
                    out << "\n";
                }
            } else {
                // Rows are 256 texels wide and py = c / 256, so case c is texel c of the row-major
                // readback, at float offset 4c.
                std::vector<float> v(size_t(TARGET) * TARGET * 4);
                gl.readPixels(0, 0, TARGET, TARGET, GL_RGBA, GL_FLOAT, v.data());
                for (int c = 0; c < job.cases; ++c) {
                    const float* p = &v[size_t(c) * 4];
                    out << p[0] << " " << p[1] << " " << p[2] << " " << p[3] << "\n";
                }
            }
            // The program is deleted at the end of each job; its uniforms go with it.
            gl.deleteProgram(job.program);
            // Job by job, so a runner that dies shows how far it came.
            out.flush();
        }
    }
    destroyGlContext();
    DestroyWindow(window);
    return 0;
}
