// The OpenGL context on a window, current on the calling thread: a 3.2 core
// context through the ARB functions, or a legacy one where the driver has
// none of them (the GL table then decides whether it will do).
#pragma once

#include <windows.h>

namespace vesk {

// The pixel-format and WGL calls context creation makes, as one table so a
// test can script a driver; the window and device-context calls stay direct.
struct WglCalls {
    int(WINAPI* choosePixelFormat)(HDC, const PIXELFORMATDESCRIPTOR*);
    BOOL(WINAPI* setPixelFormat)(HDC, int, const PIXELFORMATDESCRIPTOR*);
    int(WINAPI* describePixelFormat)(HDC, int, UINT, PIXELFORMATDESCRIPTOR*);
    HGLRC(WINAPI* createContext)(HDC);
    BOOL(WINAPI* makeCurrent)(HDC, HGLRC);
    BOOL(WINAPI* deleteContext)(HGLRC);
    PROC(WINAPI* getProcAddress)(LPCSTR);
};

// The system's functions unless a test replaced them.
extern WglCalls wglCalls;

// Creates the context on window's device context, makes it current and fills
// the GL table. On failure returns false with a message in error (nothing is
// left current).
bool createGlContext(HWND window, const char*& error);
void destroyGlContext();

}  // namespace vesk
