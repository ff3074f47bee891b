// CRC-32 trailers of Bluetooth pad reports: IEEE 802.3 reflected (0xEDB88320),
// over a one-byte HID transaction header followed by the report without its
// last four bytes, stored little-endian in those four bytes.
#pragma once

#include <cstdint>

namespace vesk {

constexpr uint8_t PAD_CRC_PREFIX_INPUT = 0xA1;        // input reports read over Bluetooth
constexpr uint8_t PAD_CRC_PREFIX_OUTPUT = 0xA2;       // output reports we write
constexpr uint8_t PAD_CRC_PREFIX_FEATURE_GET = 0xA3;  // feature reports read over Bluetooth
constexpr uint8_t PAD_CRC_PREFIX_FEATURE_SET = 0x53;  // the command feature we set

// CRC of prefix, then report bytes 0..length-5 (a length below 4 covers the prefix only).
uint32_t padCrc32(uint8_t prefix, const uint8_t* report, int32_t length);

// True when the report is bad: its last four bytes do not hold padCrc32 of the
// rest, or it is too short to hold a trailer at all.
bool padCrc32Check(uint8_t prefix, const uint8_t* report, int32_t length);

// Stores padCrc32 of the report in its last four bytes (length >= 4).
void padStoreCrc32(uint8_t prefix, uint8_t* report, int32_t length);

}  // namespace vesk
