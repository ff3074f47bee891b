// Input reports of the two pad families: the overlapped read, the V1 and V2
// parsers and the little-endian and bit-field readers they use.
#pragma once

#include <cstdint>

#include "input/pad/pad_types.h"

namespace vesk {

struct PadDevice;

// The sample is zeroed and time-stamped by the caller; the report is complete.
void padParseReportV1(const PadDevice* record, const uint8_t* report, int32_t length, bool bluetooth,
                      PadSample* sample);
void padParseReportV2(const PadDevice* record, const uint8_t* report, int32_t length, bool bluetooth,
                      PadSample* sample);
// The V1 parse for a pad of this decimal version (PS and touch-pad bits swap at 17).
void padParseReportV1ForVersion(int32_t version, const uint8_t* report, bool bluetooth, PadSample* sample);

// One read of up to size bytes: 0, or PAD_E_DEVICE_IO on failure or after 5 s
// without waitForever (the read is cancelled and settled first).
int32_t padReadReport(void* handle, uint8_t* buffer, uint32_t size, uint32_t* received, bool waitForever);

uint16_t padReadU16(const uint8_t* p);
uint32_t padReadU32(const uint8_t* p);
uint32_t padReadBits(const uint8_t* p, uint32_t bitOffset, uint32_t bitCount, bool signExtend);

}  // namespace vesk
