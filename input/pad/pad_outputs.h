// Per-slot output settings and the reports that carry them: frequent requests
// (rumble, mute LED, audio control, vibration mode) merge into a per-slot
// double buffer so at most one report per slot waits in the writer queue;
// whole-state reports (apply, neutral, LED re-send, probe) are written directly.
#pragma once

#include <cstdint>

namespace vesk {

struct PadSlot;

constexpr uint16_t PAD_V2_REPORT_LENGTH = 48;
constexpr uint16_t PAD_V1_REPORT_LENGTH = 32;
constexpr uint8_t PAD_V2_REPORT_ID = 0x02;
constexpr uint8_t PAD_V1_REPORT_ID = 0x05;
constexpr uint8_t PAD_TRIGGER_EFFECT_OFF = 0x05;
constexpr uint16_t PAD_V2_FIRMWARE_UPDATE_MODE_BIT = 0x0220;  // first model: byte 39 bit from this update on

// Requests: caller holds the pad-table lock. 0, a padQueueReport status, or
// PAD_E_NOT_FOUND when no slot has the handle.
int32_t padRequestVibration(int32_t handle, uint8_t small, uint8_t large);
int32_t padRequestAudio(int32_t handle, uint8_t first, uint8_t second);
int32_t padRequestMuteLed(int32_t handle, uint8_t status);
int32_t padRequestVibrationMode(int32_t handle, uint8_t mode);

// Completion callback of every double-buffer report (writer thread).
void padWriteDone(int32_t result, uint16_t length, int32_t deviceId);

// Whole-state operations, written directly on the calling thread: at once,
// or, when the thread holds the pad-table lock, when its PadTableSection
// ends (or its padFlushDirectWrites) once the lock is released.
void padResetOutputs(PadSlot* slot);
void padResetAllOutputs();
void padApplyOutputs(PadSlot* slot);
void padNeutralOutputs(PadSlot* slot);
void padNeutralAllOutputs();
// Writes what this thread built under the pad-table lock, for the records
// they were built for; nothing while the thread still holds the lock. The end
// of a PadTableSection calls it; a hold taken by hand must too.
void padFlushDirectWrites();
// Look the slot up by device under the pad-table lock and write outside it.
void padResendLeds(int32_t deviceId);
int32_t padProbeWrite(int32_t deviceId);  // write result, or -1 without a connected slot

// Firmware update number of a V2 slot (firmwareInfo bytes 44-45 of the report).
uint16_t padFirmwareUpdateNumber(const PadSlot* slot);

}  // namespace vesk
