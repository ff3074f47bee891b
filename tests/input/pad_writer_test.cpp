// The writer queue, driven step by step: order, completion callbacks, node
// exhaustion, stopping with reports queued, and the V2 vibration-mode bits.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "input/pad/pad_library.h"
#include "input/pad/pad_slots.h"
#include "input/pad/pad_writer.h"
#include "tests/input/pad_output_fixture.h"
#include "tests/joined_thread.h"

namespace vesk::test {
namespace {

struct Completion {
    int32_t result;
    uint16_t length;
    int32_t deviceId;
    bool operator==(const Completion&) const = default;
};
std::vector<Completion> completions;

void recordCompletion(int32_t result, uint16_t length, int32_t deviceId) {
    completions.push_back({result, length, deviceId});
}

class PadWriterTest : public PadOutputTest {
protected:
    void SetUp() override {
        PadOutputTest::SetUp();
        completions.clear();
    }
};

TEST_F(PadWriterTest, WritesQueuedReportsInOrderAndCallsBack) {
    addDevice(2, V1, 32);
    attach(0, 2, 1);
    Bytes first = report(32, {{1, 0x01}, {4, 0x10}});
    Bytes second = report(32, {{1, 0x02}, {6, 0x20}});
    ASSERT_EQ(padQueueReport(2, first.data(), 32, recordCompletion), 0);
    // The second report is queued with length 20 and no callback; it is still written as 32 bytes,
    // the length given to addDevice, and adds nothing to completions.
    ASSERT_EQ(padQueueReport(2, second.data(), 20, nullptr), 0);
    first[4] = 0x99;  // the queue holds a copy
    EXPECT_EQ(padWriterQueuedCount(), 2);
    // Each queued report holds one node and adds one wake to the writer's semaphore, so both
    // counts are 2 before the writer runs.
    EXPECT_EQ(padWriterSemaphoreCount(), 2);

    runWriter();
    ASSERT_EQ(hid(2).writes.size(), 2u);
    // On a V1 device the writer sets byte 0 of every report to 0x05 before writing it; the other
    // bytes are the caller's.
    Bytes expectFirst = report(32, {{0, 0x05}, {1, 0x01}, {4, 0x10}});
    Bytes expectSecond = report(32, {{0, 0x05}, {1, 0x02}, {6, 0x20}});
    EXPECT_EQ(hid(2).writes[0], expectFirst);
    EXPECT_EQ(hid(2).writes[1], expectSecond);
    // Only the first report had a callback: result 32 (bytes written), length 32, device 2.
    EXPECT_EQ(completions, (std::vector<Completion>{{32, 32, 2}}));
    // Once both are written, every node is back in the free pool and every queued copy has been
    // freed.
    EXPECT_EQ(padWriterFreeCount(), PAD_WRITER_POOL_SIZE);
    EXPECT_EQ(allocs.live, 0);
}

TEST_F(PadWriterTest, FailedAndOrphanedWritesReachTheCallbackOnce) {
    // Every write to device 1 fails, so its report must come back as a device error rather than be
    // written again.
    addDevice(1, V1, 32).writeIo = HidIo::FAILED;
    addDevice(2, V1, 32);
    attach(0, 1, 1);
    attach(1, 2, 2);
    Bytes r = report(32, {});
    ASSERT_EQ(padQueueReport(1, r.data(), 32, recordCompletion), 0);
    ASSERT_EQ(padQueueReport(2, r.data(), 32, recordCompletion), 0);
    padDevices[1].path = nullptr;  // device 2 went away after queuing
    runWriter();
    // Callbacks come in queue order: the failed write gives PAD_E_DEVICE_IO, the report for the
    // detached slot gives PAD_E_NOT_FOUND, each exactly once.
    EXPECT_EQ(completions, (std::vector<Completion>{{PAD_E_DEVICE_IO, 32, 1}, {PAD_E_NOT_FOUND, 32, 2}}));
    EXPECT_EQ(hid(1).writes.size(), 1u) << "no retry";
}

TEST_F(PadWriterTest, QueueRefusesUnknownDevicesAndMissingMemory) {
    addDevice(1, V1, 32);
    Bytes r = report(32, {});
    EXPECT_EQ(padQueueReport(1, r.data(), 32, recordCompletion), PAD_E_NOT_FOUND) << "no connected slot";
    attach(0, 1, 1);
    // failAfter 0 makes the next allocation fail, so the copy of the report cannot be made; -1
    // turns the failures off again.
    allocs.failAfter = 0;
    EXPECT_EQ(padQueueReport(1, r.data(), 32, recordCompletion), PAD_E_NO_MEMORY);
    allocs.failAfter = -1;
    // A refused report leaves no node queued, no wake counted and no callback behind.
    EXPECT_EQ(padWriterQueuedCount(), 0);
    EXPECT_EQ(padWriterSemaphoreCount(), 0);
    EXPECT_TRUE(completions.empty());
}

TEST_F(PadWriterTest, ThirtyThirdReportFindsNoNode) {
    addDevice(1, V1, 32);
    attach(0, 1, 1);
    Bytes r = report(32, {});
    // Fills every node of the pool; each of these reports gets a node.
    for (int i = 0; i < PAD_WRITER_POOL_SIZE; ++i) ASSERT_EQ(padQueueReport(1, r.data(), 32, nullptr), 0) << i;
    // The copy is allocated but no node is free, so the report is refused with the same code as a
    // failed allocation.
    EXPECT_EQ(padQueueReport(1, r.data(), 32, nullptr), PAD_E_NO_MEMORY);
    EXPECT_EQ(allocs.live, PAD_WRITER_POOL_SIZE) << "the refused copy is freed";
    EXPECT_EQ(padWriterSemaphoreCount(), PAD_WRITER_POOL_SIZE);
    padWakeWriter();  // a wake past the pool size is not counted
    EXPECT_EQ(padWriterSemaphoreCount(), PAD_WRITER_POOL_SIZE);
    // The writer drains all PAD_WRITER_POOL_SIZE reports; the pool is full again afterwards.
    runWriter();
    EXPECT_EQ(hid(1).writes.size(), size_t(PAD_WRITER_POOL_SIZE));
    EXPECT_EQ(padWriterFreeCount(), PAD_WRITER_POOL_SIZE);
}

TEST_F(PadWriterTest, StopDropsQueuedReportsAndTheNextStartHasAFullPool) {
    addDevice(1, V1, 32);
    attach(0, 1, 1);
    Bytes r = report(32, {});
    for (int i = 0; i < 5; ++i) ASSERT_EQ(padQueueReport(1, r.data(), 32, recordCompletion), 0);
    // padWriterStep returns true when it has written one queued report; four remain.
    ASSERT_TRUE(padWriterStep());  // one is written
    // Clearing padWriterRunning and then waking the writer is the stop sequence, the same pair
    // that stopWriter uses below.
    padWriterRunning.store(0);
    padWakeWriter();
    EXPECT_FALSE(padWriterReady()) << "a new start waits for a fresh set-up";
    EXPECT_EQ(padQueueReport(1, r.data(), 32, recordCompletion), PAD_E_NO_MEMORY) << "the queue is closed";
    EXPECT_FALSE(padWriterStep());
    // Tear-down drops the four reports still queued, with no write and no callback.
    padWriterTearDown();
    EXPECT_EQ(hid(1).writes.size(), 1u);
    EXPECT_EQ(completions.size(), 1u) << "dropped reports get no callback";
    EXPECT_EQ(allocs.live, 0) << "dropped copies are freed";

    // A fresh start is set-up first, then padWriterRunning set to 1; only then does padWriterReady
    // report true with an empty queue and no pending wakes.
    padWriterSetUp();
    padWriterRunning.store(1);
    EXPECT_TRUE(padWriterReady());
    EXPECT_EQ(padWriterFreeCount(), PAD_WRITER_POOL_SIZE);
    EXPECT_EQ(padWriterQueuedCount(), 0);
    EXPECT_EQ(padWriterSemaphoreCount(), 0);
}

TEST_F(PadWriterTest, WriterThreadBodyEndsOnTheStopWake) {
    // The whole body on this thread: set-up, a queued report, the stop.
    padWriterTearDown();
    addDevice(1, V1, 32);
    attach(0, 1, 1);
    // padWriterRunning is set before the thread starts, so the body's own set-up leads into a
    // running writer.
    padWriterRunning.store(1);
    auto stopWriter = [] {
        padWriterRunning.store(0);
        padWakeWriter();
    };
    JoinedThread writer([] { padWriterThread(nullptr); }, stopWriter);
    while (!padWriterReady()) std::this_thread::yield();
    Bytes r = report(32, {});
    // The report is queued between padLockPads and padUnlockPads because a live writer thread now
    // shares the queue.
    padLockPads();
    const int32_t queued = padQueueReport(1, r.data(), 32, recordCompletion);
    padUnlockPads();
    ASSERT_EQ(queued, 0);
    while (padWriterFreeCount() != PAD_WRITER_POOL_SIZE || padWriterQueuedCount() != 0) std::this_thread::yield();
    stopWriter();
    writer.join();
    // Once the body has returned after the stop wake, the writer is no longer ready.
    EXPECT_FALSE(padWriterReady());
    EXPECT_EQ(completions.size(), 1u);
    // Leaves the writer set up again for the rest of the fixture, as the test tore it down at its
    // start.
    padWriterSetUp();
}

// A writer terminated inside a write never clears its mark. The next
// engine's writer starts without it: a direct write to that pad (which first
// waits for the writer to leave it) must not wait out a whole write bound.
TEST_F(PadWriterTest, ANewWriterSetUpForgetsTheWriteOfOneThatNeverEnded) {
    addDevice(1, V1, 32);
    attach(0, 1, 1);
    // inWrite tells the test that the lost step is inside the device write; letGo holds it there
    // until the new writer is set up.
    std::atomic<bool> inWrite{false};
    std::atomic<bool> letGo{false};
    hid(1).duringWrite = [&] {
        inWrite.store(true);
        while (!letGo.load()) std::this_thread::yield();
    };
    Bytes r = report(32, {});
    ASSERT_EQ(padQueueReport(1, r.data(), 32, nullptr), 0);
    void* copy = allocs.last;  // the queue's copy, lost with a terminated writer
    std::thread lost([] { padWriterStep(); });  // stands for the terminated writer
    while (!inWrite.load()) std::this_thread::yield();
    padWriterTearDown();
    padWriterSetUp();  // the next padInit's writer
    const bool idle = padWaitWriterIdle(1);  // a whole write bound when it is not
    letGo.store(true);
    lost.join();
    hid(1).duringWrite = nullptr;  // the stop's neutral report goes out as usual
    padFree(copy);
    padWriterSetUp();  // the lost step handed its node back into the new pool
    EXPECT_TRUE(idle) << "the new writer still counts the lost write as its own";
}

// One vibration-mode case: mode goes to slot.vibrationMode, firmwareUpdate to firmwareInfo bytes
// 44 and 45, before is the report as queued and after the bytes padQueueReport must leave in it.
struct ModeCase {
    const char* name;
    uint16_t productId;
    uint8_t mode;
    uint16_t firmwareUpdate;
    Bytes before;
    Bytes after;
};

TEST_F(PadWriterTest, V2ReportsGetTheVibrationModeBits) {
    // On the first V2 model, mode 1 sets 0x40 in byte 2, mode 2 also sets 0x02 in byte 1, and mode
    // 3 with update 0x0220 or later also sets 0x04 in byte 39 and clears byte 37. With 0x40
    // already in byte 2, byte 37 is kept and byte 39 left alone. The second model gets no 0x40
    // bit, and a V1 report is left unchanged.
    const ModeCase cases[] = {
        {"first model, mode 1", V2_BASE, 1, 0x0300, report(48, {}), report(48, {{2, 0x40}})},
        {"first model, mode 2", V2_BASE, 2, 0x0300, report(48, {}), report(48, {{1, 0x02}, {2, 0x40}})},
        {"first model, mode 3, update 0x0220", V2_BASE, 3, 0x0220, report(48, {{37, 0x77}}),
         report(48, {{1, 0x02}, {2, 0x40}, {39, 0x04}})},
        {"first model, mode 3, update 0x021F", V2_BASE, 3, 0x021F, report(48, {}),
         report(48, {{1, 0x02}, {2, 0x40}})},
        {"first model, byte 37 already marked", V2_BASE, 3, 0x0300, report(48, {{2, 0x40}, {37, 0x77}}),
         report(48, {{1, 0x02}, {2, 0x40}, {37, 0x77}})},
        {"second model, mode 3", V2_PRO, 3, 0, report(48, {}), report(48, {{1, 0x02}, {39, 0x04}})},
        {"second model, mode 2", V2_PRO, 2, 0, report(48, {}), report(48, {{1, 0x02}})},
        {"V1, mode 3", V1, 3, 0x0300, report(32, {}), report(32, {})},
    };
    for (const ModeCase& c : cases) {
        SCOPED_TRACE(c.name);
        addDevice(1, c.productId, uint16_t(c.before.size()));
        PadSlot& slot = attach(0, 1, 1);
        slot.vibrationMode = c.mode;
        // The update value is stored low byte first: 0x0220 becomes firmwareInfo[44] = 0x20,
        // firmwareInfo[45] = 0x02.
        slot.firmwareInfo[44] = uint8_t(c.firmwareUpdate);
        slot.firmwareInfo[45] = uint8_t(c.firmwareUpdate >> 8);
        Bytes r = c.before;
        ASSERT_EQ(padQueueReport(1, r.data(), uint16_t(r.size()), nullptr), 0);
        EXPECT_EQ(r, c.after) << "changed in place";
        runWriter();
        ASSERT_EQ(hid(1).writes.size(), 1u);
        Bytes written = c.after;
        // Byte 0 is set only on the write: 0x05 on a V1 device, 0x02 on both V2 models.
        written[0] = c.productId == V1 ? 0x05 : 0x02;
        EXPECT_EQ(hid(1).writes[0], written);
    }
}

}  // namespace
}  // namespace vesk::test
