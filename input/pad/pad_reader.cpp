// The pad reader thread: checks a pad and its connection, reads its firmware
// information and calibration, attaches it to a slot and turns its input
// reports into time-stamped samples.
#include "input/pad/pad_reader.h"

#include <cstring>

#include "input/pad/pad_command.h"
#include "input/pad/pad_crc.h"
#include "input/pad/pad_device_util.h"
#include "input/pad/pad_library.h"
#include "input/pad/pad_motion.h"
#include "input/pad/pad_outputs.h"
#include "input/pad/pad_report.h"
#include "input/pad/pad_slots.h"
#include "input/pad/pad_system.h"

namespace vesk {

namespace {

// A read buffer holds REPORTS_PER_READ reports of this stride only when the pad's input report
// length equals the stride. For example, a 64-byte USB pad gets 2048 bytes; any other length gets
// a single report.
constexpr uint32_t USB_REPORT = 64;
constexpr uint32_t BT_REPORT = 78;
constexpr uint32_t REPORTS_PER_READ = 32;
constexpr uint8_t BT_SHORT_REPORT_ID = 0x01;

// The id goes in byte 0 of the buffer before getFeature, and the length is how many bytes are
// requested.
struct FeatureReport {
    uint8_t id;
    uint32_t length;
};
constexpr FeatureReport FIRMWARE_V1 = {0xA3, 49};
constexpr FeatureReport FIRMWARE_V2 = {0x20, 64};
constexpr FeatureReport CALIBRATION_V1 = {0x02, 37};
constexpr FeatureReport CALIBRATION_V2 = {0x05, 41};

// Little-endian helpers. The top byte of readU32 is cast first, so shifting it by 24 cannot go
// into the sign bit of an int.
uint16_t readU16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
uint32_t readU32(const uint8_t* p) { return p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24; }

bool isV1(const PadDevice& d) { return padIsV1(d.vendorId, d.productId, d.version); }
bool isV2(const PadDevice& d) { return padIsV2(d.vendorId, d.productId); }

// Reads the firmware word at bytes 28-31 of r.feature, so the firmware report must already be in
// that buffer. The second V2 model or newer firmware needs marker 0x33 on a page that depends on
// the link; older firmware needs marker 0x23 on page 0xFF00.
bool hasCalibrationMarker(const PadReader& r) {
    const PadDevice& d = *r.device;
    bool newer = padIsV2Pro(d.vendorId, d.productId);
    if (!newer) newer = readU32(r.feature + 28) >= PAD_V2_BASE_NEW_CALIBRATION_FIRMWARE;
    if (newer) {
        return padHasMarker(r.desc.valueCaps, r.desc.valueCapCount, r.bluetooth ? 0xFF80 : 0xFF00, 0x33, 40, 0x05);
    }
    return padHasMarker(r.desc.valueCaps, r.desc.valueCapCount, 0xFF00, 0x23, 40, 0x05);
}

// Zeroes both buffers, so a failed get leaves no stale calibration. Over Bluetooth a nonzero CRC
// check refuses the report before it is parsed.
bool readCalibration(PadReader& r) {
    std::memset(&r.calibration, 0, sizeof r.calibration);
    std::memset(r.feature, 0, r.desc.caps.featureReportByteLength);
    const FeatureReport f = isV1(*r.device) ? CALIBRATION_V1 : CALIBRATION_V2;
    r.feature[0] = f.id;
    if (!hidCalls().getFeature(r.device->handle, r.feature, f.length)) return false;
    if (r.bluetooth && padCrc32Check(PAD_CRC_PREFIX_FEATURE_GET, r.feature, static_cast<int32_t>(f.length))) {
        return false;
    }
    padParseCalibration(&r.calibration, r.feature, r.bluetooth);
    return true;
}

// The steps after the capabilities: false refuses the pad.
bool setUpPad(PadReader& r) {
    PadDevice& d = *r.device;
    const bool v1 = isV1(d);
    const bool v2 = isV2(d);
    const HidCaps& caps = r.desc.caps;
    // V1 needs a 53-byte feature buffer and V2 a 64-byte one; both need 64-byte input reports.
    const uint16_t minFeature = v1 ? 53 : 64;
    if ((!v1 && !v2) || caps.inputReportByteLength < 64 || caps.featureReportByteLength < minFeature) return false;
    r.feature = static_cast<uint8_t*>(padAlloc(caps.featureReportByteLength));
    if (!r.feature) return false;
    const int32_t kind = padConnectionKind(d, r.desc.valueCaps, r.desc.valueCapCount);
    // A kind below 0 refuses the pad. Bluetooth pads are taken only when padBluetoothOption is 1.
    if (kind < 0 || (kind == 1 && padBluetoothOption.load() != 1)) return false;
    r.bluetooth = kind == 1;
    const uint32_t stride = r.bluetooth ? BT_REPORT : USB_REPORT;
    r.reportsSize = caps.inputReportByteLength == stride ? stride * REPORTS_PER_READ : caps.inputReportByteLength;
    r.reports = static_cast<uint8_t*>(padAlloc(r.reportsSize));
    if (!r.reports) return false;
    std::memset(r.reports, 0, r.reportsSize);
    // The order matters. The firmware report fills r.feature before the version and marker checks
    // read it. The command goes out only over USB, and calibration overwrites r.feature last.
    if (padReadFirmwareInfo(d, r.feature, caps.featureReportByteLength, r.bluetooth) < 0) return false;
    if (v1 && readU16(r.feature + 35) < PAD_V1_FIRMWARE_MIN) return false;
    if (v2 && (r.desc.valueCapCount == 0 || !hasCalibrationMarker(r))) return false;
    if (!r.bluetooth && padSendCommand(&d, false) < 0) return false;
    if (!readCalibration(r)) return false;
    // Attaching is not enough on its own: the library must also still be initialized.
    return padAttachDevice(d.deviceId, d.vendorId, d.productId, d.version, d.serialNumber, d.firmwareInfo,
                           r.bluetooth ? PAD_CONNECTION_BLUETOOTH : PAD_CONNECTION_USB, &r.calibration, 1) >= 0 &&
           padIsInitialized();
}

// Hand-over of a V2 pad on Bluetooth: the command once, then empty reports
// every 1 ms until one fails, or until PAD_HAND_OVER_PROBE_MICROS have passed
// (a pad that ignores the command would otherwise keep its slot showing the
// last sample for good). Returns -1 to read as usual, 0 to leave, 1 to go on.
int32_t handOverPass(PadReader& r) {
    // First pass: the command is sent and the clock starts. A failed send returns -1, so the
    // caller reads as usual.
    if (!r.commandSent) {
        if (padSendCommand(r.device, false) < 0) return -1;
        r.commandSent = true;
        r.probeStart = padNowMicros();
        return 1;
    }
    // Once the window has passed, or a probe write fails, the reader leaves.
    if (padNowMicros() - r.probeStart > PAD_HAND_OVER_PROBE_MICROS) return 0;
    if (padProbeWrite(r.device->deviceId) < 0) return 0;
    padShortSleep(1);
    return 1;
}

// Timestamps, CRC, parse, PS hold and push for one read; false leaves the loop.
bool pushReports(PadReader& r, uint32_t count, uint64_t now) {
    PadDevice& d = *r.device;
    const uint32_t stride = r.bluetooth ? BT_REPORT : USB_REPORT;
    // Spacing is used only before the first read has a time. With 3 USB reports at 4000, the
    // stamps are now-8000, now-4000 and now. After a read at 1000 and now at 4000, they are 2000,
    // 3000 and 4000.
    uint64_t spacing = 4000;
    if (r.bluetooth) {
        spacing = 2000;
    } else if (padIsV2Pro(d.vendorId, d.productId)) {
        spacing = 1000;
    }
    for (uint32_t u = 1; u <= count; ++u) {
        const uint8_t* report = r.reports + (u - 1) * stride;
        PadSample sample{};
        sample.timestamp = r.haveLastRead ? r.lastRead + u * (now - r.lastRead) / count : now - (count - u) * spacing;
        if (r.bluetooth) {
            // Short Bluetooth reports are skipped until the first full one arrives. A short report
            // after that returns false and ends the reader.
            if (report[0] == BT_SHORT_REPORT_ID) {
                if (r.fullReportSeen) return false;
                continue;
            }
            if (!r.fullReportSeen) {
                r.fullReportSeen = true;
                r.fullReportTime = padNowMicros();
            }
            // A report whose CRC fails is dropped without a sample.
            if (padCrc32Check(PAD_CRC_PREFIX_INPUT, report, BT_REPORT)) continue;
        }
        if (isV1(d)) {
            // V1 reports are parsed as 64 bytes on either link.
            padParseReportV1(&d, report, USB_REPORT, r.bluetooth, &sample);
        } else {
            padParseReportV2(&d, report, static_cast<int32_t>(stride), r.bluetooth, &sample);
        }
        if (r.bluetooth && isV2(d)) {
            // Holding PS longer than PAD_PS_HOLD_SWITCH_MICROS sets switch path 1. The hold is
            // measured with read times, and every later report while PS stays held sets it again.
            if (!(sample.buttons & PAD_BUTTON_PS)) {
                r.psHolding = false;
            } else if (!r.psHolding) {
                r.psHolding = true;
                r.psHoldStart = now;
            } else if (now - r.psHoldStart > PAD_PS_HOLD_SWITCH_MICROS && padLockDevices() == 0) {
                padSetSwitchPath(d, 1);
                padUnlockDevices();
            }
        }
        padPushSample(d.deviceId, &sample);
    }
    return true;
}

bool hasAltPathV2(const PadDevice& d) {
    // A zero MAC never matches. A failed device lock also answers false.
    if (padMacIsZero(d.mac) || padLockDevices() != 0) return false;
    bool found = false;
    for (const PadAltPath& e : padAltPathsV2) {
        if (e.path && std::memcmp(e.mac, d.mac, sizeof e.mac) == 0) found = true;
    }
    padUnlockDevices();
    return found;
}

}  // namespace

// Returns 0 for USB, 1 for Bluetooth and -1 to refuse. A V2 pad lacking the 0x2D marker counts as
// Bluetooth.
int32_t padConnectionKind(const PadDevice& d, const HidValueCaps* caps, uint32_t count) {
    if (isV1(d)) {
        if (padHasMarker(caps, count, 0xFF04, 0x27, 52, 0x06)) return -1;  // V1 on Bluetooth is not used
        return padHasMarker(caps, count, 0xFF80, 0x43, 48, 0xA3) ? 0 : -1;
    }
    if (isV2(d)) {
        if (!padHasMarker(caps, count, 0xFF00, 0x2D, 2, 0x85)) return 1;
        return padHasMarker(caps, count, 0xFF00, 0x26, 63, 0x20) ? 0 : -1;
    }
    return -1;
}

// Returns -1 for an unknown model, a buffer shorter than the report, a failed get or, over
// Bluetooth, a failed CRC.
int32_t padReadFirmwareInfo(PadDevice& d, uint8_t* buffer, uint32_t bufferLength, bool bluetooth) {
    if (!isV1(d) && !isV2(d)) return -1;
    const FeatureReport f = isV1(d) ? FIRMWARE_V1 : FIRMWARE_V2;
    if (bufferLength < f.length) return -1;
    std::memset(buffer, 0, bufferLength);
    buffer[0] = f.id;
    if (!hidCalls().getFeature(d.handle, buffer, f.length)) return -1;
    if (bluetooth && padCrc32Check(PAD_CRC_PREFIX_FEATURE_GET, buffer, static_cast<int32_t>(f.length))) return -1;
    padStoreFirmwareInfo(d, buffer);
    return 0;
}

void padStoreFirmwareInfo(PadDevice& d, const uint8_t* report) {
    uint8_t* info = d.firmwareInfo;
    if (isV1(d)) {
        // Report bytes 1-48 in order, then 16 zero bytes.
        std::memcpy(info, report + 1, 48);
        std::memset(info + 48, 0, PAD_FIRMWARE_INFO_SIZE - 48);
    } else if (isV2(d)) {
        // Report bytes 1-19, one zero byte, then report bytes 20-63.
        std::memcpy(info, report + 1, 19);
        info[19] = 0;
        std::memcpy(info + 20, report + 20, 44);
    }
}

// UNAVAILABLE marks the device as given back early, so exit frees it without detaching. Any result
// other than OK stops before setup.
bool padReaderStart(PadReader& r, PadDevice* device) {
    r = PadReader{};
    r.device = device;
    padSystem().raiseThreadPriority();
    r.thread = padOwnThread(device);
    const PadDescribe described = padDescribeDevice(device->handle, r.desc);
    if (described == PadDescribe::UNAVAILABLE) r.givenBackEarly = true;
    if (described != PadDescribe::OK) return false;
    return setUpPad(r);
}

bool padReaderStep(PadReader& r) {
    PadDevice& d = *r.device;
    if (!padReadersRunning.load()) return false;
    // During a hand-over, result 1 skips the read, 0 ends the loop and -1 falls through to an
    // ordinary read.
    if (r.bluetooth && isV2(d) && padSwitchPathSet(d)) {
        const int32_t handOver = handOverPass(r);
        if (handOver == 0) return false;
        if (handOver == 1) return padIsInitialized();
    }
    uint32_t received = 0;
    // Only USB reads wait without limit.
    if (padReadReport(d.handle, r.reports, r.reportsSize, &received, !r.bluetooth) != 0) return false;
    if (received < USB_REPORT) {
        padShortSleep(2);  // a device that keeps completing short reads must not spin this thread
        return padIsInitialized();
    }
    const uint32_t stride = r.bluetooth ? BT_REPORT : USB_REPORT;
    // An exact multiple sets the count. For example, a Bluetooth read of 200 bytes keeps the
    // previous count but caps it at 2.
    if (received % stride == 0) r.reportCount = received / stride;
    // A ragged read keeps the previous count, but never more reports than arrived.
    if (r.reportCount > received / stride) r.reportCount = received / stride;
    const uint64_t now = padNowMicros();
    if (!pushReports(r, r.reportCount, now)) return false;
    // Set only after pushing, so the next read spreads its stamps between this time and the next.
    r.lastRead = now;
    r.haveLastRead = true;
    padShortSleep(2);
    // LEDs are re-sent after every read within the window after the first full report. After that
    // the window closes for good.
    if (r.bluetooth && r.fullReportSeen && !r.ledWindowClosed) {
        if (padNowMicros() - r.fullReportTime < PAD_LED_RESEND_WINDOW_MICROS) {
            padResendLeds(d.deviceId);  // finds the slot under the lock itself
        } else {
            r.ledWindowClosed = true;
        }
    }
    return padIsInitialized();
}

// Frees the buffers, then takes one of three paths: free only, switch to the wired path, or detach
// and free. The thread is removed only while readers are still running.
void padReaderExit(PadReader& r) {
    PadDevice* d = r.device;
    if (r.reports) padFree(r.reports);
    if (r.feature) padFree(r.feature);
    padReleaseDescription(r.desc);
    r.reports = r.feature = nullptr;
    if (r.givenBackEarly) {
        padFreeDevice(d);
    } else if (padSwitchPathSet(*d) && isV2(*d) && hasAltPathV2(*d)) {
        padSwitchToWired(d);  // the pad stays attached to its slot
    } else {
        padDetachDevice(d->deviceId);
        padFreeDevice(d);
    }
    if (padReadersRunning.load()) padRemoveThread(r.thread);
}

void padReaderThread(void* device) {
    PadReader r;
    // Exit runs even when start fails, so buffers and the device are always dealt with.
    if (padReaderStart(r, static_cast<PadDevice*>(device))) {
        while (padReaderStep(r)) {
        }
    }
    padReaderExit(r);
}

}  // namespace vesk
