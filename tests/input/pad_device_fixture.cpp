/*
 * Provides the fixture under the pad-library tests: fake HID and system call tables whose state
 * lives in the global world, plus builders for scripted devices and reports. A FakeDevice holds a
 * device's caps, value caps, feature reports keyed by report id, and a queue of reads. An open
 * handle maps back to its index in world.devices. SetUp resets the world and the library's global
 * tables, installs the fakes and starts the library with its threads recorded but not run;
 * runThreads runs them on demand. TearDown frees whatever is left and fails the test if any
 * counted allocation, handle, event, set or preparsed block is still open.
 */
#include "tests/input/pad_device_fixture.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "input/pad/pad_crc.h"
#include "input/pad/pad_library.h"
#include "input/pad/pad_slots.h"
#include "input/pad/pad_writer.h"

namespace vesk::test {

// The fake tables are captureless lambdas, so all fake state sits in these globals, which SetUp
// replaces with fresh values before each test.
FakeWorld world;
AllocCounter allocs;

namespace {

// Only the addresses of these tokens are used, as the single event handle and device-set handle;
// closeHandle recognises an event by comparing against &eventToken.
char eventToken;
char setToken;

// Resolves an open handle to its device. An unknown or already closed handle fails the test and
// yields null, and every caller treats null as a failed call.
FakeDevice* deviceOf(void* handle) {
    auto it = world.openHandles.find(handle);
    if (it == world.openHandles.end()) {
        ADD_FAILURE() << "call on a handle that is not open";
        return nullptr;
    }
    return &world.devices[static_cast<size_t>(it->second)];
}

// Enumeration indexes count listed devices only, so index 1 is the second listed device even when
// an unlisted one sits between them.
std::vector<int> listed() {
    std::vector<int> out;
    for (size_t i = 0; i < world.devices.size(); ++i) {
        if (world.devices[i].listed) out.push_back(static_cast<int>(i));
    }
    return out;
}

// The list is rebuilt on every call; an index past the end returns null, which ends enumeration.
FakeDevice* listedAt(uint32_t index) {
    const std::vector<int> l = listed();
    return index < l.size() ? &world.devices[static_cast<size_t>(l[index])] : nullptr;
}

const HidCalls FAKE_HID = [] {
    HidCalls c{};
    c.getHidGuid = [](HidGuid* g) { *g = HidGuid{0x4D1E55B2, 0xF16F, 0x11CF, {0x88, 0xCB, 0, 0x11, 0x11, 0, 0, 0x30}}; };
    c.getClassDevs = [](const HidGuid*) -> void* {
        ++world.setsOpen;
        return &setToken;
    };
    // The interface index is kept in reserved so that getInterfaceDetail can find the same device
    // again.
    c.enumDeviceInterfaces = [](void* set, const HidGuid*, uint32_t index, HidInterfaceData* data) {
        EXPECT_EQ(set, &setToken);
        EXPECT_EQ(data->cbSize, 32u);
        data->reserved = index;  // where the fake finds the interface again
        return listedAt(index) != nullptr;
    };
    // The size is the path offset plus the UTF-16 path and its terminator; a 7-character path adds
    // 16 bytes. A null or too-small buffer gets only the required size and false, so callers must
    // query first and then fill.
    c.getInterfaceDetail = [](void*, HidInterfaceData* data, void* detail, uint32_t size, uint32_t* required) {
        FakeDevice* d = listedAt(static_cast<uint32_t>(data->reserved));
        if (!d) return false;
        const uint32_t bytes = HID_DETAIL_PATH_OFFSET + static_cast<uint32_t>((d->path.size() + 1) * 2);
        if (required) *required = bytes;
        if (!detail || size < bytes) return false;
        uint32_t cbSize = 0;
        std::memcpy(&cbSize, detail, 4);
        EXPECT_EQ(cbSize, HID_DETAIL_CB_SIZE);
        std::memcpy(static_cast<uint8_t*>(detail) + HID_DETAIL_PATH_OFFSET, d->path.c_str(), bytes - 4);
        return true;
    };
    c.enumDeviceInfo = [](void*, uint32_t index, HidDevInfoData* data) {
        if (!listedAt(index)) return false;
        data->devInst = index;
        return true;
    };
    // Only the container id property is expected. A device with an empty containerId reports
    // failure; otherwise the required size is reported in full and up to size bytes are copied.
    c.getDeviceProperty = [](void*, HidDevInfoData* data, uint32_t property, uint8_t* buffer, uint32_t size,
                             uint32_t* required) {
        EXPECT_EQ(property, HID_PROPERTY_BASE_CONTAINER_ID);
        FakeDevice* d = listedAt(data->devInst);
        if (!d || d->containerId.empty()) return false;
        const uint32_t bytes = static_cast<uint32_t>((d->containerId.size() + 1) * 2);
        *required = bytes;
        std::memcpy(buffer, d->containerId.c_str(), std::min(bytes, size));
        return true;
    };
    c.destroyDeviceInfoList = [](void* set) {
        EXPECT_EQ(set, &setToken);
        --world.setsOpen;
    };
    // Only listed devices with an exact path match open, and a failed open still counts in opens.
    // Handles come from a counter times 16, so each open yields a new value.
    c.openDevice = [](const char16_t* path) -> void* {
        for (size_t i = 0; i < world.devices.size(); ++i) {
            FakeDevice& d = world.devices[i];
            if (!d.listed || d.path != path) continue;
            ++d.opens;
            if (d.openFails) return nullptr;
            void* h = reinterpret_cast<void*>(static_cast<uintptr_t>(world.nextHandle++) * 16);
            world.openHandles[h] = static_cast<int>(i);
            return h;
        }
        return nullptr;
    };
    // Closing a handle that is not open counts as a handle error, which TearDown requires to be
    // zero; this catches double closes.
    c.closeHandle = [](void* h) {
        if (h == &eventToken) {
            --world.eventsOpen;
        } else if (world.openHandles.erase(h) == 0) {
            ++world.handleErrors;
        }
    };
    c.getAttributes = [](void* h, HidAttributes* a) {
        FakeDevice* d = deviceOf(h);
        if (!d || d->attributesFail) return false;
        a->vendorId = d->vendorId;
        a->productId = d->productId;
        a->versionNumber = d->bcdVersion;
        return true;
    };
    // Each string query writes the same two UTF-16 characters and fails for buffers under 4 bytes.
    auto str = [](void* h, void* buffer, uint32_t bytes) {
        FakeDevice* d = deviceOf(h);
        if (!d || bytes < 4) return false;
        std::memcpy(buffer, u"FK", 4);
        return true;
    };
    c.getManufacturerString = str;
    c.getProductString = str;
    c.getSerialNumberString = str;
    // The preparsed pointer is the FakeDevice itself, which lets getCaps and getFeatureValueCaps
    // cast it back.
    c.getPreparsedData = [](void* h, void** preparsed) {
        FakeDevice* d = deviceOf(h);
        if (!d || d->preparsedFails) return false;
        ++world.preparsedOpen;
        *preparsed = d;
        return true;
    };
    c.freePreparsedData = [](void*) { --world.preparsedOpen; };
    // The value-cap count is taken from valueCaps rather than caps, so a case that erases value
    // caps changes the reported count too.
    c.getCaps = [](void* preparsed, HidCaps* caps) {
        const auto* d = static_cast<FakeDevice*>(preparsed);
        *caps = d->caps;
        caps->numberFeatureValueCaps = static_cast<uint16_t>(d->valueCaps.size());
        return true;
    };
    // Copies at most the caller's capacity and writes back the number actually copied.
    c.getFeatureValueCaps = [](void* preparsed, HidValueCaps* caps, uint16_t* count) {
        const auto* d = static_cast<FakeDevice*>(preparsed);
        const size_t n = std::min<size_t>(*count, d->valueCaps.size());
        std::copy_n(d->valueCaps.begin(), n, caps);
        *count = static_cast<uint16_t>(n);
        return true;
    };
    // The first byte of the caller's buffer selects the scripted report. A missing id fails; a
    // stored report shorter than length leaves the rest of the buffer untouched.
    c.getFeature = [](void* h, void* report, uint32_t length) {
        FakeDevice* d = deviceOf(h);
        auto* bytes = static_cast<uint8_t*>(report);
        if (!d) return false;
        auto it = d->features.find(bytes[0]);
        if (it == d->features.end()) return false;
        std::memcpy(bytes, it->second.data(), std::min<size_t>(length, it->second.size()));
        return true;
    };
    // Each sent report is recorded whole, which the tests compare against ADAPTER_COMMAND.
    c.setFeature = [](void* h, void* report, uint32_t length) {
        FakeDevice* d = deviceOf(h);
        if (!d) return false;
        auto* bytes = static_cast<uint8_t*>(report);
        d->setFeatures.emplace_back(bytes, bytes + length);
        return true;
    };
    c.createEvent = []() -> void* {
        ++world.eventsOpen;
        return &eventToken;
    };
    // An empty queue fails the read, which the library treats as an unplugged device. A timeout
    // entry returns PENDING. Otherwise the clock moves forward to atMs but never back, and the
    // data is truncated to size; an empty entry completes with 0 bytes.
    c.readFile = [](void* h, void* buffer, uint32_t size, uint32_t* received, HidOverlapped* o) {
        FakeDevice* d = deviceOf(h);
        if (!d || d->reads.empty()) return HidIo::FAILED;  // unplugged
        ScriptedRead r = d->reads.front();
        d->reads.pop_front();
        if (r.timeout) {
            o->internal = HID_STATUS_PENDING;
            return HidIo::PENDING;
        }
        world.nowMs = std::max(world.nowMs, r.atMs);
        const uint32_t n = std::min<uint32_t>(size, static_cast<uint32_t>(r.bytes.size()));
        if (n > 0) std::memcpy(buffer, r.bytes.data(), n);
        *received = n;
        return HidIo::DONE;
    };
    // writesBeforeFailure at 0 fails every write. A positive value counts down to that point, and
    // a negative value is never decremented, so writes never fail.
    c.writeFile = [](void* h, const void* buffer, uint32_t size, HidOverlapped*) {
        FakeDevice* d = deviceOf(h);
        if (!d || d->writesBeforeFailure == 0) return HidIo::FAILED;
        if (d->writesBeforeFailure > 0) --d->writesBeforeFailure;
        auto* bytes = static_cast<const uint8_t*>(buffer);
        d->writes.emplace_back(bytes, bytes + size);
        return HidIo::DONE;
    };
    // Records each wait and advances the clock by its timeout, except for an endless wait. It
    // always returns false, so a pending read never completes.
    c.getOverlappedResultEx = [](void* h, HidOverlapped*, uint32_t*, uint32_t timeoutMs) {
        if (FakeDevice* d = deviceOf(h)) d->readWaits.push_back(timeoutMs);
        world.nowMs += timeoutMs == HID_WAIT_FOREVER ? 0 : timeoutMs;
        return false;
    };
    c.cancelIo = [](void*, HidOverlapped* o) {
        if (o) o->internal = 0xC0000120;  // cancelled
        return true;
    };
    return c;
}();

const PadSystemCalls FAKE_SYSTEM = [] {
    PadSystemCalls s{};
    // Threads are only recorded, with handles 0x1001, 0x1002 and so on; runThreads executes them
    // later. threadStartFails makes the start return null.
    s.startThread = [](PadThreadBody body, void* argument) -> PadThreadHandle {
        if (world.threadStartFails) return nullptr;
        world.threads.push_back({body, argument, false});
        return reinterpret_cast<PadThreadHandle>(static_cast<uintptr_t>(0x1000 + world.threads.size()));
    };
    s.waitThread = [](PadThreadHandle, uint32_t) { return true; };
    s.terminateThread = [](PadThreadHandle) {};
    s.closeThread = [](PadThreadHandle thread) { world.closedThreads.push_back(thread); };
    s.raiseThreadPriority = [] {};
    s.timerMinPeriod = [](uint32_t* p) {
        *p = 1;
        return true;
    };
    s.beginTimerPeriod = [](uint32_t) { ++world.timerRaises; };
    s.endTimerPeriod = [](uint32_t) {};
    s.timeMs = [] { return world.nowMs; };
    // Each sleep is recorded and advances the clock by its length, which is what tests such as the
    // {2, 2} sleep check compare.
    s.sleepMs = [](uint32_t ms) {
        world.sleeps.push_back(ms);
        world.nowMs += ms;
    };
    return s;
}();

// failAfter of 0 refuses every allocation, a positive value allows that many more, and a negative
// value never runs out. live counts the blocks still held.
void* countingAlloc(uint64_t size) {
    if (allocs.failAfter == 0) return nullptr;
    if (allocs.failAfter > 0) --allocs.failAfter;
    ++allocs.live;
    return std::malloc(size);
}

// A null pointer leaves the live count unchanged.
void countingFree(void* p) {
    if (p) --allocs.live;
    std::free(p);
}

// Little-endian: 8192 is written as 0x00, 0x20.
void putU16(Bytes& b, size_t at, uint16_t v) {
    b[at] = static_cast<uint8_t>(v);
    b[at + 1] = static_cast<uint8_t>(v >> 8);
}

void putU32(Bytes& b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + static_cast<size_t>(i)] = static_cast<uint8_t>(v >> (8 * i));
}

Bytes report(uint8_t id, size_t length) {
    Bytes b(length, 0);
    b[0] = id;
    return b;
}

// take() reads bytes 6 down to 1 to rebuild the MAC in its original order.
Bytes macReport(uint8_t id, size_t length, const uint8_t mac[6]) {
    Bytes b = report(id, length);
    for (int i = 0; i < 6; ++i) b[static_cast<size_t>(1 + i)] = mac[5 - i];  // least significant first
    return b;
}

// Gyro bias 0, plus 8192, minus -8192, speeds 2000, accelerometer +-8192.
Bytes calibrationReport(uint8_t id, size_t length, bool bluetoothOrder) {
    // Example for i = 1: the Bluetooth order puts plus at byte 9 and minus at byte 15, while the
    // other order puts plus at 11 and minus at 13. Accelerometer pairs fill bytes 23 to 34 in both
    // orders.
    Bytes b = report(id, length);
    for (size_t i = 0; i < 3; ++i) {
        putU16(b, bluetoothOrder ? 7 + 2 * i : 7 + 4 * i, 8192);
        putU16(b, bluetoothOrder ? 13 + 2 * i : 9 + 4 * i, static_cast<uint16_t>(-8192));
        putU16(b, 23 + 4 * i, 8192);
        putU16(b, 25 + 4 * i, static_cast<uint16_t>(-8192));
    }
    putU16(b, 19, 2000);
    putU16(b, 21, 2000);
    return b;
}

// padStoreCrc32 is run over the whole buffer, so it must be called after every other byte is
// final.
void withCrc(Bytes& b, uint8_t prefix) { padStoreCrc32(prefix, b.data(), static_cast<int32_t>(b.size())); }

}  // namespace

