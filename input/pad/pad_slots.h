// The four port slots: opening and closing ports, attaching and detaching
// pads, the sample ring and the state readout. Operations marked "lock held"
// expect the caller to hold the pad-table lock.
#pragma once

#include <cstdint>

#include "input/pad/pad_types.h"

namespace vesk {

extern PadSlot padSlots[PAD_PORT_COUNT];

int32_t padSlotOpen(int32_t port, int32_t* handle);  // lock held
int32_t padSlotClose(int32_t handle);                // lock held
int32_t padCheckHandle(int32_t handle);              // lock held
PadSlot* padFindSlotByHandle(int32_t handle, bool connectedOnly);  // lock held
PadSlot* padFindSlotByDevice(int32_t deviceId);                     // lock held; connected slots only
int32_t padFillState(int32_t handle, PadState* state);              // lock held

// Reader and adapter threads; each takes the pad-table lock itself.
int32_t padAttachDevice(int32_t deviceId, uint16_t vendorId, uint16_t productId, int32_t version,
                        const uint8_t* serialNumber, const uint8_t firmwareInfo[PAD_FIRMWARE_INFO_SIZE],
                        int32_t connectionType, const PadCalibration* calibration, uint8_t calibrationPresent);
void padDetachDevice(int32_t deviceId);
void padPushSample(int32_t deviceId, const PadSample* sample);

uint64_t padNowMicros();

// Forgets every slot and the handle counter; for a fresh library in tests.
void padResetSlots();

}  // namespace vesk
