// Per-slot output settings and their reports (see pad_outputs.h).
//
// V2 report (48 bytes, byte 0 the id placeholder):
//   1  flags: 0x01 motors, 0x02 vibration mode, 0x04|0x08 trigger effects, 0x80 audio byte
//   2  flags: 0x01|0x02 mute LED, 0x04 light bar, 0x08 LED reset, 0x10 player LEDs, 0x40 byte 37
//   3, 4  small, large motor    8  audio-control byte    9, 10  mute LED
//   11-21, 22-32  right, left trigger effect    39  vibration-mode flag
//   44  player LEDs    45-47  light bar
// V1 report (32 bytes): 1 flags (0x01 motors, 0x02 light bar), 2 0x03 when neutral,
//   4, 5 small, large motor, 6-8 light bar.
#include "input/pad/pad_outputs.h"

#include <cstring>

#include "input/pad/pad_device.h"
#include "input/pad/pad_library.h"
#include "input/pad/pad_slots.h"
#include "input/pad/pad_types.h"
#include "input/pad/pad_writer.h"

namespace vesk {

namespace {

constexpr uint8_t PAD_MOTION_FLAGS_RESET_VALUE = 9;

struct PortOutputs {
    uint8_t lightBarV1[3];
    uint8_t lightBarV2[3];
    uint8_t playerLeds;
};

constexpr PortOutputs PORT_OUTPUTS[PAD_PORT_COUNT] = {
    {{0, 0, 64}, {0, 0, 0}, 0x04},
    {{64, 0, 0}, {0, 0, 0}, 0x0A},
    {{0, 64, 0}, {0, 0, 0}, 0x15},
    {{32, 0, 32}, {0, 0, 0}, 0x1B},
};

const PortOutputs* portOutputs(int32_t port) {
    return port >= 1 && port <= PAD_PORT_COUNT ? &PORT_OUTPUTS[port - 1] : nullptr;
}

uint8_t playerLeds(int32_t port) {
    const PortOutputs* p = portOutputs(port);
    return p != nullptr ? p->playerLeds : 0;
}

bool isV2(const PadSlot& slot) { return padIsV2(slot.vendorId, slot.productId); }
bool hasDevice(const PadSlot& slot) { return slot.deviceId != 0; }
uint16_t reportLength(const PadSlot& slot) { return isV2(slot) ? PAD_V2_REPORT_LENGTH : PAD_V1_REPORT_LENGTH; }

// Hands the in-flight buffer to the writer. A report that could not be queued
// will never complete, so the mark is dropped again: otherwise every later
// request would merge into the pending report and nothing would go out until
// the pad was attached afresh.
int32_t queueInFlight(PadSlot& slot) {
    int32_t result = padQueueReport(slot.deviceId, slot.inFlightReport, reportLength(slot), padWriteDone);
    if (result < 0) {
        std::memset(slot.inFlightReport, 0, PAD_V2_REPORT_LENGTH);
        slot.inFlightReport = nullptr;
    }
    return result;
}

// The double buffer: a request writes its fields into the in-flight buffer when
// it is idle (and queues it), else into the pending one, so requests of the
// same kind replace each other and different kinds add up.
template <typename Fields>
int32_t submitRequest(PadSlot& slot, Fields&& writeFields) {
    uint8_t id = isV2(slot) ? PAD_V2_REPORT_ID : PAD_V1_REPORT_ID;
    if (slot.inFlightReport == nullptr) {
        uint8_t* report = slot.reportBuffers[0];
        std::memset(report, 0, PAD_V2_REPORT_LENGTH);
        slot.inFlightReport = report;
        report[0] = id;
        writeFields(report);
        return queueInFlight(slot);
    }
    if (slot.pendingReport == nullptr)
        slot.pendingReport = slot.inFlightReport == slot.reportBuffers[0] ? slot.reportBuffers[1] : slot.reportBuffers[0];
    slot.pendingReport[0] = id;
    writeFields(slot.pendingReport);
    return 0;
}

// Whole-state reports built under the pad-table lock wait here until the
// thread's PadTableSection has released it and flushes them, so no write is made
// while the lock is held. Each names the record as it was when the report was
// built: one given back meanwhile (and perhaps taken by another pad) gets nothing.
struct DirectWrite {
    int32_t deviceId;
    uint32_t generation;
    uint16_t length;
    uint8_t bytes[PAD_V2_REPORT_LENGTH];
};
constexpr int32_t DIRECT_WRITE_BATCH = 16;  // four slots of two reports, twice over
thread_local DirectWrite directWrites[DIRECT_WRITE_BATCH];
thread_local int32_t directWriteCount = 0;

// A report the writer is writing now goes out before this one.
void writeNow(int32_t deviceId, uint32_t generation, const uint8_t* report, uint16_t length) {
    padWaitWriterIdle(deviceId);
    padWriteReport(deviceId, report, length, generation);
}

void writeDirect(const PadSlot& slot, const uint8_t* report, uint16_t length) {
    const uint32_t generation = padDeviceGeneration(slot.deviceId);
    if (!padPadsHeldHere() || directWriteCount == DIRECT_WRITE_BATCH) {
        writeNow(slot.deviceId, generation, report, length);
        return;
    }
    DirectWrite& w = directWrites[directWriteCount++];
    w.deviceId = slot.deviceId;
    w.generation = generation;
    w.length = length;
    std::memcpy(w.bytes, report, length);
}

// The slot's queued and pending reports are dropped and the in-flight one is
// forgotten, so its completion queues nothing more: the neutral report built
// next is the last the pad gets.
void dropSlotReports(PadSlot& slot) {
    if (slot.deviceId != 0) padDropQueued(slot.deviceId);
    std::memset(slot.reportBuffers, 0, sizeof slot.reportBuffers);
    slot.inFlightReport = nullptr;
    slot.pendingReport = nullptr;
}

}  // namespace

uint16_t padFirmwareUpdateNumber(const PadSlot* slot) {
    return uint16_t(slot->firmwareInfo[44] | slot->firmwareInfo[45] << 8);
}

int32_t padRequestVibration(int32_t handle, uint8_t small, uint8_t large) {
    PadSlot* slot = padFindSlotByHandle(handle, false);
    if (slot == nullptr) return PAD_E_NOT_FOUND;
    if (!hasDevice(*slot)) return 0;
    if (isV2(*slot))
        return submitRequest(*slot, [&](uint8_t* r) {
            r[1] |= 0x01;
            r[3] = small;
            r[4] = large;
        });
    return submitRequest(*slot, [&](uint8_t* r) {
        r[1] |= 0x01;
        r[4] = small;
        r[5] = large;
    });
}

int32_t padRequestAudio(int32_t handle, uint8_t first, uint8_t second) {
    PadSlot* slot = padFindSlotByHandle(handle, true);
    if (slot == nullptr || !hasDevice(*slot)) return PAD_E_NOT_FOUND;
    if (!isV2(*slot)) return 0;
    slot->audioControl = uint8_t((slot->audioControl & ~0x0C) | (first & 1) << 2 | (second & 1) << 3);
    uint8_t audio = slot->audioControl;
    return submitRequest(*slot, [&](uint8_t* r) {
        r[1] |= 0x80;
        r[8] = audio;
    });
}

int32_t padRequestMuteLed(int32_t handle, uint8_t status) {
    PadSlot* slot = padFindSlotByHandle(handle, false);
    if (slot == nullptr) return PAD_E_NOT_FOUND;
    if (!hasDevice(*slot) || !isV2(*slot)) return 0;
    bool on = (status & 0x04) == 0;
    slot->muteLedState = on ? 1 : 0;
    return submitRequest(*slot, [&](uint8_t* r) {
        r[2] |= 0x03;
        r[9] = on ? 0x01 : 0x00;
        r[10] = on ? 0x10 : 0x00;
    });
}

int32_t padRequestVibrationMode(int32_t handle, uint8_t mode) {
    PadSlot* slot = padFindSlotByHandle(handle, false);
    if (slot == nullptr) return PAD_E_NOT_FOUND;
    slot->vibrationMode = mode;
    if (!hasDevice(*slot) || !isV2(*slot)) return 0;
    // No fields of its own: padQueueReport adds the mode's bits when it queues.
    return submitRequest(*slot, [](uint8_t*) {});
}

void padWriteDone(int32_t /*result*/, uint16_t /*length*/, int32_t deviceId) {
    if (padLockPads() != 0) return;
    PadSlot* slot = padFindSlotByDevice(deviceId);
    if (slot != nullptr && slot->inFlightReport != nullptr) {
        std::memset(slot->inFlightReport, 0, PAD_V2_REPORT_LENGTH);
        slot->inFlightReport = slot->pendingReport;
        slot->pendingReport = nullptr;
        if (slot->inFlightReport != nullptr) queueInFlight(*slot);
    }
    padUnlockPads();
}

void padResetOutputs(PadSlot* slot) {
    slot->motionFlags = PAD_MOTION_FLAGS_RESET_VALUE;
    if (const PortOutputs* p = portOutputs(slot->port)) {
        std::memcpy(slot->lightBarV1, p->lightBarV1, 3);
        std::memcpy(slot->lightBarV2, p->lightBarV2, 3);
    }
    std::memset(slot->leftTriggerEffect, 0, sizeof slot->leftTriggerEffect);
    std::memset(slot->rightTriggerEffect, 0, sizeof slot->rightTriggerEffect);
    slot->leftTriggerEffect[0] = PAD_TRIGGER_EFFECT_OFF;
    slot->rightTriggerEffect[0] = PAD_TRIGGER_EFFECT_OFF;
    slot->vibrationMode = 1;
    slot->audioControl = 0;
    slot->muteLedState = 0;
    padApplyOutputs(slot);
}

void padResetAllOutputs() {
    for (PadSlot& slot : padSlots) padResetOutputs(&slot);
}

void padApplyOutputs(PadSlot* slot) {
    if (!hasDevice(*slot)) return;
    uint8_t r[PAD_V2_REPORT_LENGTH] = {};
    if (isV2(*slot)) {
        r[0] = PAD_V2_REPORT_ID;
        r[1] = 0x0D;
        r[2] = 0x17;
        r[9] = slot->muteLedState == 1 ? 0x01 : 0x00;
        r[10] = slot->muteLedState == 1 ? 0x10 : 0x00;
        std::memcpy(r + 11, slot->rightTriggerEffect, 11);
        std::memcpy(r + 22, slot->leftTriggerEffect, 11);
        r[44] = playerLeds(slot->port);
        std::memcpy(r + 45, slot->lightBarV2, 3);
        writeDirect(*slot, r, PAD_V2_REPORT_LENGTH);
        return;
    }
    r[0] = PAD_V1_REPORT_ID;
    r[1] = 0x01;  // motors valid, both 0
    writeDirect(*slot, r, PAD_V1_REPORT_LENGTH);
    if (portOutputs(slot->port) == nullptr) return;
    std::memset(r, 0, sizeof r);
    r[0] = PAD_V1_REPORT_ID;
    r[1] = 0x02;
    std::memcpy(r + 6, slot->lightBarV1, 3);
    writeDirect(*slot, r, PAD_V1_REPORT_LENGTH);
}

void padFlushDirectWrites() {
    // Inside a nested hold the reports wait for the outermost caller's flush.
    if (padPadsHeldHere()) return;
    while (directWriteCount > 0) {
        DirectWrite batch[DIRECT_WRITE_BATCH];
        const int32_t n = directWriteCount;
        std::memcpy(batch, directWrites, sizeof(DirectWrite) * static_cast<size_t>(n));
        directWriteCount = 0;
        for (int32_t i = 0; i < n; ++i) {
            const DirectWrite& w = batch[i];
            writeNow(w.deviceId, w.generation, w.bytes, w.length);
        }
    }
}

void padNeutralOutputs(PadSlot* slot) {
    if (!hasDevice(*slot)) return;
    dropSlotReports(*slot);
    uint8_t r[PAD_V2_REPORT_LENGTH] = {};
    bool v2 = isV2(*slot);
    if (portOutputs(slot->port) == nullptr) {
        writeDirect(*slot, r, 0);
    } else if (v2) {
        r[0] = PAD_V2_REPORT_ID;
        r[1] = 0x8D;
        r[2] = 0x5B;
        r[11] = PAD_TRIGGER_EFFECT_OFF;
        r[22] = PAD_TRIGGER_EFFECT_OFF;
        slot->vibrationMode = 1;
        writeDirect(*slot, r, PAD_V2_REPORT_LENGTH);
    } else {
        r[0] = PAD_V1_REPORT_ID;
        r[2] = 0x03;
        writeDirect(*slot, r, PAD_V1_REPORT_LENGTH);
    }
    if (v2 && slot->connectionType == 1) {
        std::memset(r, 0, sizeof r);
        r[0] = PAD_V2_REPORT_ID;
        r[2] = 0x04;
        r[47] = 0xFF;  // light bar blue
        writeDirect(*slot, r, PAD_V2_REPORT_LENGTH);
    }
}

void padNeutralAllOutputs() {
    // Readers may still attach and detach pads meanwhile.
    PadTableSection section;
    if (!section.held) return;
    for (PadSlot& slot : padSlots) padNeutralOutputs(&slot);
}

void padResendLeds(int32_t deviceId) {
    if (padLockPads() != 0) return;
    // Looked up under the lock: the slot may have changed hands since the
    // caller last saw it.
    PadSlot* slot = padFindSlotByDevice(deviceId);
    if (slot == nullptr) {
        padUnlockPads();
        return;
    }
    bool send = isV2(*slot);
    const uint32_t generation = padDeviceGeneration(deviceId);
    uint8_t leds[PAD_V2_REPORT_LENGTH] = {};
    leds[0] = PAD_V2_REPORT_ID;
    leds[2] = 0x14;
    leds[44] = playerLeds(slot->port);
    std::memcpy(leds + 45, slot->lightBarV2, 3);
    padUnlockPads();
    if (!send) return;
    uint8_t reset[PAD_V2_REPORT_LENGTH] = {};
    reset[0] = PAD_V2_REPORT_ID;
    reset[2] = 0x08;
    padWriteReport(deviceId, reset, PAD_V2_REPORT_LENGTH, generation);
    padWriteReport(deviceId, leds, PAD_V2_REPORT_LENGTH, generation);
}

int32_t padProbeWrite(int32_t deviceId) {
    if (padLockPads() != 0) return -1;
    const PadSlot* slot = padFindSlotByDevice(deviceId);
    const bool found = slot != nullptr && hasDevice(*slot);
    const bool v2 = found && isV2(*slot);
    const uint32_t generation = padDeviceGeneration(deviceId);
    padUnlockPads();
    if (!found) return -1;
    uint8_t r[PAD_V2_REPORT_LENGTH] = {};
    if (v2) {
        r[0] = PAD_V2_REPORT_ID;
        return padWriteReport(deviceId, r, PAD_V2_REPORT_LENGTH, generation);
    }
    return padWriteReport(deviceId, r, 0, generation);
}

}  // namespace vesk
