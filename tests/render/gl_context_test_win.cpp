// Context creation against a scripted driver: whether the ARB path or the
// legacy path is taken, with what, and how each failure is reported. No real
// context is ever current here, so loading the GL table fails last, as it does
// on a legacy context without the 3.2 entry points; where the driver answers
// every name, the version query finds no 3.2 (opengl32 without a context
// answers nothing), as on an old legacy context.
#include <windows.h>

#include <gtest/gtest.h>

#include <GL/gl.h>
#include <GL/wglext.h>

#include <cstdarg>
#include <cstdio>
#include <string>
#include <vector>

#include "render/gl_context_win.h"
#include "render/renderer_context.h"

using namespace vesk;

namespace {

// Distinct handle values that are never dereferenced; name turns them into words for the call
// record.
const HGLRC PROBE = reinterpret_cast<HGLRC>(0x100);
const HGLRC LEGACY = reinterpret_cast<HGLRC>(0x200);
const HGLRC CORE = reinterpret_cast<HGLRC>(0x300);

// The scripted driver's answers. chooseArb and createArb decide whether getProc hands out the two
// ARB functions.
struct Driver {
    bool chooseArb = true, createArb = true;
    int format = 7;              // ChoosePixelFormat's answer
    bool legacyContext = true;   // wglCreateContext on the window
    bool glFunctions = false;    // wglGetProcAddress answers every GL name
    int contextsCreated = 0;
    std::vector<std::string> calls;
    PIXELFORMATDESCRIPTOR windowDescriptor = {};
};
// Global because the WINAPI callbacks receive no user pointer.
Driver driver;

// The text is cut at 127 characters, which is enough for every message noted here.
void note(const char* format, ...) {
    char text[128];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    driver.calls.push_back(text);
}

const char* name(HGLRC c) {
    if (c == PROBE) return "probe";
    if (c == LEGACY) return "legacy";
    if (c == CORE) return "core";
    return c ? "?" : "none";
}

BOOL WINAPI chooseArb(HDC, const int* attributes, const FLOAT*, UINT, int* format, UINT* count) {
    bool srgb = false;
    // The attributes come as (name, value) pairs ending at a zero name. srgb becomes 1 when the
    // sRGB attribute appears with a nonzero value.
    for (const int* a = attributes; *a; a += 2) srgb |= a[0] == WGL_FRAMEBUFFER_SRGB_CAPABLE_ARB && a[1];
    note("wglChoosePixelFormatARB srgb=%d", srgb);
    *format = 5;
    *count = 1;
    return TRUE;
}
HGLRC WINAPI createArb(HDC, HGLRC share, const int* a) {
    // Reads a[1] and a[3] as the major and minor versions and a[4..5] as the profile pair. The
    // code under test must put these attributes first, in this order.
    note("wglCreateContextAttribsARB %d.%d core=%d share=%s", a[1], a[3],
         a[4] == WGL_CONTEXT_PROFILE_MASK_ARB && a[5] == WGL_CONTEXT_CORE_PROFILE_BIT_ARB, name(share));
    return CORE;
}

int WINAPI choose(HDC, const PIXELFORMATDESCRIPTOR* pfd) {
    driver.windowDescriptor = *pfd;
    note("ChoosePixelFormat");
    return driver.format;
}
BOOL WINAPI setFormat(HDC, int format, const PIXELFORMATDESCRIPTOR*) {
    note("SetPixelFormat %d", format);
    return TRUE;
}
int WINAPI describe(HDC, int format, UINT, PIXELFORMATDESCRIPTOR*) {
    note("DescribePixelFormat %d", format);
    return 1;
}
HGLRC WINAPI createContext(HDC) {
    note("wglCreateContext");
    // The probe's context comes first.
    if (driver.contextsCreated++ == 0) return PROBE;
    return driver.legacyContext ? LEGACY : nullptr;
}
BOOL WINAPI makeCurrent(HDC, HGLRC c) {
    note("wglMakeCurrent %s", name(c));
    return TRUE;
}
BOOL WINAPI deleteContext(HGLRC c) {
    note("wglDeleteContext %s", name(c));
    return TRUE;
}
void WINAPI noteCall() { note("a GL function was called"); }

PROC WINAPI getProc(LPCSTR wanted) {
    std::string n = wanted;
    // Each ARB function is given out only when its flag is set; getProc answers nullptr for it
    // otherwise.
    if (n == "wglChoosePixelFormatARB" && driver.chooseArb) return reinterpret_cast<PROC>(reinterpret_cast<void*>(chooseArb));
    if (n == "wglCreateContextAttribsARB" && driver.createArb) return reinterpret_cast<PROC>(reinterpret_cast<void*>(createArb));
    // Never called: no GL function is called before the version is known.
    if (driver.glFunctions && n.rfind("gl", 0) == 0) return reinterpret_cast<PROC>(reinterpret_cast<void*>(noteCall));
    return nullptr;
}

using Calls = std::vector<std::string>;

Calls join(Calls a, const Calls& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// The probe opens each case that finds a format: the basic format 7 is set, and a throwaway
// context is made current, released and deleted.
const Calls PROBE_CALLS = {"ChoosePixelFormat", "SetPixelFormat 7", "wglCreateContext", "wglMakeCurrent probe",
                           "wglMakeCurrent none", "wglDeleteContext probe"};
// Errors about a missing function are compared only by this prefix, because the function's name
// follows it.
const std::string NO_FUNCTION = "The OpenGL function ";

struct Case {
    const char* name;
    bool chooseArb, createArb;
    int format;
    bool legacyContext;
    bool glFunctions;
    Calls calls;        // all of them, the probe's first
    std::string error;  // NO_FUNCTION: the GL table did not load
    HGLRC kept;         // the context left in RendererContext
};

TEST(GlContext, ArbOrLegacyPathAndItsFailures) {
    // In the last case ChoosePixelFormat answers 0, so the probe stops at once, and the legacy
    // ChoosePixelFormat is still tried before the error is reported.
    const Case cases[] = {
        {"both ARB functions: 3.2 core", true, true, 7, true, false,
         join(PROBE_CALLS, {"wglChoosePixelFormatARB srgb=1", "DescribePixelFormat 5", "SetPixelFormat 5",
                            "wglCreateContextAttribsARB 3.2 core=1 share=none", "wglMakeCurrent core",
                            "wglMakeCurrent none"}),
         NO_FUNCTION, CORE},
        {"no wglCreateContextAttribsARB: legacy", true, false, 7, true, false,
         join(PROBE_CALLS,
              {"ChoosePixelFormat", "SetPixelFormat 7", "wglCreateContext", "wglMakeCurrent legacy", "wglMakeCurrent none"}),
         NO_FUNCTION, LEGACY},
        {"no wglChoosePixelFormatARB: legacy", false, true, 7, true, false,
         join(PROBE_CALLS,
              {"ChoosePixelFormat", "SetPixelFormat 7", "wglCreateContext", "wglMakeCurrent legacy", "wglMakeCurrent none"}),
         NO_FUNCTION, LEGACY},
        {"legacy context refused", false, false, 7, false, false,
         join(PROBE_CALLS, {"ChoosePixelFormat", "SetPixelFormat 7", "wglCreateContext"}),
         "An OpenGL context could not be created.", nullptr},
        {"legacy context with every function but below 3.2", false, false, 7, true, true,
         join(PROBE_CALLS,
              {"ChoosePixelFormat", "SetPixelFormat 7", "wglCreateContext", "wglMakeCurrent legacy", "wglMakeCurrent none"}),
         "An OpenGL 3.2 context could not be created.", LEGACY},
        {"no pixel format at all", false, false, 0, true, false, {"ChoosePixelFormat", "ChoosePixelFormat"},
         "No suitable OpenGL pixel format was found.", nullptr},
    };
    // The real table is saved here and restored after the loop.
    const WglCalls system = wglCalls;
    wglCalls = {choose, setFormat, describe, createContext, makeCurrent, deleteContext, getProc};
    // A real window is needed for its device context; everything the test calls through wglCalls
    // is scripted.
    HWND window = CreateWindowExA(0, "static", "", WS_POPUP, 0, 0, 64, 64, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(nullptr, window);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Resetting the Driver also sets contextsCreated back to 0, so each case starts with the
        // probe.
        driver = Driver{c.chooseArb, c.createArb, c.format, c.legacyContext, c.glFunctions};
        // Cleared so that the kept check sees only what this case left.
        rendererContext.glContext = nullptr;
        const char* error = nullptr;
        EXPECT_FALSE(createGlContext(window, error));
        ASSERT_NE(nullptr, error);
        EXPECT_EQ(c.calls, driver.calls);
        if (c.error == NO_FUNCTION)
            EXPECT_EQ(0u, std::string(error).rfind(NO_FUNCTION, 0)) << error;
        else
            EXPECT_STREQ(c.error.c_str(), error);
        // A context can stay after a failure: the case below 3.2 keeps LEGACY, while the refused
        // case keeps none.
        EXPECT_EQ(c.kept, rendererContext.glContext);

        // The legacy format is the probe's basic descriptor.
        const PIXELFORMATDESCRIPTOR& d = driver.windowDescriptor;
        // windowDescriptor holds the last descriptor passed to ChoosePixelFormat, which in every
        // case is the probe's or the legacy path's.
        EXPECT_EQ(40, d.nSize);
        EXPECT_EQ(DWORD{PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL | PFD_DOUBLEBUFFER}, d.dwFlags);
        EXPECT_EQ(32, d.cColorBits);
        EXPECT_EQ(8, d.cAlphaBits);
        EXPECT_EQ(24, d.cDepthBits);
        EXPECT_EQ(0, d.cStencilBits);

        // Shutdown releases whatever was kept.
        driver.calls.clear();
        // Shutdown always makes no context current, and deletes a context only if one was kept.
        destroyGlContext();
        Calls released = {"wglMakeCurrent none"};
        if (c.kept) released.push_back(std::string("wglDeleteContext ") + name(c.kept));
        EXPECT_EQ(released, driver.calls);
    }
    wglCalls = system;
    DestroyWindow(window);
}

}  // namespace
