#include "render/gl_context_win.h"

#include "render/gl_api.h"

#include <GL/wglext.h>

#include <cstdio>

#include "render/gl_loader.h"
#include "render/renderer_context.h"

namespace vesk {

WglCalls wglCalls = {ChoosePixelFormat, SetPixelFormat, DescribePixelFormat, wglCreateContext,
                     wglMakeCurrent,    wglDeleteContext, wglGetProcAddress};

namespace {

PIXELFORMATDESCRIPTOR basicDescriptor() {
    PIXELFORMATDESCRIPTOR pfd = {};
    pfd.nSize = sizeof pfd;
    pfd.nVersion = 1;
    pfd.dwFlags = PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL | PFD_DOUBLEBUFFER;
    pfd.iPixelType = PFD_TYPE_RGBA;
    pfd.cColorBits = 32;
    pfd.cRedBits = pfd.cGreenBits = pfd.cBlueBits = pfd.cAlphaBits = 8;
    pfd.cDepthBits = 24;
    return pfd;
}

struct ArbFunctions {
    PFNWGLCHOOSEPIXELFORMATARBPROC choosePixelFormat;
    PFNWGLCREATECONTEXTATTRIBSARBPROC createContextAttribs;
};

// The ARB functions can only be looked up with a context current, so a
// throw-away window and legacy context are made for the lookup.
ArbFunctions probeArbFunctions() {
    const WglCalls& w = wglCalls;
    ArbFunctions f = {};
    HWND probe = CreateWindowExA(0, "static", "", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr);
    if (!probe) return f;
    HDC dc = GetDC(probe);
    PIXELFORMATDESCRIPTOR pfd = basicDescriptor();
    int format = w.choosePixelFormat(dc, &pfd);
    if (format && w.setPixelFormat(dc, format, &pfd)) {
        if (HGLRC legacy = w.createContext(dc)) {
            if (w.makeCurrent(dc, legacy)) {
                void* choose = reinterpret_cast<void*>(w.getProcAddress("wglChoosePixelFormatARB"));
                void* create = reinterpret_cast<void*>(w.getProcAddress("wglCreateContextAttribsARB"));
                if (isUsableProcAddress(choose) && isUsableProcAddress(create)) {
                    f.choosePixelFormat = reinterpret_cast<PFNWGLCHOOSEPIXELFORMATARBPROC>(choose);
                    f.createContextAttribs = reinterpret_cast<PFNWGLCREATECONTEXTATTRIBSARBPROC>(create);
                }
            }
            w.makeCurrent(nullptr, nullptr);
            w.deleteContext(legacy);
        }
    }
    ReleaseDC(probe, dc);
    DestroyWindow(probe);
    return f;
}

// First an sRGB-capable format: the framebuffer's sRGB encoding does nothing
// on a format without it and every frame would come out too dark. Then the
// plain list.
int choosePixelFormat(const ArbFunctions& f, HDC dc) {
    const int srgb[] = {WGL_DRAW_TO_WINDOW_ARB, 1, WGL_SUPPORT_OPENGL_ARB, 1, WGL_DOUBLE_BUFFER_ARB, 1,
                        WGL_PIXEL_TYPE_ARB, WGL_TYPE_RGBA_ARB, WGL_ACCELERATION_ARB, WGL_FULL_ACCELERATION_ARB,
                        WGL_COLOR_BITS_ARB, 32, WGL_ALPHA_BITS_ARB, 8, WGL_DEPTH_BITS_ARB, 24,
                        WGL_FRAMEBUFFER_SRGB_CAPABLE_ARB, 1, 0};
    const int* lists[2] = {srgb, srgb};
    int plain[sizeof srgb / sizeof srgb[0]];
    int n = 0;
    for (; srgb[n] != WGL_FRAMEBUFFER_SRGB_CAPABLE_ARB; ++n) plain[n] = srgb[n];
    plain[n] = 0;
    lists[1] = plain;
    for (const int* attributes : lists) {
        int format = 0;
        UINT count = 0;
        if (f.choosePixelFormat(dc, attributes, nullptr, 1, &format, &count) && count > 0 && format > 0)
            return format;
    }
    return 0;
}

// The 3.2 core context through the ARB functions; null with error set.
HGLRC createCoreContext(const ArbFunctions& arb, HDC dc, const char*& error) {
    int format = choosePixelFormat(arb, dc);
    PIXELFORMATDESCRIPTOR pfd = {};
    if (!format || !wglCalls.describePixelFormat(dc, format, sizeof pfd, &pfd) ||
        !wglCalls.setPixelFormat(dc, format, &pfd)) {
        error = "No suitable OpenGL pixel format was found.";
        return nullptr;
    }
    const int attributes[] = {WGL_CONTEXT_MAJOR_VERSION_ARB, 3, WGL_CONTEXT_MINOR_VERSION_ARB, 2,
                              WGL_CONTEXT_PROFILE_MASK_ARB, WGL_CONTEXT_CORE_PROFILE_BIT_ARB, 0};
    HGLRC context = arb.createContextAttribs(dc, nullptr, attributes);
    if (!context) error = "An OpenGL 3.2 core context could not be created.";
    return context;
}

// A driver without the ARB functions: a legacy context on the basic format.
// Whether it offers what the renderer needs is settled by loading the GL table
// and asking its version.
HGLRC createLegacyContext(HDC dc, const char*& error) {
    PIXELFORMATDESCRIPTOR pfd = basicDescriptor();
    int format = wglCalls.choosePixelFormat(dc, &pfd);
    if (!format || !wglCalls.setPixelFormat(dc, format, &pfd)) {
        error = "No suitable OpenGL pixel format was found.";
        return nullptr;
    }
    HGLRC context = wglCalls.createContext(dc);
    if (!context) error = "An OpenGL context could not be created.";
    return context;
}

}  // namespace

bool createGlContext(HWND window, const char*& error) {
    RendererContext& r = rendererContext;
    ArbFunctions arb = probeArbFunctions();
    r.window = window;
    HDC dc = GetDC(window);
    r.deviceContext = dc;
    const bool legacy = !arb.choosePixelFormat;
    HGLRC context = legacy ? createLegacyContext(dc, error) : createCoreContext(arb, dc, error);
    if (!context) return false;
    r.glContext = context;
    if (!wglCalls.makeCurrent(dc, context)) {
        error = "The OpenGL context could not be made current.";
        return false;
    }
    const char* failure = nullptr;
    if (const char* missing = loadGlApi()) {
        static char text[160];
        std::snprintf(text, sizeof text, "The OpenGL function %s is not available.", missing);
        failure = text;
    } else if (legacy && !glVersionAtLeast(3, 2)) {
        // The entry points can all be there on an older context, whose
        // programs would then all fail to build.
        failure = "An OpenGL 3.2 context could not be created.";
    }
    if (failure) {
        error = failure;
        // Nothing is left current on failure.
        wglCalls.makeCurrent(nullptr, nullptr);
        return false;
    }
    gl.swapBuffers = [] { return static_cast<int>(SwapBuffers(static_cast<HDC>(rendererContext.deviceContext))); };
    return true;
}

void destroyGlContext() {
    RendererContext& r = rendererContext;
    wglCalls.makeCurrent(nullptr, nullptr);
    if (r.deviceContext) ReleaseDC(static_cast<HWND>(r.window), static_cast<HDC>(r.deviceContext));
    if (r.glContext) wglCalls.deleteContext(static_cast<HGLRC>(r.glContext));
    r.deviceContext = r.glContext = nullptr;
}

}  // namespace vesk
