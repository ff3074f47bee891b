// Overlapped reads and writes with private blocks (see pad_overlapped.h).
#include "input/pad/pad_overlapped.h"

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "input/pad/hid_calls.h"
#include "input/pad/pad_types.h"

namespace vesk {

namespace {

struct IoBlock {
    HidOverlapped overlapped;
    IoBlock* next;  // on the held list
    uint32_t token;  // names it while held; never 0
    uint8_t* bytes() { return reinterpret_cast<uint8_t*>(this + 1); }
};

// Held blocks may outlive padTerminate and its allocator hooks, so blocks
// come from the C heap.
std::mutex heldLock;
IoBlock* held = nullptr;
uint32_t lastToken = 0;

bool finished(HidOverlapped& o) {
    return std::atomic_ref<uintptr_t>(o.internal).load(std::memory_order_acquire) != HID_STATUS_PENDING;
}

void release(IoBlock* b) {
    hidCalls().closeHandle(b->overlapped.event);
    std::free(b);
}

// Frees the held blocks whose operations have finished; returns those left.
int32_t reap() {
    std::lock_guard<std::mutex> guard(heldLock);
    int32_t left = 0;
    for (IoBlock** link = &held; *link;) {
        IoBlock* b = *link;
        if (finished(b->overlapped)) {
            *link = b->next;
            release(b);
        } else {
            ++left;
            link = &b->next;
        }
    }
    return left;
}

IoBlock* newBlock(uint32_t size) {
    reap();
    auto* b = static_cast<IoBlock*>(std::malloc(sizeof(IoBlock) + size));
    if (!b) return nullptr;
    std::memset(static_cast<void*>(b), 0, sizeof(IoBlock));
    b->overlapped.event = hidCalls().createEvent();
    if (!b->overlapped.event) {
        std::free(b);
        return nullptr;
    }
    return b;
}

// Waits for a started operation; true when it succeeded. False with *token 0
// leaves the block to the caller to release; a block that may still be
// written into is put on the held list instead, *token naming it (taken
// here: once listed, the block may be reaped by another thread at any time).
bool finish(void* handle, IoBlock* b, HidIo started, uint32_t timeoutMs, uint32_t* transferred, uint32_t* token) {
    const HidCalls& hid = hidCalls();
    *token = 0;
    if (started != HidIo::PENDING) return started == HidIo::DONE;
    if (hid.getOverlappedResultEx(handle, &b->overlapped, transferred, timeoutMs)) return true;
    if (finished(b->overlapped)) return false;  // failed rather than timed out
    hid.cancelIo(handle, &b->overlapped);
    uint32_t ignored = 0;
    hid.getOverlappedResultEx(handle, &b->overlapped, &ignored, PAD_IO_SETTLE_MS);
    if (finished(b->overlapped)) return false;
    std::lock_guard<std::mutex> guard(heldLock);
    if (++lastToken == 0) lastToken = 1;
    b->token = lastToken;
    b->next = held;
    held = b;
    *token = b->token;
    return false;
}

}  // namespace

int32_t padOverlappedRead(void* handle, uint8_t* buffer, uint32_t size, uint32_t* received, uint32_t timeoutMs) {
    IoBlock* b = newBlock(size);
    if (!b) return PAD_E_DEVICE_IO;
    uint32_t n = 0;
    uint32_t kept = 0;
    const HidIo started = hidCalls().readFile(handle, b->bytes(), size, &n, &b->overlapped);
    const bool ok = finish(handle, b, started, timeoutMs, &n, &kept);
    if (kept != 0) return PAD_E_DEVICE_IO;
    if (ok) {
        if (n > size) n = size;
        std::memcpy(buffer, b->bytes(), n);
        *received = n;
    }
    release(b);
    return ok ? 0 : PAD_E_DEVICE_IO;
}

int32_t padOverlappedWrite(void* handle, const uint8_t* data, uint32_t size, uint32_t timeoutMs,
                           uint32_t* heldToken) {
    if (heldToken) *heldToken = 0;
    IoBlock* b = newBlock(size);
    if (!b) return PAD_E_DEVICE_IO;
    std::memcpy(b->bytes(), data, size);
    uint32_t n = 0;  // the byte count is not looked at
    uint32_t kept = 0;
    const HidIo started = hidCalls().writeFile(handle, b->bytes(), size, &b->overlapped);
    const bool ok = finish(handle, b, started, timeoutMs, &n, &kept);
    if (heldToken) *heldToken = kept;
    if (kept == 0) release(b);
    return ok ? 0 : PAD_E_DEVICE_IO;
}

bool padHeldIoPending(uint32_t token) {
    if (token == 0) return false;
    std::lock_guard<std::mutex> guard(heldLock);
    for (IoBlock* b = held; b; b = b->next) {
        if (b->token == token) return !finished(b->overlapped);
    }
    return false;  // reaped: it ended
}

int32_t padHeldIoCount() { return reap(); }

}  // namespace vesk
