// The main window of class "VeskWnd" and its message pump.
#pragma once

#include <cstdint>

#include "host/command_line.h"

namespace vesk {

// Start-up steps 1 and 2: DPI awareness (unless "-ldpi") and the sticky-keys guard.
void setUpProcess(const CommandLine& cmd);
// Creates the hidden main window with the requested client size, centred.
bool createMainWindow(void* instance, const CommandLine& cmd);
void restoreWindowRect();
void toggleFullscreen();
void showMainWindow();
void setWindowCaption(const char* caption);
void destroyMainWindow();
void restoreStickyKeys();
void pumpMessages();

// The window handle, for code that reports to the window (waveOut).
void* mainWindowHandle();
// True while the window is minimised; read by the audio thread.
bool windowMinimized();

}  // namespace vesk
