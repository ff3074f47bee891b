// Scripted HID devices for the device side of the pad library: devices listed
// by path with their attributes, capabilities, value caps, feature reports
// and a queue of input reads (an empty queue reads as unplugged). Threads are
// recorded, not started; tests run their bodies on the test's own thread, and
// time is a fake millisecond clock that sleeps advance.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <deque>
#include <map>
#include <string>
#include <vector>

#include "input/pad/hid_calls.h"
#include "input/pad/pad_device.h"
#include "input/pad/pad_system.h"
#include "input/pad/pad_types.h"

namespace vesk::test {

using Bytes = std::vector<uint8_t>;

struct ScriptedRead {
    Bytes bytes;
    uint32_t atMs = 0;  // the clock moves on to this time when the read returns
    bool timeout = false;  // the read is still pending when the wait gives up
};

struct FakeDevice {
    std::u16string path;
    bool listed = true;
    bool openFails = false;
    bool attributesFail = false;
    uint16_t vendorId = PAD_VENDOR_ID;
    uint16_t productId = 0;
    uint16_t bcdVersion = 0x0100;
    bool preparsedFails = false;
    HidCaps caps{64, 48, 64, 0};
    std::vector<HidValueCaps> valueCaps;
    std::map<uint8_t, Bytes> features;  // readable feature reports by id, id byte included
    std::deque<ScriptedRead> reads;
    std::u16string containerId;
    int writesBeforeFailure = -1;  // -1: writes never fail
    // Recorded.
    int opens = 0;
    std::vector<Bytes> setFeatures;
    std::vector<Bytes> writes;
    std::vector<uint32_t> readWaits;  // timeouts the reads waited with
};

struct FakeThread {
    PadThreadBody body;
    void* argument;
    bool ran;
};

struct FakeWorld {
    std::vector<FakeDevice> devices;
    std::map<void*, int> openHandles;  // handle -> device index
    int nextHandle = 1;
    int handleErrors = 0;  // closes of handles that are not open
    int setsOpen = 0;
    int preparsedOpen = 0;
    int eventsOpen = 0;
    std::vector<FakeThread> threads;
    std::vector<void*> closedThreads;
    bool threadStartFails = false;
    uint32_t nowMs = 100000;
    std::vector<uint32_t> sleeps;
    int timerRaises = 0;
};
extern FakeWorld world;

// Allocations through the library's hooks.
struct AllocCounter {
    int live = 0;
    int failAfter = -1;  // allocations left before they fail; -1: never
};
extern AllocCounter allocs;

// A value cap with the fields the library looks at.
HidValueCaps valueCap(uint16_t usagePage, uint16_t usage, uint16_t reportCount, uint8_t reportId);

// Devices of each family, ready to be taken and read.
FakeDevice v2UsbPad(const std::u16string& path, const uint8_t mac[6], uint16_t productId = PAD_PRODUCT_V2_BASE);
FakeDevice v2BluetoothPad(const std::u16string& path, const uint8_t mac[6]);
FakeDevice v1UsbPad(const std::u16string& path, const uint8_t mac[6], uint16_t firmware = 0x3100);
FakeDevice adapterDevice(const std::u16string& path);
FakeDevice otherDevice(const std::u16string& path);

// Input reports: a V2 USB report (64 bytes), a V2 Bluetooth report (78 bytes,
// valid CRC), a V1 USB or adapter report (64 bytes; noPad sets byte 31 bit 0x04).
Bytes v2UsbReport(uint8_t leftX, bool ps = false);
Bytes v2BluetoothReport(uint8_t leftX, bool ps = false, uint8_t id = 0x31);
Bytes v1Report(uint8_t leftX, bool noPad = false);
Bytes concat(std::initializer_list<Bytes> parts);

// The library initialised on the fakes (writer set up, no thread running).
class PadDeviceTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // padInit on the fakes; padTerminate.
    void startLibrary();
    void stopLibrary();
    FakeDevice& add(FakeDevice d);
    FakeDevice& dev(int i) { return world.devices[static_cast<size_t>(i)]; }
    // Opens a fake device and takes it into padDevices as discovery would
    // (MAC from its 0x09 or 0x12 feature); null when no record is made.
    PadDevice* take(int index);
    // Runs recorded threads that have not run yet, in start order, to their end.
    int runThreads();
    // The slot holding the device, or null.
    PadSlot* slotOf(int32_t deviceId);
    // Timestamps of the samples in a slot's ring, oldest first.
    std::vector<uint64_t> timestamps(const PadSlot& slot);
    std::vector<uint8_t> leftXs(const PadSlot& slot);
    int takenRecords();
};

}  // namespace vesk::test
