// One overlapped read or write on a device handle, bounded in time. The
// operation works on a private block (OVERLAPPED, event, a copy of the bytes)
// so that whatever happens to it, the caller's buffer is touched only on
// success. A timed-out operation is cancelled and waited for; one that still
// has not finished keeps its block (and event) until it does, rather than
// completing into freed memory.
#pragma once

#include <cstdint>

namespace vesk {

// How long a cancelled operation is given to finish.
constexpr uint32_t PAD_IO_SETTLE_MS = 1000;

// 0 with *received set, or PAD_E_DEVICE_IO (failed, timed out, no event).
int32_t padOverlappedRead(void* handle, uint8_t* buffer, uint32_t size, uint32_t* received, uint32_t timeoutMs);
// 0, or PAD_E_DEVICE_IO. *heldToken (when given) names the write when it did
// not end even after its cancel (the device is still holding it), else 0.
int32_t padOverlappedWrite(void* handle, const uint8_t* data, uint32_t size, uint32_t timeoutMs,
                           uint32_t* heldToken = nullptr);
// True while the held operation that token names has not ended; false once it
// has (its block may be freed already) and for 0.
bool padHeldIoPending(uint32_t token);

// Blocks of operations that never finished and are still held; each call
// first frees those that have finished meanwhile.
int32_t padHeldIoCount();

}  // namespace vesk
