// The game-pad library's seam to the operating system's threads and
// multimedia timer: one table, so the engine runs under test with fake threads
// and a fake clock. The program binds it to Win32 in pad_system_win.cpp.
#pragma once

#include <cstdint>

namespace vesk {

using PadThreadHandle = void*;
using PadThreadBody = void (*)(void* arg);

struct PadSystemCalls {
    // A new thread running body(arg); null when it cannot be started.
    PadThreadHandle (*startThread)(PadThreadBody body, void* arg);
    // False only when the thread is still running after timeoutMs.
    bool (*waitThread)(PadThreadHandle thread, uint32_t timeoutMs);
    void (*terminateThread)(PadThreadHandle thread);
    void (*closeThread)(PadThreadHandle thread);
    // Raises the calling thread to time-critical priority.
    void (*raiseThreadPriority)();
    // The timer's smallest period in ms; false when the timer cannot say.
    bool (*timerMinPeriod)(uint32_t* periodMs);
    void (*beginTimerPeriod)(uint32_t periodMs);
    void (*endTimerPeriod)(uint32_t periodMs);
    uint32_t (*timeMs)();  // the multimedia timer's millisecond count
    void (*sleepMs)(uint32_t ms);
};

// The table in use: the program installs its Win32 table (padWin32System)
// before padInit, a test its fake.
const PadSystemCalls& padSystem();
void setPadSystem(const PadSystemCalls* calls);
const PadSystemCalls* padWin32System();  // pad_system_win.cpp, program only

}  // namespace vesk
