// CRC-32 of pad reports (see pad_crc.h).
#include "input/pad/pad_crc.h"

#include <array>

namespace vesk {

namespace {

// Built at compile time: entry i is byte i run through eight shift-and-xor steps of the reflected
// polynomial, so crcByte folds a whole byte with one lookup.
constexpr std::array<uint32_t, 256> makeCrcTable() {
    std::array<uint32_t, 256> table{};
    for (uint32_t i = 0; i < 256; ++i) {
        uint32_t c = i;
        for (int bit = 0; bit < 8; ++bit) c = (c & 1) ? (c >> 1) ^ 0xEDB88320u : c >> 1;
        table[i] = c;
    }
    return table;
}

constexpr std::array<uint32_t, 256> CRC_TABLE = makeCrcTable();

uint32_t crcByte(uint32_t crc, uint8_t byte) { return CRC_TABLE[(crc ^ byte) & 0xFF] ^ (crc >> 8); }

}  // namespace

uint32_t padCrc32(uint8_t prefix, const uint8_t* report, int32_t length) {
    // The prefix is folded in first, as if it led the report; for the 17-byte command the CRC
    // covers the prefix plus bytes 0..12, and the trailer sits in bytes 13..16.
    uint32_t crc = crcByte(0xFFFFFFFFu, prefix);
    for (int32_t i = 0; i < length - 4; ++i) crc = crcByte(crc, report[i]);
    return crc ^ 0xFFFFFFFFu;
}

bool padCrc32Check(uint8_t prefix, const uint8_t* report, int32_t length) {
    // Too short to carry a trailer: there is nothing to compare, so it is bad.
    if (report == nullptr || length < 4) return true;
    const uint8_t* t = report + length - 4;
    // The trailer is little-endian: t[0] is the CRC's lowest byte, the same order padStoreCrc32
    // writes.
    uint32_t stored = uint32_t(t[0]) | uint32_t(t[1]) << 8 | uint32_t(t[2]) << 16 | uint32_t(t[3]) << 24;
    return stored != padCrc32(prefix, report, length);
}

void padStoreCrc32(uint8_t prefix, uint8_t* report, int32_t length) {
    if (length < 4) return;
    uint32_t crc = padCrc32(prefix, report, length);
    uint8_t* t = report + length - 4;
    t[0] = uint8_t(crc);
    t[1] = uint8_t(crc >> 8);
    t[2] = uint8_t(crc >> 16);
    t[3] = uint8_t(crc >> 24);
}

}  // namespace vesk
