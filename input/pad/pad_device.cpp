// The device table, alternate paths, the reader-thread table and the MAC and
// container-id reads.
#include "input/pad/pad_device.h"

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>

#include "input/pad/pad_device_util.h"
#include "input/pad/pad_library.h"
#include "input/pad/pad_overlapped.h"
#include "input/pad/pad_system.h"

namespace vesk {

// Indexed by device id minus 1; a record with a null path is free, and padFreeDeviceLocked zeroes
// it when it is given back.
PadDevice padDevices[PAD_DEVICE_COUNT];
void* padThreads[PAD_THREAD_COUNT];
PadAltPath padAltPathsV1[PAD_ALT_PATH_COUNT];
PadAltPath padAltPathsV2[PAD_ALT_PATH_COUNT];
PadPendingAdapter padPendingAdapters[PAD_PENDING_ADAPTER_COUNT];
std::atomic<uint8_t> padFirstScan{1};

namespace {

constexpr uint16_t MAC_REPORT_LENGTH_V1 = 16;
constexpr uint8_t MAC_REPORT_ID_V1 = 0x12;
constexpr uint8_t MAC_REPORT_ID_V2 = 0x09;
constexpr uint8_t MAC_BYTES = 6;

// Adders and removers of padThreads run on different threads.
std::mutex threadTableLock;
// Set by padRefuseThreads; while it is true, padStartListedThread finds no entry and starts
// nothing.
bool threadsRefused = false;

// The lock between writes and the record's handle (see padBeginDeviceIo).
std::mutex deviceIoLock;
// Notified by padEndDeviceIo when a record's ioUsers drops to 0, which wakes padFreeDeviceLocked.
std::condition_variable deviceIoIdle;
// Kept apart from the records, which are zeroed when given back.
uint32_t deviceGenerations[PAD_DEVICE_COUNT];
// A write that took its hold just before the record was marked closing may
// start its operation after a cancel; the cancel is repeated until it ends.
constexpr auto CANCEL_REPEAT = std::chrono::milliseconds(5);

}  // namespace

bool padIsV1(uint16_t vendorId, uint16_t productId, int32_t version) {
    return vendorId == PAD_VENDOR_ID && (productId == PAD_PRODUCT_V1_FIRST || productId == PAD_PRODUCT_V1_SECOND) &&
           version >= PAD_V1_MIN_VERSION;
}

bool padIsV2Base(uint16_t vendorId, uint16_t productId) {
    return vendorId == PAD_VENDOR_ID && productId == PAD_PRODUCT_V2_BASE;
}

bool padIsV2Pro(uint16_t vendorId, uint16_t productId) {
    return vendorId == PAD_VENDOR_ID && productId == PAD_PRODUCT_V2_PRO;
}

bool padIsV2(uint16_t vendorId, uint16_t productId) {
    return padIsV2Base(vendorId, productId) || padIsV2Pro(vendorId, productId);
}

bool padIsAdapter(uint16_t vendorId, uint16_t productId) {
    return vendorId == PAD_VENDOR_ID && productId == PAD_PRODUCT_ADAPTER;
}

// The V1 test runs first because it alone also checks the version; a V1 product id below version
// 23 fails all three tests and is PAD_KIND_NONE.
PadKind padDeviceKind(const PadDevice& d) {
    if (padIsV1(d.vendorId, d.productId, d.version)) return PAD_KIND_V1;
    if (padIsAdapter(d.vendorId, d.productId)) return PAD_KIND_ADAPTER;
    if (padIsV2(d.vendorId, d.productId)) return PAD_KIND_V2;
    return PAD_KIND_NONE;
}

// Reads the four BCD nibbles from high to low and clamps any nibble above 9 to 9: 0x0123 gives
// 123, and 0x01A0 goes 0, 1, 19, 190.
int32_t padVersionToDecimal(uint16_t bcdVersion) {
    int32_t result = 0;
    for (int shift = 12; shift >= 0; shift -= 4) {
        int32_t digit = (bcdVersion >> shift) & 0xF;
        result = result * 10 + (digit > 9 ? 9 : digit);
    }
    return result;
}

PadDevice* padDeviceById(int32_t deviceId) {
    // Ids run from 1 to PAD_DEVICE_COUNT; 0, negatives and 9 all give null, and so does a free
    // record.
    if (deviceId < 1 || deviceId > PAD_DEVICE_COUNT) return nullptr;
    PadDevice* d = &padDevices[deviceId - 1];
    return d->path ? d : nullptr;
}

size_t padPathLength(const char16_t* path) {
    size_t n = 0;
    while (path[n] != 0) ++n;
    return n;
}

char16_t* padCopyPath(const char16_t* path) {
    // Counts the terminator too, so the copy is terminated; null when the allocator fails.
    const size_t bytes = (padPathLength(path) + 1) * sizeof(char16_t);
    auto* copy = static_cast<char16_t*>(padAlloc(bytes));
    if (copy) std::memcpy(copy, path, bytes);
    return copy;
}

bool padSamePath(const char16_t* a, const char16_t* b) {
    if (!a || !b) return false;
    size_t i = 0;
    // Stops at a's terminator or at the first mismatch, and the paths are equal only if b ends
    // there too: "ab" against "abc" stops at i 2 and is false.
    for (; a[i] != 0 && a[i] == b[i]; ++i) {
    }
    return a[i] == b[i];
}

bool padMacIsZero(const uint8_t mac[6]) {
    for (int i = 0; i < MAC_BYTES; ++i) {
        if (mac[i] != 0) return false;
    }
    return true;
}

PadDevice* padFindPadByMac(const uint8_t mac[6]) {
    for (PadDevice& d : padDevices) {
        if (!d.path) continue;
        const PadKind kind = padDeviceKind(d);
        // Only pads are compared; adapters keep a zero MAC and are never returned here.
        if ((kind == PAD_KIND_V1 || kind == PAD_KIND_V2) && std::memcmp(d.mac, mac, MAC_BYTES) == 0) return &d;
    }
    return nullptr;
}

bool padPathOwned(const char16_t* path) {
    for (const PadDevice& d : padDevices) {
        // A record that borrows an adapter's handle does not count as owning the path it lists.
        if (d.path && !d.handleBorrowed && padSamePath(d.path, path)) return true;
    }
    return false;
}

void padSetSwitchPath(PadDevice& device, uint8_t value) {
    // Stored and loaded through atomic_ref with relaxed order, so only the flag itself is atomic;
    // nothing else in the record is ordered with it.
    std::atomic_ref<uint8_t>(device.switchPath).store(value, std::memory_order_relaxed);
}

uint8_t padSwitchPathSet(PadDevice& device) {
    return std::atomic_ref<uint8_t>(device.switchPath).load(std::memory_order_relaxed);
}

PadDevice* padNewDevice(const PadDevice& value, const char16_t* path, int32_t kind) {
    // Counted under the device-table lock, so the limit check and the take below see the same
    // table.
    if (padLockDevices() != 0) return nullptr;
    int32_t pads = 0;
    int32_t adapters = 0;
    for (const PadDevice& d : padDevices) {
        if (!d.path) continue;
        const PadKind k = padDeviceKind(d);
        if (k == PAD_KIND_V1 || k == PAD_KIND_V2) ++pads;
        if (k == PAD_KIND_ADAPTER) ++adapters;
    }
    PadDevice* taken = nullptr;
    // Pads (V1 and V2 together) and adapters are each capped at 4 of the 8 records; any other kind
    // value is never refused as full.
    const bool full = (kind == PAD_NEW_PAD && pads >= PAD_DEVICE_PAD_LIMIT) ||
                      (kind == PAD_NEW_ADAPTER && adapters >= PAD_DEVICE_ADAPTER_LIMIT);
    for (int32_t i = 0; !full && !taken && i < PAD_DEVICE_COUNT; ++i) {
        PadDevice& d = padDevices[i];
        if (d.path) continue;
        char16_t* copy = padCopyPath(path);
        if (!copy) continue;  // no memory: try the next free record
        taken = padFillDevice(i + 1, copy, value);
    }
    padUnlockDevices();
    return taken;
}

PadDevice* padFillDevice(int32_t deviceId, char16_t* path, const PadDevice& value) {
    // Filled under the device I/O lock, so padBeginDeviceIo never sees a half-filled record or a
    // generation that does not match it.
    std::lock_guard<std::mutex> io(deviceIoLock);
    PadDevice& d = padDevices[deviceId - 1];
    uint32_t& generation = deviceGenerations[deviceId - 1];
    // Generations skip PAD_ANY_GENERATION and never hold 0 once taken, so a 0 from
    // padDeviceGeneration can only mean free; 0xFFFFFFFE plus 1 becomes 1.
    if (++generation == PAD_ANY_GENERATION) generation = 1;
    d.path = path;
    d.deviceId = deviceId;
    d.handle = value.handle;
    d.handleBorrowed = value.handleBorrowed;
    d.switchPath = value.switchPath;
    padCopyIdentity(d, value);
    return &d;
}

void padFreeDeviceLocked(PadDevice* device) {
    std::unique_lock<std::mutex> io(deviceIoLock);
    // Writers that keep coming (the game's rumble while a pad moves to its
    // cable) must not hold the give-back: none takes a new hold from here.
    device->closing = 1;
    // The held writes end by their own time limit; the cancel only hastens
    // them. An adapter's handle is not cancelled: its reader uses it too.
    const bool cancel = device->handle && !device->handleBorrowed;
    // Each pass cancels again and waits up to 5 ms for padEndDeviceIo's notify, so a write that
    // started after an earlier cancel is still cut short.
    while (device->ioUsers > 0) {
        if (cancel) hidCalls().cancelIo(device->handle, nullptr);
        deviceIoIdle.wait_for(io, CANCEL_REPEAT, [device] { return device->ioUsers == 0; });
    }
    // The handle is closed only after every hold is gone; borrowed handles are left to the adapter
    // that owns them.
    if (!device->handleBorrowed && device->handle) hidCalls().closeHandle(device->handle);
    if (device->path) padFree(device->path);
    // Zeroing also clears closing, ioUsers and stuckWrite, which leaves the record ready for the
    // next padFillDevice.
    std::memset(static_cast<void*>(device), 0, sizeof *device);
}

bool padBeginDeviceIo(int32_t deviceId, PadDeviceIo& io, uint32_t generation) {
    if (deviceId < 1 || deviceId > PAD_DEVICE_COUNT) return false;
    std::lock_guard<std::mutex> guard(deviceIoLock);
    PadDevice& d = padDevices[deviceId - 1];
    if (!d.path || !d.handle || d.closing) return false;
    // A stuck write blocks new holds only while padHeldIoPending still reports its token.
    if (d.stuckWrite != 0) {
        if (padHeldIoPending(d.stuckWrite)) return false;
        d.stuckWrite = 0;  // the device has let go of it
    }
    // A caller that fixed a generation earlier is refused once the id has been freed and taken
    // again.
    if (generation != PAD_ANY_GENERATION && generation != deviceGenerations[deviceId - 1]) return false;
    ++d.ioUsers;
    io = PadDeviceIo{deviceId, d.handle, d.vendorId, d.productId};
    return true;
}

void padEndDeviceIo(const PadDeviceIo& io, uint32_t stuckWrite) {
    std::lock_guard<std::mutex> guard(deviceIoLock);
    PadDevice& d = padDevices[io.deviceId - 1];
    // A nonzero token marks the record stuck; 0 leaves any earlier mark in place.
    if (stuckWrite != 0) d.stuckWrite = stuckWrite;
    if (d.ioUsers > 0 && --d.ioUsers == 0) deviceIoIdle.notify_all();
}

uint32_t padDeviceGeneration(int32_t deviceId) {
    if (deviceId < 1 || deviceId > PAD_DEVICE_COUNT) return 0;
    std::lock_guard<std::mutex> guard(deviceIoLock);
    // A free record reports 0, although its last generation is kept in deviceGenerations for the
    // next fill.
    return padDevices[deviceId - 1].path ? deviceGenerations[deviceId - 1] : 0;
}

void padCancelAllDeviceIo() {
    // Handles are closed under the same lock, so each is still open here.
    std::lock_guard<std::mutex> guard(deviceIoLock);
    for (const PadDevice& d : padDevices) {
        if (d.path && d.handle && !d.handleBorrowed) hidCalls().cancelIo(d.handle, nullptr);
    }
}

void padFreeDevice(PadDevice* device) {
    // Nothing is freed when the device-table lock cannot be taken.
    if (!device || padLockDevices() != 0) return;
    padFreeDeviceLocked(device);
    padUnlockDevices();
}

PadAltPath* padAddAltPath(const char16_t* path, const uint8_t* mac, uint8_t macLength, bool v2List) {
    // Takes the first free entry of the chosen list; null when all four are in use.
    PadAltPath* list = v2List ? padAltPathsV2 : padAltPathsV1;
    for (int32_t i = 0; i < PAD_ALT_PATH_COUNT; ++i) {
        PadAltPath& e = list[i];
        if (e.path) continue;
        e.path = padCopyPath(path);
        e.seen = 1;
        // At most six MAC bytes are copied; a shorter MAC leaves the remaining bytes as they were.
        std::memcpy(e.mac, mac, macLength < MAC_BYTES ? macLength : MAC_BYTES);
        return &e;
    }
    return nullptr;
}

void padSweepAltPaths() {
    // Readers look entries up under the lock; the sweep frees them under it.
    const bool locked = padLockDevices() == 0;
    for (PadAltPath* list : {padAltPathsV1, padAltPathsV2}) {
        for (int32_t i = 0; i < PAD_ALT_PATH_COUNT; ++i) {
            PadAltPath& e = list[i];
            // Entries seen in the current scan stay; for the rest, the pad with a matching nonzero
            // MAC has its switchPath cleared before the entry is freed and zeroed.
            if (!e.path || e.seen) continue;
            if (!padMacIsZero(e.mac)) {
                if (PadDevice* d = padFindPadByMac(e.mac)) padSetSwitchPath(*d, 0);
            }
            padFree(e.path);
            std::memset(static_cast<void*>(&e), 0, sizeof e);
        }
    }
    if (locked) padUnlockDevices();
}

bool padPendingAdaptersDone() {
    for (const PadPendingAdapter& p : padPendingAdapters) {
        if (p.pending.load()) return false;
    }
    return true;
}

void padClearPendingAdapter(int32_t deviceId) {
    for (PadPendingAdapter& p : padPendingAdapters) {
        // Only the first pending entry with this id is cleared.
        if (p.pending.load() && p.deviceId.load() == deviceId) {
            p.deviceId.store(0);
            p.pending.store(0);
            return;
        }
    }
}

namespace {

void** freeThreadEntry() {
    for (void*& entry : padThreads) {
        // Null when all PAD_THREAD_COUNT (12) entries are in use.
        if (!entry) return &entry;
    }
    return nullptr;
}

}  // namespace

void* padStartListedThread(void (*body)(void*), void* arg) {
    // The new thread cannot remove its entry before it is stored: removing
    // takes this lock too.
    std::lock_guard<std::mutex> guard(threadTableLock);
    void** entry = threadsRefused ? nullptr : freeThreadEntry();
    if (!entry) return nullptr;
    // If the start fails, null is stored and the entry stays free.
    void* thread = padSystem().startThread(body, arg);
    *entry = thread;
    return thread;
}

void padRefuseThreads(bool refuse) {
    std::lock_guard<std::mutex> guard(threadTableLock);
    threadsRefused = refuse;
}

int32_t padRemoveThread(void* thread) {
    {
        std::lock_guard<std::mutex> guard(threadTableLock);
        void** found = nullptr;
        for (void*& entry : padThreads) {
            // Scans every entry and keeps the last match; a null thread never matches.
            if (thread && entry == thread) found = &entry;
        }
        if (!found) return PAD_E_TABLE_FULL;
        *found = nullptr;
    }
    // Closing its own handle leaves the calling thread running to its end.
    padSystem().closeThread(thread);
    return 0;
}

void* padTakeThread(int32_t index) {
    // The index runs from 0 to PAD_THREAD_COUNT-1; emptying the entry hands the thread handle to
    // the caller.
    if (index < 0 || index >= PAD_THREAD_COUNT) return nullptr;
    std::lock_guard<std::mutex> guard(threadTableLock);
    void* thread = padThreads[index];
    padThreads[index] = nullptr;
    return thread;
}

int32_t padReadMac(void* handle, uint8_t* mac, uint8_t macLength, uint16_t reportLength) {
    const HidCalls& hid = hidCalls();
    // The MAC is zeroed first, so every path that returns a nonzero status leaves it all zero.
    std::memset(mac, 0, macLength);
    void* preparsed = nullptr;
    if (!hid.getPreparsedData(handle, &preparsed)) return PAD_E_DEVICE_IO;
    HidCaps caps{};
    int32_t status = 0;
    uint8_t* report = nullptr;
    if (!hid.getCaps(preparsed, &caps)) {
        status = PAD_E_DEVICE_IO;
    } else if (caps.featureReportByteLength < reportLength) {
        status = PAD_E_LENGTH;
    } else if (!(report = static_cast<uint8_t*>(padAlloc(caps.featureReportByteLength)))) {
        status = PAD_E_NO_MEMORY;
    } else if (caps.inputReportByteLength > 64 && reportLength == MAC_REPORT_LENGTH_V1) {
        // A V1 pad on Bluetooth: its reader refuses it anyway, so no feature read.
        if (macLength > 0) mac[0] = 0xFF;
    } else {
        std::memset(report, 0, caps.featureReportByteLength);
        // A 20-byte read asks for the V2 report id; any other length asks for the V1 id.
        report[0] = reportLength == 20 ? MAC_REPORT_ID_V2 : MAC_REPORT_ID_V1;
        if (!hid.getFeature(handle, report, reportLength)) {
            status = PAD_E_DEVICE_IO;
        } else {
            // Report bytes 1..6 are copied in reverse, so report[6] becomes mac[0], the most
            // significant byte.
            for (int i = 0; i < macLength && i < MAC_BYTES; ++i) mac[i] = report[6 - i];
        }
    }
    if (report) padFree(report);
    hid.freePreparsedData(preparsed);
    return status;
}

int32_t padReadContainerId(uint32_t& containerIdLength, char16_t* containerId, void* deviceInfoSet,
                           uint32_t memberIndex) {
    const HidCalls& hid = hidCalls();
    HidDevInfoData info{};
    info.cbSize = HID_DEVINFO_DATA_SIZE;
    // Returns -1 when the member or its container id cannot be read; containerIdLength is then
    // left unchanged.
    if (!hid.enumDeviceInfo(deviceInfoSet, memberIndex, &info)) return -1;
    alignas(char16_t) uint8_t buffer[PAD_CONTAINER_ID_BYTES] = {};
    uint32_t required = 0;
    if (!hid.getDeviceProperty(deviceInfoSet, &info, HID_PROPERTY_BASE_CONTAINER_ID, buffer, sizeof buffer,
                               &required)) {
        return -1;
    }
    // The stored length is the size Windows reported, even when the copy below is cut short.
    containerIdLength = required;
    // Copied up to the terminator; the last unit stays a terminator whatever Windows wrote.
    const auto* text = reinterpret_cast<const char16_t*>(buffer);
    size_t n = 0;
    // At most 4095 units are copied, which leaves room for the terminator in the 4096-unit buffer.
    for (; n + 1 < PAD_CONTAINER_ID_BYTES / 2 && text[n] != 0; ++n) containerId[n] = text[n];
    containerId[n] = 0;
    return 0;
}

bool padHasMarker(const HidValueCaps* caps, uint32_t count, uint16_t usagePage, uint16_t usage,
                  uint16_t reportCount, int32_t reportId) {
    for (uint32_t i = 0; i < count; ++i) {
        const HidValueCaps& c = caps[i];
        // A negative reportId matches any report; usage page, usage and report count must all
        // match.
        if (c.usagePage == usagePage && c.usage == usage && c.reportCount == reportCount &&
            (reportId < 0 || c.reportId == reportId)) {
            return true;
        }
    }
    return false;
}

void padShortSleep(uint32_t ms) {
    const PadSystemCalls& sys = padSystem();
    const uint32_t period = padTimerPeriod.load();
    // The period is loaded once, so the end below always matches the begin, even if padTimerPeriod
    // changes during the sleep.
    sys.beginTimerPeriod(period);
    sys.sleepMs(ms);
    sys.endTimerPeriod(period);
}

PadDescribe padDescribeDevice(void* handle, PadHidDescription& d) {
    const HidCalls& hid = hidCalls();
    d = PadHidDescription{};
    if (!hid.getPreparsedData(handle, &d.preparsed)) {
        d.preparsed = nullptr;
        return PadDescribe::UNAVAILABLE;
    }
    // Failures from here on keep what was already obtained, so the caller still has to call
    // padReleaseDescription.
    if (!hid.getCaps(d.preparsed, &d.caps)) return PadDescribe::UNAVAILABLE;
    const uint16_t n = d.caps.numberFeatureValueCaps;
    if (n == 0) return PadDescribe::OK;
    d.valueCaps = static_cast<HidValueCaps*>(padAlloc(uint64_t{n} * sizeof(HidValueCaps)));
    if (!d.valueCaps) return PadDescribe::NO_MEMORY;
    uint16_t count = n;
    if (!hid.getFeatureValueCaps(d.preparsed, d.valueCaps, &count)) return PadDescribe::UNAVAILABLE;
    // Never more than were allocated, even when the driver reports a larger count.
    d.valueCapCount = count < n ? count : n;
    return PadDescribe::OK;
}

void padReleaseDescription(PadHidDescription& d) {
    if (d.valueCaps) padFree(d.valueCaps);
    if (d.preparsed) hidCalls().freePreparsedData(d.preparsed);
    d = PadHidDescription{};
}

// The path, handle, thread, firmware info and container id are not copied.
void padCopyIdentity(PadDevice& to, const PadDevice& from) {
    to.vendorId = from.vendorId;
    to.productId = from.productId;
    to.version = from.version;
    std::memcpy(to.mac, from.mac, sizeof to.mac);
    std::memcpy(to.manufacturer, from.manufacturer, sizeof to.manufacturer);
    std::memcpy(to.product, from.product, sizeof to.product);
    std::memcpy(to.serialNumber, from.serialNumber, sizeof to.serialNumber);
}

bool padStartDeviceThread(PadDevice* device, void (*body)(void*)) {
    // The new thread reads its handle under the same lock, so it sees it stored.
    const bool locked = padLockDevices() == 0;
    void* thread = padStartListedThread(body, device);
    if (thread) device->thread = thread;
    if (locked) padUnlockDevices();
    return thread != nullptr;
}

void* padOwnThread(PadDevice* device) {
    // Read under the same lock that padStartDeviceThread holds while it stores the thread.
    const bool locked = padLockDevices() == 0;
    void* thread = device->thread;
    if (locked) padUnlockDevices();
    return thread;
}

}  // namespace vesk
