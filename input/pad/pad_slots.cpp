// The four port slots: ports bound to handles, pads bound to slots, the
// sample ring and the readout behind padReadState.
#include "input/pad/pad_slots.h"

#include <algorithm>
#include <atomic>
#include <cstring>

#include "input/pad/pad_device.h"
#include "input/pad/pad_library.h"
#include "input/pad/pad_motion.h"
#include "input/pad/pad_outputs.h"
#include "input/pad/pad_system.h"
#include "input/pad/pad_writer.h"

namespace vesk {

PadSlot padSlots[PAD_PORT_COUNT];

namespace {

uint8_t handleCounter = 0;
// The latest widened millisecond count handed out (padNowMicros).
std::atomic<uint64_t> latestMs{0};

// V1 pads report touch y on a 0..941 scale; callers see 0..1079 for both.
uint16_t scaleTouchY(uint16_t y) {
    uint32_t scaled = (static_cast<uint32_t>(y) * 1080) / 942;
    if (scaled == 1078) scaled = 1079;
    return static_cast<uint16_t>(scaled);
}

void setDefaultMotion(PadState* state) {
    padSetIdentity(state->orientation);
    padSetGravity(state->acceleration);
    padSetZero(state->angularVelocity);
}

}  // namespace

void padResetSlots() {
    std::memset(padSlots, 0, sizeof padSlots);
    handleCounter = 0;
    latestMs.store(0);  // a test's clock may start below the last one's
}

uint64_t padNowMicros() {
    // The millisecond count wraps after 49.7 days; it is widened to 64 bits by
    // counting the wraps, so differences of times stay right across one.
    // Every caller moves the latest value forward; a count more than half a
    // wrap behind it is an older reading, not a wrap.
    std::atomic<uint64_t>& latest = latestMs;
    const uint32_t ms = padSystem().timeMs();
    uint64_t seen = latest.load(std::memory_order_relaxed);
    for (;;) {
        uint64_t widened = (seen & ~uint64_t{0xFFFFFFFF}) | ms;
        if (widened + 0x80000000u < seen) {
            widened += uint64_t{1} << 32;
        } else if (widened > seen + 0x80000000u && widened >= (uint64_t{1} << 32)) {
            widened -= uint64_t{1} << 32;
        }
        if (widened <= seen || latest.compare_exchange_weak(seen, widened, std::memory_order_relaxed)) {
            return widened * 1000;
        }
    }
}

int32_t padSlotOpen(int32_t port, int32_t* handle) {
    for (const PadSlot& s : padSlots) {
        if (s.port == port) return PAD_E_BUSY;
    }
    // A pad that arrived before its port was opened is waiting there.
    PadSlot* slot = nullptr;
    for (PadSlot& s : padSlots) {
        if (s.deviceId != 0 && s.apiHandle == 0) {
            slot = &s;
            break;
        }
    }
    if (!slot) {
        for (PadSlot& s : padSlots) {
            if (s.apiHandle == 0) {
                slot = &s;
                break;
            }
        }
    }
    if (!slot) return PAD_E_NOT_FOUND;
    if (++handleCounter == 0) handleCounter = 1;
    *handle = (static_cast<int32_t>(handleCounter) << 8) + port;
    slot->apiHandle = *handle;
    slot->port = port;
    padResetOutputs(slot);
    // A pad that attached while the port was closed had its audio-control
    // request skipped (nothing addressed it then): it is made now.
    if (slot->connected && slot->ringNewest) {
        const uint8_t v = (slot->ringNewest->audioStatus & 0x2) ? 0 : 1;
        padRequestAudio(slot->apiHandle, v, v);
    }
    return 0;
}

int32_t padSlotClose(int32_t handle) {
    PadSlot* slot = padFindSlotByHandle(handle, false);
    if (!slot) return PAD_E_NOT_FOUND;
    padNeutralOutputs(slot);
    slot->connectionCount = 0;
    slot->apiHandle = 0;
    slot->port = 0;
    return 0;
}

int32_t padCheckHandle(int32_t handle) { return padFindSlotByHandle(handle, false) ? 0 : PAD_E_INVALID; }

// Handles are never 0: a closed port's 0 must not select a slot.
PadSlot* padFindSlotByHandle(int32_t handle, bool connectedOnly) {
    if (handle <= 0) return nullptr;
    for (PadSlot& s : padSlots) {
        if (s.apiHandle == handle && (!connectedOnly || s.connected)) return &s;
    }
    return nullptr;
}

PadSlot* padFindSlotByDevice(int32_t deviceId) {
    if (deviceId <= 0) return nullptr;
    for (PadSlot& s : padSlots) {
        if (s.connected && s.deviceId == deviceId) return &s;
    }
    return nullptr;
}

int32_t padAttachDevice(int32_t deviceId, uint16_t vendorId, uint16_t productId, int32_t version,
                        const uint8_t* /*serialNumber*/, const uint8_t firmwareInfo[PAD_FIRMWARE_INFO_SIZE],
                        int32_t connectionType, const PadCalibration* calibration, uint8_t calibrationPresent) {
    // Its end writes the outputs applied below, on whichever path returns.
    PadTableSection section;
    if (!section.held) return PAD_E_BUSY;
    // The same record coming back (moved to its wired path): keep its state.
    if (PadSlot* slot = padFindSlotByDevice(deviceId)) {
        ++slot->connectionCount;
        slot->connectionType = connectionType;
        slot->version = version;
        slot->vendorId = vendorId;
        slot->productId = productId;
        padApplyOutputs(slot);
        return 0;
    }
    PadSlot* slot = nullptr;
    for (PadSlot& s : padSlots) {
        if (!s.connected) {
            slot = &s;
            break;
        }
    }
    if (!slot) return PAD_E_NOT_FOUND;
    // The port binding and the output settings chosen for it outlive the pad.
    PadSlot kept;
    std::memcpy(&kept, slot, sizeof kept);
    std::memset(slot, 0, sizeof *slot);
    slot->deviceId = deviceId;
    slot->version = version;
    std::memcpy(slot->firmwareInfo, firmwareInfo, PAD_FIRMWARE_INFO_SIZE);
    slot->connectionType = connectionType;
    slot->vendorId = vendorId;
    slot->productId = productId;
    if (calibrationPresent == 1 && calibration) {
        padSetIdentity(slot->orientation);
        slot->warmUpCount = 0;
        padSetupMotion(slot, calibration);
        padClearBiasEstimator(&slot->biasEstimator);
        padInitBiasEstimator(&slot->biasEstimator, calibration->gyroBias, calibration->gyroPlus,
                             calibration->gyroSpeedPlus, calibration->gyroSpeedMinus);
    }
    slot->connectionCount = static_cast<uint8_t>(kept.connectionCount + 1);
    slot->apiHandle = kept.apiHandle;
    slot->port = kept.port;
    slot->vibrationMode = kept.vibrationMode;
    slot->muteLedState = kept.muteLedState;
    std::memcpy(slot->lightBarV1, kept.lightBarV1, sizeof slot->lightBarV1);
    std::memcpy(slot->lightBarV2, kept.lightBarV2, sizeof slot->lightBarV2);
    std::memcpy(slot->leftTriggerEffect, kept.leftTriggerEffect, sizeof slot->leftTriggerEffect);
    std::memcpy(slot->rightTriggerEffect, kept.rightTriggerEffect, sizeof slot->rightTriggerEffect);
    slot->connected = 1;
    padApplyOutputs(slot);
    return 0;
}

void padDetachDevice(int32_t deviceId) {
    if (padLockPads() != 0) return;
    if (PadSlot* slot = padFindSlotByDevice(deviceId)) {
        // Its queued reports would reach whichever pad takes the id next.
        padDropQueued(deviceId);
        std::memset(slot->reportBuffers, 0, sizeof slot->reportBuffers);
        slot->inFlightReport = nullptr;
        slot->pendingReport = nullptr;
        slot->deviceId = 0;
        slot->connected = 0;
    }
    padUnlockPads();
}

void padPushSample(int32_t deviceId, const PadSample* sample) {
    if (padLockPads() != 0) return;
    PadSlot* slot = padFindSlotByDevice(deviceId);
    if (!slot) {
        padUnlockPads();
        return;
    }
    PadFrame& e = slot->ring[slot->ringNext];
    std::memset(&e, 0, sizeof e);
    e.timestamp = sample->timestamp;
    e.buttons = sample->buttons;
    e.leftX = sample->leftX;
    e.leftY = sample->leftY;
    e.rightX = sample->rightX;
    e.rightY = sample->rightY;
    e.leftTrigger = sample->leftTrigger;
    e.rightTrigger = sample->rightTrigger;
    e.audioStatus = sample->audioStatus;
    const bool v2 = padIsV2(slot->vendorId, slot->productId);
    for (int32_t i = 0; i < 2; ++i) {
        if (sample->touchContact[i] & 0x80) continue;  // lifted
        PadTouchPoint& t = e.touches[e.touchCount++];
        t.id = sample->touchContact[i] & 0x7F;
        t.x = sample->touchX[i];
        t.y = v2 ? sample->touchY[i] : scaleTouchY(sample->touchY[i]);
    }
    padUpdateMotion(slot, &e, sample);
    slot->ringNext = (slot->ringNext + 1) % PAD_RING_SIZE;
    // The pad's own mute button and headphone socket drive its outputs; a pad
    // whose port is closed has no handle to address them by, so it waits.
    const PadFrame* previous = slot->ringNewest;
    if (slot->apiHandle != 0) {
        if (previous && (previous->buttons & PAD_BUTTON_MUTE) && !(e.buttons & PAD_BUTTON_MUTE)) {
            padRequestMuteLed(slot->apiHandle, e.audioStatus);
        }
        if (!previous || ((previous->audioStatus ^ e.audioStatus) & 0x2)) {
            const uint8_t v = (e.audioStatus & 0x2) ? 0 : 1;
            padRequestAudio(slot->apiHandle, v, v);
        }
    }
    slot->ringNewest = &e;
    padUnlockPads();
}

int32_t padFillState(int32_t handle, PadState* state) {
    std::memset(state, 0, sizeof *state);
    state->leftX = state->leftY = state->rightX = state->rightY = 0x80;
    setDefaultMotion(state);
    const PadSlot* slot = padFindSlotByHandle(handle, true);
    if (!slot || !slot->ringNewest) return 0;
    const PadFrame& n = *slot->ringNewest;
    state->buttons = n.buttons & PAD_STATE_BUTTON_MASK;
    state->leftX = n.leftX;
    state->leftY = n.leftY;
    state->rightX = n.rightX;
    state->rightY = n.rightY;
    state->leftTrigger = n.leftTrigger;
    state->rightTrigger = n.rightTrigger;
    if (slot->calibrationValid) {
        std::memcpy(state->orientation, n.orientation, sizeof state->orientation);
        std::memcpy(state->acceleration, n.acceleration, sizeof state->acceleration);
        std::memcpy(state->angularVelocity, n.angularVelocity, sizeof state->angularVelocity);
    }
    state->connected = 1;
    state->connectionCount = slot->connectionCount;
    state->timestamp = n.timestamp;
    state->touchCount = std::min<uint8_t>(n.touchCount, 2);
    std::copy_n(n.touches, state->touchCount, state->touches);
    return 0;
}

}  // namespace vesk
