// The wireless adapter's thread: reads the adapter's 64-byte reports (V1 USB
// layout, byte 31 bit 0x04 = no pad), gives a connecting pad a record that
// shares the adapter's handle, attaches it and pushes its samples.
#include "input/pad/pad_adapter.h"

#include <cstring>

#include "input/pad/pad_command.h"
#include "input/pad/pad_device_util.h"
#include "input/pad/pad_library.h"
#include "input/pad/pad_motion.h"
#include "input/pad/pad_reader.h"
#include "input/pad/pad_report.h"
#include "input/pad/pad_slots.h"
#include "input/pad/pad_system.h"

namespace vesk {

namespace {

// When the input report length is exactly 64, one read asks for up to 32 reports, a 2048-byte
// buffer.
constexpr uint32_t REPORT = 64;
constexpr uint32_t REPORTS_PER_READ = 32;
constexpr uint32_t NO_PAD_BYTE = 31;
constexpr uint8_t NO_PAD_BIT = 0x04;
// The spacing is in microseconds, the unit of padNowMicros, and is used only for timestamps in the
// first batch after an attach.
constexpr uint64_t FIRST_BATCH_SPACING = 8000;
// The longest feature read here is 49 bytes (reports 0xA3 and 0xE1), so the feature buffer must
// hold at least that.
constexpr uint16_t FEATURE_MIN = 49;

// Describes a value-cap entry the device must report. Start fails unless all six entries are
// found, and a reportId of -1 accepts any report ID.
struct Marker {
    uint16_t usagePage;
    uint16_t usage;
    uint16_t reportCount;
    int32_t reportId;  // -1: any
};
constexpr Marker MARKERS[] = {
    {0xFF80, 0x43, 48, 0xA3}, {0xFF00, 0x24, 36, 0x02}, {0xFF80, 0x57, 48, 0xE1},
    {0xFF02, 0x21, 15, 0x12}, {0xFF80, 0x57, 4, 0xE3},  {0xFF80, 0x57, 16, -1},
};

// What pairing leads to.
enum class Next { END, BOOKKEEPING, SLEEP };

// The whole feature buffer is zeroed first, so bytes from an earlier, longer report cannot survive
// into a shorter one. Byte 0 carries the report ID, and the read goes through the adapter's
// handle.
bool readFeature(PadAdapterReader& r, uint8_t id, uint32_t length) {
    std::memset(r.feature, 0, r.desc.caps.featureReportByteLength);
    r.feature[0] = id;
    return hidCalls().getFeature(r.adapter->handle, r.feature, length);
}

void clearFirstScanEntry(PadAdapterReader& r) {
    // The flag is cleared after the pending entry is removed, so this runs at most once per
    // reader, and only while padFirstScan is set.
    if (r.firstScanAdapter && padFirstScan.load()) {
        padClearPendingAdapter(r.adapter->deviceId);
        r.firstScanAdapter = false;
    }
}

// Tells the adapter to drop its pad; false when the command fails.
bool drop(PadAdapterReader& r) {
    if (padSendCommand(r.adapter, true) < 0) return false;
    r.state = PadAdapterState::DROPPING;
    r.haveLastParse = false;
    return true;
}

// A failed feature read anywhere ends the thread. A non-V1 pad also ends it, before any record
// exists.
Next pair(PadAdapterReader& r) {
    PadDevice& adapter = *r.adapter;
    PadDevice value{};
    if (!readFeature(r, 0xE3, 5)) return Next::END;
    value.vendorId = static_cast<uint16_t>(r.feature[1] | r.feature[2] << 8);
    value.productId = static_cast<uint16_t>(r.feature[3] | r.feature[4] << 8);
    value.version = adapter.version;
    value.handleBorrowed = 1;
    if (!padIsV1(value.vendorId, value.productId, value.version)) return Next::END;
    if (!readFeature(r, 0x12, 16)) return Next::END;
    // The MAC is stored reversed: mac[0] is feature byte 6 and mac[5] is feature byte 1.
    for (int i = 0; i < 6; ++i) value.mac[i] = r.feature[6 - i];
    std::memcpy(value.manufacturer, adapter.manufacturer, sizeof value.manufacturer);
    std::memcpy(value.product, adapter.product, sizeof value.product);
    std::memcpy(value.serialNumber, adapter.serialNumber, sizeof value.serialNumber);
    value.handle = adapter.handle;

    // A MAC for which padMacIsZero holds skips the duplicate check, and so does a failed lock. The
    // lock is released before drop is sent.
    if (!padMacIsZero(value.mac) && padLockDevices() == 0) {
        const bool duplicate = padFindPadByMac(value.mac) != nullptr;
        padUnlockDevices();
        // A pad already known by this MAC gets no second record. The adapter is told to drop it,
        // and the thread goes on only if that command was sent.
        if (duplicate) return drop(r) ? Next::BOOKKEEPING : Next::END;
    }
    r.pad = padNewDevice(value, adapter.path, PAD_NEW_PAD);
    if (!r.pad) return drop(r) ? Next::BOOKKEEPING : Next::END;
    r.state = PadAdapterState::ATTACHED;
    PadDevice& pad = *r.pad;
    pad.containerIdLength = adapter.containerIdLength;
    std::memcpy(pad.containerId, adapter.containerId, sizeof pad.containerId);

    if (!readFeature(r, 0xA3, 49)) return Next::END;
    if (padLockDevices() == 0) {
        padStoreFirmwareInfo(pad, r.feature);
        padUnlockDevices();
    }
    // The firmware version sits in bytes 35 and 36, little-endian. When it is below the minimum,
    // the pad stays in r.pad while the drop is pending. Returning SLEEP skips the first-scan
    // bookkeeping.
    if (static_cast<uint16_t>(r.feature[35] | r.feature[36] << 8) < PAD_V1_FIRMWARE_MIN) {
        padSendCommand(&pad, true);  // through the adapter's handle; the result is not used
        r.state = PadAdapterState::DROPPING;
        r.haveLastParse = false;
        return Next::SLEEP;
    }
    PadCalibration calibration{};
    if (!readFeature(r, 0x02, 37)) return Next::END;
    padParseCalibration(&calibration, r.feature, true);
    if (padAttachDevice(pad.deviceId, pad.vendorId, pad.productId, pad.version, pad.serialNumber, pad.firmwareInfo,
                        PAD_CONNECTION_USB, &calibration, 1) < 0) {
        return Next::END;
    }
    // Resetting haveLastParse makes the first batch after attaching use FIRST_BATCH_SPACING.
    r.haveLastParse = false;
    return Next::BOOKKEEPING;
}

// The pad behind the adapter has gone (or the thread ends): handed over to its
// wired path, or detached with its record given back.
void releasePad(PadAdapterReader& r, bool underLock) {
    // r.pad is cleared and the state set to NO_PAD before the handoff, so this reader never
    // touches the record again. If underLock is set but the lock fails, the record is freed
    // through the unlocked path.
    PadDevice* pad = r.pad;
    r.pad = nullptr;
    r.state = PadAdapterState::NO_PAD;
    if (padSwitchPathSet(*pad)) {
        padSwitchToWired(pad);
    } else if (underLock && padLockDevices() == 0) {
        padDetachDevice(pad->deviceId);
        padFreeDeviceLocked(pad);
        padUnlockDevices();
    } else {
        padDetachDevice(pad->deviceId);
        padFreeDevice(pad);
    }
}

void pushBatch(PadAdapterReader& r, uint32_t n) {
    const uint64_t now = padNowMicros();
    for (uint32_t k = 1; k <= n; ++k) {
        PadSample sample{};
        // With an earlier parse, the samples are spread evenly up to now: lastParse 1000, now 5000
        // and n 4 give 2000, 3000, 4000, 5000. Without one, they step back from now by 8000: n 3
        // gives now-16000, now-8000, now.
        sample.timestamp = r.haveLastParse ? r.lastParse + (now - r.lastParse) * k / n
                                           : now - (n - k) * FIRST_BATCH_SPACING;
        padParseReportV1(r.pad, r.reports + (k - 1) * REPORT, REPORT, false, &sample);
        padPushSample(r.pad->deviceId, &sample);
    }
    r.lastParse = now;
    r.haveLastParse = true;
}

}  // namespace

bool padAdapterStart(PadAdapterReader& r, PadDevice* adapter) {
    // The reader is reset first. padAdapterExit runs even when start fails, so it must see null
    // pointers for anything not yet allocated.
    r = PadAdapterReader{};
    r.adapter = adapter;
    padSystem().raiseThreadPriority();
    r.thread = padOwnThread(adapter);
    r.firstScanAdapter = padFirstScan.load() != 0;
    if (padDescribeDevice(adapter->handle, r.desc) != PadDescribe::OK) return false;
    if (r.desc.caps.inputReportByteLength < REPORT) return false;
    // An input report length of exactly 64 gets a buffer for 32 reports. Any larger length gets
    // one report of that length.
    r.reportsSize = r.desc.caps.inputReportByteLength == REPORT ? REPORT * REPORTS_PER_READ : r.desc.caps.inputReportByteLength;
    r.reports = static_cast<uint8_t*>(padAlloc(r.reportsSize));
    if (!r.reports) return false;
    std::memset(r.reports, 0, r.reportsSize);
    if (r.desc.caps.featureReportByteLength < FEATURE_MIN) return false;
    r.feature = static_cast<uint8_t*>(padAlloc(r.desc.caps.featureReportByteLength));
    if (!r.feature || r.desc.valueCapCount == 0) return false;
    for (const Marker& m : MARKERS) {
        if (!padHasMarker(r.desc.valueCaps, r.desc.valueCapCount, m.usagePage, m.usage, m.reportCount, m.reportId)) return false;
    }
    // Report 0xE1 supplies the adapter's own firmware info. Failing to read it fails the start.
    if (!readFeature(r, 0xE1, 49)) return false;
    if (padLockDevices() == 0) {
        padStoreFirmwareInfo(*adapter, r.feature);
        padUnlockDevices();
    }
    return padIsInitialized();
}

bool padAdapterStep(PadAdapterReader& r) {
    if (!padReadersRunning.load()) return false;
    uint32_t received = 0;
    // Only a device I/O error ends the thread. Other results fall through, possibly with received
    // still 0.
    if (padReadReport(r.adapter->handle, r.reports, r.reportsSize, &received, true) == PAD_E_DEVICE_IO) return false;
    if (received >= REPORT) {
        // A read that is a whole multiple of 64 is split into reports, so 192 bytes give 3. Any
        // other length counts as one report, so 100 bytes give 1. Only the last report's no-pad
        // bit decides.
        const uint32_t n = received % REPORT == 0 ? received / REPORT : 1;
        const bool noPad = (r.reports[(n - 1) * REPORT + NO_PAD_BYTE] & NO_PAD_BIT) != 0;
        Next next = Next::BOOKKEEPING;
        switch (r.state) {
            case PadAdapterState::DROPPING:
                // This waits for the adapter to report no pad. If a pad is still held, as after
                // the firmware check in pair, the state goes back to ATTACHED so that the next
                // no-pad report releases it.
                if (noPad) r.state = r.pad ? PadAdapterState::ATTACHED : PadAdapterState::NO_PAD;
                next = Next::SLEEP;
                break;
            case PadAdapterState::ATTACHED:
                if (noPad) {
                    releasePad(r, true);
                } else {
                    pushBatch(r, n);
                }
                break;
            case PadAdapterState::NO_PAD:
                if (!noPad) next = pair(r);
                break;
        }
        if (next == Next::END) return false;
        // SLEEP skips the first-scan bookkeeping, and END stops the thread.
        if (next == Next::BOOKKEEPING) clearFirstScanEntry(r);
    }
    // Short reads sleep too, or an adapter that keeps completing them spins this thread.
    padShortSleep(2);
    return padIsInitialized();
}

void padAdapterExit(PadAdapterReader& r) {
    clearFirstScanEntry(r);
    if (r.reports) padFree(r.reports);
    if (r.feature) padFree(r.feature);
    padReleaseDescription(r.desc);
    r.reports = r.feature = nullptr;
    // A pad still held is released without the lock flag. The adapter record is freed after it,
    // because the pad borrows the adapter's handle.
    if (r.pad) releasePad(r, false);
    padFreeDevice(r.adapter);
    // The thread is unregistered only while the readers are still running.
    if (padReadersRunning.load()) padRemoveThread(r.thread);
}

void padAdapterThread(void* adapter) {
    PadAdapterReader r;
    if (padAdapterStart(r, static_cast<PadDevice*>(adapter))) {
        // padAdapterExit runs whether the start failed or the step loop ended.
        while (padAdapterStep(r)) {
        }
    }
    padAdapterExit(r);
}

}  // namespace vesk
