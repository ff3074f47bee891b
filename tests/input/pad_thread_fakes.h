// Scripted HID devices for tests that run the pad library's real threads:
// every call is safe from any thread, every handle is a fresh object that
// remembers being closed (so a call on a closed handle is counted, never
// reused), reads stream reports at a steady pace, and pending operations
// finish when the device answers, when they are cancelled or never. Threads
// are real std::threads; the clock is the real one, started just before the
// 32-bit millisecond count wraps.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "input/pad/hid_calls.h"
#include "input/pad/pad_system.h"
#include "tests/input/pad_device_fixture.h"

namespace vesk::test {

// What a device does when written to.
enum class WriteMode { DONE, FAIL, NEVER_ANSWERS };

using LiveClock = std::chrono::steady_clock;

struct LiveDevice {
    FakeDevice script;  // path, ids, caps, value caps, features
    bool listed = false;
    bool plugged = false;  // reads fail once unplugged
    WriteMode writes = WriteMode::DONE;
    bool silent = false;  // reads wait until cancelled (or for their time-out)
    uint32_t cancelSettleMs = 0;  // a cancelled operation ends this much later
    uint32_t writeAcceptMs = 0;  // a write handed to it is taken (counted, left waiting) this much later
    bool bluetooth = false;
    uint8_t leftX = 0;
    std::vector<Bytes> written;  // every output report that reached it, in order
    std::vector<uint64_t> writtenAt;  // the world's write count at each
    std::vector<int> pendingAtWrite;  // writes to it still waiting when each was made
    int writesLeftWaiting = 0;  // writes it has left waiting for an answer, ever
    int writesOffered = 0;  // writes handed to it, taken yet or not, ever
    std::vector<LiveClock::time_point> openedAt;  // each open of its path
    std::vector<LiveClock::time_point> closedAt;  // each close of a handle to it
};

struct LiveCounters {
    std::atomic<int> handlesOpen{0};
    std::atomic<int> callsOnClosedHandles{0};
    std::atomic<int> eventsOpen{0};
    std::atomic<int> preparsedOpen{0};
    std::atomic<int> setsOpen{0};
    std::atomic<int> threadsStarted{0};
    std::atomic<int> threadHandlesClosed{0};
    std::atomic<int> threadsTerminated{0};
    std::atomic<int> allocationsLive{0};
    std::atomic<int> cancelAlls{0};
};

class LiveWorld {
public:
    // Installs the tables; devices are added before or while the library runs.
    void install();
    // Joins every thread (each must have ended) and uninstalls.
    void uninstall();

    int add(const FakeDevice& script, bool bluetooth);
    void setListed(int device, bool listed);
    void setPlugged(int device, bool plugged);
    void setWrites(int device, WriteMode mode);
    // Any other change to a device, made under the world's lock.
    void change(int device, const std::function<void(LiveDevice&)>& edit);
    // A copy of the device as it is now.
    LiveDevice device(int device);
    std::vector<Bytes> written(int device);
    // What reached one pad through any of its paths, in order.
    std::vector<Bytes> written(std::initializer_list<int> paths);
    // Opens a device's handle as discovery would (for tests that make records by hand).
    void* open(int device);
    // True once some write to the device has been left waiting for an answer
    // (waiting up to 3 s for one). That write may have timed out since: a
    // test thread woken late must not take it for one that never came.
    bool writePending(int device);
    // True once `count` writes in all have been handed to the device
    // (waiting up to 3 s).
    bool writesOffered(int device, int count);

    // Time-outs handed to the fake for an operation, waits for a thread to
    // end and sleeps pass this many times faster than the real clock, so the
    // library's 5 s write time-out takes 0.5 s at 10. The clock itself (and
    // so what the library measures by it) is not scaled.
    std::atomic<uint32_t> timeScale{1};
    // Ends every cancelled operation that is still settling, as a device that
    // finally lets go of them.
    void settleCancelled();
    // A time-out of the library as the fake lets it pass.
    static std::chrono::microseconds scaled(uint32_t ms);

    LiveCounters counters;
    // The threads the library terminated, named ("writer, a reader").
    std::string terminatedThreads();
    std::vector<std::string> log;  // ordered events of the give-back test
    void note(const std::string& line);
};
extern LiveWorld live;

// Allocator hooks that count live blocks.
void* liveAlloc(uint64_t size);
void liveFree(void* p);

}  // namespace vesk::test
