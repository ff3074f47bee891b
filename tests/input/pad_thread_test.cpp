// The pad library's own threads against each other and the game thread:
// a write holding a record that is given back meanwhile, a record given back
// while writers keep coming, the engine stop with pads that do not answer, a
// write that outlives its cancel (the close behind it, and the writes once
// it lets go), a deferred report whose record changed hands, the starts and
// waits at their call sites, and a stress run in which pads attach, stream,
// move to their cable, fail writes and leave while the game opens and closes
// ports, reads, rumbles, and terminates and re-initialises the library
// mid-stream.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <map>
#include <thread>

#include "input/pad/pad_device.h"
#include "input/pad/pad_library.h"
#include "input/pad/pad_outputs.h"
#include "input/pad/pad_overlapped.h"
#include "input/pad/pad_slots.h"
#include "input/pad/pad_writer.h"
#include "tests/input/pad_thread_fakes.h"
#include "tests/joined_thread.h"

namespace vesk::test {
namespace {

using namespace std::chrono_literals;
using Log = std::vector<std::string>;

const uint8_t MAC_A[6] = {0xA1, 0, 0, 0, 0, 1};
const uint8_t MAC_B[6] = {0xB1, 0, 0, 0, 0, 2};
const uint8_t MAC_C[6] = {0xC1, 0, 0, 0, 0, 3};
const uint8_t MAC_D[6] = {0xD1, 0, 0, 0, 0, 4};

// The fake lets the library's time-outs pass this many times faster.
constexpr uint32_t TIME_SCALE = 10;
constexpr uint32_t STOP_TIME_SCALE = 2;

// Byte i of the report as it was built (USB layout), from what the pad got:
// Bluetooth framing puts request byte i at i + 2.
int requestByte(const Bytes& w, size_t i) {
    const size_t at = !w.empty() && w[0] == 0x31 ? i + 2 : i;
    return at < w.size() ? w[at] : -1;
}

// A second-generation pad's whole-state report for a port: lights, player
// LEDs and trigger settings, as an open or an attach writes it.
bool portOutputs(const Bytes& r, uint8_t playerLeds) {
    const bool framed = r.size() >= 48 && (r[0] == 0x02 || r[0] == 0x31);
    return framed && requestByte(r, 1) == 0x0D && requestByte(r, 2) == 0x17 && requestByte(r, 44) == playerLeds;
}

// The motor bytes (small, large) of a report that sets the motors, as the
// pad saw it; {-1, -1} for any other report.
std::pair<int, int> motors(const Bytes& w) {
    if (requestByte(w, 4) < 0 || (requestByte(w, 1) & 0x01) == 0) return {-1, -1};
    return {requestByte(w, 3), requestByte(w, 4)};
}

// The last report that sets the motors; {-1, -1} when none did.
std::pair<int, int> lastMotors(const std::vector<Bytes>& written) {
    for (auto it = written.rbegin(); it != written.rend(); ++it) {
        if (motors(*it).first >= 0) return motors(*it);
    }
    return {-1, -1};
}

// Every rumble value the pad got; each request carried a value of its own.
std::map<std::pair<int, int>, int> rumbles(const std::vector<Bytes>& written) {
    std::map<std::pair<int, int>, int> seen;
    for (const Bytes& w : written) {
        const std::pair<int, int> m = motors(w);
        if (m.first > 0 || m.second > 0) ++seen[m];
    }
    return seen;
}

bool anyPortOutputs(const std::vector<Bytes>& written, size_t from, uint8_t playerLeds) {
    return std::any_of(written.begin() + static_cast<std::ptrdiff_t>(std::min(from, written.size())), written.end(),
                       [&](const Bytes& r) { return portOutputs(r, playerLeds); });
}

// Polls until done() or the deadline: a fault shows as false, never a hang.
template <typename Done>
bool waitUntil(std::chrono::milliseconds limit, Done done) {
    for (auto deadline = std::chrono::steady_clock::now() + limit; std::chrono::steady_clock::now() < deadline;) {
        if (done()) return true;
        std::this_thread::sleep_for(1ms);
    }
    return done();
}

bool connected(int32_t handle) {
    PadState state{};
    return padReadState(handle, &state) == 0 && state.connected == 1;
}

std::chrono::milliseconds toMs(std::chrono::steady_clock::duration d) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(d);
}

class PadThreadTest : public ::testing::Test {
protected:
    void SetUp() override {
        live.install();
        padResetSlots();  // ports a test left open
    }
    void TearDown() override {
        padTerminate();
        live.uninstall();
        const LiveCounters& c = live.counters;
        EXPECT_EQ(c.callsOnClosedHandles.load(), 0) << "a call reached a closed handle";
        EXPECT_EQ(c.handlesOpen.load(), 0) << "device handles left open";
        EXPECT_EQ(c.eventsOpen.load(), padHeldIoCount()) << "events left open";
        EXPECT_EQ(padHeldIoCount(), 0);
        EXPECT_EQ(c.preparsedOpen.load(), 0);
        EXPECT_EQ(c.setsOpen.load(), 0);
        EXPECT_EQ(c.allocationsLive.load(), 0) << "blocks leaked";
        EXPECT_EQ(c.threadsTerminated.load(), 0) << "a thread had to be terminated: " << live.terminatedThreads();
        EXPECT_EQ(c.threadHandlesClosed.load(), c.threadsStarted.load());
        for (const PadDevice& d : padDevices) EXPECT_EQ(d.path, nullptr) << "a record was kept";
    }
    static void init() {
        PadInitParams params{liveAlloc, liveFree, 1, {}};
        ASSERT_EQ(padInit(&params), 0);
    }
    // A record for a second-generation pad on a fresh handle of fake `pad`.
    static PadDevice* newUsbRecord(int pad) {
        PadDevice value{};
        value.handle = live.open(pad);
        value.vendorId = PAD_VENDOR_ID;
        value.productId = PAD_PRODUCT_V2_BASE;
        return padNewDevice(value, u"usb", PAD_NEW_PAD);
    }
};

// Giving a record back while a write holds it: the write is cancelled and
// its end waited for before the handle closes, so it never runs on a closed
// (or reused) handle.
TEST_F(PadThreadTest, RecordGivenBackDuringAWriteWaitsForItBeforeClosingTheHandle) {
    init();
    const int pad = live.add(v2UsbPad(u"usb", MAC_A), false);
    PadDevice* record = newUsbRecord(pad);
    ASSERT_NE(record, nullptr);
    live.setWrites(pad, WriteMode::NEVER_ANSWERS);
    int32_t result = 0;
    const Bytes report(48, 0);
    JoinedThread writer([&] { result = padWriteReport(record->deviceId, report.data(), 48); });
    ASSERT_TRUE(live.writePending(pad));
    padFreeDevice(record);
    live.note("given back");
    writer.join();
    EXPECT_EQ(result, PAD_E_DEVICE_IO);
    // The cancel is repeated until the write has let go; one is enough here.
    Log seen;
    for (const std::string& line : live.log) {
        if (line != "cancel all" || std::find(seen.begin(), seen.end(), line) == seen.end()) seen.push_back(line);
    }
    EXPECT_EQ(seen, (Log{"write pending", "cancel all", "wait over", "close handle", "given back"}));
}

// A Bluetooth pad stops answering once its cable is in, while two game
// threads send it rumble and lights without pause. Its record is given back
// within one write time-out all the same: no write may start on a record
// being given back, and those already out are cancelled.
TEST_F(PadThreadTest, PadMovingToItsCableGivesItsRecordBackWithinOneWriteTimeOutWhileTwoThreadsWrite) {
    live.timeScale.store(TIME_SCALE);
    const int bt = live.add(v2BluetoothPad(u"btB", MAC_B), true);
    const int usb = live.add(v2UsbPad(u"usbB", MAC_B), false);  // its cable
    live.setListed(bt, true);
    live.setPlugged(bt, true);
    live.setPlugged(usb, true);
    init();
    std::atomic<int32_t> handle{padOpen(1, 0, 0, 0)};
    ASSERT_GT(handle.load(), 0);
    ASSERT_TRUE(waitUntil(3s, [&] { return connected(handle.load()); })) << "the pad never attached";

    ASSERT_EQ(padClose(handle.load()), 0);
    // Each thread takes the port when it is free, rumbles, and closes it:
    // the port's lights at each open, the neutral report at each close.
    std::atomic<bool> stop{false};
    auto game = [&] {
        for (uint8_t i = 1; !stop.load(); ++i) {
            const int32_t h = padOpen(1, 0, 0, 0);
            if (h <= 0) continue;
            handle.store(h);
            const PadVibration v{i, i};
            padSetVibration(h, &v);
            padClose(h);
        }
    };
    std::thread first(game);
    std::thread second(game);
    const auto cableIn = std::chrono::steady_clock::now();
    live.setWrites(bt, WriteMode::NEVER_ANSWERS);
    live.setListed(usb, true);
    // The hand-over itself waits for one probe write to time out.
    const bool givenBack = waitUntil(5s, [&] {
        const LiveDevice d = live.device(bt);
        return !d.closedAt.empty() && d.closedAt.back() > cableIn;
    });
    stop.store(true);
    first.join();
    second.join();
    ASSERT_TRUE(givenBack) << "the record was still held 5 s after the cable came in";

    // From the moment the reader opened the cable's path and began giving the
    // Bluetooth record back, to the Bluetooth handle's close.
    const LiveDevice d = live.device(bt);
    const LiveDevice cable = live.device(usb);
    const auto closed = d.closedAt.back();
    auto began = cableIn;
    for (auto at : cable.openedAt) {
        if (at <= closed) began = std::max(began, at);
    }
    EXPECT_LE(closed - began, LiveWorld::scaled(PAD_BT_WRITE_TIMEOUT_MS))
        << "the give-back took " << toMs(closed - began).count() << " ms, longer than one write time-out";
    handle.store(padOpen(1, 0, 0, 0));
    EXPECT_TRUE(waitUntil(2s, [&] { return connected(handle.load()) && !live.written(usb).empty(); }))
        << "the pad did not carry on over its cable";
}

// Stopping the library while the writer is inside a write to a Bluetooth pad
// that answers no write (and whose cancels take most of their settling time),
// and while a USB pad sends nothing, so its reader's read waits without limit.
// padTerminate returns within its bound, terminates nothing, leaves no record
// taken, and the next padInit finds both pads again.
TEST_F(PadThreadTest, TerminateWithSilentPadsEndsInItsBoundAndTheNextInitFindsThemAgain) {
    // The stop's waits for its threads pass as fast as the writes they wait
    // for. The stop waits for the writer first, which is inside its write to
    // the Bluetooth pad: the write's time-out, then most of a settling time
    // for its cancel. That ends 1.4 settling times before the writer's wait
    // runs out, and 0.6 of one after a wait of just the write's time-out
    // (5 s), which terminates it. At this scale: 700 ms for a loaded machine
    // to be late by, and 300 ms by which the 5 s wait falls short.
    constexpr uint32_t CANCEL_SETTLES_MS = PAD_IO_SETTLE_MS * 6 / 10;
    live.timeScale.store(STOP_TIME_SCALE);
    const int bt = live.add(v2BluetoothPad(u"bt", MAC_A), true);
    const int usb = live.add(v2UsbPad(u"usb", MAC_B), false);
    for (int d : {bt, usb}) {
        live.setListed(d, true);
        live.setPlugged(d, true);
    }
    live.change(usb, [](LiveDevice& d) { d.silent = true; });
    live.change(bt, [](LiveDevice& d) { d.cancelSettleMs = CANCEL_SETTLES_MS; });
    init();
    int32_t handles[2] = {padOpen(1, 0, 0, 0), padOpen(2, 0, 0, 0)};
    // The USB pad shows no state without reports: its attach's outputs show it.
    auto attached = [&](size_t usbWritesBefore) {
        return (connected(handles[0]) || connected(handles[1])) && live.written(usb).size() > usbWritesBefore;
    };
    ASSERT_TRUE(waitUntil(3s, [&] { return attached(0); })) << "the pads never attached";
    std::this_thread::sleep_for(600ms);  // the Bluetooth reader's light re-sends are over
    live.setWrites(bt, WriteMode::NEVER_ANSWERS);
    for (int32_t h : handles) {
        const PadVibration v{40, 50};
        ASSERT_EQ(padSetVibration(h, &v), 0);
    }
    ASSERT_TRUE(live.writePending(bt)) << "the writer never wrote to the Bluetooth pad";

    // The writer's wait, three neutral reports (two to the Bluetooth pad, one
    // to the USB pad), discovery's wait and one wait for each reader, with
    // time for the threads to be scheduled.
    const auto bound = LiveWorld::scaled(4 * PAD_THREAD_STOP_WAIT_MS + 3 * PAD_WRITE_LONGEST_MS) + 500ms;
    const auto start = std::chrono::steady_clock::now();
    padTerminate();
    const auto took = std::chrono::steady_clock::now() - start;
    EXPECT_LE(toMs(took), toMs(bound)) << "padTerminate took longer than its bound";
    EXPECT_EQ(live.counters.threadsTerminated.load(), 0) << "a thread had to be terminated: " << live.terminatedThreads();
    for (const PadDevice& d : padDevices) EXPECT_EQ(d.path, nullptr) << "a record outlived padTerminate";

    live.setWrites(bt, WriteMode::DONE);
    const size_t usbWrites = live.written(usb).size();
    const size_t usbOpens = live.device(usb).openedAt.size();
    init();
    EXPECT_TRUE(waitUntil(3s, [&] { return attached(usbWrites) && live.device(usb).openedAt.size() > usbOpens; }))
        << "after padInit a pad was not found again";
}

// A pad that waits in a slot gets its port's outputs from padOpen itself,
// before it returns; a close and reopen (as every device change makes)
// writes them again.
TEST_F(PadThreadTest, OpeningAPortWritesItsOutputsToThePadWaitingThere) {
    const int pad = live.add(v2UsbPad(u"usb", MAC_A), false);
    live.setListed(pad, true);
    live.setPlugged(pad, true);
    init();
    ASSERT_TRUE(waitUntil(3s, [&] { return anyPortOutputs(live.written(pad), 0, 0x00); }))
        << "the pad never attached";
    const struct {
        int32_t port;
        uint8_t playerLeds;
    } opens[] = {{2, 0x0A}, {2, 0x0A}, {3, 0x15}};
    for (const auto& open : opens) {
        SCOPED_TRACE("port " + std::to_string(open.port));
        const size_t before = live.written(pad).size();
        const int32_t handle = padOpen(open.port, 0, 0, 0);
        ASSERT_GT(handle, 0);
        EXPECT_TRUE(anyPortOutputs(live.written(pad), before, open.playerLeds))
            << "padOpen returned before the port's outputs reached the pad";
        ASSERT_EQ(padClose(handle), 0);
    }
}

// A Bluetooth pad that moves to its cable is attached again to its slot by
// the cable's reader, which writes the port's lights, player LEDs and
// trigger settings to the cable: no port is reopened for it.
TEST_F(PadThreadTest, PadMovedToItsCableGetsItsPortsOutputsThere) {
    live.timeScale.store(TIME_SCALE);
    const int bt = live.add(v2BluetoothPad(u"btB", MAC_B), true);
    const int usb = live.add(v2UsbPad(u"usbB", MAC_B), false);
    live.setListed(bt, true);
    live.setPlugged(bt, true);
    live.setPlugged(usb, true);
    init();
    const int32_t handle = padOpen(1, 0, 0, 0);
    ASSERT_GT(handle, 0);
    ASSERT_TRUE(waitUntil(3s, [&] { return connected(handle); })) << "the pad never attached";
    // The pad has left the air once its cable is in: the probe fails at once.
    live.setWrites(bt, WriteMode::FAIL);
    live.setListed(usb, true);
    EXPECT_TRUE(waitUntil(5s, [&] { return anyPortOutputs(live.written(usb), 0, 0x04); }))
        << "the port's outputs never reached the pad over its cable";
    EXPECT_TRUE(connected(handle));
}

// From the moment a record's give-back has begun, no new write takes a hold
// on it: a write that comes then is refused at once, even while a write from
// before still holds the record. Here the test itself holds the record as
// that write would, until it has seen the late write, so the give-back is
// still going on when the late write comes.
TEST_F(PadThreadTest, RecordBeingGivenBackRefusesNewWrites) {
    init();
    const int pad = live.add(v2UsbPad(u"usb", MAC_A), false);
    PadDevice* record = newUsbRecord(pad);
    ASSERT_NE(record, nullptr);
    const int32_t id = record->deviceId;
    PadDeviceIo earlier{};
    ASSERT_TRUE(padBeginDeviceIo(id, earlier));
    std::atomic<bool> givenBack{false};
    JoinedThread giveBack(
        [&] {
            padFreeDevice(record);
            givenBack.store(true);
        },
        [&] { padEndDeviceIo(earlier); });
    // The record is marked before its first cancel.
    ASSERT_TRUE(waitUntil(3s, [] { return live.counters.cancelAlls.load() > 0; })) << "no cancel came";
    const Bytes report(48, 0);
    const int32_t late = padWriteReport(id, report.data(), 48);  // the device takes writes at once
    EXPECT_EQ(late, PAD_E_NOT_FOUND);
    EXPECT_TRUE(live.written(pad).empty()) << "a write started on a record being given back";
    EXPECT_FALSE(givenBack.load()) << "the give-back did not wait for the write that held the record";
    padEndDeviceIo(earlier);
    giveBack.join();
    EXPECT_TRUE(givenBack.load());
}

// The host's own order at exit and at a device change: a rumble is queued
// and the port closed at once. The pad answers no write and never lets go of
// a cancelled one, and it takes a moment to take each write, so the writer
// marks the record as stuck only a little after the write's own bound.
// padClose waits for the writer to leave the pad, then sends nothing behind
// the stuck write: it ends within one write, and the stop writes nothing to
// the pad either. At real time, since the wait for the writer is the
// library's own and the fake does not scale it.
TEST_F(PadThreadTest, CloseRightAfterARumbleThatOutlivesItsCancelWaitsForOneWriteAndSendsNothingBehindIt) {
    constexpr uint32_t ACCEPT_MS = 200;
    const int bt = live.add(v2BluetoothPad(u"bt", MAC_A), true);
    live.setListed(bt, true);
    live.setPlugged(bt, true);
    init();
    const int32_t handle = padOpen(1, 0, 0, 0);
    ASSERT_TRUE(waitUntil(3s, [&] { return connected(handle); })) << "the pad never attached";
    std::this_thread::sleep_for(600ms);  // the reader's light re-sends are over
    live.change(bt, [](LiveDevice& d) {
        d.writes = WriteMode::NEVER_ANSWERS;
        d.cancelSettleMs = 600'000;  // let go of only at the end, by settleCancelled
        d.writeAcceptMs = ACCEPT_MS;
    });
    const size_t before = live.written(bt).size();
    const int offered = live.device(bt).writesOffered;
    const PadVibration v{40, 50};
    ASSERT_EQ(padSetVibration(handle, &v), 0);
    // Once the writer has handed the rumble over (earlier, the close would
    // take it out of the queue unwritten).
    ASSERT_TRUE(live.writesOffered(bt, offered + 1)) << "the writer never wrote to the pad";

    const auto start = std::chrono::steady_clock::now();
    ASSERT_EQ(padClose(handle), 0);
    const auto took = std::chrono::steady_clock::now() - start;
    const std::vector<Bytes> afterClose = live.written(bt);
    const auto stopStart = std::chrono::steady_clock::now();
    padTerminate();
    const auto stopTook = std::chrono::steady_clock::now() - stopStart;
    const size_t afterStop = live.written(bt).size();
    live.settleCancelled();
    EXPECT_EQ(padHeldIoCount(), 0) << "the block of the write let go at last is still held";
    EXPECT_EQ(afterClose.size(), before + 1) << "padClose wrote behind a write that outlived its cancel";
    EXPECT_EQ(lastMotors(afterClose), std::make_pair(50, 40)) << "the stuck write is not the rumble";
    EXPECT_EQ(afterStop, before + 1) << "the stop wrote behind a write that outlived its cancel";
    EXPECT_LE(toMs(took), toMs(std::chrono::milliseconds(PAD_WRITE_LONGEST_MS + ACCEPT_MS) + 500ms))
        << "padClose took longer than one write";
    EXPECT_LE(toMs(stopTook), toMs(std::chrono::milliseconds(PAD_ENGINE_STOP_LONGEST_MS)))
        << "the stop took longer than its stated bound";
}

// While a write that outlived its cancel is still out, the pad is sent
// nothing (each write would only wait its whole bound behind it). Once the
// device lets go of it and answers again, the pad is written again: a port
// opened anew gets its outputs, and a rumble reaches it.
TEST_F(PadThreadTest, PadIsWrittenAgainOnceItsStuckWriteLetsGo) {
    live.timeScale.store(TIME_SCALE);
    const int bt = live.add(v2BluetoothPad(u"bt", MAC_A), true);
    live.setListed(bt, true);
    live.setPlugged(bt, true);
    init();
    int32_t handle = padOpen(1, 0, 0, 0);
    ASSERT_TRUE(waitUntil(3s, [&] { return connected(handle); })) << "the pad never attached";
    std::this_thread::sleep_for(600ms);  // the reader's light re-sends are over
    live.change(bt, [](LiveDevice& d) {
        d.writes = WriteMode::NEVER_ANSWERS;
        d.cancelSettleMs = 600'000;  // until settleCancelled
    });
    const PadVibration first{40, 50};
    ASSERT_EQ(padSetVibration(handle, &first), 0);
    ASSERT_TRUE(live.writePending(bt)) << "the writer never wrote to the pad";
    ASSERT_TRUE(waitUntil(3s, [] { return padHeldIoCount() == 1; })) << "the rumble's write never outlived its cancel";
    const size_t stuckAt = live.written(bt).size();
    ASSERT_EQ(padClose(handle), 0);
    handle = padOpen(1, 0, 0, 0);
    ASSERT_GT(handle, 0);
    EXPECT_EQ(live.written(bt).size(), stuckAt) << "written while its stuck write was still out";

    ASSERT_EQ(padClose(handle), 0);
    live.setWrites(bt, WriteMode::DONE);
    live.settleCancelled();
    handle = padOpen(1, 0, 0, 0);
    ASSERT_GT(handle, 0);
    EXPECT_TRUE(anyPortOutputs(live.written(bt), stuckAt, 0x04)) << "the port's outputs never reached the pad";
    const PadVibration again{60, 70};
    ASSERT_EQ(padSetVibration(handle, &again), 0);
    EXPECT_TRUE(waitUntil(2s, [&] { return lastMotors(live.written(bt)) == std::make_pair(70, 60); }))
        << "the rumble never reached the pad";
    EXPECT_EQ(padHeldIoCount(), 0);
}

// A whole-state report built under the pad-table lock is written once the
// lock is released. If the pad's record is given back in between and another
// pad takes its id, the report is dropped rather than sent to that pad.
TEST_F(PadThreadTest, DeferredReportIsDroppedWhenItsRecordChangedHands) {
    init();
    const int a = live.add(v2UsbPad(u"usbA", MAC_A), false);
    const int b = live.add(v2UsbPad(u"usbB", MAC_B), false);
    const uint8_t firmware[PAD_FIRMWARE_INFO_SIZE] = {};
    auto attach = [&](int32_t id) {
        return padAttachDevice(id, PAD_VENDOR_ID, PAD_PRODUCT_V2_BASE, 0, nullptr, firmware, PAD_CONNECTION_USB,
                               nullptr, 0);
    };
    PadDevice* recordA = newUsbRecord(a);
    ASSERT_NE(recordA, nullptr);
    const int32_t id = recordA->deviceId;
    ASSERT_EQ(attach(id), 0);
    const size_t toA = live.written(a).size();
    ASSERT_EQ(toA, 1u) << "the attach's outputs";

    ASSERT_EQ(padLockPads(), 0);
    padApplyOutputs(padFindSlotByDevice(id));
    padUnlockPads();
    EXPECT_EQ(live.written(a).size(), toA) << "releasing the lock wrote";
    // Meanwhile A's reader ends and B is taken into the same record.
    PadDevice* recordB = nullptr;
    std::thread other([&] {
        padDetachDevice(id);
        padFreeDevice(recordA);
        recordB = newUsbRecord(b);
    });
    other.join();
    ASSERT_NE(recordB, nullptr);
    ASSERT_EQ(recordB->deviceId, id);
    padFlushDirectWrites();
    EXPECT_TRUE(live.written(b).empty()) << "A's lights reached B";
    EXPECT_EQ(live.written(a).size(), toA);

    // B's own deferred outputs reach it.
    ASSERT_EQ(attach(id), 0);
    EXPECT_EQ(live.written(b).size(), 1u);
    padDetachDevice(id);
    padFreeDevice(recordB);
}

// Discovery starts a pad's reader only as a listed thread: while the stop
// refuses new threads (its walk of the table has begun) no reader starts, and
// the record is given back so the pad is taken once threads are allowed.
TEST_F(PadThreadTest, DiscoveryStartsNoReaderTheStopWouldNotWaitFor) {
    init();
    padRefuseThreads(true);
    const int pad = live.add(v2UsbPad(u"usb", MAC_A), false);
    live.setListed(pad, true);
    live.setPlugged(pad, true);
    // The first scan passes pads by; each later one tries to take it.
    waitUntil(3s, [&] { return live.device(pad).openedAt.size() >= 3 || live.counters.threadsStarted.load() > 2; });
    ASSERT_EQ(live.counters.threadsStarted.load(), 2) << "a reader started that the stop would not wait for";
    ASSERT_GE(live.device(pad).openedAt.size(), 3u) << "discovery did not try the pad again";
    const int32_t handle = padOpen(1, 0, 0, 0);
    EXPECT_FALSE(connected(handle));
    padRefuseThreads(false);
    EXPECT_TRUE(waitUntil(3s, [&] { return connected(handle); })) << "the pad was not taken again";
}

// A report the writer is already writing to a pad goes out before a direct
// write to it: closing the port waits for the writer's write to end before
// the neutral report is written.
TEST_F(PadThreadTest, DirectWriteWaitsForTheWritersWriteToThePad) {
    // At full time: the writer's write stays out for a wired pad's whole
    // write time-out (1 s), so the close still meets it on a busy machine.
    const int pad = live.add(v2UsbPad(u"usb", MAC_A), false);
    live.setListed(pad, true);
    live.setPlugged(pad, true);
    init();
    const int32_t handle = padOpen(1, 0, 0, 0);
    ASSERT_TRUE(waitUntil(3s, [&] { return connected(handle); })) << "the pad never attached";
    live.setWrites(pad, WriteMode::NEVER_ANSWERS);
    const PadVibration v{9, 9};
    ASSERT_EQ(padSetVibration(handle, &v), 0);
    ASSERT_TRUE(live.writePending(pad)) << "the writer never wrote";
    ASSERT_EQ(padClose(handle), 0);
    const LiveDevice d = live.device(pad);
    int neutral = -1;
    for (size_t i = 0; i < d.written.size(); ++i) {
        if (d.written[i][1] == 0x8D) neutral = static_cast<int>(i);
    }
    ASSERT_GE(neutral, 0) << "no neutral report";
    EXPECT_EQ(d.pendingAtWrite[static_cast<size_t>(neutral)], 0)
        << "the neutral report was written while the writer's write was still out";
}

// A writer hammering a pad whose record is given back and taken again (with
// a new handle each time): every write either finds no record or runs whole
// on a handle that is open.
TEST_F(PadThreadTest, WritesRacingRecordsGivenBackAndRetakenNeverReachAClosedHandle) {
    init();
    const int pad = live.add(v2UsbPad(u"usb", MAC_A), false);
    std::atomic<bool> stop{false};
    std::atomic<int> written{0};
    std::atomic<int> attempts{0};
    const Bytes report(48, 0);
    JoinedThread writer(
        [&] {
            while (!stop.load()) {
                if (padWriteReport(1, report.data(), 48) == 48) ++written;
                ++attempts;
            }
        },
        [&] { stop.store(true); });
    for (int i = 0; i < 300; ++i) {
        PadDevice* record = newUsbRecord(pad);
        ASSERT_NE(record, nullptr);
        ASSERT_EQ(record->deviceId, 1);
        // The writer gets at least one try while the record is there.
        const int before = attempts.load();
        for (int k = 0; k < 1000 && attempts.load() < before + 2; ++k) std::this_thread::sleep_for(100us);
        padFreeDevice(record);
    }
    stop.store(true);
    writer.join();
    EXPECT_GT(written.load(), 0) << "the writer never met a record";
    // The fixture checks that no call reached a closed handle.
}


bool writerQueueWhole() {
    for (auto deadline = std::chrono::steady_clock::now() + 3s; std::chrono::steady_clock::now() < deadline;) {
        if (padWriterFreeCount() == PAD_WRITER_POOL_SIZE && padWriterQueuedCount() == 0) return true;
        std::this_thread::sleep_for(1ms);
    }
    return false;
}

TEST_F(PadThreadTest, PadsComeAndGoWhileTheGameRunsTheLibrary) {
    const int usbA = live.add(v2UsbPad(u"usbA", MAC_A), false);
    const int btB = live.add(v2BluetoothPad(u"btB", MAC_B), true);
    const int btC = live.add(v2BluetoothPad(u"btC", MAC_C), true);
    const int usbC = live.add(v2UsbPad(u"usbC", MAC_C), false);  // C's cable
    const int usbD = live.add(v2UsbPad(u"usbD", MAC_D), false);  // its writes fail
    const int all[] = {usbA, btB, btC, usbC, usbD};
    // What each pad got, through all of its paths.
    auto pads = [&] {
        return std::vector<std::vector<Bytes>>{live.written({usbA}), live.written({btB}), live.written({btC, usbC}),
                                               live.written({usbD})};
    };
    live.setWrites(usbD, WriteMode::FAIL);
    uint32_t rumble = 0;
    // Handles live until padClose, across padTerminate and padInit.
    int32_t handles[PAD_PORT_COUNT + 1] = {};

    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        for (int d : {usbA, btB, btC, usbD}) {
            live.setListed(d, true);
            live.setPlugged(d, true);
        }
        live.setListed(usbC, false);
        live.setPlugged(usbC, true);
        live.setWrites(btC, WriteMode::DONE);
        const size_t toCable = live.written(usbC).size();
        init();

        // The world: C's cable is plugged in (and C stops answering over the
        // air, which ends its probe), A is pulled out once the game's rumble
        // has reached it and, once the library has let go of it, plugged back.
        // On a slow machine the library takes the pads late: each step waits
        // for it (within a bound), and the game runs until the world is done.
        LiveClock::time_point replugged{};
        std::atomic<bool> worldDone{false};
        const size_t rumblesToA = rumbles(live.written({usbA})).size();
        JoinedThread world([&] {
            std::this_thread::sleep_for(700ms);
            live.setWrites(btC, WriteMode::FAIL);
            live.setListed(usbC, true);
            std::this_thread::sleep_for(200ms);
            waitUntil(5s, [&] { return rumbles(live.written({usbA})).size() > rumblesToA; });
            const size_t closes = live.device(usbA).closedAt.size();
            live.setPlugged(usbA, false);
            live.setListed(usbA, false);
            std::this_thread::sleep_for(400ms);
            waitUntil(5s, [&] { return live.device(usbA).closedAt.size() > closes; });
            replugged = LiveClock::now();
            live.setPlugged(usbA, true);
            live.setListed(usbA, true);
            worldDone.store(true);
        });

        // The game.
        const auto end = std::chrono::steady_clock::now() + 1800ms;
        for (int i = 0; std::chrono::steady_clock::now() < end || !worldDone.load(); ++i) {
            for (int port = 1; port <= PAD_PORT_COUNT; ++port) {
                int32_t& h = handles[port];
                if (h <= 0) h = padOpen(port, 0, 0, 0);
                ASSERT_GT(h, 0);
                PadState state{};
                ASSERT_EQ(padReadState(h, &state), 0);
                ++rumble;
                const PadVibration v{static_cast<uint8_t>(rumble), static_cast<uint8_t>((rumble >> 8) + 1)};
                ASSERT_EQ(padSetVibration(h, &v), 0);
                if (i % 7 == port) {
                    ASSERT_EQ(padSetVibrationMode(h, 1 + i % 3), 0);
                }
                if (i % 11 == port) {
                    ASSERT_EQ(padClose(h), 0);
                    h = 0;
                }
            }
            std::this_thread::sleep_for(5ms);
        }
        world.join();

        // Every port open, and the world settled: A taken again since it came
        // back and C on its cable. A pad the library does not hold when its
        // port closes gets no neutral report: its motors-off comes with its
        // next attach, which on a slow machine can be after the game stopped.
        for (int port = 1; port <= PAD_PORT_COUNT; ++port) {
            if (handles[port] <= 0) handles[port] = padOpen(port, 0, 0, 0);
        }
        const bool settled = waitUntil(5s, [&] {
            const LiveDevice a = live.device(usbA);
            if (a.openedAt.empty() || a.openedAt.back() < replugged) return false;
            if (live.written(usbC).size() == toCable) return false;
            for (int port = 1; port <= PAD_PORT_COUNT; ++port) {
                if (!connected(handles[port])) return false;
            }
            return true;
        });
        EXPECT_TRUE(settled) << "A was not taken again, C never reached its cable, or a port has no pad";

        // Every port closed: motors off is the last word to every pad, and
        // the writer's queue has all its nodes back.
        for (int port = 1; port <= PAD_PORT_COUNT; ++port) {
            for (int k = 0; k < 2; ++k) {  // one queued, one waiting behind it
                ++rumble;
                const PadVibration v{static_cast<uint8_t>(rumble), static_cast<uint8_t>((rumble >> 8) + 1)};
                ASSERT_EQ(padSetVibration(handles[port], &v), 0);
            }
            ASSERT_EQ(padClose(handles[port]), 0);
            handles[port] = 0;
        }
        // The writer has written everything queued once every node is back.
        EXPECT_TRUE(writerQueueWhole()) << "writer nodes lost";
        const std::vector<std::vector<Bytes>> got = pads();
        for (size_t k = 0; k < got.size(); ++k) {
            SCOPED_TRACE("pad " + std::to_string(k));
            const std::pair<int, int> motors = lastMotors(got[k]);
            EXPECT_TRUE(motors.first <= 0 && motors.second <= 0) << "rumble after the port closed";
        }

        // Rumble again and terminate mid-stream.
        // Ports 1 and 2 stay open across the terminate.
        for (int port = 1; port <= 2; ++port) {
            handles[port] = padOpen(port, 0, 0, 0);
            ASSERT_GT(handles[port], 0);
            ++rumble;
            const PadVibration v{static_cast<uint8_t>(rumble), static_cast<uint8_t>((rumble >> 8) + 1)};
            ASSERT_EQ(padSetVibration(handles[port], &v), 0);
        }
        padTerminate();
        const std::vector<std::vector<Bytes>> atTerminate = pads();
        std::this_thread::sleep_for(50ms);
        const std::vector<std::vector<Bytes>> later = pads();
        for (size_t k = 0; k < later.size(); ++k) {
            SCOPED_TRACE("pad " + std::to_string(k));
            EXPECT_EQ(later[k].size(), atTerminate[k].size()) << "written after padTerminate";
            const std::pair<int, int> motors = lastMotors(later[k]);
            EXPECT_TRUE(motors.first <= 0 && motors.second <= 0) << "rumble after the neutral report";
        }
        EXPECT_EQ(live.counters.handlesOpen.load(), 0) << "device handles left open";
        for (const PadDevice& d : padDevices) EXPECT_EQ(d.path, nullptr) << "a record outlived padTerminate";
    }

    for (int d : all) {
        for (const auto& [value, count] : rumbles(live.written({d}))) {
            EXPECT_EQ(count, 1) << "device " << d << " got rumble " << value.first << "," << value.second
                                << " more than once";
        }
    }
    EXPECT_GT(rumbles(live.written({usbA})).size(), 0u) << "the stream never reached a pad";
}

}  // namespace
}  // namespace vesk::test
