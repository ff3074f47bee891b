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
#include "input/pad/pad_overlapped.h"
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

int32_t frameAndWrite(const PadDeviceIo& io, uint16_t outputLength, const uint8_t* report, uint16_t length,
                      uint32_t* stuckWrite) {
    auto* buffer = static_cast<uint8_t*>(padAlloc(std::max<uint16_t>(outputLength, 1)));
    if (buffer == nullptr) return PAD_E_NO_MEMORY;
    uint16_t writeLength = 0;
    bool bluetooth = false;
    int32_t result = padFrameOutputReport(io.vendorId, io.productId, outputLength, report, length, buffer,
                                          &writeLength, &bluetooth);
    if (result == 0)
        result = padOverlappedWrite(io.handle, buffer, writeLength,
                                    bluetooth ? PAD_BT_WRITE_TIMEOUT_MS : PAD_USB_WRITE_TIMEOUT_MS, stuckWrite);
    padFree(buffer);
    return result;
}

}  // namespace

int32_t padWriteReport(int32_t deviceId, const uint8_t* report, uint16_t length, uint32_t generation) {
    // The hold keeps the handle open and the ids those of this pad until the
    // write is over, whoever gives the record back meanwhile.
    PadDeviceIo io{};
    if (!padBeginDeviceIo(deviceId, io, generation)) return PAD_E_NOT_FOUND;
    const HidCalls& hid = hidCalls();
    void* preparsed = nullptr;
    int32_t result = PAD_E_DEVICE_IO;
    uint32_t stuckWrite = 0;
    if (hid.getPreparsedData(io.handle, &preparsed)) {
        HidCaps caps{};
        if (hid.getCaps(preparsed, &caps))
            result = caps.outputReportByteLength < length
                         ? PAD_E_LENGTH
                         : frameAndWrite(io, caps.outputReportByteLength, report, length, &stuckWrite);
        hid.freePreparsedData(preparsed);
    }
    padEndDeviceIo(io, stuckWrite);
    return result == 0 ? length : result;
}

}  // namespace vesk
