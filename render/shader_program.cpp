/*
 * Builds every program listed in programSources in two passes. The first pass creates each
 * program, issues both compiles, binds the eight attribute names to locations 0 to 7 and issues
 * the link. The second pass reads the compile and link results, prints the logs, and for each
 * usable program points the six sampler uniforms at units 0 to 5 and caches the locations named in
 * uniformNames. PendingProgram carries the shader names from the first pass to the second.
 * deleteShaderPrograms releases what was made and marks every program unusable.
 */
#include "render/shader_program.h"

#include <cstdio>
#include <cstring>

#include "render/gl_api.h"

namespace vesk {

// The order must match UniformIndex, because uniformLocations is indexed by that enum.
const char* const uniformNames[UNIFORM_COUNT] = {
    "uProjMatrix", "uViewMatrix", "uShadowMatrix", "uModelMatrix", "uParams", "uFogColor",
    "uContacts",   "uJoints",     "uLightPos",     "uLightCol",    "uAmbient", "uBrightness",
};

ShaderProgram shaderPrograms[SHADER_PROGRAM_COUNT];

// Each row gives the vertex label, the fragment label, cullBackFaces and vertexFormat, and its
// index is the program number. A label used by several rows is compiled again for each program.
const ProgramSources programSources[SHADER_PROGRAM_COUNT] = {
    {"V01", "F01", 1, 0}, {"V02", "F02", 1, 1}, {"V03", "F03", 1, 0}, {"V04", "F04", 1, 0},
    {"V05", "F03", 1, 0}, {"V06", "F05", 1, 0}, {"V07", "F06", 1, 0}, {"V08", "F07", 1, 2},
    {"V08", "F08", 1, 2}, {"V08", "F09", 0, 2}, {"V09", "F10", 1, 2}, {"V10", "F11", 1, 2},
    {"V10", "F12", 1, 2}, {"V10", "F13", 0, 2}, {"V08", "F14", 1, 2}, {"V11", "F15", 1, 2},
    {"V08", "F16", 1, 2}, {"V08", "F17", 1, 2}, {"V11", "F18", 1, 2}, {"V11", "F19", 1, 2},
    {"V12", "F16", 1, 4}, {"V12", "F17", 1, 4}, {"V13", "F18", 1, 4}, {"V13", "F19", 1, 4},
    {"V12", "F07", 1, 4}, {"V12", "F08", 1, 4}, {"V14", "F10", 1, 4}, {"V12", "F14", 1, 4},
    {"V15", "F11", 1, 4}, {"V15", "F13", 0, 4}, {"V12", "F09", 0, 4}, {"V15", "F12", 1, 4},
    {"V13", "F15", 1, 4}, {"V16", "F20", 1, 0}, {"V17", "F21", 0, 1}, {"V18", "F22", 1, 1},
    {"V18", "F23", 1, 1}, {"V18", "F26", 1, 1}, {"V20", "F27", 1, 1}, {"V18", "F28", 1, 1},
    {"V21", "F28", 1, 1}, {"V22", "F29", 0, 1}, {"V23", "F30", 0, 1}, {"V23", "F31", 0, 1},
    {"V18", "F32", 1, 1}, {"V18", "F33", 1, 1}, {"V18", "F34", 1, 1}, {"V24", "F22", 1, 1},
    {"V18", "F35", 0, 1}, {"V25", "F22", 1, 1}, {"V18", "F36", 1, 1}, {"V18", "F37", 1, 1},
    {"V17", "F24", 1, 1}, {"V19", "F25", 1, 0}, {"V18", "F38", 1, 1}, {"V26", "F39", 1, 1},
    {"V27", "F40", 0, 3}, {"V28", "F41", 0, 3}, {"V29", "F42", 0, 3}, {"V30", "F43", 1, 0},
    {"V31", "F44", 1, 0}, {"V32", "F45", 1, 0}, {"V33", "F46", 1, 0}, {"V34", "F47", 1, 0},
    {"V35", "F48", 1, 0}, {"V36", "F49", 1, 0}, {"V36", "F50", 1, 0}, {"V37", "F51", 1, 0},
    {"V38", "F52", 1, 0}, {"V38", "F53", 1, 0}, {"V39", "F54", 1, 0}, {"V40", "F54", 1, 0},
    {"V40", "F55", 1, 0}, {"V41", "F56", 1, 0},
};

namespace {

// The position in this array is the location bound before linking, so vertex data fed to location
// 3 reaches aTexCoord.
const char* const attributeNames[8] = {"aCoord", "aExtra", "aNormal", "aTexCoord",
                                       "aLight", "aColor", "aFlags", "aTexUV"};
// The position is the texture unit the sampler uniform is set to: sTex0 reads unit 0 and sShadow
// reads unit 2.
const char* const samplerNames[6] = {"sTex0", "sTex1", "sShadow", "sNoise", "sTex0_wrap", "sTex0_mirror"};

// Shaders of a program between issuing the compile and reading its status.
struct PendingProgram {
    GLuint vertex;
    GLuint fragment;
};

// Callers clear log[0] before each query, so a query that writes nothing prints nothing.
void printLog(const char* log) {
    if (std::strlen(log) <= 8) return;
    std::printf("! shader: %s\n", log);
    std::fflush(stdout);
}

GLuint issueCompile(GLenum type, const char* source) {
    GLuint shader = gl.createShader(type);
    gl.shaderSource(shader, 1, &source, nullptr);
    gl.compileShader(shader);
    return shader;
}

// The log is read before the status, and the shader is deleted either way. log must hold 1024
// bytes.
bool finishCompile(GLuint shader, char* log) {
    GLint ok = GL_FALSE;
    log[0] = '\0';
    gl.getShaderInfoLog(shader, 1024, nullptr, log);
    printLog(log);
    gl.getShaderiv(shader, GL_COMPILE_STATUS, &ok);
    gl.deleteShader(shader);  // it lives on inside the program
    return ok == GL_TRUE;
}

void finishProgram(ShaderProgram& p, const PendingProgram& pending) {
    char log[1024];
    bool compiled = finishCompile(pending.vertex, log);
    // finishCompile comes first so that && cannot skip it after a vertex failure: both logs print
    // and both shaders are deleted.
    compiled = finishCompile(pending.fragment, log) && compiled;
    log[0] = '\0';
    gl.getProgramInfoLog(p.programId, sizeof log, nullptr, log);
    printLog(log);
    GLint linked = GL_FALSE;
    gl.getProgramiv(p.programId, GL_LINK_STATUS, &linked);
    p.usable = compiled && linked == GL_TRUE;
    // Locations are reset again, so a program that fails to compile or link keeps every location
    // at -1.
    for (int32_t& location : p.uniformLocations) location = -1;
    if (!p.usable) return;
    // Sampler values are set through the current program, so this program is made current first.
    // The last usable program stays current afterwards.
    gl.useProgram(p.programId);
    for (int unit = 0; unit < 6; ++unit) {
        GLint value = unit;
        // A sampler the program does not declare gives location -1, which GL ignores.
        gl.uniform1iv(gl.getUniformLocation(p.programId, samplerNames[unit]), 1, &value);
    }
    // A uniform the program does not use keeps location -1.
    for (int u = 0; u < UNIFORM_COUNT; ++u) p.uniformLocations[u] = gl.getUniformLocation(p.programId, uniformNames[u]);
}

}  // namespace

void buildShaderPrograms() {
    // Zero-initialised, so rows skipped for missing sources hold shader names of 0.
    PendingProgram pending[SHADER_PROGRAM_COUNT] = {};
    for (int n = 0; n < SHADER_PROGRAM_COUNT; ++n) {
        ShaderProgram& p = shaderPrograms[n];
        const ProgramSources& row = programSources[n];
        p.cullBackFaces = row.cullBackFaces;
        p.vertexFormat = row.vertexFormat;
        p.usable = false;
        for (int32_t& location : p.uniformLocations) location = -1;
        const char* vs = shaderSource(row.vertex);
        const char* fs = shaderSource(row.fragment);
        // A program whose sources are not in the build is left unmade.
        p.programId = 0;
        // programId 0 is what the second pass and deleteShaderPrograms read as "not made".
        if (!vs || !fs) continue;
        p.programId = gl.createProgram();
        pending[n].vertex = issueCompile(GL_VERTEX_SHADER, vs);
        gl.attachShader(p.programId, pending[n].vertex);
        pending[n].fragment = issueCompile(GL_FRAGMENT_SHADER, fs);
        gl.attachShader(p.programId, pending[n].fragment);
        // Attribute bindings only take effect at link time, so they are set before linkProgram.
        for (GLuint a = 0; a < 8; ++a) gl.bindAttribLocation(p.programId, a, attributeNames[a]);
        gl.linkProgram(p.programId);
    }
    // No status is read until every link has been issued.
    for (int n = 0; n < SHADER_PROGRAM_COUNT; ++n)
        if (shaderPrograms[n].programId) finishProgram(shaderPrograms[n], pending[n]);
}

void deleteShaderPrograms() {
    for (ShaderProgram& p : shaderPrograms) {
        if (p.programId) gl.deleteProgram(p.programId);
        // Zeroing the name means a second call issues no further deletes.
        p.programId = 0;
        p.usable = false;
    }
}

}  // namespace vesk
