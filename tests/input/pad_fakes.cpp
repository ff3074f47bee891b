/*
 * Stands in for the library's device-side and output-side functions, for PadLibraryTest. Most
 * stubs log into padFakes.log or return values set in padFakes. FAKE_PAD_SYSTEM replaces the
 * system calls: thread starts get handles 1, 2, 3 and so on in start order, one chosen start can
 * fail, every wait returns padFakes.threadsEnd, and the clock reads padFakes.nowMs. SetUp
 * terminates the library, resets slots, fakes and the thread table, and installs the table;
 * TearDown terminates again and uninstalls it. Tests call init first, which also clears the log,
 * so they only see what happens after initialisation.
 */
#include "pad_fakes.h"

#include "input/pad/hid_calls.h"
#include "input/pad/pad_device.h"
#include "input/pad/pad_outputs.h"
#include "input/pad/pad_writer.h"

namespace vesk {

// Device side. The real table, discovery and HID seam would pull the real
// output side into this binary beside the fakes below, so they are played here.
void* padThreads[PAD_THREAD_COUNT] = {};
namespace {
// Stays null until setHidCalls runs. hidCalls dereferences it without a check, so the calls must
// be set before any use.
const HidCalls* installedHid = nullptr;
}  // namespace
const HidCalls& hidCalls() { return *installedHid; }
void setHidCalls(const HidCalls* calls) { installedHid = calls; }
void padDiscoveryThread(void*) {}
// Returns the listed handle and clears its entry, so the same handle is never taken twice.
void* padTakeThread(int32_t index) {
    void* thread = padThreads[index];
    padThreads[index] = nullptr;
    return thread;
}
void padRefuseThreads(bool refuse) { test::padFakes.log.push_back(refuse ? "refuse threads" : "allow threads"); }
void padCancelAllDeviceIo() { test::padFakes.log.push_back("cancel io"); }
// Only vendor 0x054C with products 0x0CE6 or 0x0DF2 counts as V2 here.
bool padIsV2(uint16_t vendorId, uint16_t productId) {
    return vendorId == 0x054C && (productId == 0x0CE6 || productId == 0x0DF2);
}

// Output side.
using test::padFakes;
using test::slotIndex;
void padResetAllOutputs() { padFakes.log.push_back("resetAll"); }
void padNeutralAllOutputs() { padFakes.log.push_back("neutralAll"); }
void padFlushDirectWrites() {}
void padResetOutputs(PadSlot* slot) { padFakes.log.push_back("reset " + std::to_string(slotIndex(slot))); }
void padApplyOutputs(PadSlot* slot) { padFakes.log.push_back("apply " + std::to_string(slotIndex(slot))); }
void padNeutralOutputs(PadSlot* slot) { padFakes.log.push_back("neutral " + std::to_string(slotIndex(slot))); }
int32_t padRequestVibration(int32_t handle, uint8_t small, uint8_t large) {
    padFakes.log.push_back("vibration " + std::to_string(handle) + " " + std::to_string(small) + " " +
                           std::to_string(large));
    return padFakes.requestResult;
}
int32_t padRequestVibrationMode(int32_t handle, uint8_t mode) {
    padFakes.log.push_back("mode " + std::to_string(handle) + " " + std::to_string(mode));
    return padFakes.requestResult;
}
int32_t padRequestAudio(int32_t handle, uint8_t first, uint8_t second) {
    padFakes.log.push_back("audio " + std::to_string(handle) + " " + std::to_string(first) + " " +
                           std::to_string(second));
    return 0;
}
int32_t padRequestMuteLed(int32_t handle, uint8_t status) {
    padFakes.log.push_back("mute " + std::to_string(handle) + " " + std::to_string(status));
    return 0;
}
void padWriterThread(void*) {}
void padDropQueued(int32_t) {}
bool padWriterReady() { return padFakes.writerGetsReady; }
void padWakeWriter() { padFakes.log.push_back("wake"); }

}  // namespace vesk

