// The one table of GL entry points. Every GL call of the renderer goes through
// `gl`, filled at run time by the platform loader; tests put fakes in it.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#if defined(_WIN32) && !defined(APIENTRY)
#define APIENTRY __stdcall
#endif
#include <GL/glcorearb.h>

namespace vesk {

using SwapIntervalFn = int(APIENTRY*)(int interval);
using SwapBuffersFn = int (*)();

struct GlApi {
    // GL 1.1, exported by the system OpenGL library
    PFNGLENABLEPROC enable;
    PFNGLDISABLEPROC disable;
    PFNGLCLEARPROC clear;
    PFNGLCLEARCOLORPROC clearColor;
    PFNGLDEPTHFUNCPROC depthFunc;
    PFNGLDEPTHMASKPROC depthMask;
    PFNGLCULLFACEPROC cullFace;
    PFNGLFRONTFACEPROC frontFace;
    PFNGLPOLYGONOFFSETPROC polygonOffset;
    PFNGLBLENDFUNCPROC blendFunc;
    PFNGLSCISSORPROC scissor;
    PFNGLVIEWPORTPROC viewport;
    PFNGLGENTEXTURESPROC genTextures;
    PFNGLDELETETEXTURESPROC deleteTextures;
    PFNGLBINDTEXTUREPROC bindTexture;
    PFNGLTEXPARAMETERIPROC texParameteri;
    PFNGLDRAWELEMENTSPROC drawElements;
    PFNGLDRAWBUFFERPROC drawBuffer;
    PFNGLREADBUFFERPROC readBuffer;
    PFNGLREADPIXELSPROC readPixels;
    PFNGLGETINTEGERVPROC getIntegerv;
    PFNGLFINISHPROC finish;
    // GL 1.2 and later, through the context's lookup
    PFNGLBLENDEQUATIONPROC blendEquation;
    PFNGLACTIVETEXTUREPROC activeTexture;
    PFNGLTEXIMAGE3DPROC texImage3D;
    PFNGLTEXSUBIMAGE3DPROC texSubImage3D;
    PFNGLCOMPRESSEDTEXIMAGE3DPROC compressedTexImage3D;
    PFNGLCOMPRESSEDTEXSUBIMAGE3DPROC compressedTexSubImage3D;
    PFNGLGENFRAMEBUFFERSPROC genFramebuffers;
    PFNGLDELETEFRAMEBUFFERSPROC deleteFramebuffers;
    PFNGLBINDFRAMEBUFFERPROC bindFramebuffer;
    PFNGLFRAMEBUFFERTEXTURELAYERPROC framebufferTextureLayer;
    PFNGLCHECKFRAMEBUFFERSTATUSPROC checkFramebufferStatus;
    PFNGLCREATEPROGRAMPROC createProgram;
    PFNGLDELETEPROGRAMPROC deleteProgram;
    PFNGLLINKPROGRAMPROC linkProgram;
    PFNGLUSEPROGRAMPROC useProgram;
    PFNGLGETPROGRAMINFOLOGPROC getProgramInfoLog;
    PFNGLGETPROGRAMIVPROC getProgramiv;
    PFNGLCREATESHADERPROC createShader;
    PFNGLDELETESHADERPROC deleteShader;
    PFNGLSHADERSOURCEPROC shaderSource;
    PFNGLATTACHSHADERPROC attachShader;
    PFNGLCOMPILESHADERPROC compileShader;
    PFNGLGETSHADERINFOLOGPROC getShaderInfoLog;
    PFNGLGETSHADERIVPROC getShaderiv;
    PFNGLGETUNIFORMLOCATIONPROC getUniformLocation;
    PFNGLUNIFORM1IVPROC uniform1iv;
    PFNGLUNIFORM4FVPROC uniform4fv;
    PFNGLUNIFORMMATRIX4FVPROC uniformMatrix4fv;
    PFNGLBINDATTRIBLOCATIONPROC bindAttribLocation;
    PFNGLENABLEVERTEXATTRIBARRAYPROC enableVertexAttribArray;
    PFNGLVERTEXATTRIBPOINTERPROC vertexAttribPointer;
    PFNGLGENBUFFERSPROC genBuffers;
    PFNGLDELETEBUFFERSPROC deleteBuffers;
    PFNGLBINDBUFFERPROC bindBuffer;
    PFNGLBUFFERDATAPROC bufferData;
    PFNGLBUFFERSUBDATAPROC bufferSubData;
    PFNGLGENVERTEXARRAYSPROC genVertexArrays;
    PFNGLDELETEVERTEXARRAYSPROC deleteVertexArrays;
    PFNGLBINDVERTEXARRAYPROC bindVertexArray;
    PFNGLGENSAMPLERSPROC genSamplers;
    PFNGLDELETESAMPLERSPROC deleteSamplers;
    PFNGLBINDSAMPLERPROC bindSampler;
    PFNGLSAMPLERPARAMETERIPROC samplerParameteri;
    PFNGLSAMPLERPARAMETERFVPROC samplerParameterfv;
    // Optional: without it the driver's default interval stays.
    SwapIntervalFn swapIntervalEXT;
    // The platform's buffer swap on the window the context draws to.
    SwapBuffersFn swapBuffers;
};

extern GlApi gl;

// Where an entry point's address goes and under which name it is looked up.
struct GlEntry {
    const char* name;
    void** address;
    bool fromSystemLibrary;  // a GL 1.1 function: exported, not looked up
    bool optional;
};

// The entry points of `gl` in lookup order (the platform entries not
// included). The list's length is checked against this at compile time.
constexpr std::size_t GL_ENTRY_COUNT = 67;
using GlEntryTable = std::array<GlEntry, GL_ENTRY_COUNT>;
GlEntryTable glEntries(GlApi& api);

// Some drivers return small integers or -1 instead of null for a name they
// do not know; none of them is an address.
bool isUsableProcAddress(const void* p);

// Fills `api` through the two lookups. Returns the name of the first required
// entry point that is missing, or null when all are there.
using GlLookupFn = void* (*)(const char* name);
const char* loadGlEntryPoints(GlApi& api, GlLookupFn contextLookup, GlLookupFn systemLookup);

// The current context's version, through the loaded `gl`.
bool glVersionAtLeast(int major, int minor);

}  // namespace vesk
