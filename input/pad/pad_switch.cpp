// Moving a pad that is reachable through two paths over to its alternate
// (wired) path: the same record, position and device id, so the pad keeps its
// slot and port, with a fresh reader on the new path.
#include <cstring>

#include "input/pad/pad_device.h"
#include "input/pad/pad_device_util.h"
#include "input/pad/pad_library.h"
#include "input/pad/pad_slots.h"

namespace vesk {

namespace {

// The pad is given up: detached (a pad behind an adapter or a V2 pad) and its
// record given back.
void giveUp(PadDevice* d) {
    if (d->handleBorrowed || padIsV2(d->vendorId, d->productId)) padDetachDevice(d->deviceId);
    padFreeDevice(d);
}

}  // namespace

PadDevice* padMoveDevice(PadDevice* device, const char16_t* path, void* handle) {
    if (padLockDevices() != 0) return nullptr;
    const int32_t id = device->deviceId;
    if (id < 1 || id > PAD_DEVICE_COUNT) {
        padUnlockDevices();
        return nullptr;
    }
    PadDevice kept{};
    padCopyIdentity(kept, *device);
    padFreeDeviceLocked(device);
    char16_t* copy = padCopyPath(path);
    if (!copy) {
        padUnlockDevices();
        return nullptr;
    }
    // Filled as padNewDevice does, so writes see the record whole or not at all.
    PadDevice value{};
    padCopyIdentity(value, kept);
    value.handle = handle;
    PadDevice* d = padFillDevice(id, copy, value);
    padUnlockDevices();
    return d;
}

void padSwitchToWired(PadDevice* device) {
    const bool v2 = padIsV2(device->vendorId, device->productId);
    PadAltPath* list = v2 ? padAltPathsV2 : padAltPathsV1;
    if (padMacIsZero(device->mac) || padLockDevices() != 0) {
        giveUp(device);
        return;
    }
    // Copied out under the lock: the discovery thread may sweep the entry.
    char16_t* path = nullptr;
    uint32_t containerIdLength = 0;
    static thread_local char16_t containerId[PAD_CONTAINER_ID_BYTES / 2];
    for (int32_t i = 0; i < PAD_ALT_PATH_COUNT; ++i) {
        PadAltPath& e = list[i];
        if (!e.path || std::memcmp(e.mac, device->mac, sizeof e.mac) != 0) continue;
        path = padCopyPath(e.path);
        containerIdLength = e.containerIdLength;
        std::memcpy(containerId, e.containerId, sizeof containerId);
        break;
    }
    padUnlockDevices();
    void* handle = path ? hidCalls().openDevice(path) : nullptr;
    if (!handle) {
        if (path) padFree(path);
        giveUp(device);
        return;
    }
    const int32_t id = device->deviceId;
    PadDevice* moved = padMoveDevice(device, path, handle);
    padFree(path);
    if (!moved) {
        // The record is already empty: the new handle is closed and the pad detached.
        hidCalls().closeHandle(handle);
        padDetachDevice(id);
        return;
    }
    moved->containerIdLength = containerIdLength;
    std::memcpy(moved->containerId, containerId, sizeof moved->containerId);
    if (!padReadersRunning.load() || !padStartDeviceThread(moved, padReaderThread)) {
        // No reader for the new path: the pad is detached and the record (with
        // the new handle) given back, so discovery can take the pad again.
        padDetachDevice(id);
        padFreeDevice(moved);
    }
}

}  // namespace vesk
