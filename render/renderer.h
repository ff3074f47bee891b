// Renderer start-up and shutdown as WinMain sees them.
#pragma once

namespace vesk {

// Context, shader programs, texture slots, fonts; fills the renderer slots of
// HostContext, shutdownRenderer among them.
void startRenderer();

}  // namespace vesk
