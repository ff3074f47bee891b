// The device side of the pad library: the table of open HID devices (pads and
// wireless adapters), their alternate paths, the reader-thread table, and the
// threads that find and read devices. A device is known everywhere else by its
// device id, its position in padDevices plus 1.
#pragma once

#include <atomic>
#include <cstdint>

#include "input/pad/hid_calls.h"
#include "input/pad/pad_types.h"

namespace vesk {

constexpr int32_t PAD_DEVICE_COUNT = 8;
constexpr int32_t PAD_DEVICE_PAD_LIMIT = 4;
constexpr int32_t PAD_DEVICE_ADAPTER_LIMIT = 4;
// A hand-over lists a pad's old and new reader at once.
constexpr int32_t PAD_THREAD_COUNT = PAD_DEVICE_COUNT + PAD_DEVICE_PAD_LIMIT;
constexpr int32_t PAD_ALT_PATH_COUNT = 4;
constexpr int32_t PAD_PENDING_ADAPTER_COUNT = 4;
constexpr uint32_t PAD_DEVICE_STRING_BYTES = 129;  // kept of a 258-byte UTF-16 buffer
constexpr uint32_t PAD_CONTAINER_ID_BYTES = 8192;

constexpr uint16_t PAD_VENDOR_ID = 0x054C;
constexpr uint16_t PAD_PRODUCT_V1_FIRST = 0x05C4;
constexpr uint16_t PAD_PRODUCT_V1_SECOND = 0x09CC;
constexpr uint16_t PAD_PRODUCT_V2_BASE = 0x0CE6;
constexpr uint16_t PAD_PRODUCT_V2_PRO = 0x0DF2;
constexpr uint16_t PAD_PRODUCT_ADAPTER = 0x0BA0;
constexpr int32_t PAD_V1_MIN_VERSION = 23;  // decimal HID version

// Device kinds, recomputed from the ids whenever needed (never stored).
enum PadKind : int32_t { PAD_KIND_NONE = 0, PAD_KIND_V1, PAD_KIND_V2, PAD_KIND_ADAPTER };
// The kind argument of padNewDevice.
constexpr int32_t PAD_NEW_PAD = 1;
constexpr int32_t PAD_NEW_ADAPTER = 2;

struct PadDevice {
    char16_t* path;  // owned (allocator hooks); null: the record is free
    int32_t deviceId;  // position + 1
    void* handle;  // opened for overlapped reading and writing
    void* thread;  // its reader or adapter thread
    uint16_t vendorId;
    uint16_t productId;
    int32_t version;  // decimal
    uint8_t handleBorrowed;  // the handle is an adapter's: never closed here
    uint8_t mac[6];  // most significant byte first; zero for adapters
    uint8_t switchPath;  // written under the device-table lock only
    uint8_t manufacturer[PAD_DEVICE_STRING_BYTES];
    uint8_t product[PAD_DEVICE_STRING_BYTES];
    uint8_t serialNumber[PAD_DEVICE_STRING_BYTES];
    uint8_t firmwareInfo[PAD_FIRMWARE_INFO_SIZE];
    uint32_t containerIdLength;  // bytes with the terminator; 0: not read
    char16_t containerId[PAD_CONTAINER_ID_BYTES / 2];
    uint32_t ioUsers;  // writes using the handle now; under the device I/O lock
    uint8_t closing;  // being given back: no new write; under the device I/O lock
    // A write that outlived its cancel (its held-operation token), 0: none.
    // While the device still holds it each later write would only wait its
    // whole bound behind it, so none starts; once it ends the pad takes
    // writes again. Under the device I/O lock.
    uint32_t stuckWrite;
};

// What a write needs of a record, copied under the device I/O lock.
struct PadDeviceIo {
    int32_t deviceId;
    void* handle;
    uint16_t vendorId;
    uint16_t productId;
};

struct PadAltPath {
    uint8_t seen;  // listed in the current scan
    uint8_t mac[6];
    char16_t* path;  // owned; null: free entry
    uint32_t containerIdLength;
    char16_t containerId[PAD_CONTAINER_ID_BYTES / 2];
};

// Each adapter thread clears its own entry; the discovery thread reads all.
struct PadPendingAdapter {
    std::atomic<uint8_t> pending;
    std::atomic<int32_t> deviceId;
};

extern PadDevice padDevices[PAD_DEVICE_COUNT];
extern void* padThreads[PAD_THREAD_COUNT];
extern PadAltPath padAltPathsV1[PAD_ALT_PATH_COUNT];
extern PadAltPath padAltPathsV2[PAD_ALT_PATH_COUNT];
extern PadPendingAdapter padPendingAdapters[PAD_PENDING_ADAPTER_COUNT];
extern std::atomic<uint8_t> padFirstScan;

// Kinds from the HID ids.
bool padIsV1(uint16_t vendorId, uint16_t productId, int32_t version);
bool padIsV2(uint16_t vendorId, uint16_t productId);
bool padIsV2Base(uint16_t vendorId, uint16_t productId);
bool padIsV2Pro(uint16_t vendorId, uint16_t productId);
bool padIsAdapter(uint16_t vendorId, uint16_t productId);
PadKind padDeviceKind(const PadDevice& device);
int32_t padVersionToDecimal(uint16_t bcdVersion);

// The taken record with this id, or null (id outside 1..8 or record free).
PadDevice* padDeviceById(int32_t deviceId);

// Records, under the device-table lock.
PadDevice* padNewDevice(const PadDevice& value, const char16_t* path, int32_t kind);
void padFreeDevice(PadDevice* device);

// A write's hold on a record: the handle and ids are copied under the device
// I/O lock (under which only the held-operation lock of pad_overlapped is
// taken). Whoever gives the record back first marks it closing, so no new
// write takes a hold, then cancels the held writes until they have ended, and
// only then closes the handle: the give-back lasts at most one write
// (PAD_WRITE_LONGEST_MS).
// False when the record is free, closing, has no handle, has a write stuck on
// it that the device still holds, or (unless generation is PAD_ANY_GENERATION)
// is no longer the record that generation named. A write that outlived its
// cancel ends its hold with its held-operation token.
constexpr uint32_t PAD_ANY_GENERATION = 0xFFFFFFFFu;
bool padBeginDeviceIo(int32_t deviceId, PadDeviceIo& io, uint32_t generation = PAD_ANY_GENERATION);
void padEndDeviceIo(const PadDeviceIo& io, uint32_t stuckWrite = 0);
// Counts the times the record at deviceId was taken, so a report built for one
// pad is not written to the next that takes the id; 0 when it is free now.
uint32_t padDeviceGeneration(int32_t deviceId);
// Cancels every operation on the handles the table owns (not borrowed ones):
// the engine stop wakes readers waiting on their devices with it.
void padCancelAllDeviceIo();

// Alternate paths.
PadAltPath* padAddAltPath(const char16_t* path, const uint8_t* mac, uint8_t macLength, bool v2List);
void padSweepAltPaths();
bool padPendingAdaptersDone();

// Reader and adapter threads that padEngineStop waits for. Whoever takes an
// entry out of the table owns its handle and closes it: a thread that ends on
// its own removes (and closes) its entry, padEngineStop takes the rest.
int32_t padRemoveThread(void* thread);  // PAD_E_TABLE_FULL when it is not there
void* padTakeThread(int32_t index);  // null when the entry is empty
// Starts body(arg) and lists it, as one step under the table's lock: a thread
// that cannot be listed is not started. Null when refused or not started.
void* padStartListedThread(void (*body)(void*), void* arg);
// From padRefuseThreads(true) on, nothing more is started or listed, so the
// engine stop's walk of the table sees every thread there is.
void padRefuseThreads(bool refuse);

// Feature and property reads.
int32_t padReadMac(void* handle, uint8_t* mac, uint8_t macLength, uint16_t reportLength);
int32_t padReadContainerId(uint32_t& containerIdLength, char16_t* containerId, void* deviceInfoSet,
                           uint32_t memberIndex);

// Thread bodies. padEngineStart starts the discovery thread, which starts
// the others; padEngineStop waits for the discovery thread and padThreads.
void padDiscoveryThread(void* unused);
void padReaderThread(void* device);
void padAdapterThread(void* device);

// Reader start-up helpers.
int32_t padConnectionKind(const PadDevice& device, const HidValueCaps* caps, uint32_t count);
int32_t padReadFirmwareInfo(PadDevice& device, uint8_t* buffer, uint32_t bufferLength, bool bluetooth);
void padStoreFirmwareInfo(PadDevice& device, const uint8_t* report);

// Moving a pad to its alternate path.
void padSwitchToWired(PadDevice* device);
PadDevice* padMoveDevice(PadDevice* device, const char16_t* path, void* handle);

}  // namespace vesk
