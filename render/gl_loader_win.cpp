// Fills the GL table on Windows: GL 1.2+ and WGL extensions through the
// current context's lookup, GL 1.1 from opengl32's exports.
#include <windows.h>

#include "render/gl_api.h"
#include "render/gl_context_win.h"
#include "render/gl_loader.h"

namespace vesk {

static HMODULE openglLibrary;

static void* contextLookup(const char* name) { return reinterpret_cast<void*>(wglCalls.getProcAddress(name)); }

static void* systemLookup(const char* name) {
    return openglLibrary ? reinterpret_cast<void*>(GetProcAddress(openglLibrary, name)) : nullptr;
}

const char* loadGlApi() {
    if (!openglLibrary) openglLibrary = GetModuleHandleA("opengl32.dll");
    if (!openglLibrary) openglLibrary = LoadLibraryA("opengl32.dll");
    return loadGlEntryPoints(gl, contextLookup, systemLookup);
}

}  // namespace vesk
