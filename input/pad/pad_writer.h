// The sending side of the pad transport: framing one output report for USB or
// Bluetooth and writing it (padWriteReport), and the writer thread that writes
// queued reports in order (padQueueReport). Reports handed in are always in
// the USB layout: byte 0 is the report-id placeholder, the payload starts at 1.
#pragma once

#include <cstdint>

#include "input/pad/pad_device.h"
#include "input/pad/pad_overlapped.h"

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
// A wired pad takes a report within a few ms; one that never completes must
// not hold its writer (or the game thread) for good.
constexpr uint32_t PAD_USB_WRITE_TIMEOUT_MS = 1000;
// The longest one write can take: its time-out, then the time its cancel is
// given to settle. Every wait for a write, or for a thread inside one, is
// derived from this.
constexpr uint32_t PAD_WRITE_LONGEST_MS =
    (PAD_BT_WRITE_TIMEOUT_MS > PAD_USB_WRITE_TIMEOUT_MS ? PAD_BT_WRITE_TIMEOUT_MS : PAD_USB_WRITE_TIMEOUT_MS) +
    PAD_IO_SETTLE_MS;

// Frames a report for a device whose HID output report is outputLength bytes.
// Fills out (outputLength bytes, zeroed here), the byte count to write and
// whether the Bluetooth framing was chosen.
// Returns 0, PAD_E_LENGTH (request longer than the output report or than the
// Bluetooth payload room) or PAD_E_DEVICE_IO (Bluetooth-sized but below 78 bytes).
int32_t padFrameOutputReport(uint16_t vendorId, uint16_t productId, uint16_t outputLength,
                             const uint8_t* report, uint16_t length, uint8_t* out,
                             uint16_t* writeLength, bool* bluetooth);

// Frames and writes one report, waiting for the write. Returns length or a
// negative PAD_E_ status. A generation other than PAD_ANY_GENERATION writes
// only while the record is still the one it named (padDeviceGeneration).
int32_t padWriteReport(int32_t deviceId, const uint8_t* report, uint16_t length,
                       uint32_t generation = PAD_ANY_GENERATION);

// Queues a copy of the report for the writer. For a V2 pad the caller's report
// gets the slot's vibration-mode bits first. Caller holds the pad-table lock.
// Returns 0, PAD_E_NOT_FOUND or PAD_E_NO_MEMORY (no copy or no free node).
int32_t padQueueReport(int32_t deviceId, uint8_t* report, uint16_t length,
                       PadWriteCallback callback);

// The writer thread's body, in pieces so tests can drive it without timing:
// set-up (semaphore, queue lock, pool of 32 free nodes), one step (wait for the
// semaphore, write the head of the queue; false once the run flag is clear),
// tear-down (drop what is still queued, free the resources).
// The run flag is padWriterRunning (pad_library.h).
bool padWriterSetUp();
bool padWriterStep();
void padWriterTearDown();
void padWriterThread(void* unused);

// True once the writer's set-up is done, until it ends: the engine starts the
// discovery side only then. padWakeWriter releases the semaphore once (the
// engine stop does so after clearing the run flag, which also closes the queue).
bool padWriterReady();
void padWakeWriter();

// Takes every queued report of the device out unwritten, without callbacks.
void padDropQueued(int32_t deviceId);
// How long the writer can stay on one report: the write's own bound plus the
// writer's work around it, given one settle's time. A write that outlives
// its cancel marks its record only as it ends, after that bound: a wait of
// just the bound ends first, and what it lets go then sticks behind the
// stuck write for a whole bound more.
constexpr uint32_t PAD_WRITER_IDLE_WAIT_MS = PAD_WRITE_LONGEST_MS + PAD_IO_SETTLE_MS;
// Waits until the writer is not writing a report of the device (at most
// PAD_WRITER_IDLE_WAIT_MS); false when it still is. The writer leaves a
// device as soon as its write is over, before the completion callback.
bool padWaitWriterIdle(int32_t deviceId);

// Test view of the queue: nodes on the free list and in the queue, and the
// semaphore's count.
int32_t padWriterFreeCount();
int32_t padWriterQueuedCount();
int32_t padWriterSemaphoreCount();

}  // namespace vesk
