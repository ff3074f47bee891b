// The pad library's API: argument checks, handles, the engine's start and
// stop order, the hooks and the locks.
#include <gtest/gtest.h>

#include <cstdlib>

#include "input/pad/pad_library.h"
#include "input/pad/pad_device.h"
#include "pad_fakes.h"

namespace vesk::test {
namespace {

using Log = std::vector<std::string>;

class PadApiTest : public PadLibraryTest {};

// Counts the calls that reach countingAlloc; tests set it to 0 and then make one padAlloc, so 1
// proves the hook is in use and 0 proves it was dropped.
int allocations = 0;
void* countingAlloc(uint64_t n) {
    ++allocations;
    return std::malloc(n);
}
void countingFree(void* p) { std::free(p); }

// Before padInit every entry returns PAD_ERROR_NOT_INITIALIZED, even with a null state pointer. So
// the init check comes ahead of the argument checks, the reverse of what
// ArgumentChecksComeBeforeTheHandleCheck shows once the library is up. padTerminate logs no fake
// call, and the lock fails with PAD_E_INVALID because no lock exists yet.
TEST_F(PadApiTest, CallsBeforeInitAreRefusedAndTerminateDoesNothing) {
    PadState state{};
    const PadVibration v{1, 2};
    EXPECT_EQ(padOpen(1, 0, 0, 0), PAD_ERROR_NOT_INITIALIZED);
    EXPECT_EQ(padReadState(0x101, &state), PAD_ERROR_NOT_INITIALIZED);
    EXPECT_EQ(padReadState(0x101, nullptr), PAD_ERROR_NOT_INITIALIZED);
    EXPECT_EQ(padSetVibration(0x101, &v), PAD_ERROR_NOT_INITIALIZED);
    EXPECT_EQ(padSetVibrationMode(0x101, 9), PAD_ERROR_NOT_INITIALIZED);
    EXPECT_EQ(padClose(0x101), PAD_ERROR_NOT_INITIALIZED);
    padTerminate();
    EXPECT_TRUE(padFakes.log.empty());
    EXPECT_EQ(padLockPads(), PAD_E_INVALID);
}

// Null params, a bluetoothOption of 2, and a set byte at the end of reserved are each refused.
// Nothing is logged, so the check runs before resetAll touches the slots.
TEST_F(PadApiTest, InitRejectsBadParamsAndChangesNothing) {
    PadInitParams bad{};
    bad.bluetoothOption = 2;
    PadInitParams reserved{};
    reserved.reserved[15] = 1;
    const PadInitParams* const cases[] = {nullptr, &bad, &reserved};
    for (const PadInitParams* p : cases) {
        EXPECT_EQ(padInit(p), PAD_ERROR_INVALID_ARG);
        EXPECT_FALSE(padIsInitialized());
    }
    EXPECT_TRUE(padFakes.log.empty());
}

// The log fixes the start order: slots reset, thread starts allowed, the writer as thread 1, then
// discovery as thread 2. The readers flag is already 1 although no reader thread has started.
TEST_F(PadApiTest, EngineStartsOutputsThenWriterThenDiscovery) {
    PadInitParams params{};
    params.bluetoothOption = 1;
    ASSERT_EQ(padInit(&params), 0);
    EXPECT_TRUE(padIsInitialized());
    EXPECT_EQ(padFakes.take(), (Log{"resetAll", "allow threads", "start writer 1", "start discovery 2"}));
    EXPECT_EQ(padDiscoveryRunning.load(), 1);
    EXPECT_EQ(padReadersRunning.load(), 1);
    EXPECT_EQ(padWriterRunning.load(), 1);
    EXPECT_EQ(padBluetoothOption.load(), 1u);
    EXPECT_EQ(padLockPads(), 0);
    padUnlockPads();
}

// The second padInit returns 0 but starts nothing: threadsStarted stays 2. The first call's hooks
// and option 1 stay in force, and the zeroed second params change neither.
TEST_F(PadApiTest, SecondInitKeepsTheFirstHooksAndOption) {
    PadInitParams first{};
    first.allocHook = countingAlloc;
    first.freeHook = countingFree;
    first.bluetoothOption = 1;
    ASSERT_EQ(padInit(&first), 0);
    PadInitParams second{};
    EXPECT_EQ(padInit(&second), 0);
    EXPECT_EQ(padBluetoothOption.load(), 1u);
    allocations = 0;
    padFree(padAlloc(16));
    EXPECT_EQ(allocations, 1);
    EXPECT_EQ(padFakes.threadsStarted, 2);
}

// The writer goes first so the neutral reports are the last the pads get; no
// reader may start once the walk of the thread table begins. Each thread is
// waited for as long as one write and one more cancel can take; a reader's
// wait is cut into slices, each after a cancel of every device's I/O.
TEST_F(PadApiTest, TerminateStopsWriterThenNeutralThenDiscoveryAndReadersAndForgetsEverything) {
    PadInitParams params{};
    params.allocHook = countingAlloc;
    params.freeHook = countingFree;
    ASSERT_EQ(padInit(&params), 0);
    padFakes.log.clear();
    // A fake handle 7 put in table entry 2 makes padTerminate treat it as a running reader, so the
    // reader branch of the stop path is exercised.
    padThreads[2] = reinterpret_cast<PadThreadHandle>(uintptr_t{7});
    padFakes.threadsEnd = false;  // nothing ends in time: each is terminated
    padTerminate();
    // The stop wait must cover one Bluetooth write plus two settle periods, matching the comment
    // above the test.
    static_assert(PAD_THREAD_STOP_WAIT_MS == PAD_BT_WRITE_TIMEOUT_MS + 2 * PAD_IO_SETTLE_MS);
    const std::string wait = " " + std::to_string(PAD_THREAD_STOP_WAIT_MS);
    Log expected{"wake", "wait 1" + wait, "terminate 1", "close 1", "neutralAll", "wait 2" + wait,
                 "terminate 2", "close 2", "refuse threads"};
    // The reader's wait is split into 20 ms slices, each preceded by a cancel of all device I/O.
    // There are PAD_THREAD_STOP_WAIT_MS / 20 slices, rounded up, before the reader is terminated.
    for (uint32_t waited = 0; waited < PAD_THREAD_STOP_WAIT_MS; waited += 20) {
        expected.push_back("cancel io");
        expected.push_back("wait 7 20");
    }
    expected.insert(expected.end(), {"terminate 7", "close 7"});
    EXPECT_EQ(padFakes.take(), expected);
    EXPECT_FALSE(padIsInitialized());
    EXPECT_EQ(padThreads[2], nullptr);
    EXPECT_EQ(padDiscoveryRunning.load() | padReadersRunning.load() | padWriterRunning.load(), 0);
    EXPECT_EQ(padLockPads(), PAD_E_INVALID);
    allocations = 0;
    padFree(padAlloc(16));
    EXPECT_EQ(allocations, 0);  // hooks gone
    // A new padInit starts everything again.
    PadInitParams again{};
    EXPECT_EQ(padInit(&again), 0);
    // The fake's counter is not reset by padTerminate, so the new engine's threads are numbered 3
    // and 4.
    EXPECT_EQ(padFakes.take(), (Log{"resetAll", "allow threads", "start writer 3", "start discovery 4"}));
}

// Thread start 2, discovery, fails. The undo wakes and waits for the writer, and because
// threadsEnd is true it ends in time: the log shows close with no terminate. Next come neutralAll
// and refuse threads. The failed start still used number 2, so the later init logs threads 3 and
// 4.
TEST_F(PadApiTest, FailedThreadStartUndoesTheEngineAndALaterInitStartsAWholeOne) {
    padFakes.failThreadStart = 2;  // the discovery thread
    PadInitParams params{};
    EXPECT_EQ(padInit(&params), PAD_ERROR_FATAL);
    EXPECT_FALSE(padIsInitialized());
    EXPECT_EQ(padFakes.take(), (Log{"resetAll", "allow threads", "start writer 1", "start failed discovery", "wake",
                                    "wait 1 " + std::to_string(PAD_THREAD_STOP_WAIT_MS), "close 1", "neutralAll",
                                    "refuse threads"}));
    EXPECT_EQ(padLockPads(), PAD_E_INVALID);
    EXPECT_EQ(padOpen(1, 0, 0, 0), PAD_ERROR_NOT_INITIALIZED);
    EXPECT_EQ(padInit(&params), 0);
    EXPECT_EQ(padFakes.take(), (Log{"resetAll", "allow threads", "start writer 3", "start discovery 4"}));
}

// If the writer never reports ready, padInit fails as fatal before trying discovery, so only one
// start is counted.
TEST_F(PadApiTest, WriterThatEndsDuringSetUpFailsTheStart) {
    padFakes.writerGetsReady = false;
    PadInitParams params{};
    EXPECT_EQ(padInit(&params), PAD_ERROR_FATAL);
    EXPECT_EQ(padFakes.threadsStarted, 1);  // discovery never started
}

// With caps the period is the reported minimum raised to at least 1 (0 gives 1, 5 gives 5).
// Without caps it is 1 whatever the minimum. The preset 7 shows padInit overwrites it, and
// padTerminate first makes every pass a fresh start.
TEST_F(PadApiTest, TimerPeriodIsAtLeastOne) {
    struct Case {
        bool caps;
        uint32_t min;
        uint32_t period;
    };
    for (const Case& c : {Case{true, 0, 1}, Case{true, 5, 5}, Case{false, 9, 1}}) {
        padTerminate();
        padTimerPeriod = 7;
        padFakes.timerCaps = c.caps;
        padFakes.timerMin = c.min;
        PadInitParams params{};
        ASSERT_EQ(padInit(&params), 0);
        EXPECT_EQ(padTimerPeriod.load(), c.period) << c.caps << " " << c.min;
    }
    padSetTimerPeriod(0);
    EXPECT_EQ(padTimerPeriod.load(), 1u);
}

// Ports 1 to 4 are accepted, and the second and third arguments must be 0. The handle is the
// counter shifted left by 8, ORed with the port: 0x102 here. The log shows slot 0 reset, so the
// slot does not follow the port number.
TEST_F(PadApiTest, OpenChecksArgumentsAndPorts) {
    init();
    EXPECT_EQ(padOpen(0, 0, 0, 0), PAD_ERROR_INVALID_ARG);
    EXPECT_EQ(padOpen(5, 0, 0, 0), PAD_ERROR_INVALID_ARG);
    EXPECT_EQ(padOpen(1, 1, 0, 0), PAD_ERROR_INVALID_ARG);
    EXPECT_EQ(padOpen(1, 0, 1, 0), PAD_ERROR_INVALID_ARG);
    const int32_t h = padOpen(2, 0, 0, 77);  // the fourth argument is not looked at
    EXPECT_EQ(h, 0x102);
    EXPECT_EQ(padOpen(2, 0, 0, 0), PAD_ERROR_ALREADY_OPEN);
    EXPECT_EQ(padFakes.take(), (Log{"reset 0"}));
}

// Reopening port 1 bumps the counter from 0x101 to 0x201. Every call with the stale handle then
// fails with PAD_ERROR_INVALID_HANDLE.
TEST_F(PadApiTest, ReopenedPortGetsANewHandleAndTheOldOneIsDead) {
    init();
    const int32_t old = padOpen(1, 0, 0, 0);
    ASSERT_EQ(padClose(old), 0);
    const int32_t now = padOpen(1, 0, 0, 0);
    EXPECT_NE(now, old);
    PadState state{};
    const PadVibration v{1, 2};
    EXPECT_EQ(padReadState(old, &state), PAD_ERROR_INVALID_HANDLE);
    EXPECT_EQ(padSetVibration(old, &v), PAD_ERROR_INVALID_HANDLE);
    EXPECT_EQ(padSetVibrationMode(old, 3), PAD_ERROR_INVALID_HANDLE);
    EXPECT_EQ(padClose(old), PAD_ERROR_INVALID_HANDLE);
    EXPECT_EQ(padReadState(now, &state), 0);
}

// Opens 1 to 255 give handles 0x103 to 0xFF03. The 256th gives 0x103 again, so the counter skips 0
// when it wraps.
TEST_F(PadApiTest, HandleCounterWrapsPast255ToOne) {
    init();
    for (int i = 1; i <= 255; ++i) {
        const int32_t h = padOpen(3, 0, 0, 0);
        ASSERT_EQ(h, (i << 8) | 3);
        ASSERT_EQ(padClose(h), 0);
    }
    EXPECT_EQ(padOpen(3, 0, 0, 0), (1 << 8) | 3);
}

// With unknown handle 0x999, a null pointer or a mode of 0 or 4 still returns
// PAD_ERROR_INVALID_ARG, and no request reaches the fake. So arguments are checked before the
// handle is looked up.
TEST_F(PadApiTest, ArgumentChecksComeBeforeTheHandleCheck) {
    init();
    EXPECT_EQ(padReadState(0x999, nullptr), PAD_ERROR_INVALID_ARG);
    EXPECT_EQ(padSetVibration(0x999, nullptr), PAD_ERROR_INVALID_ARG);
    const int32_t h = padOpen(1, 0, 0, 0);
    padFakes.log.clear();
    EXPECT_EQ(padSetVibrationMode(h, 0), PAD_ERROR_INVALID_ARG);
    EXPECT_EQ(padSetVibrationMode(h, 4), PAD_ERROR_INVALID_ARG);
    EXPECT_EQ(padSetVibrationMode(0x999, 4), PAD_ERROR_INVALID_ARG);
    EXPECT_TRUE(padFakes.log.empty());
}

TEST_F(PadApiTest, VibrationGoesOutSmallMotorFirstAndFailuresAreFatal) {
    init();
    const int32_t h = padOpen(1, 0, 0, 0);
    padFakes.log.clear();
    const PadVibration v{200, 30};  // large, small
    EXPECT_EQ(padSetVibration(h, &v), 0);
    EXPECT_EQ(padSetVibrationMode(h, 3), 0);
    // 257 is handle 0x101. The request takes the small motor (30) before the large one (200), the
    // reverse of PadVibration's field order.
    EXPECT_EQ(padFakes.take(), (Log{"vibration 257 30 200", "mode 257 3"}));
    // A failing output request, here PAD_E_NO_MEMORY, is returned to the caller as PAD_ERROR_FATAL
    // by both setters.
    padFakes.requestResult = PAD_E_NO_MEMORY;
    EXPECT_EQ(padSetVibration(h, &v), PAD_ERROR_FATAL);
    EXPECT_EQ(padSetVibrationMode(h, 1), PAD_ERROR_FATAL);
}

TEST_F(PadApiTest, CloseSendsNeutralOutputsAndFreesThePort) {
    init();
    const int32_t h = padOpen(4, 0, 0, 0);
    padFakes.log.clear();
    EXPECT_EQ(padClose(h), 0);
    // Closing port 4 sends neutral outputs on slot 0, the slot padOpen took, then clears its port
    // and apiHandle.
    EXPECT_EQ(padFakes.take(), (Log{"neutral 0"}));
    EXPECT_EQ(padSlots[0].port, 0);
    EXPECT_EQ(padSlots[0].apiHandle, 0);
}

TEST_F(PadApiTest, LocksAreTakenOnlyWhileTheyExistAndEntriesAreLeftByTheirThread) {
    init();
    EXPECT_EQ(padLockDevices(), 0);
    EXPECT_EQ(padLockPads(), 0);
    // The same thread takes the pads lock twice and must release it twice.
    EXPECT_EQ(padLockPads(), 0);  // re-entrant, like the critical sections they stand for
    padUnlockPads();
    padUnlockPads();
    padUnlockDevices();
    padUnlockPads();  // not held: nothing happens
    padTerminate();
    // After padTerminate the locks are gone: taking one fails with PAD_E_INVALID, and the unlock
    // that follows does nothing.
    EXPECT_EQ(padLockDevices(), PAD_E_INVALID);
    padUnlockDevices();
}

}  // namespace
}  // namespace vesk::test
