// Input devices as WinMain starts and stops them.
#pragma once

namespace vesk {

// Start-up step 14: input cleared, keyboard and mouse active, pad library and ports.
void startInput();
// Start-up step 15.
void loadXInput();
// Shutdown step 2.
void stopInput();
// WM_DEVICECHANGE: the four pad ports closed and opened again.
void reopenPadPorts();

}  // namespace vesk
