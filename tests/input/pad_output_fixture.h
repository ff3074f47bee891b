// A scripted HID side for the pad library's output tests: up to 8 fake devices
// whose handles record every output write and feature set, an allocator that
// counts live blocks, and a library with its locks up but no threads running
// (the writer is driven step by step).
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <vector>

#include "input/pad/hid_calls.h"
#include "input/pad/pad_device.h"
#include "input/pad/pad_types.h"

namespace vesk::test {

using Bytes = std::vector<uint8_t>;

struct FakeHidDevice {
    HidCaps caps{};
    bool preparsedFails = false;
    bool capsFails = false;
    bool setFeatureFails = false;
    HidIo writeIo = HidIo::DONE;  // what writeFile reports
    std::function<void()> duringWrite;  // runs inside writeFile when set
    bool pendingCompletes = true;  // getOverlappedResultEx after a pending write
    bool cancelSucceeds = true;
    std::vector<Bytes> writes;  // bytes handed to writeFile
    std::vector<uint32_t> waitTimeouts;  // of getOverlappedResultEx
    std::vector<Bytes> features;  // bytes handed to setFeature
    int cancels = 0;
    // The last pending write, to finish it late.
    HidOverlapped* lastOverlapped = nullptr;
    uint8_t* lastBuffer = nullptr;
};

struct FakeHid {
    FakeHidDevice devices[PAD_DEVICE_COUNT];
    bool eventFails = false;
    int eventsOpen = 0;
    int preparsedOpen = 0;
};
extern FakeHid fakeHid;

constexpr uint16_t SONY = PAD_VENDOR_ID;
constexpr uint16_t V1 = PAD_PRODUCT_V1_SECOND;
constexpr uint16_t V2_BASE = PAD_PRODUCT_V2_BASE;
constexpr uint16_t V2_PRO = PAD_PRODUCT_V2_PRO;
constexpr uint16_t ADAPTER = PAD_PRODUCT_ADAPTER;

// Allocations through the library's hooks.
struct AllocCounter {
    int live = 0;
    int total = 0;
    int failAfter = -1;  // allocations left before they fail; -1: never
    void* last = nullptr;  // the latest block handed out
};
extern AllocCounter allocs;

class PadOutputTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // A device record id (1..8) with these ids and report lengths.
    FakeHidDevice& addDevice(int32_t id, uint16_t productId, uint16_t outputLength, uint16_t inputLength = 64,
                             uint16_t featureLength = 64, uint16_t vendorId = SONY, int32_t version = 100);
    // Slot index gets the device attached and, when port > 0, an open port
    // with handle port + 0x100.
    PadSlot& attach(int slot, int32_t deviceId, int32_t port, int32_t connectionType = PAD_CONNECTION_USB);
    FakeHidDevice& hid(int32_t id) { return fakeHid.devices[id - 1]; }
    // Writes the writer thread would make for what is queued now.
    void runWriter();
};

// Bytes of a report: length zeros with the given bytes set.
Bytes report(size_t length, std::initializer_list<std::pair<int, uint8_t>> set);

}  // namespace vesk::test
