#include "render/gl_api.h"

#include <cstdint>

namespace vesk {

GlApi gl;

int glEntries(GlApi& a, GlEntry* out, int capacity) {
#define SYS(field, name) {name, reinterpret_cast<void**>(&a.field), true, false}
#define CTX(field, name) {name, reinterpret_cast<void**>(&a.field), false, false}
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
    int n = static_cast<int>(sizeof all / sizeof all[0]);
    for (int i = 0; i < n && i < capacity; ++i) out[i] = all[i];
    return n;
}

bool isUsableProcAddress(const void* p) {
    auto v = reinterpret_cast<intptr_t>(p);
    return !(v >= 0 && v <= 3) && v != -1;
}

const char* loadGlEntryPoints(GlApi& api, GlLookupFn contextLookup, GlLookupFn systemLookup) {
    GlEntry entries[96];
    int n = glEntries(api, entries, 96);
    const char* missing = nullptr;
    for (int i = 0; i < n; ++i) {
        const GlEntry& e = entries[i];
        void* p = (e.fromSystemLibrary ? systemLookup : contextLookup)(e.name);
        if (!isUsableProcAddress(p)) p = nullptr;
        *e.address = p;
        if (!p && !e.optional && !missing) missing = e.name;
    }
    return missing;
}

}  // namespace vesk