HidValueCaps valueCap(uint16_t usagePage, uint16_t usage, uint16_t reportCount, uint8_t reportId) {
    HidValueCaps c{};
    c.usagePage = usagePage;
    c.usage = usage;
    c.reportCount = reportCount;
    c.reportId = reportId;
    return c;
}

// The feature report length is 64 for PAD_PRODUCT_V2_PRO and 48 otherwise; firmware is stored
// little-endian at bytes 28 to 31.
FakeDevice v2UsbPad(const std::u16string& path, const uint8_t mac[6], uint16_t productId) {
    FakeDevice d;
    d.path = path;
    d.productId = productId;
    d.caps = {64, static_cast<uint16_t>(productId == PAD_PRODUCT_V2_PRO ? 64 : 48), 64, 0};
    d.valueCaps = {valueCap(0xFF00, 0x2D, 2, 0x85), valueCap(0xFF00, 0x26, 63, 0x20),
                   valueCap(0xFF00, 0x33, 40, 0x05)};
    d.features[0x09] = macReport(0x09, 20, mac);
    Bytes firmware = report(0x20, 64);
    putU32(firmware, 28, 0x1003E);
    d.features[0x20] = firmware;
    d.features[0x05] = calibrationReport(0x05, 41, false);
    return d;
}

// Built on the USB pad, then given Bluetooth caps and a single value cap. The firmware and
// calibration reports get a CRC, and calibration uses the Bluetooth order, so a CRC taken before
// the reorder would be wrong.
FakeDevice v2BluetoothPad(const std::u16string& path, const uint8_t mac[6]) {
    FakeDevice d = v2UsbPad(path, mac);
    d.caps = {78, 78, 64, 0};
    d.valueCaps = {valueCap(0xFF80, 0x33, 40, 0x05)};
    withCrc(d.features[0x20], PAD_CRC_PREFIX_FEATURE_GET);
    d.features[0x05] = calibrationReport(0x05, 41, true);
    withCrc(d.features[0x05], PAD_CRC_PREFIX_FEATURE_GET);
    return d;
}

