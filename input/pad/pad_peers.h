// The device and output sides of the library as the core calls them, until
// their own headers exist.
#pragma once

#include <cstdint>

#include "input/pad/pad_system.h"
#include "input/pad/pad_types.h"

namespace vesk {

// Output side.
void padResetAllOutputs();
void padNeutralAllOutputs();
void padResetOutputs(PadSlot* slot);
void padApplyOutputs(PadSlot* slot);
void padNeutralOutputs(PadSlot* slot);
int32_t padRequestVibration(int32_t handle, uint8_t small, uint8_t large);
int32_t padRequestVibrationMode(int32_t handle, uint8_t mode);
int32_t padRequestAudio(int32_t handle, uint8_t first, uint8_t second);
int32_t padRequestMuteLed(int32_t handle, uint8_t status);
void padWriterThread(void* arg);
bool padWriterReady();
void padWakeWriter();

// Device side.
constexpr int32_t PAD_THREAD_COUNT = 8;
extern PadThreadHandle padThreads[PAD_THREAD_COUNT];
void padDiscoveryThread(void* arg);
bool padIsV2(uint16_t vendorId, uint16_t productId);

}  // namespace vesk
