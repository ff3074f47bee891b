// The overlapped read: immediate, pending, failed and timed-out reads, with
// the event closed once the read is over, the caller's buffer written only by
// a read that succeeded, and a read that may still be in flight keeping its
// memory.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "input/pad/hid_calls.h"
#include "input/pad/pad_overlapped.h"
#include "input/pad/pad_report.h"

namespace vesk::test {
namespace {

struct ReadScript {
    bool eventFails = false;
    HidIo start = HidIo::DONE;
    bool completes = true;  // getOverlappedResultEx
    bool cancels = true;
    std::vector<std::string> log;
    HidOverlapped* overlapped = nullptr;  // of the last read
    uint8_t* buffer = nullptr;
};
ReadScript script;

void* const EVENT = reinterpret_cast<void*>(uintptr_t{0xE0});
void* const DEVICE = reinterpret_cast<void*>(uintptr_t{0xD0});

HidCalls readCalls() {
    HidCalls c{};
    c.createEvent = []() -> void* { return script.eventFails ? nullptr : EVENT; };
    c.closeHandle = [](void* h) { script.log.push_back(h == EVENT ? "close event" : "close other"); };
    c.readFile = [](void* device, void* buffer, uint32_t size, uint32_t* received, HidOverlapped* o) {
        script.log.push_back("read " + std::to_string(size) + (device == DEVICE && o->event == EVENT ? "" : " bad"));
        script.overlapped = o;
        script.buffer = static_cast<uint8_t*>(buffer);
        std::memset(buffer, 0x5A, size);  // what the device sends
        if (script.start == HidIo::DONE) *received = 64;
        if (script.start == HidIo::PENDING) o->internal = HID_STATUS_PENDING;
        return script.start;
    };
    c.getOverlappedResultEx = [](void*, HidOverlapped* o, uint32_t* transferred, uint32_t ms) {
        script.log.push_back("wait " + std::to_string(ms));
        if (script.completes) {
            *transferred = 78;
            o->internal = 0;
        }
        return script.completes;
    };
    c.cancelIo = [](void*, HidOverlapped* o) {
        script.log.push_back(o == script.overlapped ? "cancel" : "cancel other");
        if (script.cancels) o->internal = 0xC0000120;
        return script.cancels;
    };
    return c;
}

class PadReadReportTest : public ::testing::Test {
protected:
    void SetUp() override {
        script = ReadScript{};
        setHidCalls(&calls);
    }
    void TearDown() override { setHidCalls(nullptr); }

    int32_t read(bool waitForever) { return padReadReport(DEVICE, buffer, sizeof buffer, &received, waitForever); }

    HidCalls calls = readCalls();
    uint8_t buffer[78] = {};
    uint32_t received = 0;
};

using Log = std::vector<std::string>;

TEST_F(PadReadReportTest, ImmediateAndPendingReadsSucceed) {
    EXPECT_EQ(read(true), 0);
    EXPECT_EQ(received, 64u);
    EXPECT_EQ(buffer[63], 0x5A);
    EXPECT_EQ(script.log, (Log{"read 78", "close event"}));
    script = ReadScript{};
    script.start = HidIo::PENDING;
    EXPECT_EQ(read(true), 0);
    EXPECT_EQ(received, 78u);
    EXPECT_EQ(buffer[77], 0x5A);
    EXPECT_EQ(script.log, (Log{"read 78", "wait 4294967295", "close event"}));
}

TEST_F(PadReadReportTest, FailuresAreDeviceErrors) {
    script.eventFails = true;
    EXPECT_EQ(read(false), PAD_E_DEVICE_IO);
    EXPECT_TRUE(script.log.empty());
    script = ReadScript{};
    script.start = HidIo::FAILED;
    EXPECT_EQ(read(false), PAD_E_DEVICE_IO);
    EXPECT_EQ(script.log, (Log{"read 78", "close event"}));
}

TEST_F(PadReadReportTest, TimedOutReadIsCancelledAndLeavesTheBufferAlone) {
    script.start = HidIo::PENDING;
    script.completes = false;
    EXPECT_EQ(read(false), PAD_E_DEVICE_IO);
    EXPECT_EQ(script.log, (Log{"read 78", "wait 5000", "cancel", "wait 1000", "close event"}));
    EXPECT_EQ(buffer[0], 0) << "a timed-out read wrote the caller's buffer";
    EXPECT_EQ(padHeldIoCount(), 0);

    // A cancel that fails may leave the read in flight: its block and event
    // are kept until it finishes, and the caller's buffer is never its target.
    script.log.clear();
    script.cancels = false;
    EXPECT_EQ(read(false), PAD_E_DEVICE_IO);
    EXPECT_EQ(script.log, (Log{"read 78", "wait 5000", "cancel", "wait 1000"}));
    EXPECT_NE(script.buffer, buffer);
    EXPECT_EQ(buffer[0], 0);
    EXPECT_EQ(padHeldIoCount(), 1);
    std::memset(script.buffer, 0x33, sizeof buffer);  // the read completes late
    script.overlapped->internal = 0;
    script.log.clear();
    EXPECT_EQ(padHeldIoCount(), 0);
    EXPECT_EQ(script.log, (Log{"close event"}));
}

}  // namespace
}  // namespace vesk::test
