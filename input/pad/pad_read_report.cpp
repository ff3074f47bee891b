// One overlapped read of an input report, bounded to 5 s unless the caller
// waits without limit (USB pads report continuously; a quiet Bluetooth link
// must not hold its reader forever).
#include "input/pad/hid_calls.h"
#include "input/pad/pad_report.h"

namespace vesk {

namespace {
constexpr uint32_t READ_TIMEOUT_MS = 5000;
}  // namespace

int32_t padReadReport(void* handle, uint8_t* buffer, uint32_t size, uint32_t* received, bool waitForever) {
    const HidCalls& hid = hidCalls();
    HidOverlapped overlapped = {};
    overlapped.event = hid.createEvent();
    if (!overlapped.event) return PAD_E_DEVICE_IO;
    int32_t status = PAD_E_DEVICE_IO;
    switch (hid.readFile(handle, buffer, size, received, &overlapped)) {
        case HidIo::DONE:
            status = 0;
            break;
        case HidIo::FAILED:
            break;
        case HidIo::PENDING: {
            uint32_t transferred = 0;
            if (hid.getOverlappedResultEx(handle, &overlapped, &transferred,
                                          waitForever ? HID_WAIT_FOREVER : READ_TIMEOUT_MS)) {
                *received = transferred;
                status = 0;
            } else if (hid.cancelIo(handle)) {
                // The buffer is the caller's: it must not be written after we return.
                hid.getOverlappedResult(handle, &overlapped, &transferred, true);
            }
            break;
        }
    }
    hid.closeHandle(overlapped.event);
    return status;
}

}  // namespace vesk
