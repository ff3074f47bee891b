// Output report framing and writing, and the device command, through the
// scripted HID side.
#include <gtest/gtest.h>

#include <cstring>

#include "input/pad/pad_command.h"
#include "input/pad/pad_crc.h"
#include "input/pad/pad_overlapped.h"
#include "input/pad/pad_writer.h"
#include "pad_crc_cases.h"
#include "tests/input/pad_output_fixture.h"

namespace vesk::test {
namespace {

// A fresh copy each call, so a case that resizes it does not change the shared oracle bytes.
Bytes request48() { return pad_oracle::V2_BT_REQUEST; }

// One product and output length with the request length to send, the status padWriteReport must
// return and the exact bytes written.
struct FrameCase {
    const char* name;
    uint16_t productId;
    uint16_t outputLength;
    uint16_t requestLength;
    int32_t status;
    Bytes expected;  // the whole written report
};

// The expected USB report: the first requestLength request bytes, zero-padded to outputLength,
// with byte 0 replaced by the report id. For id 0x02, a 48-byte request and output 64, it is 48
// request bytes led by 0x02, then 16 zeros. requestLength must not exceed request.size().
Bytes usbFrame(uint8_t id, const Bytes& request, uint16_t requestLength, uint16_t outputLength) {
    Bytes out(request.begin(), request.begin() + requestLength);
    out.resize(outputLength, 0);
    out[0] = id;
    return out;
}

// The status equals the request length, and the output length picks the framing: 78 gives the
// Bluetooth frame, compared whole with the oracle, while 48 or 64 give USB with id 0x02. V1 and
// the adapter at 32 use id 0x05. The one-byte case writes only the id, because request byte 0 is
// replaced.
TEST_F(PadOutputTest, WriteFramesEachKindAndTransport) {
    Bytes rq = request48();
    const FrameCase cases[] = {
        {"V2 USB", V2_BASE, 48, 48, 48, usbFrame(0x02, rq, 48, 48)},
        {"V2 second model, USB report of 64", V2_PRO, 64, 48, 48, usbFrame(0x02, rq, 48, 64)},
        {"V2 Bluetooth", V2_BASE, 78, 48, 48, pad_oracle::V2_BT_FRAME},
        {"V2 second model, Bluetooth", V2_PRO, 78, 48, 48, pad_oracle::V2_BT_FRAME},
        {"V2 Bluetooth, empty request", V2_BASE, 78, 0, 0, pad_oracle::V2_BT_EMPTY_FRAME},
        {"V2 USB, empty request", V2_BASE, 48, 0, 0, report(48, {{0, 0x02}})},
        {"V2 USB, one byte", V2_BASE, 48, 1, 1, report(48, {{0, 0x02}})},
        {"V1", V1, 32, 32, 32, usbFrame(0x05, rq, 32, 32)},
        {"V1, empty request", V1, 32, 0, 0, report(32, {{0, 0x05}})},
        {"pad behind the adapter", ADAPTER, 32, 32, 32, usbFrame(0x05, rq, 32, 32)},
    };
    for (const FrameCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Re-adding device 1 each pass empties its log, so writes holds only this case's report.
        FakeHidDevice& h = addDevice(1, c.productId, c.outputLength);
        EXPECT_EQ(padWriteReport(1, rq.data(), c.requestLength), c.status);
        ASSERT_EQ(h.writes.size(), 1u);
        EXPECT_EQ(h.writes[0], c.expected);
    }
}

// Each case is refused before any write: a request longer than the output report gives
// PAD_E_LENGTH, and an output length above the USB size but below 78 gives PAD_E_DEVICE_IO.
TEST_F(PadOutputTest, WriteRefusesWhatDoesNotFit) {
    Bytes rq = request48();
    struct Case {
        const char* name;
        uint16_t productId;
        uint16_t outputLength;
        uint16_t requestLength;
        int32_t status;
    };
    const Case cases[] = {
        {"request longer than the output report", V2_BASE, 48, 49, PAD_E_LENGTH},
        {"V1 request longer than 32", V1, 32, 48, PAD_E_LENGTH},
        {"Bluetooth-sized report below 78", V2_BASE, 64, 48, PAD_E_DEVICE_IO},
        {"second model above 64 but below 78", V2_PRO, 70, 48, PAD_E_DEVICE_IO},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Grown so the 49-byte request really has 49 readable bytes.
        rq.resize(c.requestLength, 0);
        FakeHidDevice& h = addDevice(1, c.productId, c.outputLength);
        EXPECT_EQ(padWriteReport(1, rq.data(), c.requestLength), c.status);
        EXPECT_TRUE(h.writes.empty());
    }
}

// The Bluetooth payload (request bytes 1..) must end before the CRC at 74: a
// longer request is refused instead of running into the trailer.
TEST_F(PadOutputTest, BluetoothPayloadThatWouldOverlapTheCrcIsRefused) {
    // An output length of 100 still takes the Bluetooth form, which the test expects to write
    // exactly 78 bytes.
    FakeHidDevice& h = addDevice(1, V2_BASE, 100);
    Bytes rq(73, 0x11);
    // Request byte i lands at written index i + 2: with 72 bytes the last, byte 71, lands at 73,
    // just before the CRC at 74. A 73-byte request would put byte 72 on 74, so it is refused.
    EXPECT_EQ(padWriteReport(1, rq.data(), 72), 72);
    EXPECT_EQ(padWriteReport(1, rq.data(), 73), PAD_E_LENGTH);
    ASSERT_EQ(h.writes.size(), 1u);
    EXPECT_EQ(h.writes[0].size(), 78u);
    EXPECT_EQ(h.writes[0][73], 0x11);
    EXPECT_FALSE(padCrc32Check(PAD_CRC_PREFIX_OUTPUT, h.writes[0].data(), 78));
}

// Ids outside 1..8, a record without a path and a record without a handle all give PAD_E_NOT_FOUND
// before any HID call.
TEST_F(PadOutputTest, WriteFailuresAreStatusesAndFreeEverything) {
    Bytes rq = request48();
    EXPECT_EQ(padWriteReport(3, rq.data(), 48), PAD_E_NOT_FOUND) << "no record";
    addDevice(3, V2_BASE, 48);
    padDevices[2].handle = nullptr;
    EXPECT_EQ(padWriteReport(3, rq.data(), 48), PAD_E_NOT_FOUND) << "no handle";
    EXPECT_EQ(padWriteReport(0, rq.data(), 48), PAD_E_NOT_FOUND);
    EXPECT_EQ(padWriteReport(9, rq.data(), 48), PAD_E_NOT_FOUND);

    // Failures in getPreparsedData and getCaps each give PAD_E_DEVICE_IO; TearDown then checks
    // that the preparsed data taken before getCaps failed was freed.
    addDevice(1, V2_BASE, 48).preparsedFails = true;
    EXPECT_EQ(padWriteReport(1, rq.data(), 48), PAD_E_DEVICE_IO);
    addDevice(1, V2_BASE, 48).capsFails = true;
    EXPECT_EQ(padWriteReport(1, rq.data(), 48), PAD_E_DEVICE_IO);

    addDevice(1, V2_BASE, 48);
    // Without an event nothing is written, and the status is the same PAD_E_DEVICE_IO.
    fakeHid.eventFails = true;
    EXPECT_EQ(padWriteReport(1, rq.data(), 48), PAD_E_DEVICE_IO);
    EXPECT_TRUE(hid(1).writes.empty()) << "nothing written without an event";
    fakeHid.eventFails = false;

    hid(1).writeIo = HidIo::FAILED;
    EXPECT_EQ(padWriteReport(1, rq.data(), 48), PAD_E_DEVICE_IO);

    addDevice(1, V2_BASE, 48);
    // With failAfter 0 the first allocation fails, so the request ends with PAD_E_NO_MEMORY before
    // anything reaches writeFile.
    allocs.failAfter = 0;
    EXPECT_EQ(padWriteReport(1, rq.data(), 48), PAD_E_NO_MEMORY);
    EXPECT_TRUE(hid(1).writes.empty());
    allocs.failAfter = -1;
    // The fixture checks that no buffer, event or preparsed data was left.
}

// Both writes complete in the first wait, so no cancel happens; only the timeout differs: USB
// waits PAD_USB_WRITE_TIMEOUT_MS, while the 78-byte Bluetooth report waits 5000 ms.
TEST_F(PadOutputTest, PendingWriteWaitsOneSecondOverUsbAndFiveOverBluetooth) {
    Bytes rq = request48();
    addDevice(1, V2_BASE, 48).writeIo = HidIo::PENDING;
    addDevice(2, V2_BASE, 78).writeIo = HidIo::PENDING;
    EXPECT_EQ(padWriteReport(1, rq.data(), 48), 48);
    EXPECT_EQ(padWriteReport(2, rq.data(), 48), 48);
    EXPECT_EQ(hid(1).waitTimeouts, std::vector<uint32_t>{PAD_USB_WRITE_TIMEOUT_MS});
    EXPECT_EQ(hid(2).waitTimeouts, std::vector<uint32_t>{5000u});
    EXPECT_EQ(hid(1).cancels + hid(2).cancels, 0);
}

// The first wait times out, the write is cancelled, and a second wait of PAD_IO_SETTLE_MS lets the
// cancel settle; after a successful cancel nothing is held and the event is closed.
TEST_F(PadOutputTest, TimedOutWriteIsCancelledAndSettledBeforeItsMemoryGoes) {
    Bytes rq = request48();
    FakeHidDevice& h = addDevice(1, V2_BASE, 48);
    h.writeIo = HidIo::PENDING;
    h.pendingCompletes = false;
    EXPECT_EQ(padWriteReport(1, rq.data(), 48), PAD_E_DEVICE_IO);
    EXPECT_EQ(h.cancels, 1);
    EXPECT_EQ(h.waitTimeouts, (std::vector<uint32_t>{PAD_USB_WRITE_TIMEOUT_MS, PAD_IO_SETTLE_MS}));
    EXPECT_EQ(padHeldIoCount(), 0);
    EXPECT_EQ(fakeHid.eventsOpen, 0);

    // A cancel that fails may leave the write in flight: its block and event
    // stay until it finishes, then go with the next operation.
    h.cancelSucceeds = false;
    // After the failed cancel the write stays pending, so its block and event are held: one held
    // I/O and one open event.
    EXPECT_EQ(padWriteReport(1, rq.data(), 48), PAD_E_DEVICE_IO);
    EXPECT_EQ(h.cancels, 2);
    EXPECT_EQ(padHeldIoCount(), 1);
    EXPECT_EQ(fakeHid.eventsOpen, 1) << "the event of a write in flight was closed";
    // Writing into the buffer is only valid because the library still holds the block of the write
    // in flight.
    std::memset(h.lastBuffer, 0xEE, 48);  // the device still reads (or the driver writes) the buffer
    // Clearing the status finishes the write; the held count then drops to zero and the event is
    // closed.
    h.lastOverlapped->internal = 0;
    EXPECT_EQ(padHeldIoCount(), 0);
    EXPECT_EQ(fakeHid.eventsOpen, 0);
}

// Each case checks the single feature report padSendCommand hands to setFeature. V1 uses 17 bytes
// with id 0x14, V2 on USB 48 bytes with id 0x08, and an input length of 78 gives the Bluetooth
// oracle form. viaAdapter selects the 17-byte 0xE2 form even for a V1 product id. Version 22 fails
// padIsV1's minimum version, so V1 ids take the 48-byte form.
TEST_F(PadOutputTest, CommandFormsAndTrailer) {
    struct Case {
        const char* name;
        uint16_t productId;
        uint16_t inputLength;
        uint16_t featureLength;
        bool viaAdapter;
        int32_t version;
        Bytes expected;
    };
    const Case cases[] = {
        {"V1 pad on USB", V1, 64, 64, false, 100, report(17, {{0, 0x14}, {1, 0x02}})},
        {"V2 pad on USB", V2_BASE, 64, 64, false, 100, report(48, {{0, 0x08}, {1, 0x02}})},
        {"V2 pad on Bluetooth", V2_PRO, 78, 64, false, 100, pad_oracle::V2_BT_COMMAND},
        {"adapter, 64-byte input", ADAPTER, 64, 64, true, 100, report(17, {{0, 0xE2}, {1, 0x02}})},
        {"adapter form wins over V1", V1, 64, 17, true, 100, report(17, {{0, 0xE2}, {1, 0x02}})},
        {"V1 ids below the V1 version take the long form", V1, 64, 48, false, 22,
         report(48, {{0, 0x08}, {1, 0x02}})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeHidDevice& h = addDevice(1, c.productId, 48, c.inputLength, c.featureLength, SONY, c.version);
        EXPECT_EQ(padSendCommand(&padDevices[0], c.viaAdapter), 0);
        ASSERT_EQ(h.features.size(), 1u);
        EXPECT_EQ(h.features[0], c.expected);
    }
}

// A feature length too short for the chosen form is refused with PAD_E_LENGTH and nothing is sent:
// V1 needs 17 and gets 16, V2 needs 48 and gets 47.
TEST_F(PadOutputTest, CommandFailures) {
    EXPECT_EQ(padSendCommand(nullptr, false), PAD_E_NOT_FOUND);
    FakeHidDevice& h = addDevice(1, V1, 32, 64, 16);
    EXPECT_EQ(padSendCommand(&padDevices[0], false), PAD_E_LENGTH) << "16-byte features";
    EXPECT_TRUE(h.features.empty());
    addDevice(2, V2_BASE, 48, 64, 47);
    EXPECT_EQ(padSendCommand(&padDevices[1], false), PAD_E_LENGTH);
    // Failures in setFeature, getCaps and getPreparsedData give PAD_E_DEVICE_IO, a failed
    // allocation gives PAD_E_NO_MEMORY, and a record without a handle gives PAD_E_NOT_FOUND.
    addDevice(1, V1, 32, 64, 64).setFeatureFails = true;
    EXPECT_EQ(padSendCommand(&padDevices[0], false), PAD_E_DEVICE_IO);
    addDevice(1, V1, 32, 64, 64).capsFails = true;
    EXPECT_EQ(padSendCommand(&padDevices[0], false), PAD_E_DEVICE_IO);
    addDevice(1, V1, 32, 64, 64).preparsedFails = true;
    EXPECT_EQ(padSendCommand(&padDevices[0], false), PAD_E_DEVICE_IO);
    addDevice(1, V1, 32, 64, 64);
    allocs.failAfter = 0;
    EXPECT_EQ(padSendCommand(&padDevices[0], false), PAD_E_NO_MEMORY);
    allocs.failAfter = -1;
    padDevices[0].handle = nullptr;
    EXPECT_EQ(padSendCommand(&padDevices[0], false), PAD_E_NOT_FOUND);
}

}  // namespace
}  // namespace vesk::test
