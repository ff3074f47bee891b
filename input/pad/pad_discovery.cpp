// The discovery thread: every 500 ms it lists the HID interfaces, takes pads
// and adapters into padDevices and starts their threads, and records a second
// path of a pad it already holds as that pad's alternate path.
#include "input/pad/pad_discovery.h"

#include <cstring>

#include "input/pad/pad_device_util.h"
#include "input/pad/pad_library.h"
#include "input/pad/pad_system.h"

namespace vesk {

namespace {

constexpr uint32_t STRING_BUFFER_BYTES = 258;
constexpr uint16_t MAC_REPORT_V1 = 16;
constexpr uint16_t MAC_REPORT_V2 = 20;

void addFailedPath(PadDiscovery& d, const char16_t* path) {
    auto* node = static_cast<PadFailedPath*>(padAlloc(sizeof(PadFailedPath)));
    if (!node) return;
    node->path = padCopyPath(path);
    if (!node->path) {
        padFree(node);
        return;
    }
    node->next = d.failedPaths;
    d.failedPaths = node;
}

PadAltPath* findAltPath(PadAltPath* list, const char16_t* path) {
    for (int32_t i = 0; i < PAD_ALT_PATH_COUNT; ++i) {
        if (list[i].path && padSamePath(list[i].path, path)) return &list[i];
    }
    return nullptr;
}

void readString(bool (*call)(void*, void*, uint32_t), void* handle, uint8_t out[PAD_DEVICE_STRING_BYTES]) {
    uint8_t buffer[STRING_BUFFER_BYTES] = {};
    if (!call(handle, buffer, sizeof buffer)) std::memset(buffer, 0, sizeof buffer);
    std::memcpy(out, buffer, PAD_DEVICE_STRING_BYTES);
}

// A pad already held under another path: this path becomes its alternate.
// Returns false when the MAC belongs to no held pad.
bool recordAltPath(const char16_t* path, const uint8_t mac[6], bool v2, void* set, uint32_t index) {
    if (padMacIsZero(mac) || padLockDevices() != 0) return false;
    PadDevice* holder = padFindPadByMac(mac);
    if (holder) {
        PadAltPath* entry = v2 ? findAltPath(padAltPathsV2, path) : nullptr;
        if (entry) {
            if (!padPathOwned(path)) entry->seen = 1;
        } else if ((entry = padAddAltPath(path, mac, 6, v2))) {
            padReadContainerId(entry->containerIdLength, entry->containerId, set, index);
            padSetSwitchPath(*holder, 1);
        }
        // With all four entries taken there is nowhere to move the pad to, so
        // the holder is not told to switch.
    }
    padUnlockDevices();
    return holder != nullptr;
}

void takeDevice(PadDiscovery& d, const char16_t* path, void* handle, const HidAttributes& attributes, int32_t version,
                const uint8_t mac[6], bool adapter, void* set, uint32_t index) {
    const HidCalls& hid = hidCalls();
    PadDevice value{};
    value.handle = handle;
    value.vendorId = attributes.vendorId;
    value.productId = attributes.productId;
    value.version = version;
    std::memcpy(value.mac, mac, sizeof value.mac);
    readString(hid.getManufacturerString, handle, value.manufacturer);
    readString(hid.getProductString, handle, value.product);
    readString(hid.getSerialNumberString, handle, value.serialNumber);
    PadDevice* record = padNewDevice(value, path, adapter ? PAD_NEW_ADAPTER : PAD_NEW_PAD);
    if (record && adapter && d.firstScan) {
        for (PadPendingAdapter& p : padPendingAdapters) {
            if (!p.pending.load()) {
                p.deviceId.store(record->deviceId);
                p.pending.store(1);
                break;
            }
        }
    }
    if (!record || !padReadersRunning.load()) {
        addFailedPath(d, path);
        // A record made just as the readers stop is given back with the handle,
        // so nothing is left holding a closed handle.
        if (record) {
            padClearPendingAdapter(record->deviceId);
            padFreeDevice(record);
        } else {
            hid.closeHandle(handle);
        }
        return;
    }
    padReadContainerId(record->containerIdLength, record->containerId, set, index);
    const int32_t id = record->deviceId;
    if (!padStartDeviceThread(record, adapter ? padAdapterThread : padReaderThread)) {
        // The record is given back too, so a later pass can try the path again
        // and no record keeps a closed handle; an adapter stops blocking the scans.
        padClearPendingAdapter(id);
        padFreeDevice(record);
    }
    // A thread that started after the readers were stopped sees the flag and
    // gives the record back itself.
}

void handlePath(PadDiscovery& d, const char16_t* path, void* set, uint32_t index) {
    const HidCalls& hid = hidCalls();
    if (padLockDevices() != 0) return;
    bool done = false;
    if (PadAltPath* entry = findAltPath(padAltPathsV1, path)) {
        if (!padPathOwned(path)) entry->seen = 1;
        done = true;
    } else if (padPathOwned(path)) {
        done = true;
    }
    padUnlockDevices();
    if (done || padIsFailedPath(d, path)) return;

    void* handle = hid.openDevice(path);
    if (!handle) return;  // tried again next pass
    HidAttributes attributes{};
    attributes.size = 12;
    if (!hid.getAttributes(handle, &attributes)) {
        addFailedPath(d, path);
        hid.closeHandle(handle);
        return;
    }
    const int32_t version = padVersionToDecimal(attributes.versionNumber);
    const bool v1 = padIsV1(attributes.vendorId, attributes.productId, version);
    const bool adapter = !v1 && padIsAdapter(attributes.vendorId, attributes.productId);
    const bool v2 = !v1 && !adapter && padIsV2(attributes.vendorId, attributes.productId);
    uint8_t mac[6] = {};
    if (adapter) {
        takeDevice(d, path, handle, attributes, version, mac, true, set, index);
        return;
    }
    if (!v1 && !v2) {
        addFailedPath(d, path);
        hid.closeHandle(handle);
        return;
    }
    // Pads wait for the first scan's adapters, whose pads come first.
    if (d.firstScan || padReadMac(handle, mac, 6, v1 ? MAC_REPORT_V1 : MAC_REPORT_V2) != 0 ||
        recordAltPath(path, mac, v2, set, index)) {
        hid.closeHandle(handle);
        return;
    }
    takeDevice(d, path, handle, attributes, version, mac, false, set, index);
}

void enumerate(PadDiscovery& d, void* set) {
    const HidCalls& hid = hidCalls();
    for (uint32_t index = 0; padDiscoveryRunning.load(); ++index) {
        HidInterfaceData data{};
        data.cbSize = HID_INTERFACE_DATA_SIZE;
        if (!hid.enumDeviceInterfaces(set, &d.hidGuid, index, &data)) break;
        uint32_t size = 0;
        hid.getInterfaceDetail(set, &data, nullptr, 0, &size);
        if (size <= HID_DETAIL_PATH_OFFSET) continue;
        // One more unit than asked, so the path is terminated whatever the call wrote.
        auto* detail = static_cast<uint8_t*>(padAlloc(size + sizeof(char16_t)));
        if (!detail) continue;
        std::memset(detail, 0, size + sizeof(char16_t));
        const uint32_t cbSize = HID_DETAIL_CB_SIZE;
        std::memcpy(detail, &cbSize, sizeof cbSize);
        if (hid.getInterfaceDetail(set, &data, detail, size, nullptr)) {
            // The path starts at offset 4; copied out so it is aligned.
            const size_t units = (size - HID_DETAIL_PATH_OFFSET) / sizeof(char16_t) + 1;
            auto* path = static_cast<char16_t*>(padAlloc(units * sizeof(char16_t)));
            if (path) {
                std::memcpy(path, detail + HID_DETAIL_PATH_OFFSET, (units - 1) * sizeof(char16_t));
                path[units - 1] = 0;
                handlePath(d, path, set, index);
                padFree(path);
            }
        }
        padFree(detail);
    }
}

}  // namespace

bool padIsFailedPath(const PadDiscovery& d, const char16_t* path) {
    for (const PadFailedPath* p = d.failedPaths; p; p = p->next) {
        if (padSamePath(p->path, path)) return true;
    }
    return false;
}

void padDiscoveryBegin(PadDiscovery& d) {
    d = PadDiscovery{};
    hidCalls().getHidGuid(&d.hidGuid);
    d.firstScan = true;
    // A fresh engine: its first scan's adapters are the ones to wait for (the
    // threads of an earlier engine have all ended before this thread starts).
    padFirstScan.store(1);
    for (PadPendingAdapter& p : padPendingAdapters) {
        p.pending.store(0);
        p.deviceId.store(0);
    }
}

void padDiscoveryPass(PadDiscovery& d) {
    const HidCalls& hid = hidCalls();
    if (!padIsInitialized()) return;
    if (!d.firstScan) {
        if (!padPendingAdaptersDone()) return;
        padFirstScan.store(0);
    }
    void* set = hid.getClassDevs(&d.hidGuid);
    if (!set) return;
    if (!d.firstScan) {
        padSweepAltPaths();
        for (PadAltPath* list : {padAltPathsV1, padAltPathsV2}) {
            for (int32_t i = 0; i < PAD_ALT_PATH_COUNT; ++i) list[i].seen = 0;
        }
    }
    enumerate(d, set);
    d.firstScan = false;
    hid.destroyDeviceInfoList(set);
}

void padDiscoveryEnd(PadDiscovery& d) {
    for (PadAltPath* list : {padAltPathsV1, padAltPathsV2}) {
        for (int32_t i = 0; i < PAD_ALT_PATH_COUNT; ++i) list[i].seen = 0;
    }
    padSweepAltPaths();
    while (PadFailedPath* p = d.failedPaths) {
        d.failedPaths = p->next;
        padFree(p->path);
        padFree(p);
    }
}

void padDiscoveryThread(void*) {
    PadDiscovery d;
    padDiscoveryBegin(d);
    while (padDiscoveryRunning.load()) {
        padDiscoveryPass(d);
        padSystem().sleepMs(PAD_DISCOVERY_INTERVAL_MS);
    }
    padDiscoveryEnd(d);
}

}  // namespace vesk
