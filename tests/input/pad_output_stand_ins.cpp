// Stand-ins for the slot table, locks, allocator, device table and OS seams
// of the pad library, used by the output tests until those parts are merged.
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "input/pad/hid_calls.h"
#include "input/pad/pad_device.h"
#include "input/pad/pad_outputs.h"
#include "input/pad/pad_library.h"
#include "input/pad/pad_slots.h"
#include "input/pad/pad_system.h"

namespace vesk {

std::atomic<uint8_t> padWriterRunning{0};
PadSlot padSlots[PAD_PORT_COUNT];
PadDevice padDevices[PAD_DEVICE_COUNT];

namespace {
PadAllocFn allocHook = nullptr;
PadFreeFn freeHook = nullptr;
std::recursive_mutex tableLock;
bool locksCreated = false;
const HidCalls* hid = nullptr;
const PadSystemCalls* sys = nullptr;
}  // namespace

void padSetAllocHook(PadAllocFn hook) { allocHook = hook; }
void padSetFreeHook(PadFreeFn hook) { freeHook = hook; }
void* padAlloc(uint64_t size) { return allocHook ? allocHook(size) : std::malloc(size); }
void padFree(void* p) { freeHook ? freeHook(p) : std::free(p); }

bool padEngineStart() {
    locksCreated = true;
    padResetAllOutputs();
    padWriterRunning = 1;
    return true;
}
void padEngineStop() {
    padNeutralAllOutputs();
    padWriterRunning = 0;
    locksCreated = false;
}
int32_t padLockPads() {
    if (!locksCreated) return PAD_E_INVALID;
    tableLock.lock();
    return 0;
}
void padUnlockPads() { tableLock.unlock(); }

void padResetSlots() { std::memset(padSlots, 0, sizeof padSlots); }
PadSlot* padFindSlotByHandle(int32_t handle, bool connectedOnly) {
    if (handle <= 0) return nullptr;
    for (PadSlot& s : padSlots)
        if (s.apiHandle == handle && (!connectedOnly || s.connected)) return &s;
    return nullptr;
}
PadSlot* padFindSlotByDevice(int32_t deviceId) {
    if (deviceId <= 0) return nullptr;
    for (PadSlot& s : padSlots)
        if (s.connected && s.deviceId == deviceId) return &s;
    return nullptr;
}

bool padIsV1(uint16_t v, uint16_t p, int32_t version) {
    return v == PAD_VENDOR_ID && (p == PAD_PRODUCT_V1_FIRST || p == PAD_PRODUCT_V1_SECOND) &&
           version >= PAD_V1_MIN_VERSION;
}
bool padIsV2Base(uint16_t v, uint16_t p) { return v == PAD_VENDOR_ID && p == PAD_PRODUCT_V2_BASE; }
bool padIsV2Pro(uint16_t v, uint16_t p) { return v == PAD_VENDOR_ID && p == PAD_PRODUCT_V2_PRO; }
bool padIsV2(uint16_t v, uint16_t p) { return padIsV2Base(v, p) || padIsV2Pro(v, p); }
PadDevice* padDeviceById(int32_t id) {
    if (id < 1 || id > PAD_DEVICE_COUNT || padDevices[id - 1].path == nullptr) return nullptr;
    return &padDevices[id - 1];
}

const HidCalls& hidCalls() { return *hid; }
void setHidCalls(const HidCalls* calls) { hid = calls; }
const PadSystemCalls& padSystem() { return *sys; }
void setPadSystem(const PadSystemCalls* calls) { sys = calls; }

}  // namespace vesk
