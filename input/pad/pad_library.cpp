// The pad library's API, its engine (writer and discovery threads), the
// allocator hooks, the timer period and the two locks.
#include "input/pad/pad_library.h"

#include <algorithm>
#include <iterator>
#include <cstdlib>
#include <mutex>

#include "input/pad/pad_device.h"
#include "input/pad/pad_outputs.h"
#include "input/pad/pad_slots.h"
#include "input/pad/pad_system.h"
#include "input/pad/pad_writer.h"

namespace vesk {

std::atomic<uint8_t> padDiscoveryRunning{0};
std::atomic<uint8_t> padReadersRunning{0};
std::atomic<uint8_t> padWriterRunning{0};
std::atomic<uint32_t> padBluetoothOption{0};
std::atomic<uint32_t> padTimerPeriod{1};

namespace {

// A reader's wait is cut into slices, each after a cancel of every device's
// I/O, so an operation it starts after one cancel is caught by the next.
constexpr uint32_t READER_CANCEL_SLICE_MS = 20;

std::atomic<bool> padInitialized{false};
bool padEngineRunning = false;
PadThreadHandle padDiscoveryThreadHandle = nullptr;
PadThreadHandle padWriterThreadHandle = nullptr;
std::atomic<PadAllocFn> padAllocHook{nullptr};
std::atomic<PadFreeFn> padFreeHook{nullptr};

// Critical sections are re-entrant, so are these. They live for the process:
// "deleting" them only clears padLocksCreated, so a thread that races with the
// stop never touches a destroyed lock.
std::atomic<bool> padLocksCreated{false};
std::recursive_mutex padTableLock;
std::recursive_mutex deviceTableLock;

// Entries per lock held by this thread, so a thread that entered before the
// stop still leaves what it entered.
thread_local int32_t padTableDepth = 0;
thread_local int32_t deviceTableDepth = 0;

int32_t lockIfCreated(std::recursive_mutex& lock, int32_t& depth) {
    if (!padLocksCreated.load()) return PAD_E_INVALID;
    lock.lock();
    if (!padLocksCreated.load()) {  // stopped while this thread waited
        lock.unlock();
        return PAD_E_INVALID;
    }
    ++depth;
    return 0;
}

void unlockIfHeld(std::recursive_mutex& lock, int32_t& depth) {
    if (depth == 0) return;
    --depth;
    lock.unlock();
}

// Waits for an engine thread after its run flag was cleared; one that does
// not end in time is terminated. A reader may be waiting on its device
// without limit (a silent USB pad), so its I/O is cancelled while it is
// waited for: it then takes its normal exit and gives its record back.
void stopThread(PadThreadHandle& thread, bool cancelDeviceIo) {
    if (!thread) return;
    const PadSystemCalls& sys = padSystem();
    bool ended = false;
    if (cancelDeviceIo) {
        for (uint32_t waited = 0; !ended && waited < PAD_THREAD_STOP_WAIT_MS; waited += READER_CANCEL_SLICE_MS) {
            padCancelAllDeviceIo();
            ended = sys.waitThread(thread, READER_CANCEL_SLICE_MS);
        }
    } else {
        ended = sys.waitThread(thread, PAD_THREAD_STOP_WAIT_MS);
    }
    if (!ended) sys.terminateThread(thread);
    sys.closeThread(thread);
    thread = nullptr;
}

}  // namespace

void padSetAllocHook(PadAllocFn hook) { padAllocHook.store(hook); }
void padSetFreeHook(PadFreeFn hook) { padFreeHook.store(hook); }

void* padAlloc(uint64_t size) {
    PadAllocFn hook = padAllocHook.load();
    return hook ? hook(size) : std::malloc(static_cast<size_t>(size));
}

void padFree(void* p) {
    PadFreeFn hook = padFreeHook.load();
    if (hook) {
        hook(p);
    } else {
        std::free(p);
    }
}

void padSetTimerPeriod(uint32_t periodMs) {
    if (periodMs != 0) padTimerPeriod.store(periodMs);
}

int32_t padLockPads() { return lockIfCreated(padTableLock, padTableDepth); }
void padUnlockPads() { unlockIfHeld(padTableLock, padTableDepth); }
bool padPadsHeldHere() { return padTableDepth > 0; }
int32_t padLockDevices() { return lockIfCreated(deviceTableLock, deviceTableDepth); }
void padUnlockDevices() { unlockIfHeld(deviceTableLock, deviceTableDepth); }

PadTableSection::PadTableSection() : held(padLockPads() == 0) {}

PadTableSection::~PadTableSection() {
    if (!held) return;
    padUnlockPads();
    padFlushDirectWrites();
}

bool padIsInitialized() { return padInitialized.load(); }

bool padEngineStart() {
    if (padEngineRunning) return true;
    padLocksCreated.store(true);
    padResetAllOutputs();
    padDiscoveryRunning.store(1);
    padReadersRunning.store(1);
    padWriterRunning.store(1);
    padEngineRunning = true;
    padRefuseThreads(false);

    const PadSystemCalls& sys = padSystem();
    // Nothing may queue a report before the writer's queue exists, so the
    // discovery thread, which leads to the first reports, starts only after.
    padWriterThreadHandle = sys.startThread(padWriterThread, nullptr);
    bool started = padWriterThreadHandle != nullptr;
    while (started && !padWriterReady()) {
        if (sys.waitThread(padWriterThreadHandle, 1)) started = false;  // it ended during its set-up
    }
    if (started) {
        padDiscoveryThreadHandle = sys.startThread(padDiscoveryThread, nullptr);
        started = padDiscoveryThreadHandle != nullptr;
    }
    if (!started) {
        // Undo the half-started engine, so a later padInit starts a whole one.
        padEngineStop();
        return false;
    }
    return true;
}

void padEngineStop() {
    if (padEngineRunning) {
        // The writer ends first (dropping what is still queued), so the
        // neutral reports are the last that reach the pads. It is at most
        // inside one write: waited for that long, it never dies holding a record.
        padWriterRunning.store(0);
        if (padWriterThreadHandle) padWakeWriter();
        stopThread(padWriterThreadHandle, false);
        padNeutralAllOutputs();
        padDiscoveryRunning.store(0);
        stopThread(padDiscoveryThreadHandle, false);
        padReadersRunning.store(0);
        // From here no thread is started, so the walk sees every one there is.
        padRefuseThreads(true);
        for (int32_t i = 0; i < PAD_THREAD_COUNT; ++i) {
            // Taken under the table's lock: a reader ending just now either
            // removed (and closed) its entry already or finds it gone.
            PadThreadHandle thread = padTakeThread(i);
            stopThread(thread, true);
        }
        padLocksCreated.store(false);
        padEngineRunning = false;
    }
    padAllocHook.store(nullptr);
    padFreeHook.store(nullptr);
}

int32_t padInit(const PadInitParams* params) {
    if (padInitialized.load()) return 0;
    if (!params || params->bluetoothOption > 1 ||
        std::any_of(std::begin(params->reserved), std::end(params->reserved), [](uint8_t b) { return b != 0; })) {
        return PAD_ERROR_INVALID_ARG;
    }
    padSetAllocHook(params->allocHook);
    padSetFreeHook(params->freeHook);
    padBluetoothOption.store(params->bluetoothOption);
    uint32_t period = 1;
    if (padSystem().timerMinPeriod(&period)) {
        period = std::max<uint32_t>(1, period);
    } else {
        period = 1;
    }
    padSetTimerPeriod(period);
    if (!padEngineStart()) return PAD_ERROR_FATAL;
    padInitialized.store(true);
    return 0;
}

void padTerminate() {
    if (!padInitialized.load()) return;
    padEngineStop();
    padInitialized.store(false);
}

int32_t padOpen(int32_t port, int32_t a, int32_t b, int32_t) {
    if (!padInitialized.load()) return PAD_ERROR_NOT_INITIALIZED;
    if (a != 0 || b != 0 || port < 1 || port > PAD_PORT_COUNT) return PAD_ERROR_INVALID_ARG;
    PadTableSection guard;  // its end writes the slot's reset outputs
    if (!guard.held) return PAD_ERROR_FATAL;
    int32_t handle = 0;
    const int32_t status = padSlotOpen(port, &handle);
    if (status == PAD_E_BUSY) return PAD_ERROR_ALREADY_OPEN;
    if (status != 0) return PAD_ERROR_FATAL;
    return handle;
}

int32_t padReadState(int32_t handle, PadState* state) {
    if (!padInitialized.load()) return PAD_ERROR_NOT_INITIALIZED;
    if (!state) return PAD_ERROR_INVALID_ARG;
    PadTableSection guard;
    if (!guard.held) return PAD_ERROR_FATAL;
    if (padCheckHandle(handle) != 0) return PAD_ERROR_INVALID_HANDLE;
    padFillState(handle, state);
    return 0;
}

int32_t padSetVibration(int32_t handle, const PadVibration* vibration) {
    if (!padInitialized.load()) return PAD_ERROR_NOT_INITIALIZED;
    if (!vibration) return PAD_ERROR_INVALID_ARG;
    PadTableSection guard;
    if (!guard.held) return PAD_ERROR_FATAL;
    if (padCheckHandle(handle) != 0) return PAD_ERROR_INVALID_HANDLE;
    if (padRequestVibration(handle, vibration->small, vibration->large) < 0) return PAD_ERROR_FATAL;
    return 0;
}

int32_t padSetVibrationMode(int32_t handle, int32_t mode) {
    if (!padInitialized.load()) return PAD_ERROR_NOT_INITIALIZED;
    if (mode < 1 || mode > 3) return PAD_ERROR_INVALID_ARG;
    PadTableSection guard;
    if (!guard.held) return PAD_ERROR_FATAL;
    if (padCheckHandle(handle) != 0) return PAD_ERROR_INVALID_HANDLE;
    if (padRequestVibrationMode(handle, static_cast<uint8_t>(mode)) < 0) return PAD_ERROR_FATAL;
    return 0;
}

int32_t padClose(int32_t handle) {
    if (!padInitialized.load()) return PAD_ERROR_NOT_INITIALIZED;
    PadTableSection guard;  // its end writes the slot's neutral reports
    if (!guard.held) return PAD_ERROR_FATAL;
    if (padCheckHandle(handle) != 0) return PAD_ERROR_INVALID_HANDLE;
    if (padSlotClose(handle) != 0) return PAD_ERROR_FATAL;
    return 0;
}

}  // namespace vesk
