// The writer queue and thread (see pad_writer.h). Producers hold the pad-table
// lock and take the queue lock only for the list operations; the writer holds
// no lock while it writes or calls a completion callback.
#include "input/pad/pad_writer.h"

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>

#include "input/pad/pad_device.h"
#include "input/pad/pad_library.h"
#include "input/pad/pad_outputs.h"
#include "input/pad/pad_slots.h"
#include "input/pad/pad_system.h"
#include "input/pad/pad_types.h"

namespace vesk {

namespace {

// A counting semaphore with a maximum, as the writer's wake-ups need: a release
// past the maximum is refused rather than counted.
class WriterSemaphore {
public:
    bool release() {
        std::lock_guard<std::mutex> lock(mutex_);
        if (count_ >= PAD_WRITER_POOL_SIZE) return false;
        ++count_;
        cv_.notify_one();
        return true;
    }
    void acquire() {
        std::unique_lock<std::mutex> lock(mutex_);
        cv_.wait(lock, [this] { return count_ > 0; });
        --count_;
    }
    int32_t count() {
        std::lock_guard<std::mutex> lock(mutex_);
        return count_;
    }
    void reset() {
        std::lock_guard<std::mutex> lock(mutex_);
        count_ = 0;
    }

private:
    std::mutex mutex_;
    std::condition_variable cv_;
    int32_t count_ = 0;
};

struct WriterQueue {
    WriterSemaphore semaphore;
    std::mutex lock;  // both heads and every node's next link
    PadWriteRequest pool[PAD_WRITER_POOL_SIZE];
    PadWriteRequest* queueHead = nullptr;
    PadWriteRequest* freeHead = nullptr;
    bool ready = false;
    int32_t writing = 0;  // device id of the report being written, 0: none
    std::condition_variable idle;  // with lock: writing changed
};

WriterQueue writer;

// Both lists take nodes at the tail and give them up from the head.
void appendTail(PadWriteRequest*& head, PadWriteRequest* node) {
    node->next = nullptr;
    PadWriteRequest** link = &head;
    while (*link != nullptr) link = &(*link)->next;
    *link = node;
}

PadWriteRequest* takeHead(PadWriteRequest*& head) {
    PadWriteRequest* node = head;
    if (node != nullptr) {
        head = node->next;
        node->next = nullptr;
    }
    return node;
}

void resetNode(PadWriteRequest* node) {
    node->deviceId = -1;
    node->data = nullptr;
    node->length = 0;
    node->callback = nullptr;
    node->next = nullptr;
}

void leaveDevice() {
    std::lock_guard<std::mutex> lock(writer.lock);
    writer.writing = 0;
    writer.idle.notify_all();
}

int32_t countList(PadWriteRequest* head) {
    int32_t n = 0;
    for (; head != nullptr; head = head->next) ++n;
    return n;
}

// The vibration-mode bits a V2 pad's reports carry.
void addVibrationModeBits(const PadSlot& slot, uint8_t* report, uint16_t length) {
    auto setBits = [&](uint16_t at, uint8_t bits) {
        if (at < length) report[at] |= bits;
    };
    uint8_t mode = slot.vibrationMode;
    if (mode == 2 || mode == 3) setBits(1, 0x02);
    if (padIsV2Pro(slot.vendorId, slot.productId)) {
        if (mode == 3) setBits(39, 0x04);
    } else if (padIsV2Base(slot.vendorId, slot.productId)) {
        if (length > 37 && (report[2] & 0x40) == 0) {
            report[2] |= 0x40;
            report[37] = 0x00;
            if (mode == 3 && padFirmwareUpdateNumber(&slot) >= PAD_V2_FIRMWARE_UPDATE_MODE_BIT) setBits(39, 0x04);
        }
    }
}

}  // namespace

int32_t padQueueReport(int32_t deviceId, uint8_t* report, uint16_t length, PadWriteCallback callback) {
    PadSlot* slot = padFindSlotByDevice(deviceId);
    if (slot == nullptr) return PAD_E_NOT_FOUND;
    if (padIsV2(slot->vendorId, slot->productId)) addVibrationModeBits(*slot, report, length);

    auto* copy = static_cast<uint8_t*>(padAlloc(length == 0 ? 1 : length));
    if (copy == nullptr) return PAD_E_NO_MEMORY;
    if (length > 0) std::memcpy(copy, report, length);

    PadWriteRequest* node;
    {
        std::lock_guard<std::mutex> lock(writer.lock);
        node = writer.ready ? takeHead(writer.freeHead) : nullptr;
    }
    if (node == nullptr) {
        padFree(copy);
        return PAD_E_NO_MEMORY;
    }
    node->deviceId = deviceId;
    node->data = copy;
    node->length = length;
    node->callback = callback;
    node->next = nullptr;
    {
        std::lock_guard<std::mutex> lock(writer.lock);
        appendTail(writer.queueHead, node);
    }
    writer.semaphore.release();
    return 0;
}

bool padWriterSetUp() {
    writer.semaphore.reset();
    std::lock_guard<std::mutex> lock(writer.lock);
    writer.queueHead = nullptr;
    writer.freeHead = nullptr;
    // A writer that was terminated inside a write never cleared its mark; left
    // standing it would hold every direct write to that device for a bound.
    writer.writing = 0;
    for (PadWriteRequest& node : writer.pool) {
        resetNode(&node);
        appendTail(writer.freeHead, &node);
    }
    writer.ready = true;
    return true;
}

bool padWriterStep() {
    if (padWriterRunning.load(std::memory_order_relaxed) == 0) return false;
    writer.semaphore.acquire();
    if (padWriterRunning.load(std::memory_order_relaxed) == 0) return false;
    PadWriteRequest* node;
    {
        std::lock_guard<std::mutex> lock(writer.lock);
        node = takeHead(writer.queueHead);
        if (node != nullptr) writer.writing = node->deviceId;
    }
    if (node == nullptr) return true;
    const int32_t result = node->data != nullptr ? padWriteReport(node->deviceId, node->data, node->length) : 0;
    // The write is over, or its record marked as stuck behind it: a direct
    // write waiting for it goes now, not after a callback that needs the
    // pad-table lock its writer may hold.
    leaveDevice();
    if (node->data != nullptr) {
        if (node->callback != nullptr) node->callback(result, node->length, node->deviceId);
        padFree(node->data);
    }
    resetNode(node);
    std::lock_guard<std::mutex> lock(writer.lock);
    appendTail(writer.freeHead, node);
    return true;
}

void padWriterTearDown() {
    // Reports still queued are dropped unwritten and without their callbacks;
    // their nodes come back when the pool is rebuilt at the next start.
    for (;;) {
        PadWriteRequest* node;
        {
            std::lock_guard<std::mutex> lock(writer.lock);
            node = takeHead(writer.queueHead);
            if (node == nullptr) writer.ready = false;
        }
        if (node == nullptr) break;
        if (node->data != nullptr) padFree(node->data);
        resetNode(node);
    }
    writer.semaphore.reset();
}

void padDropQueued(int32_t deviceId) {
    PadWriteRequest* dropped = nullptr;
    {
        std::lock_guard<std::mutex> lock(writer.lock);
        for (PadWriteRequest** link = &writer.queueHead; *link != nullptr;) {
            PadWriteRequest* node = *link;
            if (node->deviceId != deviceId) {
                link = &node->next;
                continue;
            }
            *link = node->next;
            node->next = dropped;
            dropped = node;
        }
    }
    // Their wake-ups stay counted; the writer finds the queue shorter and goes on.
    while (dropped != nullptr) {
        PadWriteRequest* node = dropped;
        dropped = node->next;
        if (node->data != nullptr) padFree(node->data);
        resetNode(node);
        std::lock_guard<std::mutex> lock(writer.lock);
        appendTail(writer.freeHead, node);
    }
}

bool padWaitWriterIdle(int32_t deviceId) {
    std::unique_lock<std::mutex> lock(writer.lock);
    return writer.idle.wait_for(lock, std::chrono::milliseconds(PAD_WRITER_IDLE_WAIT_MS),
                                [deviceId] { return writer.writing != deviceId; });
}

void padWriterThread(void*) {
    padSystem().raiseThreadPriority();
    padWriterSetUp();
    while (padWriterStep()) {
    }
    padWriterTearDown();
}

bool padWriterReady() {
    std::lock_guard<std::mutex> lock(writer.lock);
    return writer.ready;
}

void padWakeWriter() {
    // Once the run flag is clear the queue takes nothing more, and a later
    // engine start waits for a fresh set-up even if this writer never ends.
    if (padWriterRunning.load(std::memory_order_relaxed) == 0) {
        std::lock_guard<std::mutex> lock(writer.lock);
        writer.ready = false;
    }
    writer.semaphore.release();
}

int32_t padWriterFreeCount() {
    std::lock_guard<std::mutex> lock(writer.lock);
    return countList(writer.freeHead);
}

int32_t padWriterQueuedCount() {
    std::lock_guard<std::mutex> lock(writer.lock);
    return countList(writer.queueHead);
}

int32_t padWriterSemaphoreCount() { return writer.semaphore.count(); }

}  // namespace vesk
