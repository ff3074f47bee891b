/*
 * A fake HID and system-call layer that runs the pad library on real threads and a real clock,
 * installed through the LIVE_HID and LIVE_SYSTEM tables by LiveWorld::install. Every piece of fake
 * state sits behind the single mutex m. The condition variable changed wakes waiters after writes,
 * cancels and thread ends. Devices are addressed by their index in devices, and handles are heap
 * objects kept until uninstall, so a pointer always names one handle. Overlapped operations end
 * when a status is stored atomically into their internal field. A cancel either stores that status
 * at once or after a scaled settling delay.
 */
#include "tests/input/pad_thread_fakes.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <set>
#include <thread>

#include "input/pad/pad_device.h"
#include "input/pad/pad_writer.h"

namespace vesk::test {

// The shared test world whose counters and log the fake calls update and the tests read.
LiveWorld live;

namespace {

using Clock = LiveClock;

// Status stored into cancelled operations; getOverlappedResultEx reports success only for status
// 0, so an aborted operation reads as failed.
constexpr uintptr_t ABORTED = 0xC0000120;
// Each answered read sleeps this long first, so a reader loop gets roughly one report per 4 ms
// instead of spinning; the delay is not scaled.
constexpr uint32_t REPORT_PACE_MS = 4;
// A wait "forever" in the fake gives up after this, so a fault shows as a
// failed check rather than a hung test.
constexpr auto FOREVER_CAP = std::chrono::seconds(8);

std::mutex m;  // everything below, and LiveWorld's devices and log
// Notified after writes, cancels and thread ends; waiters recheck their predicate on each wake.
std::condition_variable changed;

// One opened device handle. The object survives closing with open cleared. pending holds writes
// left waiting, and reads holds reads on a silent device; cancelIo empties both.
struct Handle {
    int device;
    bool open;
    std::vector<HidOverlapped*> pending;  // writes
    std::vector<HidOverlapped*> reads;
};
// A snapshot of the indices of listed devices taken when the set is created, so a device listed
// later only appears in the next set.
struct Set {
    std::vector<int> listed;
};
// done is set under m after the body returns; closes counts closeThread calls, and uninstall
// expects exactly one.
struct LiveThread {
    std::thread thread;
    PadThreadBody body = nullptr;
    bool done = false;
    int closes = 0;
};

// Indexed by the id add returns; nothing is erased before uninstall, so ids stay valid.
std::vector<LiveDevice> devices;
// One sequence across all devices, stamped into writtenAt so writes to several devices can be
// merged in order.
uint64_t writeCount = 0;
std::vector<std::unique_ptr<Handle>> handles;  // kept to the end: no address is reused
// closeHandle looks here first to tell an event from a device handle.
std::set<void*> events;
std::vector<std::unique_ptr<LiveThread>> threads;
// Bodies that terminateThread was asked to end; the std::thread is not stopped, and uninstall
// still waits for it.
std::vector<PadThreadBody> terminated;
// Origin of timeMs, reset by install.
Clock::time_point started;
// Cancelled operations of devices that take a while to settle, with their end.
std::vector<std::pair<HidOverlapped*, Clock::time_point>> settling;

// The handle, or null (counted) when it is closed or not a device handle.
Handle* openHandle(void* p) {
    for (const auto& h : handles) {
        if (h.get() != p) continue;
        if (h->open) return h.get();
        break;
    }
    ++live.counters.callsOnClosedHandles;
    return nullptr;
}

LiveDevice* deviceOf(void* p) {
    Handle* h = openHandle(p);
    return h ? &devices[static_cast<size_t>(h->device)] : nullptr;
}

// atomic_ref because a library thread may poll the field while another thread stores into it.
bool finished(HidOverlapped* o) {
    return std::atomic_ref<uintptr_t>(o->internal).load() != HID_STATUS_PENDING;
}

void finish(HidOverlapped* o, uintptr_t status) {
    std::atomic_ref<uintptr_t>(o->internal).store(status);
}

// Ends the cancelled operations whose settling time is over.
void settleDue() {
    // Runs only under the lock from the wait loop of getOverlappedResultEx, so a settling
    // operation ends only while someone waits, or through settleCancelled.
    const Clock::time_point now = Clock::now();
    for (auto it = settling.begin(); it != settling.end();) {
        if (it->second <= now) {
            finish(it->first, ABORTED);
            it = settling.erase(it);
        } else {
            ++it;
        }
    }
}

// A fresh handle to the device (lock held).
Handle* newHandle(int device) {
    // Records the open time in openedAt so tests can check when each path was opened.
    handles.push_back(std::make_unique<Handle>(Handle{device, true, {}, {}}));
    ++live.counters.handlesOpen;
    devices[static_cast<size_t>(device)].openedAt.push_back(Clock::now());
    return handles.back().get();
}

// Counts pending writes on every handle of the device, closed ones included; it is recorded before
// the new write is added.
int pendingWrites(int device) {
    int n = 0;
    for (const auto& h : handles) {
        if (h->device == device) n += static_cast<int>(h->pending.size());
    }
    return n;
}

const HidCalls LIVE_HID = [] {
    HidCalls c{};
    c.getHidGuid = [](HidGuid* g) { *g = HidGuid{0x4D1E55B2, 0xF16F, 0x11CF, {0x88, 0xCB, 0, 0x11, 0x11, 0, 0, 0x30}}; };
    // Each set is counted in setsOpen until destroyDeviceInfoList deletes it.
    c.getClassDevs = [](const HidGuid*) -> void* {
        std::lock_guard<std::mutex> lock(m);
        auto* set = new Set;
        for (size_t i = 0; i < devices.size(); ++i) {
            if (devices[i].listed) set->listed.push_back(static_cast<int>(i));
        }
        ++live.counters.setsOpen;
        return set;
    };
    c.enumDeviceInterfaces = [](void* set, const HidGuid*, uint32_t index, HidInterfaceData* data) {
        // The index is kept in reserved so getInterfaceDetail can find which listed device this
        // entry is; false past the end stops enumeration.
        data->reserved = index;
        return index < static_cast<Set*>(set)->listed.size();
    };
    c.getInterfaceDetail = [](void* set, HidInterfaceData* data, void* detail, uint32_t size, uint32_t* required) {
        std::lock_guard<std::mutex> lock(m);
        const auto& listed = static_cast<Set*>(set)->listed;
        if (data->reserved >= listed.size()) return false;
        const std::u16string& path = devices[static_cast<size_t>(listed[data->reserved])].script.path;
        // The header offset plus the UTF-16 path with its terminator at 2 bytes a character; for
        // u"bt" that is 3 characters, so the offset plus 6.
        const uint32_t bytes = HID_DETAIL_PATH_OFFSET + static_cast<uint32_t>((path.size() + 1) * 2);
        // The required size is reported even without a buffer, which lets the caller size its
        // buffer and call again.
        if (required) *required = bytes;
        if (!detail || size < bytes) return false;
        std::memcpy(static_cast<uint8_t*>(detail) + HID_DETAIL_PATH_OFFSET, path.c_str(), bytes - 4);
        return true;
    };
    c.enumDeviceInfo = [](void* set, uint32_t index, HidDevInfoData* data) {
        data->devInst = index;
        return index < static_cast<Set*>(set)->listed.size();
    };
    // Every device property lookup fails.
    c.getDeviceProperty = [](void*, HidDevInfoData*, uint32_t, uint8_t*, uint32_t, uint32_t*) { return false; };
    c.destroyDeviceInfoList = [](void* set) {
        delete static_cast<Set*>(set);
        --live.counters.setsOpen;
    };
    // Only a listed, plugged device with exactly this path opens, and each open makes a new
    // Handle, so two opens of one path give two handles.
    c.openDevice = [](const char16_t* path) -> void* {
        std::lock_guard<std::mutex> lock(m);
        for (size_t i = 0; i < devices.size(); ++i) {
            if (!devices[i].listed || !devices[i].plugged || devices[i].script.path != path) continue;
            return newHandle(static_cast<int>(i));
        }
        return nullptr;
    };
    // Events are checked first; closing a handle twice only bumps callsOnClosedHandles through
    // openHandle.
    c.closeHandle = [](void* p) {
        std::lock_guard<std::mutex> lock(m);
        if (events.erase(p) == 1) {
            delete static_cast<char*>(p);
            --live.counters.eventsOpen;
            return;
        }
        if (Handle* h = openHandle(p)) {
            h->open = false;
            --live.counters.handlesOpen;
            devices[static_cast<size_t>(h->device)].closedAt.push_back(Clock::now());
            live.log.push_back("close handle");
        }
    };
    c.getAttributes = [](void* h, HidAttributes* a) {
        std::lock_guard<std::mutex> lock(m);
        LiveDevice* d = deviceOf(h);
        if (!d) return false;
        a->vendorId = d->script.vendorId;
        a->productId = d->script.productId;
        a->versionNumber = d->script.bcdVersion;
        return true;
    };
    // Every string query copies the two characters without a terminator; a buffer under 4 bytes
    // fails.
    auto str = [](void* h, void* buffer, uint32_t bytes) {
        std::lock_guard<std::mutex> lock(m);
        if (!deviceOf(h) || bytes < 4) return false;
        std::memcpy(buffer, u"FK", 4);
        return true;
    };
    c.getManufacturerString = str;
    c.getProductString = str;
    c.getSerialNumberString = str;
    c.getPreparsedData = [](void* h, void** preparsed) {
        std::lock_guard<std::mutex> lock(m);
        if (!openHandle(h)) return false;
        ++live.counters.preparsedOpen;
        *preparsed = h;  // the handle object outlives its closing
        return true;
    };
    c.freePreparsedData = [](void*) { --live.counters.preparsedOpen; };
    // The count of feature value caps comes from the script's valueCaps, not from its caps field.
    c.getCaps = [](void* preparsed, HidCaps* caps) {
        std::lock_guard<std::mutex> lock(m);
        const FakeDevice& d = devices[static_cast<size_t>(static_cast<Handle*>(preparsed)->device)].script;
        *caps = d.caps;
        caps->numberFeatureValueCaps = static_cast<uint16_t>(d.valueCaps.size());
        return true;
    };
    c.getFeatureValueCaps = [](void* preparsed, HidValueCaps* caps, uint16_t* count) {
        std::lock_guard<std::mutex> lock(m);
        const FakeDevice& d = devices[static_cast<size_t>(static_cast<Handle*>(preparsed)->device)].script;
        // Copies at most the caller's capacity and writes back how many it copied.
        const size_t n = std::min<size_t>(*count, d.valueCaps.size());
        std::copy_n(d.valueCaps.begin(), n, caps);
        *count = static_cast<uint16_t>(n);
        return true;
    };
    // The first byte of the buffer selects the report; an unknown id fails, and the copy is cut to
    // the shorter of buffer and script.
    c.getFeature = [](void* h, void* report, uint32_t length) {
        std::lock_guard<std::mutex> lock(m);
        LiveDevice* d = deviceOf(h);
        auto* bytes = static_cast<uint8_t*>(report);
        if (!d) return false;
        auto it = d->script.features.find(bytes[0]);
        if (it == d->script.features.end()) return false;
        std::memcpy(bytes, it->second.data(), std::min<size_t>(length, it->second.size()));
        return true;
    };
    // Succeeds whenever the handle is open; the data is dropped.
    c.setFeature = [](void* h, void*, uint32_t) {
        std::lock_guard<std::mutex> lock(m);
        return deviceOf(h) != nullptr;
    };
    // A heap byte that serves only as an identity for closeHandle.
    c.createEvent = []() -> void* {
        std::lock_guard<std::mutex> lock(m);
        void* e = new char;
        events.insert(e);
        ++live.counters.eventsOpen;
        return e;
    };
    // The first pass checks the device under the lock. A silent device leaves the read pending on
    // the handle until cancelIo. Otherwise the pace sleep runs without the lock, and the device is
    // checked again because it may have been unplugged or the handle closed meanwhile.
    c.readFile = [](void* h, void* buffer, uint32_t size, uint32_t* received, HidOverlapped* o) {
        {
            std::lock_guard<std::mutex> lock(m);
            LiveDevice* d = deviceOf(h);
            if (!d || !d->plugged) return HidIo::FAILED;
            if (d->silent) {
                finish(o, HID_STATUS_PENDING);
                static_cast<Handle*>(h)->reads.push_back(o);
                return HidIo::PENDING;
            }
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(REPORT_PACE_MS));
        std::lock_guard<std::mutex> lock(m);
        LiveDevice* d = deviceOf(h);
        if (!d || !d->plugged) return HidIo::FAILED;
        // leftX rises by one per answered read, so successive reports carry 1, 2, 3 and so on, in
        // the device's Bluetooth or USB form.
        const Bytes r = d->bluetooth ? v2BluetoothReport(++d->leftX) : v2UsbReport(++d->leftX);
        const uint32_t n = std::min<uint32_t>(size, static_cast<uint32_t>(r.size()));
        std::memcpy(buffer, r.data(), n);
        *received = n;
        return HidIo::DONE;
    };
    // The offer is counted and announced before the acceptance delay, so writesOffered sees
    // attempts that later fail. After the unlocked sleep the handle is checked again. FAIL records
    // nothing, DONE records and completes, and any other mode records the write and leaves it
    // pending until a cancel.
    c.writeFile = [](void* p, const void* buffer, uint32_t size, HidOverlapped* o) {
        uint32_t acceptMs = 0;
        {
            std::lock_guard<std::mutex> lock(m);
            Handle* h = openHandle(p);
            if (!h) return HidIo::FAILED;
            LiveDevice& d = devices[static_cast<size_t>(h->device)];
            ++d.writesOffered;
            acceptMs = d.writeAcceptMs;
            changed.notify_all();
        }
        if (acceptMs > 0) std::this_thread::sleep_for(LiveWorld::scaled(acceptMs));
        std::lock_guard<std::mutex> lock(m);
        Handle* h = openHandle(p);
        if (!h) return HidIo::FAILED;
        LiveDevice& d = devices[static_cast<size_t>(h->device)];
        if (d.writes == WriteMode::FAIL) return HidIo::FAILED;
        auto* bytes = static_cast<const uint8_t*>(buffer);
        d.written.emplace_back(bytes, bytes + size);
        d.writtenAt.push_back(++writeCount);
        d.pendingAtWrite.push_back(pendingWrites(h->device));
        if (d.writes == WriteMode::DONE) return HidIo::DONE;
        finish(o, HID_STATUS_PENDING);
        ++d.writesLeftWaiting;
        h->pending.push_back(o);
        live.log.push_back("write pending");
        changed.notify_all();
        return HidIo::PENDING;
    };
    // Waits up to the scaled timeout, with forever capped at FOREVER_CAP. The loop wakes every
    // millisecond to run settleDue, since settling deadlines pass without a notification. It
    // returns true only when the status is 0, and transferred is always 0.
    c.getOverlappedResultEx = [](void* p, HidOverlapped* o, uint32_t* transferred, uint32_t timeoutMs) {
        std::unique_lock<std::mutex> lock(m);
        if (!openHandle(p)) return false;
        const auto limit = timeoutMs == HID_WAIT_FOREVER ? std::chrono::duration_cast<std::chrono::microseconds>(FOREVER_CAP)
                                                          : LiveWorld::scaled(timeoutMs);
        const Clock::time_point deadline = Clock::now() + limit;
        for (;;) {
            settleDue();
            if (finished(o) || Clock::now() >= deadline) break;
            changed.wait_until(lock, std::min(deadline, Clock::now() + std::chrono::milliseconds(1)));
        }
        live.log.push_back(finished(o) ? "wait over" : "wait timed out");
        *transferred = 0;
        return std::atomic_ref<uintptr_t>(o->internal).load() == 0;
    };
    // A null operation cancels all of the handle's writes and reads and is counted. Each matched
    // operation leaves the handle's lists, ending at once or joining settling with a scaled
    // deadline.
    c.cancelIo = [](void* p, HidOverlapped* o) {
        std::lock_guard<std::mutex> lock(m);
        Handle* h = openHandle(p);
        if (!h) return false;
        if (!o) {
            ++live.counters.cancelAlls;
            live.log.push_back("cancel all");
        }
        const uint32_t settle = devices[static_cast<size_t>(h->device)].cancelSettleMs;
        for (auto* pending : {&h->pending, &h->reads}) {
            for (auto it = pending->begin(); it != pending->end();) {
                if (o && *it != o) {
                    ++it;
                    continue;
                }
                if (settle == 0) {
                    finish(*it, ABORTED);
                } else {
                    settling.emplace_back(*it, Clock::now() + LiveWorld::scaled(settle));
                }
                it = pending->erase(it);
            }
        }
        changed.notify_all();
        return true;
    };
    return c;
}();

const PadSystemCalls LIVE_SYSTEM = [] {
    PadSystemCalls s{};
    // Runs the body on a real std::thread; the returned handle is the LiveThread, which stays
    // valid until uninstall.
    s.startThread = [](PadThreadBody body, void* argument) -> PadThreadHandle {
        std::lock_guard<std::mutex> lock(m);
        threads.push_back(std::make_unique<LiveThread>());
        LiveThread* t = threads.back().get();
        t->body = body;
        ++live.counters.threadsStarted;
        t->thread = std::thread([t, body, argument] {
            body(argument);
            std::lock_guard<std::mutex> done(m);
            t->done = true;
            changed.notify_all();
        });
        return t;
    };
    // Scaled as the operations are: a wait for a thread that is inside one
    // of them must be as long, relative to it, as it is on a real machine.
    s.waitThread = [](PadThreadHandle thread, uint32_t timeoutMs) {
        auto* t = static_cast<LiveThread*>(thread);
        std::unique_lock<std::mutex> lock(m);
        return changed.wait_for(lock, LiveWorld::scaled(timeoutMs), [t] { return t->done; });
    };
    // Only recorded; the thread keeps running.
    s.terminateThread = [](PadThreadHandle thread) {
        std::lock_guard<std::mutex> lock(m);
        terminated.push_back(static_cast<LiveThread*>(thread)->body);
        ++live.counters.threadsTerminated;
    };
    s.closeThread = [](PadThreadHandle thread) {
        std::lock_guard<std::mutex> lock(m);
        ++static_cast<LiveThread*>(thread)->closes;
        ++live.counters.threadHandlesClosed;
    };
    s.raiseThreadPriority = [] {};
    // Reports a 1 ms minimum period, which always succeeds.
    s.timerMinPeriod = [](uint32_t* p) {
        *p = 1;
        return true;
    };
    s.beginTimerPeriod = [](uint32_t) {};
    s.endTimerPeriod = [](uint32_t) {};
    // Starts 1500 below the 32-bit maximum, so the value wraps: at 1500 ms it is 0xFFFFFFFF and at
    // 1501 ms it is 0. It follows real time and is not scaled.
    s.timeMs = [] {
        const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - started).count();
        return static_cast<uint32_t>(0xFFFFFFFFu - 1500u + static_cast<uint32_t>(ms));  // wraps 1.5 s in
    };
    s.sleepMs = [](uint32_t ms) { std::this_thread::sleep_for(LiveWorld::scaled(ms)); };
    return s;
}();

}  // namespace

