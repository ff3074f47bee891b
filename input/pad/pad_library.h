// The game-pad library's API (called on the host's thread), its lifecycle and
// engine threads, the allocator hooks, the timer period and the two locks.
// Lock order: the device-table lock, then the pad-table lock, then the
// writer's queue lock; a thread holding one never takes an earlier one.
#pragma once

#include <atomic>
#include <cstdint>

#include "input/pad/pad_types.h"
#include "input/pad/pad_writer.h"

namespace vesk {

int32_t padInit(const PadInitParams* params);
int32_t padOpen(int32_t port, int32_t a, int32_t b, int32_t d);  // d is not looked at
int32_t padReadState(int32_t handle, PadState* state);
int32_t padSetVibration(int32_t handle, const PadVibration* vibration);
int32_t padSetVibrationMode(int32_t handle, int32_t mode);  // 1..3
int32_t padClose(int32_t handle);
void padTerminate();

bool padIsInitialized();
bool padEngineStart();
// Each thread it stops is waited for at most PAD_THREAD_STOP_WAIT_MS: told to
// end, a thread is inside one write at most (readers' reads are cancelled),
// and needs the time of one more cancel to leave. The whole stop is bounded
// by one such wait for the writer, the neutral reports (at most two a slot,
// each a wait for the writer to leave that pad, PAD_WRITER_IDLE_WAIT_MS, then
// the write itself: a terminated writer never leaves it), one wait for
// discovery and one for each reader or adapter thread.
constexpr uint32_t PAD_THREAD_STOP_WAIT_MS = PAD_WRITER_IDLE_WAIT_MS;  // the same bound
constexpr uint32_t PAD_NEUTRAL_REPORTS_MOST = 2 * PAD_PORT_COUNT;
constexpr uint32_t PAD_ENGINE_STOP_LONGEST_MS = (2 + PAD_THREAD_COUNT) * PAD_THREAD_STOP_WAIT_MS +
                                                PAD_NEUTRAL_REPORTS_MOST *
                                                    (PAD_WRITER_IDLE_WAIT_MS + PAD_WRITE_LONGEST_MS);
void padEngineStop();

void padSetAllocHook(PadAllocFn hook);  // null: the C heap
void padSetFreeHook(PadFreeFn hook);
void padSetTimerPeriod(uint32_t periodMs);  // 0 keeps the current value

// Allocation through the hooks in use (the C heap when none is set).
void* padAlloc(uint64_t size);
void padFree(void* p);

// 0, or PAD_E_INVALID when the locks do not exist (nothing is entered then).
int32_t padLockPads();
void padUnlockPads();

// The pad-table lock held for a scope. Its end releases the lock and then
// writes the whole-state reports this thread built under it (padApplyOutputs,
// padNeutralOutputs ...), so no caller can forget them. Test `held` first.
class PadTableSection {
public:
    PadTableSection();
    ~PadTableSection();
    PadTableSection(const PadTableSection&) = delete;
    PadTableSection& operator=(const PadTableSection&) = delete;
    const bool held;
};
bool padPadsHeldHere();  // this thread holds the pad-table lock
int32_t padLockDevices();
void padUnlockDevices();

// Run flags polled by the library's threads; written by the API thread.
extern std::atomic<uint8_t> padDiscoveryRunning;
extern std::atomic<uint8_t> padReadersRunning;
extern std::atomic<uint8_t> padWriterRunning;
extern std::atomic<uint32_t> padBluetoothOption;
extern std::atomic<uint32_t> padTimerPeriod;  // ms, raised around the threads' short sleeps

}  // namespace vesk
