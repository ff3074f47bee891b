// The pad reader thread over scripted pads: start-up checks and refusals,
// timestamps, Bluetooth report handling, the PS hold and the exit.
#include <cstring>

#include "input/pad/pad_crc.h"
#include "input/pad/pad_library.h"
#include "input/pad/pad_overlapped.h"
#include "input/pad/pad_reader.h"
#include "input/pad/pad_slots.h"
#include "tests/input/pad_device_fixture.h"

namespace vesk::test {
namespace {

const uint8_t MAC[6] = {0xA0, 0x5A, 0x01, 0x02, 0x03, 0x04};
// Reads are scripted at this fake-clock time in milliseconds, while slot timestamps are in
// microseconds, so expectations go through us().
constexpr uint32_t T0 = 200000;  // ms

class PadReaderTest : public PadDeviceTest {
protected:
    // Takes device 0 and runs its reader thread to its end.
    PadDevice* runReader() {
        PadDevice* record = take(0);
        EXPECT_NE(record, nullptr);
        if (record) padReaderThread(record);
        return record;
    }
    // Widening to 64 bits before multiplying keeps large clock values whole: 0xFFFFFFFF ms would
    // overflow 32 bits once multiplied by 1000.
    uint64_t us(uint32_t ms) { return uint64_t{ms} * 1000; }
};

// Two reads, three reports at T0 and two at T0+10 ms, then the empty read queue fails the next
// read and ends the thread.
TEST_F(PadReaderTest, UsbPadIsAttachedAndItsReportsTimeStampedAcrossReads) {
    FakeDevice& pad = add(v2UsbPad(u"usb", MAC));
    pad.reads.push_back({concat({v2UsbReport(1), v2UsbReport(2), v2UsbReport(3)}), T0});
    pad.reads.push_back({concat({v2UsbReport(4), v2UsbReport(5)}), T0 + 10});
    PadDevice* record = runReader();
    const PadSlot& slot = padSlots[0];
    EXPECT_EQ(slot.connectionCount, 1);
    EXPECT_EQ(slot.connectionType, PAD_CONNECTION_USB);
    EXPECT_EQ(slot.connected, 0) << "detached when the read failed";
    EXPECT_EQ(slot.deviceId, 0);
    EXPECT_EQ(leftXs(slot), (std::vector<uint8_t>{1, 2, 3, 4, 5}));
    // The first read has no earlier read to measure from, so its reports are dated backwards from
    // its own time in fixed steps: with 4000 µs, 3 reports at T0 give now-8000, now-4000, now.
    const uint64_t now = us(T0);
    const uint64_t last = us(T0);
    // The second read comes 10 ms after the first, and its two reports split that gap, 5000 µs
    // each, the last one landing on T0+10 ms.
    EXPECT_EQ(timestamps(slot),
              (std::vector<uint64_t>{now - 8000, now - 4000, now, last + 5000, last + 10000}));
    ASSERT_FALSE(pad.setFeatures.empty());
    // 48 bytes in all: 0x08, 0x02 and 46 zeros.
    EXPECT_EQ(pad.setFeatures[0], concat({{0x08, 0x02}, Bytes(46, 0)})) << "the pad command, no CRC over USB";
    EXPECT_EQ(record->path, nullptr) << "record given back";
    // One 2 ms sleep follows each successful read; the failing third read adds none.
    EXPECT_EQ(world.sleeps, (std::vector<uint32_t>{2, 2}));
    EXPECT_EQ(world.timerRaises, 2);
}

// The fixed step used for the first read's reports, in microseconds: 4000 for base V2 and V1 over
// USB, 1000 for the Pro over USB, 2000 for V2 over Bluetooth.
TEST_F(PadReaderTest, FirstReadSpacingDependsOnModelAndTransport) {
    struct Case {
        FakeDevice device;
        Bytes report;
        uint64_t spacing;
    };
    Case cases[] = {
        {v2UsbPad(u"base", MAC), v2UsbReport(0), 4000},
        {v2UsbPad(u"pro", MAC, PAD_PRODUCT_V2_PRO), v2UsbReport(0), 1000},
        {v1UsbPad(u"v1", MAC), v1Report(0), 4000},
        {v2BluetoothPad(u"bt", MAC), v2BluetoothReport(0), 2000},
    };
    for (Case& c : cases) {
        // Widens each UTF-16 path unit to char so a failing case is labelled with its device path.
        SCOPED_TRACE(std::string(c.device.path.begin(), c.device.path.end()));
        // Devices, clock and slots are reset for each case so that one case's pad cannot land in
        // the next case's slot.
        world.devices.clear();
        world.nowMs = 100000;
        padResetSlots();
        FakeDevice& pad = add(c.device);
        pad.reads.push_back({concat({c.report, c.report, c.report}), T0});
        runReader();
        // For the Pro: us(T0) is 200,000,000, so the expected stamps are 199,998,000, 199,999,000
        // and 200,000,000.
        EXPECT_EQ(timestamps(padSlots[0]),
                  (std::vector<uint64_t>{us(T0) - 2 * c.spacing, us(T0) - c.spacing, us(T0)}));
    }
}

// Only whole reports in a read are parsed; the bytes after the last whole report are ignored, and
// a read shorter than one report pushes nothing.
TEST_F(PadReaderTest, RaggedReadKeepsTheCountButNeverExceedsWhatArrived) {
    FakeDevice& pad = add(v2UsbPad(u"usb", MAC));
    pad.reads.push_back({concat({v2UsbReport(1), v2UsbReport(2)}), T0});
    pad.reads.push_back({concat({v2UsbReport(3), v2UsbReport(4), Bytes(10, 0)}), T0 + 10});  // 2 reports and a tail
    pad.reads.push_back({concat({v2UsbReport(5), Bytes(20, 0)}), T0 + 20});  // only one whole report
    pad.reads.push_back({Bytes(40, 0), T0 + 30});  // shorter than a report: ignored
    runReader();
    // 1 and 2 from the first read, 3 and 4 from the second, 5 from the third and nothing from the
    // fourth.
    EXPECT_EQ(leftXs(padSlots[0]), (std::vector<uint8_t>{1, 2, 3, 4, 5}));
}

// The report built with flag 0x01 comes before any full report and is dropped; the report with a
// corrupted byte fails its CRC check and is dropped, so only 1 and 2 reach the ring.
TEST_F(PadReaderTest, BluetoothDropsBadCrcAndShortReportsBeforeTheFirstFullOne) {
    FakeDevice& pad = add(v2BluetoothPad(u"bt", MAC));
    Bytes bad = v2BluetoothReport(9);
    // Flipping one bit in byte 20 leaves the stored CRC unchanged, so the check over the report
    // fails.
    bad[20] ^= 1;
    pad.reads.push_back({concat({v2BluetoothReport(7, false, 0x01), v2BluetoothReport(1), bad}), T0});
    pad.reads.push_back({v2BluetoothReport(2), T0 + 10});
    runReader();
    const PadSlot& slot = padSlots[0];
    EXPECT_EQ(slot.connectionType, PAD_CONNECTION_BLUETOOTH);
    EXPECT_EQ(leftXs(slot), (std::vector<uint8_t>{1, 2}));
    EXPECT_TRUE(pad.setFeatures.empty()) << "no pad command at start-up over Bluetooth";
}

// Once a full report has been seen, a short one stops the reader at once: report 3 in the same
// read is never parsed and the queued second read is never taken.
TEST_F(PadReaderTest, BluetoothShortReportAfterAFullOneEndsTheThread) {
    FakeDevice& pad = add(v2BluetoothPad(u"bt", MAC));
    pad.reads.push_back({concat({v2BluetoothReport(1), v2BluetoothReport(2, false, 0x01), v2BluetoothReport(3)}), T0});
    pad.reads.push_back({v2BluetoothReport(4), T0 + 10});
    runReader();
    EXPECT_EQ(leftXs(padSlots[0]), (std::vector<uint8_t>{1}));
    EXPECT_EQ(padSlots[0].connected, 0);
    EXPECT_EQ(pad.reads.size(), 1u) << "no read after the short report";
}

// The reader is stepped by hand so the write count can be checked after each read, at T0, T0+400,
// T0+600 and T0+700 ms.
TEST_F(PadReaderTest, BluetoothLightsAreResentForHalfASecondAfterTheFirstFullReport) {
    FakeDevice& pad = add(v2BluetoothPad(u"bt", MAC));
    pad.reads.push_back({v2BluetoothReport(1), T0});
    pad.reads.push_back({v2BluetoothReport(2), T0 + 400});
    pad.reads.push_back({v2BluetoothReport(3), T0 + 600});
    pad.reads.push_back({v2BluetoothReport(4), T0 + 700});
    PadDevice* record = take(0);
    PadReader r;
    ASSERT_TRUE(padReaderStart(r, record));
    // Baseline taken after start-up, so the checks count only the writes made by the steps.
    const size_t afterAttach = pad.writes.size();
    ASSERT_TRUE(padReaderStep(r));
    EXPECT_EQ(pad.writes.size(), afterAttach + 2) << "reset and lights after the first read";
    ASSERT_TRUE(padReaderStep(r));
    EXPECT_EQ(pad.writes.size(), afterAttach + 4) << "402 ms: still inside the window";
    // At T0+600 the 500 ms window has passed, so no writes are made; at T0+700 none are made
    // either.
    ASSERT_TRUE(padReaderStep(r));
    ASSERT_TRUE(padReaderStep(r));
    EXPECT_EQ(pad.writes.size(), afterAttach + 4) << "the window closed for good";
    // The read queue is empty, so the fifth read fails and the step reports the end.
    EXPECT_FALSE(padReaderStep(r));
    padReaderExit(r);
}

TEST_F(PadReaderTest, BluetoothReadThatTimesOutDetachesThePad) {
    FakeDevice& pad = add(v2BluetoothPad(u"bt", MAC));
    pad.reads.push_back({v2BluetoothReport(1), T0});
    // The third field makes the scripted wait fail, which the reader treats as a time-out and
    // answers with a cancel.
    pad.reads.push_back({{}, 0, true});
    runReader();
    EXPECT_EQ(pad.readWaits, (std::vector<uint32_t>{5000, PAD_IO_SETTLE_MS})) << "time-out, then the cancelled read";
    EXPECT_EQ(padSlots[0].connected, 0);
    // The device record was handed back after the detach.
    EXPECT_EQ(takenRecords(), 0);
}

// USB reads pass HID_WAIT_FOREVER rather than a 5000 ms limit, and still settle for
// PAD_IO_SETTLE_MS after the cancel.
TEST_F(PadReaderTest, UsbReadsWaitWithoutLimit) {
    FakeDevice& pad = add(v2UsbPad(u"usb", MAC));
    pad.reads.push_back({{}, 0, true});
    runReader();
    EXPECT_EQ(pad.readWaits, (std::vector<uint32_t>{HID_WAIT_FOREVER, PAD_IO_SETTLE_MS}));
}

// The hold must last strictly longer than 9.5 s: a release at +5000 ms restarts it, and from +6000
// ms, +15500 is exactly 9.5 s and does not trigger while +15501 does.
TEST_F(PadReaderTest, HoldingPsOverBluetoothForMoreThanNineAndAHalfSecondsAsksForTheSwitch) {
    FakeDevice& pad = add(v2BluetoothPad(u"bt", MAC));
    pad.reads.push_back({v2BluetoothReport(1, true), T0});
    pad.reads.push_back({v2BluetoothReport(1, false), T0 + 5000});  // released: the hold starts again
    pad.reads.push_back({v2BluetoothReport(1, true), T0 + 6000});
    pad.reads.push_back({v2BluetoothReport(1, true), T0 + 15500});  // exactly 9.5 s
    pad.reads.push_back({v2BluetoothReport(1, true), T0 + 15501});
    PadDevice* record = take(0);
    PadReader r;
    ASSERT_TRUE(padReaderStart(r, record));
    // Four steps read up to and including the report at exactly 9.5 s.
    for (int i = 0; i < 4; ++i) ASSERT_TRUE(padReaderStep(r));
    EXPECT_EQ(record->switchPath, 0);
    ASSERT_TRUE(padReaderStep(r));
    EXPECT_EQ(record->switchPath, 1);
    // Hand-over: the command, then empty reports every 1 ms until a write
    // fails; nothing is read (the read queue is empty, a read would end it).
    pad.writesBeforeFailure = 2;
    world.sleeps.clear();
    // This step only sends the hand-over command as a single 48-byte feature report with report id
    // 0x08.
    EXPECT_TRUE(padReaderStep(r));
    ASSERT_EQ(pad.setFeatures.size(), 1u);
    const Bytes& command = pad.setFeatures[0];
    ASSERT_EQ(command.size(), 48u);
    EXPECT_EQ(command[0], 0x08);
    EXPECT_FALSE(padCrc32Check(PAD_CRC_PREFIX_FEATURE_SET, command.data(), 48));
    const size_t writes = pad.writes.size();
    // Two writes succeed, each followed by a 1 ms sleep; the third write fails and that step ends
    // the reader.
    EXPECT_TRUE(padReaderStep(r));
    EXPECT_TRUE(padReaderStep(r));
    EXPECT_FALSE(padReaderStep(r));
    EXPECT_EQ(pad.writes.size(), writes + 2);
    EXPECT_EQ(world.sleeps, (std::vector<uint32_t>{1, 1}));
    padReaderExit(r);
    EXPECT_EQ(padSlots[0].connected, 0) << "no alternate path: detached";
    EXPECT_EQ(takenRecords(), 0);
}

// The millisecond clock wraps after 49.7 days; a hold across the wrap is timed
// by what really passed.
TEST_F(PadReaderTest, PsHoldIsTimedRightAcrossTheClockWrap) {
    FakeDevice& pad = add(v2BluetoothPad(u"bt", MAC));
    for (int i = 0; i < 3; ++i) pad.reads.push_back({v2BluetoothReport(1, true), 0});
    // The clock wraps at 2^32 ms, so 999 below 0xFFFFFFFF leaves 1000 ms to go.
    world.nowMs = 0xFFFFFFFFu - 999;  // 1 s before the wrap
    PadDevice* record = take(0);
    PadReader r;
    ASSERT_TRUE(padReaderStart(r, record));
    ASSERT_TRUE(padReaderStep(r));  // the hold starts
    // 1000 ms up to the wrap plus 1000 after it: 2 s of hold, well short of 9.5 s.
    world.nowMs = 1000;  // 2 s later
    ASSERT_TRUE(padReaderStep(r));
    EXPECT_EQ(record->switchPath, 0) << "a 2 s hold across the wrap started a hand-over";
    const uint64_t before = r.psHoldStart;
    // 1000 + 8600 = 9600 ms since the hold started, past the 9.5 s limit.
    world.nowMs = 8600;  // 9.6 s after the hold started
    ASSERT_TRUE(padReaderStep(r));
    EXPECT_EQ(record->switchPath, 1);
    // The 64-bit microsecond stamps keep counting across the wrap, so the difference is 9,600,000.
    EXPECT_EQ(r.lastRead - before, us(9600));
    padReaderExit(r);
}

// A device that keeps completing empty or short reads must not spin its
// time-critical thread.
TEST_F(PadReaderTest, ShortReadsSleepLikeFullOnes) {
    // An empty read and a 10-byte read both still get the 2 ms sleep that follows a full read.
    FakeDevice& pad = add(v2UsbPad(u"usb", MAC));
    pad.reads.push_back({Bytes(10, 1), T0});
    pad.reads.push_back({Bytes(), T0});
    PadDevice* record = take(0);
    PadReader r;
    ASSERT_TRUE(padReaderStart(r, record));
    world.sleeps.clear();
    EXPECT_TRUE(padReaderStep(r));
    EXPECT_TRUE(padReaderStep(r));
    EXPECT_EQ(world.sleeps, (std::vector<uint32_t>{2, 2}));
    EXPECT_EQ(padSlots[0].ringNext, 0) << "nothing pushed";
    padReaderExit(r);
}

// Firmware below 0x1003E must carry the 0x23 marker usage, and firmware from 0x1003E on must carry
// 0x33; a pad with the other marker is never attached.
TEST_F(PadReaderTest, CalibrationMarkerFollowsModelAndFirmware) {
    struct Case {
        const char* name;
        uint32_t firmware;
        uint16_t usage;
        bool accepted;
    };
    const Case cases[] = {
        {"old firmware, old marker", 0x1003D, 0x23, true},
        {"old firmware, new marker", 0x1003D, 0x33, false},
        {"new firmware, new marker", 0x1003E, 0x33, true},
        {"new firmware, old marker", 0x1003E, 0x23, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        world.devices.clear();
        padResetSlots();
        FakeDevice& pad = add(v2UsbPad(u"usb", MAC));
        pad.valueCaps[2].usage = c.usage;
        // The firmware number goes into bytes 28 to 31 of feature 0x20, low byte first: 0x1003E is
        // stored as 3E 00 01 00.
        for (int i = 0; i < 4; ++i) pad.features[0x20][static_cast<size_t>(28 + i)] = static_cast<uint8_t>(c.firmware >> (8 * i));
        runReader();
        EXPECT_EQ(padSlots[0].connectionCount, c.accepted ? 1 : 0);
    }
}

// Each refusal must leave no attach count, nothing in the ring, no read taken, the record handed
// back and no handle left open.
TEST_F(PadReaderTest, RefusedPadsLeaveNothingBehind) {
    struct Case {
        const char* name;
        FakeDevice device;
        uint32_t bluetoothOption;
    };
    FakeDevice v1Bluetooth = v1UsbPad(u"p", MAC);
    // Adding this second value cap gives the V1 pad the marker set that padConnectionKind rejects.
    v1Bluetooth.valueCaps.push_back(valueCap(0xFF04, 0x27, 52, 0x06));
    FakeDevice v1OldFirmware = v1UsbPad(u"p", MAC, 0x30FF);
    FakeDevice v1ShortFeature = v1UsbPad(u"p", MAC);
    v1ShortFeature.caps.featureReportByteLength = 52;
    FakeDevice v2NoMarker = v2UsbPad(u"p", MAC);
    // Drops the last value cap, which carries the calibration marker.
    v2NoMarker.valueCaps.pop_back();
    FakeDevice v2NoCaps = v2UsbPad(u"p", MAC);
    v2NoCaps.valueCaps.clear();
    FakeDevice noCalibration = v2UsbPad(u"p", MAC);
    noCalibration.features.erase(0x05);
    FakeDevice noFirmware = v1UsbPad(u"p", MAC);
    noFirmware.features.erase(0xA3);
    FakeDevice btBadCalibration = v2BluetoothPad(u"p", MAC);
    // Flipping a bit in byte 3 breaks that feature report's CRC.
    btBadCalibration.features[0x05][3] ^= 1;
    FakeDevice btBadFirmware = v2BluetoothPad(u"p", MAC);
    btBadFirmware.features[0x20][3] ^= 1;
    FakeDevice noPreparsed = v2UsbPad(u"p", MAC);
    noPreparsed.preparsedFails = true;
    const Case cases[] = {
        {"V1 on Bluetooth", v1Bluetooth, 1},
        {"V2 on Bluetooth, option 0", v2BluetoothPad(u"p", MAC), 0},
        {"V1 firmware below 0x3100", v1OldFirmware, 1},
        {"V1 feature reports below 53", v1ShortFeature, 1},
        {"V2 without calibration marker", v2NoMarker, 1},
        {"V2 without value caps", v2NoCaps, 1},
        {"calibration unreadable", noCalibration, 1},
        {"firmware unreadable", noFirmware, 1},
        {"Bluetooth calibration CRC", btBadCalibration, 1},
        {"Bluetooth firmware CRC", btBadFirmware, 1},
        {"no preparsed data", noPreparsed, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        world.devices.clear();
        padResetSlots();
        // The Bluetooth option is set per case; only the "option 0" case uses 0.
        padBluetoothOption.store(c.bluetoothOption);
        FakeDevice& pad = add(c.device);
        // This report is queued so that a pad accepted by mistake would consume it; a queue still
        // one long shows that no read was made.
        pad.reads.push_back({v2UsbReport(1), T0});
        runReader();
        EXPECT_EQ(padSlots[0].connectionCount, 0);
        EXPECT_EQ(padSlots[0].ringNext, 0);
        EXPECT_EQ(pad.reads.size(), 1u) << "nothing read";
        EXPECT_EQ(takenRecords(), 0);
        EXPECT_TRUE(world.openHandles.empty());
    }
    // Puts the option back to 1 so later tests do not run with the last case's value.
    padBluetoothOption.store(1);
}

TEST_F(PadReaderTest, ConnectionKindFromMarkers) {
    PadDevice v1{};
    v1.vendorId = PAD_VENDOR_ID;
    v1.productId = PAD_PRODUCT_V1_FIRST;
    v1.version = 100;
    PadDevice v2{};
    v2.vendorId = PAD_VENDOR_ID;
    v2.productId = PAD_PRODUCT_V2_PRO;
    const HidValueCaps v1Usb[] = {valueCap(0xFF80, 0x43, 48, 0xA3)};
    const HidValueCaps v1Bt[] = {valueCap(0xFF80, 0x43, 48, 0xA3), valueCap(0xFF04, 0x27, 52, 0x06)};
    const HidValueCaps v2Usb[] = {valueCap(0xFF00, 0x2D, 2, 0x85), valueCap(0xFF00, 0x26, 63, 0x20)};
    const HidValueCaps v2Odd[] = {valueCap(0xFF00, 0x2D, 2, 0x85)};
    // padConnectionKind returns 0 for the USB marker sets, 1 for a V2 with no value caps and -1
    // for the other marker sets and for a V1 without caps.
    EXPECT_EQ(padConnectionKind(v1, v1Usb, 1), 0);
    EXPECT_EQ(padConnectionKind(v1, v1Bt, 2), -1);
    EXPECT_EQ(padConnectionKind(v1, nullptr, 0), -1);
    EXPECT_EQ(padConnectionKind(v2, v2Usb, 2), 0);
    EXPECT_EQ(padConnectionKind(v2, nullptr, 0), 1);
    EXPECT_EQ(padConnectionKind(v2, v2Odd, 1), -1);
}

TEST_F(PadReaderTest, FirmwareInformationLayouts) {
    uint8_t report[64];
    // Each report byte holds its own index, so each stored value shows which source byte it came
    // from.
    for (int i = 0; i < 64; ++i) report[i] = static_cast<uint8_t>(i);
    PadDevice v1{};
    v1.vendorId = PAD_VENDOR_ID;
    v1.productId = PAD_PRODUCT_V1_SECOND;
    v1.version = 100;
    // V1 layout: report bytes 1 to 48 are copied to info 0 to 47, and info 48 stays zero.
    padStoreFirmwareInfo(v1, report);
    EXPECT_EQ(v1.firmwareInfo[0], 1);
    EXPECT_EQ(v1.firmwareInfo[34], 35) << "firmware number from bytes 35-36";
    EXPECT_EQ(v1.firmwareInfo[47], 48);
    EXPECT_EQ(v1.firmwareInfo[48], 0);
    PadDevice v2{};
    v2.vendorId = PAD_VENDOR_ID;
    v2.productId = PAD_PRODUCT_V2_BASE;
    // V2 layout: info 0 to 18 come from bytes 1 to 19 and info 19 stays zero, while from 20 on
    // each byte keeps its index up to 63.
    padStoreFirmwareInfo(v2, report);
    EXPECT_EQ(v2.firmwareInfo[18], 19);
    EXPECT_EQ(v2.firmwareInfo[19], 0);
    EXPECT_EQ(v2.firmwareInfo[20], 20);
    EXPECT_EQ(v2.firmwareInfo[44], 44) << "the update number the output side reads";
    EXPECT_EQ(v2.firmwareInfo[63], 63);
    PadDevice adapter{};
    adapter.vendorId = PAD_VENDOR_ID;
    adapter.productId = PAD_PRODUCT_ADAPTER;
    padStoreFirmwareInfo(adapter, report);
    EXPECT_EQ(adapter.firmwareInfo[0], 0) << "neither family: left as it is";
}

TEST_F(PadReaderTest, ReadersStoppingEndsTheLoopAndTheThreadLeavesNoEntry) {
    FakeDevice& pad = add(v2UsbPad(u"usb", MAC));
    pad.reads.push_back({v2UsbReport(1), T0});
    PadDevice* record = take(0);
    // Creating the thread lists its handle in padThreads, so padReaderExit has an entry to remove.
    void* thread = padStartListedThread(padReaderThread, record);  // recorded, not run
    ASSERT_NE(thread, nullptr);
    record->thread = thread;
    PadReader r;
    ASSERT_TRUE(padReaderStart(r, record));
    // With the running flag cleared, the step returns false before reading; the queued read is
    // still there afterwards.
    padReadersRunning.store(0);
    EXPECT_FALSE(padReaderStep(r));
    EXPECT_EQ(pad.reads.size(), 1u);
    // The flag is set again before the exit so later tests start with readers allowed.
    padReadersRunning.store(1);
    padReaderExit(r);
    EXPECT_EQ(padThreads[0], nullptr) << "removed its own entry";
    EXPECT_EQ(world.closedThreads, std::vector<void*>{thread}) << "and closed its handle";
    // Drops the recorded but never-run thread from the fake world.
    world.threads.clear();
}

}  // namespace
}  // namespace vesk::test
