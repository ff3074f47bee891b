/*
 * Defines the global GL table and fills it. glEntries pairs each looked-up GlApi pointer with its
 * GL name, its source and whether it may be absent. loadGlEntryPoints walks that list and asks the
 * system or context lookup for each entry. It turns driver sentinel values into null and returns
 * the first required name it could not get. glVersionAtLeast then asks the loaded context its
 * version. swapBuffers is outside the list and is set by the platform code.
 */
#include "render/gl_api.h"

#include <cstdint>
#include <iterator>

namespace vesk {

GlApi gl;

GlEntryTable glEntries(GlApi& a) {
// SYS entries come from the system library and CTX entries from the context lookup; both kinds are
// required.
#define SYS(field, name) {name, reinterpret_cast<void**>(&a.field), true, false}
#define CTX(field, name) {name, reinterpret_cast<void**>(&a.field), false, false}
    // The list order is the lookup order, and so decides which missing name gets reported.
    const GlEntry all[] = {
        SYS(enable, "glEnable"), SYS(disable, "glDisable"), SYS(clear, "glClear"),
        SYS(clearColor, "glClearColor"), SYS(depthFunc, "glDepthFunc"), SYS(depthMask, "glDepthMask"),
        SYS(cullFace, "glCullFace"), SYS(frontFace, "glFrontFace"), SYS(polygonOffset, "glPolygonOffset"),
        SYS(blendFunc, "glBlendFunc"), SYS(scissor, "glScissor"), SYS(viewport, "glViewport"),
        SYS(genTextures, "glGenTextures"), SYS(deleteTextures, "glDeleteTextures"),
        SYS(bindTexture, "glBindTexture"), SYS(texParameteri, "glTexParameteri"),
        SYS(drawElements, "glDrawElements"), SYS(drawBuffer, "glDrawBuffer"), SYS(readBuffer, "glReadBuffer"),
        SYS(readPixels, "glReadPixels"),
        SYS(getIntegerv, "glGetIntegerv"), SYS(finish, "glFinish"),
        CTX(blendEquation, "glBlendEquation"), CTX(activeTexture, "glActiveTexture"),
        CTX(texImage3D, "glTexImage3D"), CTX(texSubImage3D, "glTexSubImage3D"),
        CTX(compressedTexImage3D, "glCompressedTexImage3D"),
        CTX(compressedTexSubImage3D, "glCompressedTexSubImage3D"), CTX(genFramebuffers, "glGenFramebuffers"),
        CTX(deleteFramebuffers, "glDeleteFramebuffers"), CTX(bindFramebuffer, "glBindFramebuffer"),
        CTX(framebufferTextureLayer, "glFramebufferTextureLayer"),
        CTX(checkFramebufferStatus, "glCheckFramebufferStatus"), CTX(createProgram, "glCreateProgram"),
        CTX(deleteProgram, "glDeleteProgram"), CTX(linkProgram, "glLinkProgram"),
        CTX(useProgram, "glUseProgram"), CTX(getProgramInfoLog, "glGetProgramInfoLog"),
        CTX(getProgramiv, "glGetProgramiv"), CTX(createShader, "glCreateShader"),
        CTX(deleteShader, "glDeleteShader"), CTX(shaderSource, "glShaderSource"),
        CTX(attachShader, "glAttachShader"), CTX(compileShader, "glCompileShader"),
        CTX(getShaderInfoLog, "glGetShaderInfoLog"), CTX(getShaderiv, "glGetShaderiv"),
        CTX(getUniformLocation, "glGetUniformLocation"), CTX(uniform1iv, "glUniform1iv"),
        CTX(uniform4fv, "glUniform4fv"), CTX(uniformMatrix4fv, "glUniformMatrix4fv"),
        CTX(bindAttribLocation, "glBindAttribLocation"),
        CTX(enableVertexAttribArray, "glEnableVertexAttribArray"),
        CTX(vertexAttribPointer, "glVertexAttribPointer"), CTX(genBuffers, "glGenBuffers"),
        CTX(deleteBuffers, "glDeleteBuffers"), CTX(bindBuffer, "glBindBuffer"), CTX(bufferData, "glBufferData"),
        CTX(bufferSubData, "glBufferSubData"), CTX(genVertexArrays, "glGenVertexArrays"),
        CTX(deleteVertexArrays, "glDeleteVertexArrays"), CTX(bindVertexArray, "glBindVertexArray"),
        CTX(genSamplers, "glGenSamplers"), CTX(deleteSamplers, "glDeleteSamplers"),
        CTX(bindSampler, "glBindSampler"), CTX(samplerParameteri, "glSamplerParameteri"),
        CTX(samplerParameterfv, "glSamplerParameterfv"),
        {"wglSwapIntervalEXT", reinterpret_cast<void**>(&a.swapIntervalEXT), false, true},
    };
#undef SYS
#undef CTX
    static_assert(std::size(all) == GL_ENTRY_COUNT, "GL_ENTRY_COUNT must be the number of entries listed");
    // Value-initialised, then filled from the list in order.
    GlEntryTable table{};
    for (size_t i = 0; i < table.size(); ++i) table[i] = all[i];
    return table;
}

bool isUsableProcAddress(const void* p) {
    auto v = reinterpret_cast<intptr_t>(p);
    // For example, 0, 2 and -1 are rejected, while any other value is kept as an address.
    return !(v >= 0 && v <= 3) && v != -1;
}

bool glVersionAtLeast(int major, int minor) {
    // Contexts before 3.0 do not know these queries and leave the zeros.
    GLint have[2] = {0, 0};
    gl.getIntegerv(GL_MAJOR_VERSION, &have[0]);
    gl.getIntegerv(GL_MINOR_VERSION, &have[1]);
    // For example, a 4.1 context meets 3.2, a 3.1 context does not, and a context before 3.0 (left
    // at 0.0) never does.
    return have[0] > major || (have[0] == major && have[1] >= minor);
}

const char* loadGlEntryPoints(GlApi& api, GlLookupFn contextLookup, GlLookupFn systemLookup) {
    const char* missing = nullptr;
    for (const GlEntry& e : glEntries(api)) {
        void* p = (e.fromSystemLibrary ? systemLookup : contextLookup)(e.name);
        // Sentinels become null before anything else sees them.
        if (!isUsableProcAddress(p)) p = nullptr;
        *e.address = p;
        // Only the first missing required name is kept; the loop still fills every remaining
        // entry.
        if (!p && !e.optional && !missing) missing = e.name;
    }
    return missing;
}

}  // namespace vesk
