// The device command (see pad_command.h). Forms, by the first that applies:
//   to the adapter about its pad: E2 02, 17 bytes
//   to a V1 pad:                  14 02, 17 bytes
//   to any other pad:             08 02, 48 bytes
// Over Bluetooth (input reports longer than 64 bytes) the last four of those
// bytes are the CRC-32 with prefix 0x53.
#include "input/pad/pad_command.h"

#include <cstring>

#include "input/pad/hid_calls.h"
#include "input/pad/pad_crc.h"
#include "input/pad/pad_device.h"
#include "input/pad/pad_library.h"
#include "input/pad/pad_types.h"

namespace vesk {

namespace {

constexpr uint16_t SHORT_COMMAND_LENGTH = 17;
constexpr uint16_t PAD_COMMAND_LENGTH = 48;
constexpr uint16_t USB_INPUT_LENGTH = 64;

struct CommandForm {
    uint8_t id;
    uint16_t length;
};

CommandForm commandForm(const PadDevice& device, bool viaAdapter) {
    if (viaAdapter) return {PAD_COMMAND_ADAPTER_ID, SHORT_COMMAND_LENGTH};
    if (padIsV1(device.vendorId, device.productId, device.version)) return {PAD_COMMAND_V1_ID, SHORT_COMMAND_LENGTH};
    return {PAD_COMMAND_PAD_ID, PAD_COMMAND_LENGTH};
}

}  // namespace

int32_t padBuildCommand(const PadDevice* device, bool viaAdapter, bool bluetooth, uint8_t* out,
                        uint16_t featureLength) {
    auto [id, length] = commandForm(*device, viaAdapter);
    if (featureLength < length) return PAD_E_LENGTH;
    std::memset(out, 0, featureLength);
    out[0] = id;
    out[1] = 0x02;
    if (bluetooth) padStoreCrc32(PAD_CRC_PREFIX_FEATURE_SET, out, length);
    return length;
}

namespace {

int32_t buildAndSet(PadDevice& device, bool viaAdapter, const HidCaps& caps) {
    uint16_t featureLength = caps.featureReportByteLength;
    if (featureLength < commandForm(device, viaAdapter).length) return PAD_E_LENGTH;
    auto* buffer = static_cast<uint8_t*>(padAlloc(featureLength));
    if (buffer == nullptr) return PAD_E_NO_MEMORY;
    bool bluetooth = caps.inputReportByteLength > USB_INPUT_LENGTH;
    int32_t length = padBuildCommand(&device, viaAdapter, bluetooth, buffer, featureLength);
    bool sent = hidCalls().setFeature(device.handle, buffer, uint32_t(length));
    padFree(buffer);
    return sent ? 0 : PAD_E_DEVICE_IO;
}

}  // namespace

int32_t padSendCommand(PadDevice* device, bool viaAdapter) {
    if (device == nullptr || device->handle == nullptr) return PAD_E_NOT_FOUND;
    const HidCalls& hid = hidCalls();
    void* preparsed = nullptr;
    if (!hid.getPreparsedData(device->handle, &preparsed)) return PAD_E_DEVICE_IO;
    HidCaps caps{};
    int32_t result = hid.getCaps(preparsed, &caps) ? buildAndSet(*device, viaAdapter, caps) : PAD_E_DEVICE_IO;
    hid.freePreparsedData(preparsed);
    return result;
}

}  // namespace vesk