// The firmware argument lands little-endian at bytes 35 and 36 of report 0xA3.
FakeDevice v1UsbPad(const std::u16string& path, const uint8_t mac[6], uint16_t firmware) {
    FakeDevice d;
    d.path = path;
    d.productId = PAD_PRODUCT_V1_SECOND;
    d.caps = {64, 32, 64, 0};
    d.valueCaps = {valueCap(0xFF80, 0x43, 48, 0xA3)};
    d.features[0x12] = macReport(0x12, 16, mac);
    Bytes info = report(0xA3, 49);
    putU16(info, 35, firmware);
    d.features[0xA3] = info;
    d.features[0x02] = calibrationReport(0x02, 37, false);
    return d;
}

// Value cap index 3 is the 0x12 one that the "missing 0x12 marker" case erases by position, so the
// order of this list matters. Report 0xE1 must exist for start-up to succeed.
FakeDevice adapterDevice(const std::u16string& path) {
    FakeDevice d;
    d.path = path;
    d.productId = PAD_PRODUCT_ADAPTER;
    d.caps = {64, 32, 64, 0};
    d.valueCaps = {valueCap(0xFF80, 0x43, 48, 0xA3), valueCap(0xFF00, 0x24, 36, 0x02),
                   valueCap(0xFF80, 0x57, 48, 0xE1), valueCap(0xFF02, 0x21, 15, 0x12),
                   valueCap(0xFF80, 0x57, 4, 0xE3),  valueCap(0xFF80, 0x57, 16, 0x70)};
    d.features[0xE1] = report(0xE1, 49);
    return d;
}