// Resets counters, the log, settling and the terminated list. Devices, handles and threads are
// left for uninstall to clear, and timeScale returns to 1.
void LiveWorld::install() {
    for (std::atomic<int>* c :
         {&counters.handlesOpen, &counters.callsOnClosedHandles, &counters.eventsOpen, &counters.preparsedOpen,
          &counters.setsOpen, &counters.threadsStarted, &counters.threadHandlesClosed, &counters.threadsTerminated,
          &counters.allocationsLive, &counters.cancelAlls}) {
        c->store(0);
    }
    {
        std::lock_guard<std::mutex> lock(m);
        log.clear();
        settling.clear();
        terminated.clear();
    }
    timeScale.store(1);
    started = Clock::now();
    setHidCalls(&LIVE_HID);
    setPadSystem(&LIVE_SYSTEM);
}

// Waits up to 10 s for each thread, releasing the lock during the wait, and checks that its handle
// was closed once. The join happens after the lock is given up, because each thread takes m to
// mark itself done.
void LiveWorld::uninstall() {
    std::vector<std::unique_ptr<LiveThread>> all;
    {
        std::unique_lock<std::mutex> lock(m);
        for (auto& t : threads) {
            if (!changed.wait_for(lock, std::chrono::seconds(10), [&t] { return t->done; })) {
                ADD_FAILURE() << "a library thread never ended";
            }
            EXPECT_EQ(t->closes, 1) << "a thread handle was not closed exactly once";
        }
        all.swap(threads);
    }
    for (auto& t : all) {
        if (t->thread.joinable()) t->thread.join();
    }
    std::lock_guard<std::mutex> lock(m);
    for (auto& e : events) delete static_cast<char*>(e);
    events.clear();
    handles.clear();
    devices.clear();
}

