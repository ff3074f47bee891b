// The sending side of the pad transport: framing one output report for USB or
// Bluetooth and writing it (padWriteReport), and the writer thread that writes
// queued reports in order (padQueueReport). Reports handed in are always in
// the USB layout: byte 0 is the report-id placeholder, the payload starts at 1.
#pragma once

#include <atomic>
#include <cstdint>

namespace vesk {

using PadWriteCallback = void (*)(int32_t result, uint16_t length, int32_t deviceId);

// One node of the writer queue.
struct PadWriteRequest {
    int32_t deviceId;  // -1 while the node is free
    uint8_t* data;     // heap copy owned by the node until the writer frees it
    uint16_t length;
    PadWriteCallback callback;  // may be null
    PadWriteRequest* next;
};

constexpr int32_t PAD_WRITER_POOL_SIZE = 32;
constexpr uint16_t PAD_BT_OUTPUT_LENGTH = 78;
constexpr uint32_t PAD_BT_WRITE_TIMEOUT_MS = 5000;
constexpr uint32_t PAD_WAIT_FOREVER = 0xFFFFFFFF;

// The writer's run flag: padWriterStart sets it, padWriterStop clears it.
extern std::atomic<uint8_t> padWriterRunning;

// Frames a report for a device whose HID output report is outputLength bytes.
// Fills out (outputLength bytes, zeroed here) and the byte count to write.
// Returns 0, PAD_E_LENGTH (request longer than the output report or than the
// Bluetooth payload room) or PAD_E_DEVICE_IO (Bluetooth-sized but below 78 bytes).
int32_t padFrameOutputReport(uint16_t vendorId, uint16_t productId, uint16_t outputLength,
                             const uint8_t* report, uint16_t length, uint8_t* out,
                             uint16_t* writeLength);

// Frames and writes one report, waiting for the write. Returns length or a
// negative PAD_E_ status.
int32_t padWriteReport(int32_t deviceId, const uint8_t* report, uint16_t length);

// Queues a copy of the report for the writer. For a V2 pad the caller's report
// gets the slot's vibration-mode bits first. Caller holds the pad-table lock.
// Returns 0, PAD_E_NOT_FOUND or PAD_E_NO_MEMORY (no copy or no free node).
int32_t padQueueReport(int32_t deviceId, uint8_t* report, uint16_t length,
                       PadWriteCallback callback);

// The writer thread's body, in pieces so tests can drive it without timing:
// set-up (semaphore, queue lock, pool of 32 free nodes), one step (wait for the
// semaphore, write the head of the queue; false once the run flag is clear),
// tear-down (drop what is still queued, free the resources).
bool padWriterSetUp();
bool padWriterStep();
void padWriterTearDown();
void padWriterThread();

// Engine start/stop of the writer: start sets the run flag, starts the thread
// and returns once its set-up is done; stop clears the flag, wakes the thread
// and waits up to 5 s for it.
bool padWriterStart();
void padWriterStop();

// Test view of the queue: nodes on the free list and in the queue, and the
// semaphore's count.
int32_t padWriterFreeCount();
int32_t padWriterQueuedCount();
int32_t padWriterSemaphoreCount();

}  // namespace vesk
