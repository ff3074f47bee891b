// Stand-ins for the device side of the pad library (device table, kinds, HID
// seam), used by the output tests until that side is merged.
#include "input/pad/hid_calls.h"
#include "input/pad/pad_device.h"

namespace vesk {

PadDevice padDevices[PAD_DEVICE_COUNT];
void* padThreads[PAD_THREAD_COUNT];
void padDiscoveryThread(void*) {}

namespace {
const HidCalls* hid = nullptr;
}  // namespace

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

}  // namespace vesk
