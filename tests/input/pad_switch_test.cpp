// Moving a pad to its alternate path: discovery records the second path, the
// old reader (or the adapter thread) ends, and the same record, id and slot
// continue on the new path with a new reader.
#include <cstring>

#include "input/pad/pad_adapter.h"
#include "input/pad/pad_discovery.h"
#include "input/pad/pad_library.h"
#include "input/pad/pad_reader.h"
#include "input/pad/pad_slots.h"
#include "tests/input/pad_device_fixture.h"

namespace vesk::test {
namespace {

const uint8_t MAC[6] = {0xD0, 0x5D, 0x01, 0x02, 0x03, 0x04};
constexpr uint32_t T0 = 200000;  // ms

class PadSwitchTest : public PadDeviceTest {
protected:
    void SetUp() override {
        PadDeviceTest::SetUp();
        padDiscoveryBegin(d);
        padDiscoveryPass(d);  // the first scan, with nothing plugged in
    }
    void TearDown() override {
        padDiscoveryEnd(d);
        PadDeviceTest::TearDown();
    }
    // The reader thread the last discovery pass or move started.
    PadDevice* lastStarted() {
        return world.threads.empty() ? nullptr : static_cast<PadDevice*>(world.threads.back().argument);
    }
    // A discovery pass, then the reader it started for the new pad, started by hand.
    PadDevice* discoverAndStartReader(PadReader& r) {
        padDiscoveryPass(d);
        PadDevice* record = lastStarted();
        if (!record) return nullptr;
        world.threads.back().ran = true;
        return padReaderStart(r, record) ? record : nullptr;
    }
    // The moved pad's reader, run once: the same slot, now by cable, with the
    // cable's report (left stick 3) in its ring.
    void expectReattachedByCable(const PadSlot* slot) {
        ASSERT_EQ(runThreads(), 1);
        EXPECT_EQ(slot->connectionCount, 2) << "re-attached to the same slot";
        EXPECT_EQ(slot->connectionType, PAD_CONNECTION_USB);
        EXPECT_EQ(slot->ring[slot->ringNext - 1].leftX, 3);
    }
    PadDiscovery d{};
};

TEST_F(PadSwitchTest, BluetoothPadPluggedInByUsbMovesToUsbInTheSameSlot) {
    FakeDevice& bt = add(v2BluetoothPad(u"bt", MAC));
    bt.reads.push_back({v2BluetoothReport(1), T0});
    bt.reads.push_back({v2BluetoothReport(2), T0 + 10});
    PadReader r;
    PadDevice* record = discoverAndStartReader(r);
    ASSERT_NE(record, nullptr);
    const int32_t id = record->deviceId;
    ASSERT_TRUE(padReaderStep(r));
    PadSlot* slot = slotOf(id);
    ASSERT_NE(slot, nullptr);
    EXPECT_EQ(slot->connectionType, PAD_CONNECTION_BLUETOOTH);

    FakeDevice& usb = add(v2UsbPad(u"usb", MAC));
    usb.containerId = u"{c}";
    usb.reads.push_back({v2UsbReport(3), T0 + 100});
    padDiscoveryPass(d);
    ASSERT_EQ(record->switchPath, 1);

    // The reader sends the command, then probes until a write fails.
    dev(0).writesBeforeFailure = 1;
    EXPECT_TRUE(padReaderStep(r));
    EXPECT_TRUE(padReaderStep(r));
    EXPECT_FALSE(padReaderStep(r));
    EXPECT_EQ(dev(0).reads.size(), 1u) << "no reads after the command";
    padReaderExit(r);

    EXPECT_EQ(padDevices[id - 1].deviceId, id);
    EXPECT_EQ(std::u16string(padDevices[id - 1].path), u"usb");
    EXPECT_EQ(padDevices[id - 1].switchPath, 0);
    EXPECT_EQ(std::memcmp(padDevices[id - 1].mac, MAC, 6), 0);
    EXPECT_EQ(std::u16string(padDevices[id - 1].containerId), u"{c}");
    EXPECT_EQ(slotOf(id), slot) << "still attached while the new reader starts";
    ASSERT_EQ(lastStarted(), &padDevices[id - 1]);
    EXPECT_EQ(padDevices[id - 1].thread, padThreads[1]);

    // The pad has left Bluetooth. The entry goes two scans later: first not
    // seen (the record owns its path), then swept.
    dev(0).listed = false;
    padDiscoveryPass(d);
    EXPECT_NE(padAltPathsV2[0].path, nullptr);
    padDiscoveryPass(d);
    EXPECT_EQ(padAltPathsV2[0].path, nullptr);
    EXPECT_EQ(dev(1).opens, 2) << "an owned path is not opened";

    expectReattachedByCable(slot);
}

// A pad that ignores the command keeps taking the empty reports; the probe
// gives up after a few seconds and the pad moves to its cable all the same.
TEST_F(PadSwitchTest, ProbeOfAPadThatIgnoresTheCommandEndsAfterThreeSeconds) {
    FakeDevice& bt = add(v2BluetoothPad(u"bt", MAC));
    bt.reads.push_back({v2BluetoothReport(1, true), T0});
    PadReader r;
    PadDevice* record = discoverAndStartReader(r);
    ASSERT_NE(record, nullptr);
    const int32_t id = record->deviceId;
    ASSERT_TRUE(padReaderStep(r));
    PadSlot* slot = slotOf(id);
    ASSERT_NE(slot, nullptr);
    add(v2UsbPad(u"usb", MAC)).reads.push_back({v2UsbReport(3), T0 + 100});
    padDiscoveryPass(d);
    ASSERT_EQ(record->switchPath, 1);
    const uint32_t start = world.nowMs;
    int passes = 0;
    while (padReaderStep(r) && passes < 10000) ++passes;
    ASSERT_LT(passes, 10000) << "the probe never ends";
    EXPECT_GE(world.nowMs - start, 3000u);
    EXPECT_LE(world.nowMs - start, 3010u);
    padReaderExit(r);
    EXPECT_EQ(std::u16string(padDevices[id - 1].path), u"usb");
    expectReattachedByCable(slot);
}

TEST_F(PadSwitchTest, UsbReaderIgnoresTheSwitchUntilItsCableIsPulled) {
    FakeDevice& usb = add(v2UsbPad(u"usb", MAC));
    usb.reads.push_back({v2UsbReport(1), T0});
    usb.reads.push_back({v2UsbReport(2), T0 + 10});
    PadReader r;
    PadDevice* record = discoverAndStartReader(r);
    ASSERT_NE(record, nullptr);
    const int32_t id = record->deviceId;
    FakeDevice& bt = add(v2BluetoothPad(u"bt", MAC));
    bt.reads.push_back({v2BluetoothReport(3), T0 + 100});
    padDiscoveryPass(d);
    ASSERT_EQ(record->switchPath, 1);
    EXPECT_TRUE(padReaderStep(r));
    EXPECT_TRUE(padReaderStep(r));
    EXPECT_TRUE(dev(0).reads.empty()) << "read as usual over USB";
    EXPECT_FALSE(padReaderStep(r)) << "cable pulled";
    world.devices[0].listed = false;
    padReaderExit(r);
    EXPECT_EQ(std::u16string(padDevices[id - 1].path), u"bt");
    ASSERT_EQ(runThreads(), 1);
    EXPECT_EQ(padSlots[0].connectionType, PAD_CONNECTION_BLUETOOTH);
    EXPECT_EQ(padSlots[0].connectionCount, 2);
    EXPECT_EQ(padSlots[0].ring[padSlots[0].ringNext - 1].leftX, 3);
}

TEST_F(PadSwitchTest, PadBehindAnAdapterMovesToItsCableWhenTheAdapterLosesIt) {
    FakeDevice& adapter = add(adapterDevice(u"adapter"));
    const FakeDevice wired = v1UsbPad(u"usb", MAC);
    adapter.features[0xE3] = {0xE3, 0x4C, 0x05, 0xCC, 0x09};
    adapter.features[0x12] = wired.features.at(0x12);
    adapter.features[0xA3] = wired.features.at(0xA3);
    adapter.features[0x02] = wired.features.at(0x02);
    adapter.reads.push_back({v1Report(0), T0});
    adapter.reads.push_back({v1Report(1), T0 + 10});
    adapter.reads.push_back({v1Report(0, true), T0 + 20});
    padDiscoveryEnd(d);
    padDiscoveryBegin(d);
    padDiscoveryPass(d);  // first scan: the adapter
    PadDevice* adapterRecord = lastStarted();
    ASSERT_NE(adapterRecord, nullptr);
    world.threads.back().ran = true;
    PadAdapterReader r;
    ASSERT_TRUE(padAdapterStart(r, adapterRecord));
    ASSERT_TRUE(padAdapterStep(r));
    ASSERT_TRUE(padAdapterStep(r));
    PadDevice* pad = r.pad;
    ASSERT_NE(pad, nullptr);
    const int32_t id = pad->deviceId;
    const PadSlot* slot = slotOf(id);
    ASSERT_NE(slot, nullptr);

    FakeDevice& usb = add(wired);
    usb.reads.push_back({v1Report(7), T0 + 100});
    padDiscoveryPass(d);
    ASSERT_NE(padAltPathsV1[0].path, nullptr);
    ASSERT_EQ(pad->switchPath, 1);

    ASSERT_TRUE(padAdapterStep(r));  // no pad: handed over
    EXPECT_EQ(r.pad, nullptr);
    EXPECT_EQ(std::u16string(padDevices[id - 1].path), u"usb");
    EXPECT_EQ(padDevices[id - 1].handleBorrowed, 0);
    EXPECT_TRUE(world.openHandles.count(adapterRecord->handle)) << "the adapter's handle stays open";
    ASSERT_EQ(runThreads(), 1);
    EXPECT_EQ(slot->connectionCount, 2);
    EXPECT_EQ(slot->ring[slot->ringNext - 1].leftX, 7);
    EXPECT_FALSE(padAdapterStep(r));
    padAdapterExit(r);
}

TEST_F(PadSwitchTest, FailedMovesGiveThePadUp) {
    struct Case {
        const char* name;
        bool altVanishes;
        bool threadFails;
        int allocsBeforeFailure;
    };
    const Case cases[] = {
        {"alternate path gone before the move", true, false, -1},
        {"new reader cannot start", false, true, -1},
        {"no memory for the new path", false, false, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeDevice& usb = add(v2UsbPad(u"usb", MAC));
        usb.reads.push_back({v2UsbReport(1), T0});
        PadReader r;
        PadDevice* record = discoverAndStartReader(r);
        ASSERT_NE(record, nullptr);
        const int32_t id = record->deviceId;
        add(v2BluetoothPad(u"bt", MAC));
        padDiscoveryPass(d);
        ASSERT_EQ(record->switchPath, 1);
        EXPECT_TRUE(padReaderStep(r));
        EXPECT_FALSE(padReaderStep(r));
        if (c.altVanishes) world.devices.back().openFails = true;
        world.threadStartFails = c.threadFails;
        // The exit frees the reader's three buffers and value caps first.
        if (c.allocsBeforeFailure >= 0) allocs.failAfter = c.allocsBeforeFailure;
        padReaderExit(r);
        allocs.failAfter = -1;
        world.threadStartFails = false;
        EXPECT_EQ(slotOf(id), nullptr) << "detached";
        EXPECT_EQ(padDevices[id - 1].path, nullptr) << "record given back";
        EXPECT_EQ(world.openHandles.size(), 0u);
        padDiscoveryEnd(d);
        world.devices.clear();
        padDiscoveryBegin(d);
        padDiscoveryPass(d);
    }
}

TEST_F(PadSwitchTest, PadWithoutMacOrAlternateIsGivenUp) {
    FakeDevice& usb = add(v2UsbPad(u"usb", MAC));
    usb.reads.push_back({v2UsbReport(1), T0});
    PadReader r;
    PadDevice* record = discoverAndStartReader(r);
    ASSERT_NE(record, nullptr);
    const int32_t id = record->deviceId;
    EXPECT_TRUE(padReaderStep(r));
    std::memset(record->mac, 0, 6);
    padSwitchToWired(record);
    EXPECT_EQ(slotOf(id), nullptr);
    EXPECT_EQ(padDevices[id - 1].path, nullptr);
    r.device = &padDevices[id - 1];
    r.givenBackEarly = true;  // the record is gone; only the buffers are left to free
    padReaderExit(r);
}

}  // namespace
}  // namespace vesk::test
