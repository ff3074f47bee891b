/*
 * Sets up the scripted HID side and the counting allocator that every pad output test runs
 * against. The HID call table maps each device handle to a FakeHidDevice entry in the global
 * fakeHid. It records what the library writes and returns whatever outcome the test scripted on
 * that entry; every event is one shared address, tracked only by an open count. SetUp clears both
 * globals, the device table and the slots, installs the call tables and hooks, builds the writer
 * queue and starts the engine. TearDown unwinds in reverse and checks that every block, event and
 * preparsed handle came back. Tests add devices with addDevice, put them in slots with attach and
 * drain the queue with runWriter.
 */
#include "tests/input/pad_output_fixture.h"

#include <cstdlib>
#include <cstring>

#include "input/pad/pad_library.h"
#include "input/pad/pad_slots.h"
#include "input/pad/pad_system.h"
#include "input/pad/pad_writer.h"

namespace vesk::test {

// Globals, because the call-table lambdas capture nothing and still have to reach the scripted
// state; SetUp resets both before each test.
FakeHid fakeHid;
AllocCounter allocs;

namespace {

// Device handles are addresses of fakeHid.devices entries (set by addDevice), and the preparsed
// pointer is the handle itself, so this one cast serves both kinds.
FakeHidDevice* device(void* handle) { return static_cast<FakeHidDevice*>(handle); }

// Thread handles from FAKE_SYSTEM use the same address, and closeHandle compares against it so
// that closing a device handle changes nothing.
char eventTokens[1];  // events are this address; device handles are fakeHid's

// Built once by an immediately invoked lambda so the table can stay const and be installed by
// address in SetUp.
const HidCalls FAKE_HID_CALLS = [] {
    HidCalls c{};
    c.closeHandle = [](void* h) {
        // Only events are counted, so eventsOpen returns to zero only when every event createEvent
        // handed out has been closed.
        if (h == eventTokens) --fakeHid.eventsOpen;
    };
    c.getPreparsedData = [](void* h, void** preparsed) {
        if (device(h)->preparsedFails) return false;
        // The preparsed pointer is the device handle, which lets getCaps find the device and its
        // scripted caps from it.
        ++fakeHid.preparsedOpen;
        *preparsed = h;
        return true;
    };
    c.freePreparsedData = [](void*) { --fakeHid.preparsedOpen; };
    c.getCaps = [](void* preparsed, HidCaps* caps) {
        if (device(preparsed)->capsFails) return false;
        *caps = device(preparsed)->caps;
        return true;
    };
    c.setFeature = [](void* h, void* r, uint32_t length) {
        auto* bytes = static_cast<uint8_t*>(r);
        // The bytes are recorded before the scripted result is returned, so a failing setFeature
        // still shows the report that was attempted.
        device(h)->features.emplace_back(bytes, bytes + length);
        return !device(h)->setFeatureFails;
    };
    c.createEvent = []() -> void* {
        if (fakeHid.eventFails) return nullptr;
        ++fakeHid.eventsOpen;
        return eventTokens;
    };
    c.writeFile = [](void* h, const void* buffer, uint32_t size, HidOverlapped* overlapped) {
        EXPECT_EQ(overlapped->event, eventTokens);
        auto* bytes = static_cast<const uint8_t*>(buffer);
        // Recorded before the outcome is chosen, so failed and pending writes also appear in
        // writes.
        device(h)->writes.emplace_back(bytes, bytes + size);
        if (device(h)->duringWrite) device(h)->duringWrite();
        // A pending write leaves its status pending and keeps the overlapped and buffer addresses,
        // so a test can later finish it by clearing internal, or write into the buffer while the
        // library must still hold it.
        if (device(h)->writeIo == HidIo::PENDING) {
            overlapped->internal = HID_STATUS_PENDING;
            device(h)->lastOverlapped = overlapped;
            device(h)->lastBuffer = const_cast<uint8_t*>(bytes);
        }
        return device(h)->writeIo;
    };
    // Each wait logs its timeout; with pendingCompletes the status is cleared to zero and the wait
    // succeeds, otherwise the status stays pending and the wait fails.
    c.getOverlappedResultEx = [](void* h, HidOverlapped* overlapped, uint32_t*, uint32_t timeoutMs) {
        device(h)->waitTimeouts.push_back(timeoutMs);
        if (device(h)->pendingCompletes) overlapped->internal = 0;
        return device(h)->pendingCompletes;
    };
    c.cancelIo = [](void* h, HidOverlapped* overlapped) {
        ++device(h)->cancels;
        // Only a successful cancel changes the status; a failed one leaves the write pending for
        // the test to finish.
        if (device(h)->cancelSucceeds && overlapped) overlapped->internal = 0xC0000120;  // cancelled
        return device(h)->cancelSucceeds;
    };
    return c;
}();

// Threads are never run: the writer is driven by the test.
const PadSystemCalls FAKE_SYSTEM = [] {
    PadSystemCalls s{};
    // A non-null handle makes thread creation look successful, while the body is never called.
    s.startThread = [](PadThreadBody, void*) -> PadThreadHandle { return eventTokens; };
    s.waitThread = [](PadThreadHandle, uint32_t) { return true; };
    s.terminateThread = [](PadThreadHandle) {};
    s.closeThread = [](PadThreadHandle) {};
    s.raiseThreadPriority = [] {};
    s.timerMinPeriod = [](uint32_t* p) {
        *p = 1;
        return true;
    };
    s.beginTimerPeriod = [](uint32_t) {};
    s.endTimerPeriod = [](uint32_t) {};
    // Time stands at zero and sleep returns at once, so nothing in the library waits on real time.
    s.timeMs = [] { return uint32_t(0); };
    s.sleepMs = [](uint32_t) {};
    return s;
}();

// failAfter counts down successful allocations: with failAfter 1 the first call succeeds and sets
// it to 0, and every later call fails until a test sets it back to -1.
void* countingAlloc(uint64_t size) {
    if (allocs.failAfter == 0) return nullptr;
    if (allocs.failAfter > 0) --allocs.failAfter;
    ++allocs.live;
    ++allocs.total;
    allocs.last = std::malloc(size);
    return allocs.last;
}

void countingFree(void* p) {
    // Freeing null is not counted, matching std::free, which does nothing for null.
    if (p != nullptr) --allocs.live;
    std::free(p);
}

}  // namespace

// The globals are cleared first so the counts start at zero, and the hooks go in before the writer
// queue and engine are built so anything those allocate passes through countingAlloc.
void PadOutputTest::SetUp() {
    fakeHid = FakeHid{};
    allocs = AllocCounter{};
    // Zeroed paths make padDeviceById find no record until addDevice sets one.
    std::memset(padDevices, 0, sizeof padDevices);
    padResetSlots();
    setHidCalls(&FAKE_HID_CALLS);
    setPadSystem(&FAKE_SYSTEM);
    padSetAllocHook(countingAlloc);
    padSetFreeHook(countingFree);
    // The queue exists before the engine starts, as the real writer thread
    // would have made it.
    padWriterSetUp();
    ASSERT_TRUE(padEngineStart());
}

void PadOutputTest::TearDown() {
    // Drop what is still queued while the counting hooks are in place (the
    // engine stop forgets them).
    padWriterRunning.store(0);
    padWriterTearDown();
    padEngineStop();
    EXPECT_EQ(allocs.live, 0) << "blocks leaked";
    EXPECT_EQ(fakeHid.eventsOpen, 0) << "events left open";
    EXPECT_EQ(fakeHid.preparsedOpen, 0) << "preparsed data not freed";
}

// Rewrites both the record and its fake device, so calling it again for the same id gives empty
// logs and cleared failure flags. The caps take input, output and feature lengths in that order.
FakeHidDevice& PadOutputTest::addDevice(int32_t id, uint16_t productId, uint16_t outputLength,
                                        uint16_t inputLength, uint16_t featureLength, uint16_t vendorId,
                                        int32_t version) {
    // Static because each record keeps only the pointer; any non-null path makes padDeviceById
    // accept the record.
    static char16_t path[] = u"\\\\?\\hid#fake";
    PadDevice& d = padDevices[id - 1];
    d.path = path;
    d.deviceId = id;
    d.handle = &fakeHid.devices[id - 1];
    d.vendorId = vendorId;
    d.productId = productId;
    d.version = version;
    FakeHidDevice& h = fakeHid.devices[id - 1];
    h = FakeHidDevice{};
    h.caps = HidCaps{inputLength, outputLength, featureLength, 0};
    return h;
}

// Copies the ids from the device record, so addDevice must come first. Port 1 gives apiHandle
// 0x101 and port 0 gives 0, a slot with no open port.
PadSlot& PadOutputTest::attach(int slot, int32_t deviceId, int32_t port, int32_t connectionType) {
    PadSlot& s = padSlots[slot];
    const PadDevice& d = padDevices[deviceId - 1];
    s.connected = 1;
    s.deviceId = deviceId;
    s.vendorId = d.vendorId;
    s.productId = d.productId;
    s.version = d.version;
    s.connectionType = connectionType;
    s.port = port;
    s.apiHandle = port > 0 ? port + 0x100 : 0;
    s.vibrationMode = 1;
    return s;
}

// ASSERT_TRUE returns from runWriter at the first failed step, so a writer that cannot step ends
// the loop instead of spinning.
void PadOutputTest::runWriter() {
    while (padWriterSemaphoreCount() > 0) ASSERT_TRUE(padWriterStep());
}

// r.at throws for an index past length, so a wrong expectation fails instead of writing out of
// bounds; report(48, {{0, 0x02}}) is 48 bytes with only the first set.
Bytes report(size_t length, std::initializer_list<std::pair<int, uint8_t>> set) {
    Bytes r(length, 0);
    for (auto [at, value] : set) r.at(at) = value;
    return r;
}

}  // namespace vesk::test