// Returns the index that every other LiveWorld call takes as its device.
int LiveWorld::add(const FakeDevice& script, bool bluetooth) {
    std::lock_guard<std::mutex> lock(m);
    LiveDevice d;
    d.script = script;
    d.bluetooth = bluetooth;
    devices.push_back(std::move(d));
    return static_cast<int>(devices.size()) - 1;
}

void LiveWorld::setListed(int device, bool listed) {
    std::lock_guard<std::mutex> lock(m);
    devices[static_cast<size_t>(device)].listed = listed;
}

void LiveWorld::setPlugged(int device, bool plugged) {
    std::lock_guard<std::mutex> lock(m);
    devices[static_cast<size_t>(device)].plugged = plugged;
}

void LiveWorld::setWrites(int device, WriteMode mode) {
    std::lock_guard<std::mutex> lock(m);
    devices[static_cast<size_t>(device)].writes = mode;
}

void LiveWorld::change(int device, const std::function<void(LiveDevice&)>& edit) {
    std::lock_guard<std::mutex> lock(m);
    edit(devices[static_cast<size_t>(device)]);
}

// Returns a copy taken under the lock, so the caller reads a consistent snapshot.
LiveDevice LiveWorld::device(int device) {
    std::lock_guard<std::mutex> lock(m);
    return devices[static_cast<size_t>(device)];
}

