// Renderer start-up as WinMain sees them.
#pragma once

#include <cstdint>

namespace vesk {

// Context, shader programs, texture slots, fonts; fills the renderer slots of
// HostContext, shutdownRenderer among them (also when start-up fails, so the
// normal shutdown releases what was made). False with a message in error
// when no usable OpenGL 3.2 core context could be had.
bool startRenderer(const char*& error);

}  // namespace vesk
