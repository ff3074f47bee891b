// The adapter thread over a scripted wireless adapter and the pad behind it.
#include <cstring>

#include "input/pad/pad_adapter.h"
#include "input/pad/pad_library.h"
#include "input/pad/pad_slots.h"
#include "tests/input/pad_device_fixture.h"

namespace vesk::test {
namespace {

// padBehind writes these bytes reversed into the 0x12 feature report.
const uint8_t MAC[6] = {0xC0, 0x5C, 0x01, 0x02, 0x03, 0x04};
const uint8_t ZERO_MAC[6] = {};
// Read times are in milliseconds; us() turns them into the microsecond timestamps stored in the
// ring.
constexpr uint32_t T0 = 200000;  // ms
// A 17-byte feature report, 0xE2 0x02 followed by zeros, which the adapter is sent each time it
// drops the pad behind it.
const Bytes ADAPTER_COMMAND = concat({{0xE2, 0x02}, Bytes(15, 0)});

class PadAdapterTest : public PadDeviceTest {
protected:
    // A V1 pad of this MAC and firmware number connected to the adapter.
    void padBehind(FakeDevice& adapter, const uint8_t mac[6], uint16_t firmware = 0x3100,
                   uint16_t productId = PAD_PRODUCT_V1_SECOND) {
        // Report 0xE3 carries the pad's product id little-endian in bytes 3 and 4; the "not a V1
        // pad" case overwrites exactly these two bytes.
        adapter.features[0xE3] = {0xE3, 0x4C, 0x05, static_cast<uint8_t>(productId), static_cast<uint8_t>(productId >> 8)};
        Bytes m(16, 0);
        m[0] = 0x12;
        // The MAC goes in reversed, with mac[5] at byte 1, the same layout macReport uses.
        for (int i = 0; i < 6; ++i) m[static_cast<size_t>(1 + i)] = mac[5 - i];
        adapter.features[0x12] = m;
        Bytes info(49, 0);
        info[0] = 0xA3;
        // Firmware is stored little-endian at bytes 35 and 36. With 0x30FF the test later reads
        // firmwareInfo[34] as 0xFF, so the stored copy begins after the report id.
        info[35] = static_cast<uint8_t>(firmware);
        info[36] = static_cast<uint8_t>(firmware >> 8);
        adapter.features[0xA3] = info;
        const FakeDevice pad = v1UsbPad(u"", mac);
        // Starts from a USB calibration report, then rewrites the plus and minus values in the
        // Bluetooth layout: 0x00 0x20 is 8192 and 0x00 0xE0 is -8192, both little-endian.
        Bytes calibration = pad.features.at(0x02);
        // Bluetooth order: plus 7..11, minus 13..17.
        for (size_t i = 0; i < 3; ++i) {
            calibration[7 + 2 * i] = 0x00;
            calibration[8 + 2 * i] = 0x20;
            calibration[13 + 2 * i] = 0x00;
            calibration[14 + 2 * i] = 0xE0;
        }
        adapter.features[0x02] = calibration;
    }
    PadDevice* startAdapter(PadAdapterReader& r) {
        // The adapter must be the first device added, because take(0) opens world.devices[0].
        PadDevice* adapter = take(0);
        EXPECT_NE(adapter, nullptr);
        EXPECT_TRUE(padAdapterStart(r, adapter));
        return adapter;
    }
    // Example: T0 of 200000 ms becomes 200000000 us.
    uint64_t us(uint32_t ms) { return uint64_t{ms} * 1000; }
};

// The 10-byte read and the empty read are both shorter than a report, yet each step still sleeps 2
// ms. Sleeps are cleared after start so that only the steps' sleeps are compared.
TEST_F(PadAdapterTest, ShortReadsSleepLikeFullOnes) {
    FakeDevice& adapter = add(adapterDevice(u"adapter"));
    adapter.reads.push_back({Bytes(10, 1), T0});
    adapter.reads.push_back({Bytes(), T0});
    PadAdapterReader r;
    startAdapter(r);
    world.sleeps.clear();
    EXPECT_TRUE(padAdapterStep(r));
    EXPECT_TRUE(padAdapterStep(r));
    EXPECT_EQ(world.sleeps, (std::vector<uint32_t>{2, 2}));
    padAdapterExit(r);
}

// The 40-byte read is short and leaves the pending scan entry alone. The next read holds two
// 64-byte reports flagged no pad, and only that whole batch clears the entry's deviceId and marks
// pending adapters done.
TEST_F(PadAdapterTest, WithoutAPadNothingIsAttachedAndTheFirstScanEntryIsClearedAfterAWholeBatch) {
    FakeDevice& adapter = add(adapterDevice(u"adapter"));
    adapter.reads.push_back({Bytes(40, 0), T0});
    adapter.reads.push_back({concat({v1Report(0, true), v1Report(0, true)}), T0 + 10});
    padFirstScan.store(1);
    PadAdapterReader r;
    PadDevice* record = startAdapter(r);
    padPendingAdapters[0].deviceId.store(record->deviceId);
    padPendingAdapters[0].pending.store(1);
    ASSERT_TRUE(padAdapterStep(r));
    EXPECT_FALSE(padPendingAdaptersDone()) << "a short read does not count";
    ASSERT_TRUE(padAdapterStep(r));
    EXPECT_TRUE(padPendingAdaptersDone());
    EXPECT_EQ(padPendingAdapters[0].deviceId.load(), 0);
    EXPECT_EQ(takenRecords(), 1);
    EXPECT_FALSE(padAdapterStep(r)) << "unplugged";
    padAdapterExit(r);
    EXPECT_EQ(takenRecords(), 0);
    EXPECT_EQ(padSlots[0].connectionCount, 0);
}

// The first read only pairs the pad; the later batches are parsed. The last report of each batch
// is stamped with the read time and earlier ones are spaced back from it: 8 ms apart for the batch
// at T0 and 5 ms apart for the batch at T0+10.
TEST_F(PadAdapterTest, APadIsPairedAttachedAndTimeStampedThenLeaves) {
    FakeDevice& adapter = add(adapterDevice(u"adapter"));
    padBehind(adapter, MAC);
    adapter.reads.push_back({v1Report(0), T0 - 100});  // pairs; not parsed
    adapter.reads.push_back({concat({v1Report(1), v1Report(2), v1Report(3)}), T0});
    adapter.reads.push_back({concat({v1Report(4), v1Report(5)}), T0 + 10});
    adapter.reads.push_back({v1Report(0, true), T0 + 20});
    PadAdapterReader r;
    PadDevice* record = startAdapter(r);
    ASSERT_TRUE(padAdapterStep(r));
    ASSERT_NE(r.pad, nullptr);
    EXPECT_EQ(r.pad->handle, record->handle);
    // The pad record borrows the adapter's open handle instead of opening its own, so detaching
    // the pad leaves that handle open.
    EXPECT_EQ(r.pad->handleBorrowed, 1);
    EXPECT_EQ(std::memcmp(r.pad->mac, MAC, 6), 0);
    const int32_t padId = r.pad->deviceId;
    PadSlot* slot = slotOf(padId);
    ASSERT_NE(slot, nullptr);
    EXPECT_EQ(slot->connectionType, PAD_CONNECTION_USB);
    EXPECT_EQ(slot->calibrationValid, 1) << "calibration read in the Bluetooth order";
    ASSERT_TRUE(padAdapterStep(r));
    ASSERT_TRUE(padAdapterStep(r));
    EXPECT_EQ(leftXs(*slot), (std::vector<uint8_t>{1, 2, 3, 4, 5}));
    EXPECT_EQ(timestamps(*slot), (std::vector<uint64_t>{us(T0) - 16000, us(T0) - 8000, us(T0), us(T0) + 5000,
                                                        us(T0) + 10000}));
    ASSERT_TRUE(padAdapterStep(r));
    EXPECT_EQ(r.pad, nullptr);
    EXPECT_EQ(slotOf(padId), nullptr) << "detached";
    EXPECT_EQ(takenRecords(), 1) << "the pad's record given back, the adapter's kept";
    EXPECT_TRUE(world.openHandles.count(record->handle)) << "the shared handle stays open";
    // The scripted reads are used up, and the fake reports that as a failed read, which ends the
    // loop.
    EXPECT_FALSE(padAdapterStep(r));
    padAdapterExit(r);
    EXPECT_EQ(takenRecords(), 0);
}

// padAdapterThread runs start and steps until the reads run out. connectionCount 1 with connected
// 0 shows the pad was attached once and detached when the adapter was unplugged.
TEST_F(PadAdapterTest, UnpluggedWhileAPadIsAttachedDetachesItAndGivesBothRecordsBack) {
    FakeDevice& adapter = add(adapterDevice(u"adapter"));
    padBehind(adapter, MAC);
    adapter.reads.push_back({v1Report(0), T0});
    adapter.reads.push_back({v1Report(1), T0 + 10});
    PadDevice* record = take(0);
    padAdapterThread(record);
    EXPECT_EQ(padSlots[0].connectionCount, 1);
    EXPECT_EQ(padSlots[0].connected, 0);
    EXPECT_EQ(takenRecords(), 0);
}

// A USB pad with the same MAC already holds a record, so the adapter's pad is refused. The adapter
// is sent ADAPTER_COMMAND and stays DROPPING through ordinary reports until one sets the no-pad
// byte.
TEST_F(PadAdapterTest, APadAlreadyHeldElsewhereIsDroppedUntilTheAdapterReportsNoPad) {
    add(v1UsbPad(u"usb", MAC));
    ASSERT_NE(take(0), nullptr);
    FakeDevice& adapter = add(adapterDevice(u"adapter"));
    padBehind(adapter, MAC);
    adapter.reads.push_back({v1Report(0), T0});
    adapter.reads.push_back({v1Report(1), T0 + 10});  // still connected: still dropping
    adapter.reads.push_back({v1Report(0, true), T0 + 20});
    PadAdapterReader r;
    PadDevice* record = take(1);
    ASSERT_TRUE(padAdapterStart(r, record));
    ASSERT_TRUE(padAdapterStep(r));
    EXPECT_EQ(r.state, PadAdapterState::DROPPING);
    EXPECT_EQ(dev(1).setFeatures, (std::vector<Bytes>{ADAPTER_COMMAND}));
    ASSERT_TRUE(padAdapterStep(r));
    EXPECT_EQ(r.state, PadAdapterState::DROPPING);
    ASSERT_TRUE(padAdapterStep(r));
    EXPECT_EQ(r.state, PadAdapterState::NO_PAD);
    // Slot 0 never counted a connection, so the duplicate was not attached at any point.
    EXPECT_EQ(padSlots[0].connectionCount, 0);
    EXPECT_EQ(takenRecords(), 2);
    EXPECT_FALSE(padAdapterStep(r));
    padAdapterExit(r);
}

// With an all-zero MAC, the held USB pad is not treated as a duplicate: the pad attaches and no
// command is sent to the adapter.
TEST_F(PadAdapterTest, AllZeroMacSkipsTheDuplicateSearch) {
    add(v1UsbPad(u"usb", ZERO_MAC));
    ASSERT_NE(take(0), nullptr);
    FakeDevice& adapter = add(adapterDevice(u"adapter"));
    padBehind(adapter, ZERO_MAC);
    adapter.reads.push_back({v1Report(0), T0});
    PadAdapterReader r;
    ASSERT_TRUE(padAdapterStart(r, take(1)));
    ASSERT_TRUE(padAdapterStep(r));
    EXPECT_EQ(r.state, PadAdapterState::ATTACHED);
    EXPECT_TRUE(dev(1).setFeatures.empty());
    EXPECT_FALSE(padAdapterStep(r));
    padAdapterExit(r);
}

// Firmware 0x30FF, rather than the default 0x3100, gets this pad dropped while its record is kept
// with the firmware bytes. A no-pad report ends the drop and leaves that record in ATTACHED state,
// and the next no-pad report frees it.
TEST_F(PadAdapterTest, OldFirmwareIsDroppedAndItsRecordGivenBackOnceThePadIsGone) {
    FakeDevice& adapter = add(adapterDevice(u"adapter"));
    padBehind(adapter, MAC, 0x30FF);
    adapter.reads.push_back({v1Report(0), T0});
    adapter.reads.push_back({v1Report(0, true), T0 + 10});  // drop over: the kept record is attached state
    adapter.reads.push_back({v1Report(0, true), T0 + 20});  // and goes now
    PadAdapterReader r;
    ASSERT_TRUE(padAdapterStart(r, take(0)));
    ASSERT_TRUE(padAdapterStep(r));
    EXPECT_EQ(r.state, PadAdapterState::DROPPING);
    ASSERT_NE(r.pad, nullptr);
    EXPECT_EQ(r.pad->firmwareInfo[34], 0xFF) << "firmware information stored";
    EXPECT_EQ(dev(0).setFeatures, (std::vector<Bytes>{ADAPTER_COMMAND}));
    EXPECT_EQ(takenRecords(), 2);
    ASSERT_TRUE(padAdapterStep(r));
    EXPECT_EQ(r.state, PadAdapterState::ATTACHED);
    ASSERT_TRUE(padAdapterStep(r));
    EXPECT_EQ(r.pad, nullptr);
    EXPECT_EQ(takenRecords(), 1);
    EXPECT_EQ(padSlots[0].connectionCount, 0) << "never attached";
    EXPECT_FALSE(padAdapterStep(r));
    padAdapterExit(r);
}

// Four V2 USB pads take records first, so the adapter's pad gets none and r.pad stays null while
// it is dropped. A no-pad report then returns the adapter to NO_PAD.
TEST_F(PadAdapterTest, AFifthPadIsDroppedAndTheAdapterGoesOnWithoutIt) {
    // Only the first byte differs, which keeps the four MACs distinct.
    const uint8_t macs[4][6] = {{1}, {2}, {3}, {4}};
    for (int i = 0; i < 4; ++i) {
        add(v2UsbPad(u"pad" + std::u16string(1, u'0' + i), macs[i]));
        ASSERT_NE(take(i), nullptr);
    }
    FakeDevice& adapter = add(adapterDevice(u"adapter"));
    padBehind(adapter, MAC);
    adapter.reads.push_back({v1Report(0), T0});
    adapter.reads.push_back({v1Report(0, true), T0 + 10});
    PadAdapterReader r;
    ASSERT_TRUE(padAdapterStart(r, take(4)));
    ASSERT_TRUE(padAdapterStep(r));
    EXPECT_EQ(r.state, PadAdapterState::DROPPING);
    EXPECT_EQ(r.pad, nullptr);
    EXPECT_EQ(dev(4).setFeatures, (std::vector<Bytes>{ADAPTER_COMMAND}));
    ASSERT_TRUE(padAdapterStep(r));
    EXPECT_EQ(r.state, PadAdapterState::NO_PAD);
    EXPECT_FALSE(padAdapterStep(r));
    padAdapterExit(r);
}

// Each case breaks one piece of the scripted adapter. A start-up failure ends before any read and
// leaves both reads queued, while a pairing failure uses up the first read. In every case the
// thread must leave no slot data, no taken record and no open handle, and must mark the pending
// scan entry done.
TEST_F(PadAdapterTest, StartUpAndPairingFailuresEndTheThreadAndGiveEverythingBack) {
    struct Case {
        const char* name;
        void (*spoil)(FakeDevice&);
        bool pairs;  // the failure comes during pairing
    };
    const Case cases[] = {
        {"short input report", [](FakeDevice& d) { d.caps.inputReportByteLength = 63; }, false},
        {"short feature report", [](FakeDevice& d) { d.caps.featureReportByteLength = 48; }, false},
        {"missing 0x12 marker", [](FakeDevice& d) { d.valueCaps.erase(d.valueCaps.begin() + 3); }, false},
        {"no value caps", [](FakeDevice& d) { d.valueCaps.clear(); }, false},
        {"0xE1 unreadable", [](FakeDevice& d) { d.features.erase(0xE1); }, false},
        {"no preparsed data", [](FakeDevice& d) { d.preparsedFails = true; }, false},
        {"ids unreadable", [](FakeDevice& d) { d.features.erase(0xE3); }, true},
        {"not a V1 pad", [](FakeDevice& d) { d.features[0xE3][3] = 0xE6, d.features[0xE3][4] = 0x0C; }, true},
        {"MAC unreadable", [](FakeDevice& d) { d.features.erase(0x12); }, true},
        {"firmware unreadable", [](FakeDevice& d) { d.features.erase(0xA3); }, true},
        {"calibration unreadable", [](FakeDevice& d) { d.features.erase(0x02); }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Devices and slots are rebuilt for each case so that one case's records and handles
        // cannot affect the next.
        world.devices.clear();
        padResetSlots();
        FakeDevice& adapter = add(adapterDevice(u"adapter"));
        padBehind(adapter, MAC);
        c.spoil(adapter);
        adapter.reads.push_back({v1Report(0), T0});
        adapter.reads.push_back({v1Report(1), T0 + 10});
        padFirstScan.store(1);
        PadDevice* record = take(0);
        padPendingAdapters[0].deviceId.store(record->deviceId);
        padPendingAdapters[0].pending.store(1);
        padAdapterThread(record);
        EXPECT_EQ(adapter.reads.size(), c.pairs ? 1u : 2u);
        EXPECT_EQ(padSlots[0].connected, 0);
        EXPECT_EQ(padSlots[0].ringNext, 0);
        EXPECT_EQ(takenRecords(), 0);
        EXPECT_TRUE(padPendingAdaptersDone());
        EXPECT_TRUE(world.openHandles.empty());
    }
}

}  // namespace
}  // namespace vesk::test
