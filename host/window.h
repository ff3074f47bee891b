// The main window of class "VeskWnd" and its message pump.
#pragma once

#include <cstdint>

#include "host/command_line.h"

namespace vesk {

// Start-up steps 1 and 2: DPI awareness (unless "-ldpi") and the sticky-keys guard.
void setUpProcess(const CommandLine& cmd);
// Creates the hidden main window with the requested client size, centred.
bool createMainWindow(void* instance, const CommandLine& cmd);
// Start-up step 11: the saved rectangle, when it has a size and lies on a monitor.
void restoreWindowRect();
// Overlapped window <-> borderless window over its monitor (Alt+Enter).
void toggleFullscreen();
void showMainWindow();
void setWindowCaption(const char* caption);
// Ends a move or size loop whose end message never came and saves the
// rectangle it kept.
void endWindowMoveLoop();
void destroyMainWindow();
void restoreStickyKeys();
// Slot 19: drains the queue; while minimised (and no quit) keeps waiting.
void pumpMessages();
// Slots 15, 16: the render target's size, else the client size.
int32_t getRenderWidth();
int32_t getRenderHeight();

// The window handle, for code that reports to the window (waveOut).
void* mainWindowHandle();
// The client size from the last size message, each at least 8.
int32_t clientWidth();
int32_t clientHeight();
// True while the window is minimised; read by the audio thread.
bool windowMinimized();
// 1 while the main window is active (mouse look and the pad poll read it).
bool isWindowActive();

}  // namespace vesk