// A device with a different vendor and product id, used where the library should pass a device by.
FakeDevice otherDevice(const std::u16string& path) {
    FakeDevice d;
    d.path = path;
    d.vendorId = 0x046D;
    d.productId = 0xC077;
    return d;
}

// leftX sits at byte 1 and the flag at byte 10 of a 64-byte report.
Bytes v2UsbReport(uint8_t leftX, bool ps) {
    Bytes b = report(0x01, 64);
    b[1] = leftX;
    if (ps) b[10] = 0x01;
    return b;
}

// The 78-byte layout shifts both fields one byte later than the USB one, and the CRC is stored
// last, after they are set.
Bytes v2BluetoothReport(uint8_t leftX, bool ps, uint8_t id) {
    Bytes b = report(id, 78);
    b[2] = leftX;
    if (ps) b[11] = 0x01;
    withCrc(b, PAD_CRC_PREFIX_INPUT);
    return b;
}

// noPad sets byte 31 to 0x04, which the adapter thread reads as no pad being connected.
Bytes v1Report(uint8_t leftX, bool noPad) {
    Bytes b = report(0x01, 64);
    b[1] = leftX;
    if (noPad) b[31] = 0x04;
    return b;
}

// Joins reports into one buffer so a single scripted read can deliver a batch.
Bytes concat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

