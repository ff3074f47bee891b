// The one command the library sends a device: a short feature report
// (report id, 0x02, zeros), with a CRC-32 trailer over Bluetooth.
#pragma once

#include <cstdint>

namespace vesk {

struct PadDevice;

constexpr uint8_t PAD_COMMAND_ADAPTER_ID = 0xE2;
constexpr uint8_t PAD_COMMAND_V1_ID = 0x14;
constexpr uint8_t PAD_COMMAND_PAD_ID = 0x08;

// 0, PAD_E_NOT_FOUND, PAD_E_DEVICE_IO, PAD_E_LENGTH or PAD_E_NO_MEMORY.
int32_t padSendCommand(PadDevice* device, bool viaAdapter);

// Builds the command into out (featureLength bytes); returns the length handed
// to the driver, or PAD_E_LENGTH when the feature reports are too short.
int32_t padBuildCommand(const PadDevice* device, bool viaAdapter, bool bluetooth, uint8_t* out,
                        uint16_t featureLength);

}  // namespace vesk
