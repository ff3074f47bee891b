// The overlapped read: immediate, pending, failed and timed-out reads, with
// the event always closed and a cancelled read settled before returning.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "input/pad/hid_calls.h"
#include "input/pad/pad_report.h"

namespace vesk::test {
namespace {

struct ReadScript {
    bool eventFails = false;
    HidIo start = HidIo::DONE;
    bool completes = true;  // getOverlappedResultEx
    bool cancels = true;
    std::vector<std::string> log;
};
ReadScript script;

void* const EVENT = reinterpret_cast<void*>(uintptr_t{0xE0});
void* const DEVICE = reinterpret_cast<void*>(uintptr_t{0xD0});

HidCalls readCalls() {
    HidCalls c{};
    c.createEvent = []() -> void* { return script.eventFails ? nullptr : EVENT; };
    c.closeHandle = [](void* h) { script.log.push_back(h == EVENT ? "close event" : "close other"); };
    c.readFile = [](void* device, void*, uint32_t size, uint32_t* received, HidOverlapped* o) {
        script.log.push_back("read " + std::to_string(size) + (device == DEVICE && o->event == EVENT ? "" : " bad"));
        if (script.start == HidIo::DONE) *received = 64;
        return script.start;
    };
    c.getOverlappedResultEx = [](void*, HidOverlapped*, uint32_t* transferred, uint32_t ms) {
        script.log.push_back("wait " + std::to_string(ms));
        if (script.completes) *transferred = 78;
        return script.completes;
    };
    c.cancelIo = [](void*) {
        script.log.push_back("cancel");
        return script.cancels;
    };
    c.getOverlappedResult = [](void*, HidOverlapped*, uint32_t*, bool wait) {
        script.log.push_back(wait ? "settle" : "peek");
        return false;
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
    EXPECT_EQ(script.log, (Log{"read 78", "close event"}));
    script = ReadScript{};
    script.start = HidIo::PENDING;
    EXPECT_EQ(read(true), 0);
    EXPECT_EQ(received, 78u);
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

TEST_F(PadReadReportTest, TimedOutReadIsCancelledAndSettledFirst) {
    script.start = HidIo::PENDING;
    script.completes = false;
    EXPECT_EQ(read(false), PAD_E_DEVICE_IO);
    EXPECT_EQ(script.log, (Log{"read 78", "wait 5000", "cancel", "settle", "close event"}));
    script.log.clear();
    script.cancels = false;  // nothing to wait for when the cancel fails
    EXPECT_EQ(read(false), PAD_E_DEVICE_IO);
    EXPECT_EQ(script.log, (Log{"read 78", "wait 5000", "cancel", "close event"}));
}

}  // namespace
}  // namespace vesk::test