// The world and allocation counters are reset before the library's global tables are zeroed and
// the fakes installed, so nothing from an earlier test is seen by startLibrary.
void PadDeviceTest::SetUp() {
    world = FakeWorld{};
    allocs = AllocCounter{};
    std::memset(static_cast<void*>(padDevices), 0, sizeof padDevices);
    std::memset(padThreads, 0, sizeof padThreads);
    std::memset(static_cast<void*>(padAltPathsV1), 0, sizeof padAltPathsV1);
    std::memset(static_cast<void*>(padAltPathsV2), 0, sizeof padAltPathsV2);
    padResetSlots();
    setHidCalls(&FAKE_HID);
    setPadSystem(&FAKE_SYSTEM);
    startLibrary();
}

// Recorded threads are cleared so that runThreads never runs the writer or discovery bodies.
void PadDeviceTest::startLibrary() {
    padWriterSetUp();  // as the writer thread would, which the fake never runs
    PadInitParams params{countingAlloc, countingFree, 1, {}};
    ASSERT_EQ(padInit(&params), 0);
    world.threads.clear();  // the writer and discovery threads are not run
}

// The running flag is cleared before the writer is torn down and the library terminated.
void PadDeviceTest::stopLibrary() {
    padWriterRunning.store(0);
    padWriterTearDown();
    padTerminate();
}