// Names each terminated body by comparing it with the writer and discovery entry points; any other
// body is called a reader.
std::string LiveWorld::terminatedThreads() {
    std::lock_guard<std::mutex> lock(m);
    std::string names;
    for (PadThreadBody body : terminated) {
        if (!names.empty()) names += ", ";
        names += body == &padWriterThread ? "writer" : body == &padDiscoveryThread ? "discovery" : "a reader";
    }
    return names;
}

// Divides by timeScale; with a scale of 4, 100 ms becomes 25000 microseconds.
std::chrono::microseconds LiveWorld::scaled(uint32_t ms) {
    return std::chrono::microseconds(uint64_t{ms} * 1000 / live.timeScale.load());
}

std::vector<Bytes> LiveWorld::written(int device) {
    std::lock_guard<std::mutex> lock(m);
    return devices[static_cast<size_t>(device)].written;
}

// Pairs sort by their writtenAt stamp first, which gives the order the writes happened across the
// listed devices.
std::vector<Bytes> LiveWorld::written(std::initializer_list<int> paths) {
    std::lock_guard<std::mutex> lock(m);
    std::vector<std::pair<uint64_t, Bytes>> all;
    for (int p : paths) {
        const LiveDevice& d = devices[static_cast<size_t>(p)];
        for (size_t i = 0; i < d.written.size(); ++i) all.emplace_back(d.writtenAt[i], d.written[i]);
    }
    std::sort(all.begin(), all.end());
    std::vector<Bytes> out;
    for (auto& [at, bytes] : all) out.push_back(std::move(bytes));
    return out;
}

