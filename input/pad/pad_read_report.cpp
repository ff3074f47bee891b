// One overlapped read of an input report, bounded to 5 s unless the caller
// waits without limit (USB pads report continuously; a quiet Bluetooth link
// must not hold its reader forever).
#include "input/pad/hid_calls.h"
#include "input/pad/pad_overlapped.h"
#include "input/pad/pad_report.h"

namespace vesk {

namespace {
constexpr uint32_t READ_TIMEOUT_MS = 5000;
}  // namespace

int32_t padReadReport(void* handle, uint8_t* buffer, uint32_t size, uint32_t* received, bool waitForever) {
    return padOverlappedRead(handle, buffer, size, received, waitForever ? HID_WAIT_FOREVER : READ_TIMEOUT_MS);
}

}  // namespace vesk