// Every record still taken is freed, and every alternate path is marked unseen so the sweep
// removes it. Only then is the library stopped and each leak counter checked.
void PadDeviceTest::TearDown() {
    for (PadDevice& d : padDevices) {
        if (d.path) padFreeDevice(&d);
    }
    for (PadAltPath& e : padAltPathsV1) e.seen = 0;
    for (PadAltPath& e : padAltPathsV2) e.seen = 0;
    padSweepAltPaths();
    stopLibrary();
    EXPECT_EQ(allocs.live, 0) << "blocks leaked";
    EXPECT_TRUE(world.openHandles.empty()) << "device handles left open";
    EXPECT_EQ(world.handleErrors, 0) << "handles closed twice or never opened";
    EXPECT_EQ(world.preparsedOpen, 0) << "preparsed data not freed";
    EXPECT_EQ(world.eventsOpen, 0) << "events left open";
    EXPECT_EQ(world.setsOpen, 0) << "device information sets left open";
}

FakeDevice& PadDeviceTest::add(FakeDevice d) {
    world.devices.push_back(std::move(d));
    return world.devices.back();
}

// Opens the device through the fake as discovery would. For pads it reads the MAC from report 0x09
// or 0x12, taking byte 6 as mac[0]; adapters keep a zero MAC. If padNewDevice returns null, the
// handle is closed so the leak checks still pass.
PadDevice* PadDeviceTest::take(int index) {
    FakeDevice& d = dev(index);
    PadDevice v{};
    v.handle = hidCalls().openDevice(d.path.c_str());
    v.vendorId = d.vendorId;
    v.productId = d.productId;
    v.version = padVersionToDecimal(d.bcdVersion);
    for (uint8_t id : {uint8_t{0x09}, uint8_t{0x12}}) {
        auto it = d.features.find(id);
        if (it == d.features.end() || padIsAdapter(v.vendorId, v.productId)) continue;
        for (int i = 0; i < 6; ++i) v.mac[i] = it->second[static_cast<size_t>(6 - i)];
    }
    PadDevice* record = padNewDevice(v, d.path.c_str(), padIsAdapter(v.vendorId, v.productId) ? PAD_NEW_ADAPTER : PAD_NEW_PAD);
    if (!record) hidCalls().closeHandle(v.handle);
    return record;
}

// Each entry is copied before its body runs because the body may start more threads, which would
// invalidate a reference into world.threads; the index loop also runs those new threads in the
// same call.
int PadDeviceTest::runThreads() {
    int ran = 0;
    for (size_t i = 0; i < world.threads.size(); ++i) {
        if (world.threads[i].ran) continue;
        world.threads[i].ran = true;
        FakeThread t = world.threads[i];  // the body may start more threads
        t.body(t.argument);
        ++ran;
    }
    return ran;
}

// Only connected slots count, so a detached pad's slot is not found.
PadSlot* PadDeviceTest::slotOf(int32_t deviceId) {
    for (PadSlot& s : padSlots) {
        if (s.connected && s.deviceId == deviceId) return &s;
    }
    return nullptr;
}

// Lists ring entries from 0 up to ringNext, in the order they were written.
std::vector<uint64_t> PadDeviceTest::timestamps(const PadSlot& slot) {
    std::vector<uint64_t> out;
    for (int32_t i = 0; i < slot.ringNext; ++i) out.push_back(slot.ring[i].timestamp);
    return out;
}

std::vector<uint8_t> PadDeviceTest::leftXs(const PadSlot& slot) {
    std::vector<uint8_t> out;
    for (int32_t i = 0; i < slot.ringNext; ++i) out.push_back(slot.ring[i].leftX);
    return out;
}

// A record counts as taken while its path is set; freeing it clears the path.
int PadDeviceTest::takenRecords() {
    int n = 0;
    for (const PadDevice& d : padDevices) n += d.path != nullptr;
    return n;
}

}  // namespace vesk::test