void* LiveWorld::open(int device) {
    // Never listed, even for a moment: discovery would open it too.
    std::lock_guard<std::mutex> lock(m);
    // Plugged so reads and opens on it work, while it stays unlisted.
    devices[static_cast<size_t>(device)].plugged = true;
    return newHandle(device);
}

// True once a write on the device is left pending, or false after 3 seconds.
bool LiveWorld::writePending(int device) {
    std::unique_lock<std::mutex> lock(m);
    return changed.wait_for(lock, std::chrono::seconds(3),
                            [device] { return devices[static_cast<size_t>(device)].writesLeftWaiting > 0; });
}

// True once at least count writes were offered, even failed ones, or false after 3 seconds.
bool LiveWorld::writesOffered(int device, int count) {
    std::unique_lock<std::mutex> lock(m);
    return changed.wait_for(lock, std::chrono::seconds(3),
                            [device, count] { return devices[static_cast<size_t>(device)].writesOffered >= count; });
}

// Ends every settling operation now, whatever its deadline, and wakes the waiters.
void LiveWorld::settleCancelled() {
    std::lock_guard<std::mutex> lock(m);
    for (auto& [o, at] : settling) finish(o, ABORTED);
    settling.clear();
    changed.notify_all();
}

void LiveWorld::note(const std::string& line) {
    std::lock_guard<std::mutex> lock(m);
    log.push_back(line);
}

// Each allocation is counted in allocationsLive so tests can check that the library freed
// everything.
void* liveAlloc(uint64_t size) {
    ++live.counters.allocationsLive;
    return std::malloc(size);
}

void liveFree(void* p) {
    // Freeing null is not counted, so it leaves the balance unchanged.
    if (p) --live.counters.allocationsLive;
    std::free(p);
}

}  // namespace vesk::test
