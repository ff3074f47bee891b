// Per-slot output settings: the double buffer of requests, and the reports
// written on port open, attach, close and stop.
#include <gtest/gtest.h>

#include "input/pad/pad_library.h"
#include "input/pad/pad_outputs.h"
#include "input/pad/pad_slots.h"
#include "input/pad/pad_writer.h"
#include "tests/input/pad_output_fixture.h"

namespace vesk::test {
namespace {

// Port 1 + 0x100, the apiHandle attach gives a slot opened on port 1.
constexpr int32_t HANDLE1 = 0x101;

using PadRequestTest = PadOutputTest;

// The first request queues a report and marks it in flight. Later requests before the writer runs
// all fold into one pending report: vibration 50/60 replaces 30/40, and the mute LED adds bytes 9
// and 10. That report is queued only when the first one completes.
TEST_F(PadRequestTest, RequestsWhileAReportIsInFlightMergeIntoOneMore) {
    addDevice(1, V2_PRO, 48);
    attach(0, 1, 1);
    ASSERT_EQ(padRequestVibration(HANDLE1, 10, 20), 0);
    EXPECT_EQ(padRequestVibration(HANDLE1, 30, 40), 0);
    EXPECT_EQ(padRequestVibration(HANDLE1, 50, 60), 0);
    EXPECT_EQ(padRequestMuteLed(HANDLE1, 0x00), 0);
    EXPECT_EQ(padWriterQueuedCount(), 1) << "one report per slot waits";
    ASSERT_TRUE(padWriterStep());
    EXPECT_EQ(hid(1).writes.size(), 1u);
    EXPECT_EQ(padWriterQueuedCount(), 1) << "the merged report follows";
    ASSERT_TRUE(padWriterStep());
    ASSERT_EQ(hid(1).writes.size(), 2u);
    EXPECT_EQ(hid(1).writes[0], report(48, {{0, 0x02}, {1, 0x01}, {3, 10}, {4, 20}}));
    EXPECT_EQ(hid(1).writes[1],
              report(48, {{0, 0x02}, {1, 0x01}, {2, 0x03}, {3, 50}, {4, 60}, {9, 0x01}, {10, 0x10}}));
    EXPECT_EQ(padSlots[0].inFlightReport, nullptr);
    EXPECT_EQ(padSlots[0].pendingReport, nullptr);
    Bytes zero(48, 0);
    // After both reports go out the test expects both report buffers zeroed and both pointers
    // cleared.
    EXPECT_EQ(Bytes(padSlots[0].reportBuffers[0], padSlots[0].reportBuffers[0] + 48), zero);
    EXPECT_EQ(Bytes(padSlots[0].reportBuffers[1], padSlots[0].reportBuffers[1] + 48), zero);
}

// On the base model with vibrationMode 3, the merged report carries byte 1 0x03, byte 2 0x43 and
// byte 39 0x04, built from the mode and the firmwareInfo bytes set here.
TEST_F(PadRequestTest, MergedReportOfTheFirstModelCarriesItsModeBits) {
    addDevice(1, V2_BASE, 48);
    PadSlot& slot = attach(0, 1, 1);
    slot.vibrationMode = 3;
    slot.firmwareInfo[45] = 0x02;
    slot.firmwareInfo[44] = 0x20;
    ASSERT_EQ(padRequestVibration(HANDLE1, 1, 2), 0);
    ASSERT_EQ(padRequestVibration(HANDLE1, 3, 4), 0);
    ASSERT_EQ(padRequestMuteLed(HANDLE1, 0x04), 0);  // bit 2 set: LED off
    EXPECT_EQ(slot.muteLedState, 0);
    runWriter();
    ASSERT_EQ(hid(1).writes.size(), 2u);
    EXPECT_EQ(hid(1).writes[1], report(48, {{0, 0x02}, {1, 0x03}, {2, 0x43}, {3, 3}, {4, 4}, {39, 0x04}}));
}

// On a V1 pad the audio, mute LED and mode requests queue nothing, although the mode is still
// stored. Vibration goes into bytes 4 and 5 of the 32-byte report, with byte 1 set to 0x01.
TEST_F(PadRequestTest, V1VibrationUsesItsOwnBytesAndIgnoresV2Requests) {
    addDevice(1, V1, 32);
    PadSlot& slot = attach(0, 1, 1);
    EXPECT_EQ(padRequestAudio(HANDLE1, 1, 1), 0);
    EXPECT_EQ(padRequestMuteLed(HANDLE1, 0), 0);
    EXPECT_EQ(padRequestVibrationMode(HANDLE1, 3), 0);
    EXPECT_EQ(slot.vibrationMode, 3) << "stored for every pad";
    EXPECT_EQ(padWriterQueuedCount(), 0);
    EXPECT_EQ(padRequestVibration(HANDLE1, 0x11, 0x22), 0);
    runWriter();
    ASSERT_EQ(hid(1).writes.size(), 1u);
    EXPECT_EQ(hid(1).writes[0], report(32, {{0, 0x05}, {1, 0x01}, {4, 0x11}, {5, 0x22}}));
}

// On an idle base-model pad a mode change alone queues a report, with byte 1 0x02, byte 2 0x40 and
// byte 39 0x04 and no vibration bytes.
TEST_F(PadRequestTest, VibrationModeOnAnIdleFirstModelSendsOnlyTheModeBits) {
    addDevice(1, V2_BASE, 48);
    PadSlot& slot = attach(0, 1, 1);
    slot.firmwareInfo[44] = 0x30;
    slot.firmwareInfo[45] = 0x02;
    ASSERT_EQ(padRequestVibrationMode(HANDLE1, 3), 0);
    runWriter();
    ASSERT_EQ(hid(1).writes.size(), 1u);
    EXPECT_EQ(hid(1).writes[0], report(48, {{0, 0x02}, {1, 0x02}, {2, 0x40}, {39, 0x04}}));
}

// With a report already in flight, the mode request only fills the pending report; on the second
// model that report carries byte 1 0x02 and nothing else.
TEST_F(PadRequestTest, VibrationModeWhileInFlightOnlyMakesAPendingReport) {
    addDevice(1, V2_PRO, 48);
    attach(0, 1, 1);
    ASSERT_EQ(padRequestVibration(HANDLE1, 5, 6), 0);
    ASSERT_EQ(padRequestVibrationMode(HANDLE1, 2), 0);
    ASSERT_NE(padSlots[0].pendingReport, nullptr);
    runWriter();
    ASSERT_EQ(hid(1).writes.size(), 2u);
    EXPECT_EQ(hid(1).writes[1], report(48, {{0, 0x02}, {1, 0x02}}));
}

// Starting from 0x31, audio (1, 0) sets bit 0x04, giving 0x35. Audio (0, 1) then clears 0x04 and
// sets 0x08, giving 0x39; the other bits stay. runWriter between the requests makes each one its
// own report, with 0x80 in byte 1 and the value in byte 8.
TEST_F(PadRequestTest, AudioRequestSetsItsBitsAndKeepsTheOthers) {
    addDevice(1, V2_PRO, 48);
    PadSlot& slot = attach(0, 1, 1);
    slot.audioControl = 0x31;
    ASSERT_EQ(padRequestAudio(HANDLE1, 1, 0), 0);
    EXPECT_EQ(slot.audioControl, 0x35);
    runWriter();
    ASSERT_EQ(padRequestAudio(HANDLE1, 0, 1), 0);
    EXPECT_EQ(slot.audioControl, 0x39);
    runWriter();
    ASSERT_EQ(hid(1).writes.size(), 2u);
    EXPECT_EQ(hid(1).writes[0], report(48, {{0, 0x02}, {1, 0x80}, {8, 0x35}}));
    EXPECT_EQ(hid(1).writes[1], report(48, {{0, 0x02}, {1, 0x80}, {8, 0x39}}));
}

// With no slot holding the handle, every request gives PAD_E_NOT_FOUND.
TEST_F(PadRequestTest, WhichSlotsCountAsFound) {
    EXPECT_EQ(padRequestVibration(HANDLE1, 1, 1), PAD_E_NOT_FOUND);
    EXPECT_EQ(padRequestVibrationMode(HANDLE1, 2), PAD_E_NOT_FOUND);
    EXPECT_EQ(padRequestMuteLed(HANDLE1, 0), PAD_E_NOT_FOUND);
    // An open port without a pad: found, nothing sent; audio wants a pad.
    padSlots[2].apiHandle = HANDLE1;
    padSlots[2].port = 1;
    // An open port with no pad accepts vibration, LED and mode requests, stores the mode and
    // queues nothing, while audio needs a pad and is refused.
    EXPECT_EQ(padRequestVibration(HANDLE1, 1, 1), 0);
    EXPECT_EQ(padRequestMuteLed(HANDLE1, 0), 0);
    EXPECT_EQ(padRequestVibrationMode(HANDLE1, 2), 0);
    EXPECT_EQ(padSlots[2].vibrationMode, 2);
    EXPECT_EQ(padRequestAudio(HANDLE1, 1, 1), PAD_E_NOT_FOUND);
    EXPECT_EQ(padWriterQueuedCount(), 0);
}

// A report that could not be queued never completes; dropping the in-flight
// mark lets the next request go out instead of piling up behind it forever.
TEST_F(PadRequestTest, ARequestThatCouldNotBeQueuedDoesNotBlockTheNext) {
    addDevice(1, V2_PRO, 48);
    PadSlot& slot = attach(0, 1, 1);
    // failAfter 0 makes the queueing allocation fail, so the first request returns PAD_E_NO_MEMORY
    // with the in-flight mark cleared; the next request then goes out on its own with 3/4.
    allocs.failAfter = 0;
    EXPECT_EQ(padRequestVibration(HANDLE1, 1, 2), PAD_E_NO_MEMORY);
    allocs.failAfter = -1;
    EXPECT_EQ(slot.inFlightReport, nullptr);
    EXPECT_EQ(padRequestVibration(HANDLE1, 3, 4), 0);
    runWriter();
    ASSERT_EQ(hid(1).writes.size(), 1u);
    EXPECT_EQ(hid(1).writes[0], report(48, {{0, 0x02}, {1, 0x01}, {3, 3}, {4, 4}}));
}

TEST_F(PadRequestTest, AFailedWriteStillLetsThePendingReportGo) {
    // Every write fails, yet both reports are written in turn and the in-flight mark ends cleared;
    // the fake records a write even when it fails.
    addDevice(1, V1, 32).writeIo = HidIo::FAILED;
    attach(0, 1, 1);
    ASSERT_EQ(padRequestVibration(HANDLE1, 1, 2), 0);
    ASSERT_EQ(padRequestVibration(HANDLE1, 3, 4), 0);
    runWriter();
    EXPECT_EQ(hid(1).writes.size(), 2u);
    EXPECT_EQ(padSlots[0].inFlightReport, nullptr);
}

// A record given back may be taken by another pad with the same id before the
// writer gets to the report queued for the first.
TEST_F(PadRequestTest, ReportsQueuedForADetachedPadAreDropped) {
    // After the pad is detached, the writer writes neither the queued nor the pending rumble,
    // every node returns to the pool and both report marks are cleared.
    addDevice(1, V2_PRO, 48);
    attach(0, 1, 1);
    ASSERT_EQ(padRequestVibration(HANDLE1, 200, 200), 0);
    ASSERT_EQ(padRequestVibration(HANDLE1, 255, 255), 0);
    padDetachDevice(1);
    runWriter();
    EXPECT_TRUE(hid(1).writes.empty()) << "a detached pad's rumble went out";
    EXPECT_EQ(padWriterFreeCount(), PAD_WRITER_POOL_SIZE);
    EXPECT_EQ(padSlots[0].inFlightReport, nullptr);
    EXPECT_EQ(padSlots[0].pendingReport, nullptr);
}

TEST_F(PadRequestTest, CompletionForAGoneDeviceLeavesTheSlotsAlone) {
    addDevice(1, V1, 32);
    PadSlot& slot = attach(0, 1, 1);
    ASSERT_EQ(padRequestVibration(HANDLE1, 1, 2), 0);
    ASSERT_EQ(padRequestVibration(HANDLE1, 3, 4), 0);
    // Here the record and slot are cleared by hand instead of by padDetachDevice; the writer still
    // writes nothing and queues no follow-up for the pending request.
    padDevices[0].path = nullptr;
    slot.connected = 0;
    slot.deviceId = 0;
    runWriter();
    EXPECT_TRUE(hid(1).writes.empty());
    EXPECT_EQ(padWriterQueuedCount(), 0) << "nothing follows for a slot that is gone";
}

using PadWholeStateTest = PadOutputTest;

// On port 4 a V1 reset writes two reports: motors off, with byte 1 0x01 and the rest zero, then
// the light bar, with byte 1 0x02 and bytes 6..8 set to 32, 0, 32.
TEST_F(PadWholeStateTest, OpeningPort4WithAV1PadSendsMotorsOffThenItsLightBar) {
    addDevice(1, V1, 32);
    PadSlot& slot = attach(0, 1, 4);
    padResetOutputs(&slot);
    ASSERT_EQ(hid(1).writes.size(), 2u);
    EXPECT_EQ(hid(1).writes[0], report(32, {{0, 0x05}, {1, 0x01}}));
    EXPECT_EQ(hid(1).writes[1], report(32, {{0, 0x05}, {1, 0x02}, {6, 32}, {7, 0}, {8, 32}}));
}

// A V2 reset sets vibrationMode back to 1 and clears audio and the mute LED; motionFlags ends at
// 9. All of it goes out in one report.
TEST_F(PadWholeStateTest, OpeningPort3WithAV2PadSendsOneWholeReport) {
    addDevice(1, V2_BASE, 48);
    PadSlot& slot = attach(0, 1, 3);
    slot.vibrationMode = 3;
    slot.audioControl = 0x0C;
    slot.muteLedState = 1;
    slot.lightBarV2[0] = 9;
    padResetOutputs(&slot);
    EXPECT_EQ(slot.vibrationMode, 1);
    EXPECT_EQ(slot.audioControl, 0);
    EXPECT_EQ(slot.muteLedState, 0);
    EXPECT_EQ(slot.motionFlags, 9);
    ASSERT_EQ(hid(1).writes.size(), 1u);
    EXPECT_EQ(hid(1).writes[0], report(48, {{0, 0x02}, {1, 0x0D}, {2, 0x17}, {11, 0x05}, {22, 0x05}, {44, 0x15}}));
}

// The second report adds the mute LED (bytes 9 and 10) and the light bar (bytes 45..47) to the
// reset bytes; byte 44 is 0x0A here on port 2, where port 3 gave 0x15.
TEST_F(PadWholeStateTest, ApplyCarriesTheSlotsSettings) {
    addDevice(1, V2_PRO, 48);
    PadSlot& slot = attach(0, 1, 2);
    padResetOutputs(&slot);
    slot.muteLedState = 1;
    slot.lightBarV2[0] = 1;
    slot.lightBarV2[1] = 2;
    slot.lightBarV2[2] = 3;
    padApplyOutputs(&slot);
    ASSERT_EQ(hid(1).writes.size(), 2u);
    EXPECT_EQ(hid(1).writes[1], report(48, {{0, 0x02}, {1, 0x0D}, {2, 0x17}, {9, 0x01}, {10, 0x10}, {11, 0x05},
                                            {22, 0x05}, {44, 0x0A}, {45, 1}, {46, 2}, {47, 3}}));
}

// Slot 1 has no device, so nothing is written. Without a port the light bars are kept while both
// trigger effects start with 0x05; with port 2 the V1 bar is reset to 64, 0, 0 and the V2 bar to
// zero.
TEST_F(PadWholeStateTest, ResetWithoutAPortKeepsTheLightBarsAndSendsNothingWithoutAPad) {
    PadSlot& slot = padSlots[1];
    slot.lightBarV1[0] = 7;
    slot.lightBarV2[2] = 8;
    padResetOutputs(&slot);
    EXPECT_EQ(slot.lightBarV1[0], 7);
    EXPECT_EQ(slot.lightBarV2[2], 8);
    EXPECT_EQ(slot.leftTriggerEffect[0], 0x05);
    EXPECT_EQ(slot.rightTriggerEffect[0], 0x05);
    slot.port = 2;
    padResetOutputs(&slot);
    EXPECT_EQ(Bytes(slot.lightBarV1, slot.lightBarV1 + 3), (Bytes{64, 0, 0}));
    EXPECT_EQ(Bytes(slot.lightBarV2, slot.lightBarV2 + 3), (Bytes{0, 0, 0}));
}

// Neutral reports: V2 on USB gets one report, V1 on a port gets byte 2 0x03, and V1 without a port
// gets only the id byte.
TEST_F(PadWholeStateTest, ClosingAPortSendsTheNeutralReports) {
    struct Case {
        const char* name;
        uint16_t productId;
        uint16_t outputLength;
        int32_t port;
        int32_t connectionType;
        std::vector<Bytes> expected;
    };
    Bytes v2Neutral = report(48, {{0, 0x02}, {1, 0x8D}, {2, 0x5B}, {11, 0x05}, {22, 0x05}});
    Bytes blue = report(48, {{0, 0x02}, {2, 0x04}, {47, 0xFF}});
    const Case cases[] = {
        {"V2 on USB", V2_BASE, 48, 1, PAD_CONNECTION_USB, {v2Neutral}},
        {"V1", V1, 32, 2, PAD_CONNECTION_USB, {report(32, {{0, 0x05}, {2, 0x03}})}},
        {"V1 without a port", V1, 32, 0, PAD_CONNECTION_USB, {report(32, {{0, 0x05}})}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        addDevice(1, c.productId, c.outputLength);
        PadSlot& slot = attach(0, 1, c.port, c.connectionType);
        slot.vibrationMode = 3;
        padNeutralOutputs(&slot);
        EXPECT_EQ(hid(1).writes, c.expected);
    }
    // Over Bluetooth the light bar turns blue after the neutral report; the
    // written bytes are the framed ones.
    addDevice(1, V2_BASE, 78);
    PadSlot& slot = attach(0, 1, 1, PAD_CONNECTION_BLUETOOTH);
    slot.vibrationMode = 3;
    padNeutralOutputs(&slot);
    EXPECT_EQ(slot.vibrationMode, 1);
    ASSERT_EQ(hid(1).writes.size(), 2u);
    // Each Bluetooth frame puts request byte i at index i + 2, so bytes 3..49 of each write must
    // match bytes 1..47 of the USB form.
    EXPECT_EQ(Bytes(hid(1).writes[0].begin() + 3, hid(1).writes[0].begin() + 50),
              Bytes(v2Neutral.begin() + 1, v2Neutral.end()));
    EXPECT_EQ(Bytes(hid(1).writes[1].begin() + 3, hid(1).writes[1].begin() + 50),
              Bytes(blue.begin() + 1, blue.end()));
}

// The rumble already queued and the one waiting behind it must not follow the
// motors-off report; and nothing is written while the pad-table lock is held.
TEST_F(PadWholeStateTest, ClosingAPortMakesTheNeutralReportTheLastAndWritesItAfterTheLock) {
    addDevice(1, V2_PRO, 48);
    addDevice(2, V2_PRO, 48);
    attach(0, 1, 1);
    attach(1, 2, 2);
    ASSERT_EQ(padLockPads(), 0);
    ASSERT_EQ(padRequestVibration(HANDLE1, 200, 200), 0);  // queued
    ASSERT_EQ(padRequestVibration(HANDLE1, 255, 255), 0);  // pending behind it
    ASSERT_EQ(padRequestVibration(0x102, 90, 90), 0);      // the other pad's, queued
    ASSERT_EQ(padSlotClose(HANDLE1), 0);
    EXPECT_TRUE(hid(1).writes.empty()) << "written under the pad-table lock";
    padUnlockPads();
    EXPECT_TRUE(hid(1).writes.empty()) << "releasing the lock wrote";
    padFlushDirectWrites();
    Bytes v2Neutral = report(48, {{0, 0x02}, {1, 0x8D}, {2, 0x5B}, {11, 0x05}, {22, 0x05}});
    EXPECT_EQ(hid(1).writes, std::vector<Bytes>{v2Neutral});
    runWriter();
    EXPECT_EQ(hid(1).writes, std::vector<Bytes>{v2Neutral}) << "a rumble followed the motors-off report";
    EXPECT_EQ(hid(2).writes, std::vector<Bytes>{report(48, {{0, 0x02}, {1, 0x01}, {3, 90}, {4, 90}})});
    EXPECT_EQ(padWriterQueuedCount(), 0);
    EXPECT_EQ(padWriterFreeCount(), PAD_WRITER_POOL_SIZE) << "dropped nodes are back in the pool";
    EXPECT_EQ(padSlots[0].inFlightReport, nullptr);
    EXPECT_EQ(padSlots[0].pendingReport, nullptr);

    // Reopened, the port takes rumble again at once.
    int32_t handle = 0;
    ASSERT_EQ(padLockPads(), 0);
    ASSERT_EQ(padSlotOpen(1, &handle), 0);
    ASSERT_EQ(padRequestVibration(handle, 7, 8), 0);
    padUnlockPads();
    runWriter();
    EXPECT_EQ(hid(1).writes.back(), report(48, {{0, 0x02}, {1, 0x01}, {3, 7}, {4, 8}}));
}

// Pad 1, a V1 on port 1, gets the neutral V1 report; pad 2 in slot 3 has no port and gets only its
// id byte.
TEST_F(PadWholeStateTest, StoppingSendsNeutralReportsToEveryPad) {
    addDevice(1, V1, 32);
    addDevice(2, V2_PRO, 48);
    attach(0, 1, 1);
    attach(3, 2, 0);
    padNeutralAllOutputs();
    EXPECT_EQ(hid(1).writes, std::vector<Bytes>{report(32, {{0, 0x05}, {2, 0x03}})});
    EXPECT_EQ(hid(2).writes, std::vector<Bytes>{report(48, {{0, 0x02}})}) << "no port: framing only";
}

TEST_F(PadWholeStateTest, LedResendAndProbe) {
    addDevice(1, V2_PRO, 48);
    addDevice(2, V1, 32);
    PadSlot& v2 = attach(0, 1, 4);
    attach(1, 2, 2);
    v2.lightBarV2[1] = 0x40;
    // Only the V2 pad gets LED reports: first byte 2 0x08, then byte 2 0x14 with byte 44 set for
    // port 4 and the light bar from byte 45.
    padResendLeds(1);
    padResendLeds(2);
    EXPECT_EQ(hid(1).writes, (std::vector<Bytes>{report(48, {{0, 0x02}, {2, 0x08}}),
                                                 report(48, {{0, 0x02}, {2, 0x14}, {44, 0x1B}, {46, 0x40}})}));
    EXPECT_TRUE(hid(2).writes.empty()) << "V2 pads only";

    // The probe writes an id-only report; it returns 48 for the V2 pad and 0 for the V1 pad,
    // PAD_E_DEVICE_IO when the write fails, and -1 for id 0 or a device in no slot.
    EXPECT_EQ(padProbeWrite(1), 48);
    EXPECT_EQ(padProbeWrite(2), 0);
    EXPECT_EQ(hid(1).writes.back(), report(48, {{0, 0x02}}));
    EXPECT_EQ(hid(2).writes.back(), report(32, {{0, 0x05}}));
    hid(1).writeIo = HidIo::FAILED;
    EXPECT_EQ(padProbeWrite(1), PAD_E_DEVICE_IO);
    EXPECT_EQ(padProbeWrite(0), -1);
    EXPECT_EQ(padProbeWrite(3), -1) << "no slot holds it";
}

TEST_F(PadWholeStateTest, LedResendFollowsThePadToItsCurrentSlot) {
    // Pad 1 left slot 0 (now pad 2's, port 1) and came back in slot 2 (port 3).
    addDevice(1, V2_BASE, 48);
    addDevice(2, V2_BASE, 48);
    attach(0, 2, 1);
    attach(2, 1, 3);
    // The resend finds pad 1 in slot 2 by its device id and writes byte 44 0x15, the port 3 value;
    // pad 2 in slot 0 gets nothing.
    padResendLeds(1);
    EXPECT_EQ(hid(1).writes, (std::vector<Bytes>{report(48, {{0, 0x02}, {2, 0x08}}),
                                                 report(48, {{0, 0x02}, {2, 0x14}, {44, 0x15}})}));
    EXPECT_TRUE(hid(2).writes.empty());
}

}  // namespace
}  // namespace vesk::test
