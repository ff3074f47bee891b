// The pad library's threads and timer on Win32: C-runtime threads, the
// multimedia timer and Sleep.
#include <windows.h>

#include <process.h>
#include <timeapi.h>

#include <new>

#include "input/pad/pad_system.h"

namespace vesk {

namespace {

struct ThreadStart {
    PadThreadBody body;
    void* arg;
};

unsigned __stdcall threadEntry(void* p) {
    const ThreadStart start = *static_cast<ThreadStart*>(p);
    delete static_cast<ThreadStart*>(p);
    start.body(start.arg);
    return 0;
}

PadThreadHandle startThreadWin(PadThreadBody body, void* arg) {
    auto* start = new (std::nothrow) ThreadStart{body, arg};
    if (!start) return nullptr;
    const uintptr_t thread = _beginthreadex(nullptr, 0, threadEntry, start, 0, nullptr);
    if (thread == 0) {
        delete start;
        return nullptr;
    }
    return reinterpret_cast<PadThreadHandle>(thread);
}

bool waitThreadWin(PadThreadHandle thread, uint32_t timeoutMs) {
    // Only a time-out means the thread still runs; a failed wait must not
    // lead to terminating whatever the handle might name by then.
    return WaitForSingleObject(static_cast<HANDLE>(thread), timeoutMs) != WAIT_TIMEOUT;
}

void terminateThreadWin(PadThreadHandle thread) { TerminateThread(static_cast<HANDLE>(thread), 0); }
void closeThreadWin(PadThreadHandle thread) { CloseHandle(static_cast<HANDLE>(thread)); }
void raiseThreadPriorityWin() { SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_TIME_CRITICAL); }

bool timerMinPeriodWin(uint32_t* periodMs) {
    TIMECAPS caps = {};
    if (timeGetDevCaps(&caps, sizeof caps) != TIMERR_NOERROR) return false;
    *periodMs = caps.wPeriodMin;
    return true;
}

void beginTimerPeriodWin(uint32_t periodMs) { timeBeginPeriod(periodMs); }
void endTimerPeriodWin(uint32_t periodMs) { timeEndPeriod(periodMs); }
uint32_t timeMsWin() { return timeGetTime(); }
void sleepMsWin(uint32_t ms) { Sleep(ms); }

const PadSystemCalls WIN32_SYSTEM = {
    startThreadWin,      waitThreadWin,       terminateThreadWin, closeThreadWin, raiseThreadPriorityWin,
    timerMinPeriodWin,   beginTimerPeriodWin, endTimerPeriodWin,  timeMsWin,      sleepMsWin,
};

}  // namespace

const PadSystemCalls* padWin32System() { return &WIN32_SYSTEM; }

}  // namespace vesk
