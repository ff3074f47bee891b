// Scripted stand-ins for what the pad library's core calls outside itself:
// the thread and timer seam, the output side and the device side. Every call
// is logged as a line, so tests check order as well as content.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "input/pad/pad_library.h"
#include "input/pad/pad_slots.h"
#include "input/pad/pad_system.h"
#include "input/pad/pad_types.h"

namespace vesk::test {

struct PadFakes {
    std::vector<std::string> log;
    // Thread seam.
    int threadsStarted = 0;
    int failThreadStart = 0;      // the n-th start (1-based) fails; 0: none
    bool threadsEnd = true;       // waitThread reports the thread ended
    bool writerGetsReady = true;  // the writer finishes its set-up
    bool timerCaps = true;
    uint32_t timerMin = 1;
    uint32_t nowMs = 0;
    // Output side.
    int32_t requestResult = 0;

    std::vector<std::string> take() {
        std::vector<std::string> out;
        out.swap(log);
        return out;
    }
};
extern PadFakes padFakes;
extern const PadSystemCalls FAKE_PAD_SYSTEM;

// Slot index of a slot pointer, for the log.
int slotIndex(const PadSlot* slot);

// A fresh library: slots cleared, fakes reset and installed, nothing started.
class PadLibraryTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    // padInit with the C heap and Bluetooth accepted; the log is cleared.
    void init();
};

constexpr uint16_t SONY = 0x054C;
constexpr uint16_t V1_PRODUCT = 0x09CC;
constexpr uint16_t V2_PRODUCT = 0x0CE6;

// A calibration with zero 0, plus 8192, minus -8192 and speeds 2000 on every
// gyro axis, accelerometer plus 8192, minus -8192.
PadCalibration standardCalibration();

// Attaches a pad; firmware info all 0.
int32_t attach(int32_t deviceId, uint16_t productId = V2_PRODUCT, int32_t version = 100,
               const PadCalibration* calibration = nullptr, int32_t connectionType = PAD_CONNECTION_USB);

}  // namespace vesk::test
