// The device table and the discovery thread, over scripted HID devices.
#include <cstring>

#include "input/pad/pad_device_util.h"
#include "input/pad/pad_discovery.h"
#include "input/pad/pad_library.h"
#include "tests/input/pad_device_fixture.h"

namespace vesk::test {
namespace {

const uint8_t MAC_A[6] = {0xA0, 0x5A, 0x01, 0x02, 0x03, 0x04};
const uint8_t MAC_B[6] = {0xB0, 0x5B, 0x01, 0x02, 0x03, 0x04};

// padVersionToDecimal reads each hex nibble as a decimal digit and counts any nibble above nine as
// nine. For example, 0x1A23 gives 1, 9, 2, 3, which is 1923, and 0xFFFF gives 9999.
TEST(PadVersion, BcdDigitsAboveNineCountAsNine) {
    EXPECT_EQ(padVersionToDecimal(0x0100), 100);
    EXPECT_EQ(padVersionToDecimal(0x1A23), 1923);
    EXPECT_EQ(padVersionToDecimal(0xFFFF), 9999);
    EXPECT_EQ(padVersionToDecimal(0x0022), 22);
}

// Product 0x05C4 is V1 only from version 23 on, so 22 fails. The vendor id must be exactly 0x054C,
// so 0x054D fails even with a V1 product id. The V2 Pro product id is not a V2 base.
TEST(PadKinds, FromIds) {
    EXPECT_TRUE(padIsV1(0x054C, 0x05C4, 23));
    EXPECT_FALSE(padIsV1(0x054C, 0x05C4, 22));
    EXPECT_TRUE(padIsV1(0x054C, 0x09CC, 100));
    EXPECT_FALSE(padIsV1(0x054D, 0x09CC, 100));
    EXPECT_TRUE(padIsV2(0x054C, 0x0CE6));
    EXPECT_TRUE(padIsV2Pro(0x054C, 0x0DF2));
    EXPECT_FALSE(padIsV2Base(0x054C, 0x0DF2));
    EXPECT_TRUE(padIsAdapter(0x054C, 0x0BA0));
    EXPECT_FALSE(padIsAdapter(0x054C, 0x0CE6));
}

class PadTableTest : public PadDeviceTest {
protected:
    // Builds a device value with only vendor, product and version set; padNewDevice takes the rest
    // from its other arguments.
    PadDevice value(uint16_t productId, int32_t version = 100) {
        PadDevice v{};
        v.vendorId = PAD_VENDOR_ID;
        v.productId = productId;
        v.version = version;
        return v;
    }
};

// Ids are tied to table positions. Four pads take positions 0 to 3 with ids 1 to 4, and a fifth
// pad is refused even with a V1 id. The adapter still gets position 4 and id 5, because the pad
// limit does not apply to it. Freeing position 1 removes id 2, and the next pad reuses that
// position and id. Ids 0 and 9 match no record.
TEST_F(PadTableTest, RecordsFillInOrderWithFixedIdsAndKindLimits) {
    for (int i = 0; i < 4; ++i) ASSERT_NE(padNewDevice(value(PAD_PRODUCT_V2_BASE), u"p", PAD_NEW_PAD), nullptr);
    EXPECT_EQ(padNewDevice(value(PAD_PRODUCT_V1_SECOND), u"p5", PAD_NEW_PAD), nullptr) << "a fifth pad";
    PadDevice* adapter = padNewDevice(value(PAD_PRODUCT_ADAPTER), u"a", PAD_NEW_ADAPTER);
    ASSERT_NE(adapter, nullptr);
    EXPECT_EQ(adapter->deviceId, 5);
    EXPECT_EQ(padDeviceById(5), adapter);
    EXPECT_TRUE(padSamePath(adapter->path, u"a"));
    padFreeDevice(&padDevices[1]);
    EXPECT_EQ(padDeviceById(2), nullptr);
    PadDevice* again = padNewDevice(value(PAD_PRODUCT_V2_PRO), u"q", PAD_NEW_PAD);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->deviceId, 2) << "the freed position, same id";
    EXPECT_EQ(padDeviceById(0), nullptr);
    EXPECT_EQ(padDeviceById(9), nullptr);
}

// With failAfter at 0 the first allocation already fails. takenRecords of 0 shows that no record
// is left half-taken after the failures.
TEST_F(PadTableTest, PathAllocationFailureTriesTheNextRecordThenGivesNull) {
    allocs.failAfter = 0;
    EXPECT_EQ(padNewDevice(value(PAD_PRODUCT_V2_BASE), u"p", PAD_NEW_PAD), nullptr);
    EXPECT_EQ(takenRecords(), 0);
}

// Eight devices plus a new reader for each of four pads handing over while
// its old reader is still listed.
TEST_F(PadTableTest, ThreadTableTakesTwelveAndRemovesOnlyWhatItHolds) {
    // The table holds twelve handles, so a thirteenth start is refused before anything is
    // recorded. Removing a handle that is not listed returns PAD_E_TABLE_FULL. Removing a listed
    // one returns 0 and closes it.
    void* started[12];
    for (void*& t : started) ASSERT_NE(t = padStartListedThread(padReaderThread, nullptr), nullptr);
    EXPECT_EQ(padStartListedThread(padReaderThread, nullptr), nullptr) << "full: not started";
    EXPECT_EQ(world.threads.size(), 12u);
    EXPECT_EQ(padRemoveThread(reinterpret_cast<void*>(13)), PAD_E_TABLE_FULL);
    EXPECT_EQ(padRemoveThread(started[2]), 0);
    EXPECT_EQ(world.closedThreads, std::vector<void*>{started[2]}) << "the remover closes the handle";
    void* next = padStartListedThread(padReaderThread, nullptr);
    ASSERT_NE(next, nullptr);
    EXPECT_EQ(padThreads[2], next) << "the freed entry is taken again";
    // None of these recorded threads ran, so the table and the record are cleared by hand before
    // teardown.
    std::memset(padThreads, 0, sizeof padThreads);
    world.threads.clear();
}

TEST_F(PadTableTest, ThreadThatCannotBeListedIsNeverStarted) {
    padRefuseThreads(true);  // the engine stop walks the table from here
    // A thread is listed before it is started, so a refused listing means no start is recorded at
    // all.
    EXPECT_EQ(padStartListedThread(padReaderThread, nullptr), nullptr);
    EXPECT_TRUE(world.threads.empty()) << "a thread ran that nothing waits for";
    padRefuseThreads(false);
    EXPECT_NE(padStartListedThread(padReaderThread, nullptr), nullptr);
    EXPECT_EQ(world.threads.size(), 1u);
    std::memset(padThreads, 0, sizeof padThreads);
    world.threads.clear();
}

// The pad shares MAC_A with the entry that goes unseen. Sweeping that entry frees its path and
// resets the pad's switchPath to 0. The entry for MAC_B was seen and keeps its path.
TEST_F(PadTableTest, SweepDropsUnseenEntriesAndClearsTheirPadsSwitch) {
    PadDevice v = value(PAD_PRODUCT_V2_BASE);
    std::memcpy(v.mac, MAC_A, 6);
    PadDevice* pad = padNewDevice(v, u"bt", PAD_NEW_PAD);
    pad->switchPath = 1;
    PadAltPath* seen = padAddAltPath(u"usb-b", MAC_B, 6, true);
    PadAltPath* gone = padAddAltPath(u"usb-a", MAC_A, 6, true);
    ASSERT_TRUE(seen && gone);
    gone->seen = 0;
    padSweepAltPaths();
    EXPECT_EQ(gone->path, nullptr);
    EXPECT_NE(seen->path, nullptr);
    EXPECT_EQ(pad->switchPath, 0);
    // After the sweep one entry is live. Three more fill the list to four, including the freed
    // slot, so the next add to this list fails while the other list still has room.
    for (int i = 0; i < 3; ++i) EXPECT_NE(padAddAltPath(u"x", MAC_B, 6, true), nullptr);
    EXPECT_EQ(padAddAltPath(u"y", MAC_B, 6, true), nullptr) << "four entries per list";
    EXPECT_NE(padAddAltPath(u"y", MAC_B, 6, false), nullptr) << "the other list";
}

class PadDiscoveryTest : public PadDeviceTest {
protected:
    void SetUp() override {
        PadDeviceTest::SetUp();
        padDiscoveryBegin(d);
    }
    void TearDown() override {
        padDiscoveryEnd(d);
        PadDeviceTest::TearDown();
    }
    // A pass after the first scan; a first scan still due sees no devices.
    void laterPass() {
        // Swaps the device list out so that a first scan still due runs on an empty list. The pass
        // after it then sees every device as a later scan would.
        if (d.firstScan) {
            std::vector<FakeDevice> all;
            all.swap(world.devices);
            padDiscoveryPass(d);
            all.swap(world.devices);
        }
        padDiscoveryPass(d);
    }
    PadDiscovery d{};
};

// On the first scan the pad is opened only to identify it and is closed again. The adapter is
// taken, and padAdapterThread is started for it and listed in padThreads.
TEST_F(PadDiscoveryTest, FirstScanTakesAdaptersOnlyAndWaitsForTheirFirstRead) {
    add(v2UsbPad(u"usb-pad", MAC_A));
    add(adapterDevice(u"adapter"));
    padDiscoveryPass(d);
    ASSERT_EQ(takenRecords(), 1);
    EXPECT_EQ(padDevices[0].productId, PAD_PRODUCT_ADAPTER);
    EXPECT_TRUE(padMacIsZero(padDevices[0].mac));
    EXPECT_EQ(dev(0).opens, 1) << "the pad was identified";
    EXPECT_TRUE(world.openHandles.count(padDevices[0].handle));
    EXPECT_EQ(world.openHandles.size(), 1u) << "the pad's handle was closed again";
    ASSERT_EQ(world.threads.size(), 1u);
    EXPECT_EQ(world.threads[0].body, padAdapterThread);
    EXPECT_EQ(padDevices[0].thread, padThreads[0]);
    EXPECT_FALSE(padPendingAdaptersDone());

    // While an adapter from the first scan has not reported its first read, passes take nothing
    // more and do not even reopen the pad.
    padDiscoveryPass(d);
    EXPECT_EQ(takenRecords(), 1) << "waits while the adapter has not read";
    EXPECT_EQ(dev(0).opens, 1);

    // Clearing the pending flag lets the next pass end the first scan, so that pass takes the pad
    // with a reader thread. Its MAC is stored as the feature gave it, most significant byte first.
    padPendingAdapters[0].pending.store(0);
    padDiscoveryPass(d);
    EXPECT_EQ(padFirstScan.load(), 0);
    ASSERT_EQ(takenRecords(), 2);
    EXPECT_EQ(padDevices[1].productId, PAD_PRODUCT_V2_BASE);
    const uint8_t msbFirst[6] = {0xA0, 0x5A, 0x01, 0x02, 0x03, 0x04};
    EXPECT_EQ(std::memcmp(padDevices[1].mac, msbFirst, 6), 0);
    EXPECT_EQ(world.threads.back().body, padReaderThread);
    EXPECT_EQ(padDevices[1].manufacturer[0], 'F');
}

// The pad's path is owned by its record. The other three paths are remembered as failed, so two
// later passes open each of them only once.
TEST_F(PadDiscoveryTest, OwnedAndFailedPathsAreNotOpenedAgain) {
    add(v2UsbPad(u"pad", MAC_A));
    add(otherDevice(u"mouse"));
    FakeDevice old = v1UsbPad(u"old-v1", MAC_B);
    old.bcdVersion = 0x0022;  // 22: below the V1 minimum
    add(old);
    FakeDevice broken = v2UsbPad(u"no-attributes", MAC_B);
    broken.attributesFail = true;
    add(broken);
    laterPass();
    laterPass();
    EXPECT_EQ(dev(0).opens, 1) << "owned";
    EXPECT_EQ(dev(1).opens, 1) << "no supported kind";
    EXPECT_EQ(dev(2).opens, 1) << "V1 below version 23";
    EXPECT_EQ(dev(3).opens, 1) << "attributes failed";
    // Failed paths match the whole string only, so the prefix "mous" is not reported as failed.
    EXPECT_TRUE(padIsFailedPath(d, u"mouse"));
    EXPECT_FALSE(padIsFailedPath(d, u"mous"));
    EXPECT_EQ(takenRecords(), 1);
}

// A failed open or a missing MAC feature is not remembered, so each path is opened again on every
// pass: two passes give two opens.
TEST_F(PadDiscoveryTest, UnopenableOrMacFailingPadsAreTriedEveryPass) {
    FakeDevice locked = v2UsbPad(u"locked", MAC_A);
    locked.openFails = true;
    add(locked);
    FakeDevice noMac = v1UsbPad(u"no-mac", MAC_B);
    noMac.features.erase(0x12);
    add(noMac);
    laterPass();
    laterPass();
    EXPECT_EQ(dev(0).opens, 2);
    EXPECT_EQ(dev(1).opens, 2);
    EXPECT_EQ(takenRecords(), 0);
    EXPECT_FALSE(padIsFailedPath(d, u"no-mac"));
}

// With four pads taken, the fifth path is remembered as failed for the rest of the run, even after
// a record frees up. The freed pad's own path is not on that list, so the next pass takes it
// again.
TEST_F(PadDiscoveryTest, AFifthPadIsRememberedAsFailedForTheRun) {
    const uint8_t macs[5][6] = {{1}, {2}, {3}, {4}, {5}};
    for (int i = 0; i < 5; ++i) add(v2UsbPad(u"pad" + std::u16string(1, u'0' + i), macs[i]));
    laterPass();
    EXPECT_EQ(takenRecords(), 4);
    EXPECT_TRUE(padIsFailedPath(d, u"pad4"));
    padFreeDevice(&padDevices[0]);
    laterPass();
    EXPECT_EQ(dev(4).opens, 1) << "not taken later in the run";
    EXPECT_EQ(dev(0).opens, 2) << "the freed pad's own path is taken again";
}

TEST_F(PadDiscoveryTest, V1PadOnBluetoothGetsTheMarkerMacWithoutAFeatureRead) {
    FakeDevice pad = v1UsbPad(u"v1-bt", MAC_A);
    // An input report length of 547 makes the V1 pad count as Bluetooth. It then gets the marker
    // MAC FF 00 00 00 00 00, and the missing 0x12 feature is never read.
    pad.caps.inputReportByteLength = 547;
    pad.features.erase(0x12);
    add(pad);
    laterPass();
    ASSERT_EQ(takenRecords(), 1);
    const uint8_t marker[6] = {0xFF, 0, 0, 0, 0, 0};
    EXPECT_EQ(std::memcmp(padDevices[0].mac, marker, 6), 0);
}

TEST_F(PadDiscoveryTest, SecondPathOfAHeldPadBecomesItsAlternate) {
    add(v2BluetoothPad(u"bt", MAC_A));
    laterPass();
    ASSERT_EQ(takenRecords(), 1);
    // The USB path of a pad already held over Bluetooth gets no record of its own. It becomes an
    // entry in padAltPathsV2 and sets the pad's switchPath to 1.
    FakeDevice& usb = add(v2UsbPad(u"usb", MAC_A));
    usb.containerId = u"{container}";
    padDiscoveryPass(d);
    EXPECT_EQ(takenRecords(), 1);
    EXPECT_EQ(padDevices[0].switchPath, 1);
    PadAltPath& e = padAltPathsV2[0];
    ASSERT_NE(e.path, nullptr);
    EXPECT_EQ(std::memcmp(e.mac, MAC_A, 6), 0);
    // The container id is 11 UTF-16 units plus a terminator, and 12 times 2 gives the 24 bytes
    // recorded.
    EXPECT_EQ(e.containerIdLength, 24u);
    EXPECT_EQ(std::u16string(e.containerId), u"{container}");
    EXPECT_TRUE(world.openHandles.size() == 1) << "the alternate's handle is closed";

    // Opened again every pass while no record owns it; it keeps the entry alive.
    padDiscoveryPass(d);
    padDiscoveryPass(d);
    // One open in each of three passes: the one above and the two here.
    EXPECT_EQ(dev(1).opens, 3);
    EXPECT_NE(padAltPathsV2[0].path, nullptr);
    EXPECT_EQ(padAltPathsV2[1].path, nullptr) << "one entry per path";

    // Unplugged: the scan after next drops the entry and clears the switch.
    world.devices[1].listed = false;
    padDiscoveryPass(d);
    // The first pass without the device still keeps the entry.
    EXPECT_NE(padAltPathsV2[0].path, nullptr);
    padDiscoveryPass(d);
    EXPECT_EQ(padAltPathsV2[0].path, nullptr);
    EXPECT_EQ(padDevices[0].switchPath, 0);
}

TEST_F(PadDiscoveryTest, StoppingFreesAlternatesAndClearsTheirPadsSwitch) {
    add(v2BluetoothPad(u"bt", MAC_A));
    laterPass();
    add(v2UsbPad(u"usb", MAC_A));
    padDiscoveryPass(d);
    ASSERT_EQ(padDevices[0].switchPath, 1);
    // Ending discovery frees every alternate path, resets the switch of any pad that had one, and
    // frees the failed-path list.
    padDiscoveryEnd(d);
    EXPECT_EQ(padAltPathsV2[0].path, nullptr);
    EXPECT_EQ(padDevices[0].switchPath, 0);
    EXPECT_EQ(d.failedPaths, nullptr);
    // Starts again so that TearDown's padDiscoveryEnd has a started discovery to end.
    padDiscoveryBegin(d);
}

TEST_F(PadDiscoveryTest, NothingIsDoneWhileTheLibraryIsNotInitialised) {
    add(v2UsbPad(u"pad", MAC_A));
    stopLibrary();
    // With the library stopped, a pass neither opens a device nor opens a device list.
    padDiscoveryPass(d);
    EXPECT_EQ(dev(0).opens, 0);
    EXPECT_EQ(world.setsOpen, 0);
    // Restarted so that TearDown finds the library initialised.
    startLibrary();
}

// When the thread cannot start, the record and its handle are given back. The adapter then does
// not hold up the first scan, and the path is not remembered, so the next pass opens it again and
// takes it.
TEST_F(PadDiscoveryTest, ARecordWhoseThreadCannotStartIsGivenBackAndTriedAgain) {
    add(adapterDevice(u"adapter"));
    world.threadStartFails = true;
    padDiscoveryPass(d);
    EXPECT_EQ(takenRecords(), 0);
    EXPECT_TRUE(padPendingAdaptersDone()) << "a first-scan adapter without a thread blocks no scan";
    EXPECT_TRUE(world.openHandles.empty());
    world.threadStartFails = false;
    padDiscoveryPass(d);
    EXPECT_EQ(takenRecords(), 1);
    EXPECT_EQ(dev(0).opens, 2);
}

TEST_F(PadDiscoveryTest, ARecordMadeAfterReadersStoppedIsGivenBack) {
    add(v2UsbPad(u"pad", MAC_A));
    // This is the first scan, so it only identifies the pad. The next pass is the one that would
    // take it.
    padDiscoveryPass(d);
    padReadersRunning.store(0);
    // With readers stopped, the new record is given back and its handle closed without a thread.
    // The path is remembered as failed.
    padDiscoveryPass(d);
    EXPECT_EQ(takenRecords(), 0);
    EXPECT_TRUE(world.openHandles.empty());
    EXPECT_TRUE(world.threads.empty());
    EXPECT_TRUE(padIsFailedPath(d, u"pad"));
    padReadersRunning.store(1);
}

// padDiscoveryBegin sets padFirstScan back to 1 and clears every pending-adapter entry, including
// one left pending with device id 7.
TEST_F(PadDiscoveryTest, EngineRestartResetsFirstScanBookkeeping) {
    padFirstScan.store(0);
    padPendingAdapters[2].pending.store(1);
    padPendingAdapters[2].deviceId.store(7);
    padDiscoveryEnd(d);
    padDiscoveryBegin(d);
    EXPECT_EQ(padFirstScan.load(), 1);
    EXPECT_TRUE(padPendingAdaptersDone());
}

}  // namespace
}  // namespace vesk::test
