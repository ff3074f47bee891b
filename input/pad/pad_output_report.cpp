// Framing and writing one output report (see pad_writer.h).
//   V2 over USB:       id 0x02, the request from byte 1, zeros to the output length
//   V2 over Bluetooth: 0x31 0x00 0x10, request bytes 1.. from byte 3, zeros to 73,
//                      CRC-32 (prefix 0xA2) of bytes 0-73 in 74-77
//   V1 (and pads behind the adapter): id 0x05, the request from byte 1, zeros
#include <algorithm>
#include <cstring>

#include "input/pad/pad_crc.h"
#include "input/pad/pad_device.h"
#include "input/pad/pad_library.h"
#include "input/pad/pad_types.h"
#include "input/pad/pad_writer.h"

namespace vesk {

namespace {

constexpr uint16_t USB_LIMIT = 48;      // longer output reports mean Bluetooth
constexpr uint16_t USB_LIMIT_PRO = 64;  // the second V2 model's USB report is 64 bytes
constexpr uint16_t BT_PAYLOAD_START = 3;
constexpr uint16_t BT_PAYLOAD_END = PAD_BT_OUTPUT_LENGTH - 4;  // CRC from here

}  // namespace

int32_t padFrameOutputReport(uint16_t vendorId, uint16_t productId, uint16_t outputLength,
                             const uint8_t* report, uint16_t length, uint8_t* out,
                             uint16_t* writeLength, bool* bluetooth) {
    if (outputLength < length) return PAD_E_LENGTH;
    std::memset(out, 0, outputLength);
    bool v2 = padIsV2(vendorId, productId);
    *bluetooth = false;
    uint16_t limit = padIsV2Pro(vendorId, productId) ? USB_LIMIT_PRO : USB_LIMIT;
    if (v2 && outputLength > limit) {
        if (outputLength < PAD_BT_OUTPUT_LENGTH) return PAD_E_DEVICE_IO;
        // The payload must end before the CRC; nothing we build comes near this.
        if (length > 1 && BT_PAYLOAD_START + (length - 1) > BT_PAYLOAD_END) return PAD_E_LENGTH;
        *bluetooth = true;
        out[0] = 0x31;
        out[1] = 0x00;
        out[2] = 0x10;
        if (length > 1) std::memcpy(out + BT_PAYLOAD_START, report + 1, length - 1);
        padStoreCrc32(PAD_CRC_PREFIX_OUTPUT, out, PAD_BT_OUTPUT_LENGTH);
        *writeLength = PAD_BT_OUTPUT_LENGTH;
        return 0;
    }
    if (length > 0) std::memcpy(out, report, length);
    out[0] = v2 ? 0x02 : 0x05;
    *writeLength = outputLength;
    return 0;
}

namespace {

// One overlapped write with its own event, so writes from several threads to
// one handle stay independent. A USB write waits as long as it takes.
int32_t writeOverlapped(void* handle, const uint8_t* data, uint16_t size, uint32_t timeoutMs) {
    const HidCalls& hid = hidCalls();
    void* event = hid.createEvent();
    if (event == nullptr) return PAD_E_DEVICE_IO;
    HidOverlapped overlapped{};
    overlapped.event = event;
    int32_t result = PAD_E_DEVICE_IO;
    uint32_t transferred = 0;  // the byte count is not looked at
    switch (hid.writeFile(handle, data, size, &overlapped)) {
    case HidIo::DONE:
        result = 0;
        break;
    case HidIo::PENDING:
        if (hid.getOverlappedResultEx(handle, &overlapped, &transferred, timeoutMs)) {
            result = 0;
        } else if (hid.cancelIo(handle)) {
            // The buffer must outlive the cancelled write.
            hid.getOverlappedResult(handle, &overlapped, &transferred, true);
        }
        break;
    case HidIo::FAILED:
        break;
    }
    hid.closeHandle(event);
    return result;
}

int32_t frameAndWrite(const PadDevice& device, uint16_t outputLength, const uint8_t* report, uint16_t length) {
    auto* buffer = static_cast<uint8_t*>(padAlloc(std::max<uint16_t>(outputLength, 1)));
    if (buffer == nullptr) return PAD_E_NO_MEMORY;
    uint16_t writeLength = 0;
    bool bluetooth = false;
    int32_t result = padFrameOutputReport(device.vendorId, device.productId, outputLength, report, length, buffer,
                                          &writeLength, &bluetooth);
    if (result == 0)
        result = writeOverlapped(device.handle, buffer, writeLength,
                                 bluetooth ? PAD_BT_WRITE_TIMEOUT_MS : HID_WAIT_FOREVER);
    padFree(buffer);
    return result;
}

}  // namespace

int32_t padWriteReport(int32_t deviceId, const uint8_t* report, uint16_t length) {
    PadDevice* device = padDeviceById(deviceId);
    if (device == nullptr || device->handle == nullptr) return PAD_E_NOT_FOUND;
    const HidCalls& hid = hidCalls();
    void* preparsed = nullptr;
    if (!hid.getPreparsedData(device->handle, &preparsed)) return PAD_E_DEVICE_IO;
    HidCaps caps{};
    int32_t result = PAD_E_DEVICE_IO;
    if (hid.getCaps(preparsed, &caps))
        result = caps.outputReportByteLength < length
                     ? PAD_E_LENGTH
                     : frameAndWrite(*device, caps.outputReportByteLength, report, length);
    hid.freePreparsedData(preparsed);
    return result == 0 ? length : result;
}

}  // namespace vesk
