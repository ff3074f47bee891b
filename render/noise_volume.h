// The noise volume of texture slot 14, read at start-up.
#pragma once

#include <cstddef>
#include <cstdint>

namespace vesk {

constexpr size_t NOISE_VOLUME_BYTES = 128 * 128 * 128;

// Reads the file at path into buffer (capacity bytes, at least the volume's
// size). The volume part that the file does not cover, or all of it when the
// file does not open, is zero, so the upload never sends stale bytes.
// Returns the bytes read from the file.
size_t readNoiseVolume(const char* path, uint8_t* buffer, size_t capacity);

}  // namespace vesk