namespace vesk::test {

PadFakes padFakes;

// Turns a slot pointer into its position in padSlots for log lines such as "reset 2". A null
// pointer gives -1.
int slotIndex(const PadSlot* slot) { return slot ? static_cast<int>(slot - padSlots) : -1; }

namespace {

std::string threadName(PadThreadHandle t) { return std::to_string(reinterpret_cast<uintptr_t>(t)); }

}  // namespace

const PadSystemCalls FAKE_PAD_SYSTEM = {
    [](PadThreadBody body, void*) -> PadThreadHandle {
        // n counts every attempt, including the one that fails. With failThreadStart set to 2, the
        // first start gets handle 1, the second logs a failure and returns null, and the third
        // gets handle 3.
        const int n = ++padFakes.threadsStarted;
        const char* name = body == padWriterThread ? "writer" : body == padDiscoveryThread ? "discovery" : "other";
        if (n == padFakes.failThreadStart) {
            padFakes.log.push_back(std::string("start failed ") + name);
            return nullptr;
        }
        padFakes.log.push_back(std::string("start ") + name + " " + std::to_string(n));
        // The handle is the start number itself, which threadName prints back in wait, terminate
        // and close lines.
        return reinterpret_cast<PadThreadHandle>(static_cast<uintptr_t>(n));
    },
    [](PadThreadHandle t, uint32_t ms) {
        // Polls during the writer's set-up are not logged: their number is timing.
        if (ms != 1) padFakes.log.push_back("wait " + threadName(t) + " " + std::to_string(ms));
        return padFakes.threadsEnd;
    },
    [](PadThreadHandle t) { padFakes.log.push_back("terminate " + threadName(t)); },
    [](PadThreadHandle t) { padFakes.log.push_back("close " + threadName(t)); },
    [] {},
    [](uint32_t* period) {
        *period = padFakes.timerMin;
        return padFakes.timerCaps;
    },
    [](uint32_t) {},
    [](uint32_t) {},
    [] { return padFakes.nowMs; },
    [](uint32_t) {},
};

void PadLibraryTest::SetUp() {
    // Terminates first, before slots and fakes are reset, so a library left running by an earlier
    // test is stopped.
    padTerminate();
    padResetSlots();
    padFakes = PadFakes{};
    for (PadThreadHandle& t : padThreads) t = nullptr;
    setPadSystem(&FAKE_PAD_SYSTEM);
}

void PadLibraryTest::TearDown() {
    padTerminate();
    setPadSystem(nullptr);
}

// Bluetooth option 1, and initialisation must return 0. The log is then cleared so that start-up
// entries do not appear in what the test checks.
void PadLibraryTest::init() {
    PadInitParams params{};
    params.bluetoothOption = 1;
    ASSERT_EQ(padInit(&params), 0);
    padFakes.log.clear();
}

// Sets every gyro and accelerometer axis to +8192 and -8192, and both gyro speeds to 2000.
PadCalibration standardCalibration() {
    PadCalibration c{};
    for (int i = 0; i < 3; ++i) {
        c.gyroPlus[i] = 8192;
        c.gyroMinus[i] = -8192;
        c.accelPlus[i] = 8192;
        c.accelMinus[i] = -8192;
    }
    c.gyroSpeedPlus = c.gyroSpeedMinus = 2000;
    return c;
}

// Attaches with zeroed firmware info and a null argument where a pointer is expected. The
// calibration count is 1 when a calibration is given and 0 otherwise.
int32_t attach(int32_t deviceId, uint16_t productId, int32_t version, const PadCalibration* calibration,
               int32_t connectionType) {
    const uint8_t firmware[PAD_FIRMWARE_INFO_SIZE] = {};
    return padAttachDevice(deviceId, SONY, productId, version, nullptr, firmware, connectionType, calibration,
                           calibration ? 1 : 0);
}

}  // namespace vesk::test
