// A GL table for tests: every call is recorded as text, and a small model of
// the GL state (capabilities, bindings per unit, program, blend, uniforms per
// program) follows the calls so a test can compare it with what was asked.
#pragma once

#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "render/gl_api.h"

namespace vesk {

struct FakeGl {
    std::vector<std::string> calls;

    std::set<GLenum> enabled;
    bool depthMask = true;
    GLuint program = 0;
    GLenum blendSrc = 0, blendDst = 0, blendEquation = 0;
    float offsetFactor = 0, offsetUnits = 0;
    unsigned activeUnit = 0;
    std::map<std::pair<unsigned, GLenum>, GLuint> textures;  // (unit, target) -> name
    std::map<unsigned, GLuint> samplers;                      // unit -> sampler
    std::map<std::pair<GLuint, GLint>, std::vector<float>> uniforms;  // (program, location) -> data
    GLuint vertexArray = 0, elementBuffer = 0, arrayBuffer = 0;
    float clearColor[4] = {};
    // Answers of getIntegerv by name; 7 for any other. A name in
    // unknownQueries leaves the answer untouched, as GL does for a bad enum.
    std::map<GLenum, GLint> integers;
    std::set<GLenum> unknownQueries;
    // Every pixel readPixels returns; with halfBlack, every second one is opaque black.
    uint8_t readPixel[4] = {};
    bool readPixelsHalfBlack = false;
    // A driver that decodes sRGB on read while GL_FRAMEBUFFER_SRGB is enabled.
    bool readDecodesSrgb = false;

    // Shader building
    std::string shaderLog;
    std::string programLog;
    bool compileOk = true;
    bool linkOk = true;
    std::set<std::string> missingUniforms;
    GLuint nextName = 1;
    int swapResult = 1;

    // Records without the recorded calls since the last take.
    std::vector<std::string> take() { return std::exchange(calls, {}); }
};

extern FakeGl fake;

// Resets `fake` and points every entry of `gl` at it.
void installFakeGl();

}  // namespace vesk
