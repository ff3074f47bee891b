// The OpenGL 3.2 core context on a window, current on the calling thread.
#pragma once

#include <windows.h>

namespace vesk {

// Creates the context on window's device context, makes it current and fills
// the GL table. On failure returns false with a message in error (nothing is
// left current).
bool createGlContext(HWND window, const char*& error);
void destroyGlContext();

}  // namespace vesk
