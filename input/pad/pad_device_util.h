// Helpers shared by the device table and the device threads.
#pragma once

#include <cstddef>
#include <cstdint>

#include "input/pad/pad_device.h"

namespace vesk {

size_t padPathLength(const char16_t* path);
char16_t* padCopyPath(const char16_t* path);  // through the allocator hooks; null on failure
bool padSamePath(const char16_t* a, const char16_t* b);  // exact, case-sensitive
bool padMacIsZero(const uint8_t mac[6]);

// Device-table lock held by the caller.
PadDevice* padFindPadByMac(const uint8_t mac[6]);  // a taken V1 or V2 record
bool padPathOwned(const char16_t* path);  // a record whose handle is its own has it
void padFreeDeviceLocked(PadDevice* device);
// Takes the free record deviceId with this path (owned from now on), the
// handle, handleBorrowed, switchPath and identity of value.
PadDevice* padFillDevice(int32_t deviceId, char16_t* path, const PadDevice& value);

// switchPath is written under the device-table lock and read without it.
void padSetSwitchPath(PadDevice& device, uint8_t value);
uint8_t padSwitchPathSet(PadDevice& device);

void padClearPendingAdapter(int32_t deviceId);

// A feature value cap with these fields; reportId -1 matches any.
bool padHasMarker(const HidValueCaps* caps, uint32_t count, uint16_t usagePage, uint16_t usage,
                  uint16_t reportCount, int32_t reportId);

// What a device thread keeps of the HID driver's description of its device.
struct PadHidDescription {
    void* preparsed;
    HidCaps caps;
    HidValueCaps* valueCaps;  // through the allocator hooks
    uint16_t valueCapCount;
};
enum class PadDescribe { OK, UNAVAILABLE, NO_MEMORY };
// Preparsed data, capabilities and feature value caps; on failure whatever
// was got stays in d for padReleaseDescription.
PadDescribe padDescribeDevice(void* handle, PadHidDescription& d);
void padReleaseDescription(PadHidDescription& d);

// Copies ids, version, MAC and the three strings.
void padCopyIdentity(PadDevice& to, const PadDevice& from);

// Sleep with the library's timer period raised around it.
void padShortSleep(uint32_t ms);

// Starts body(device) as the device's thread: the handle is in device->thread
// and padThreads before the thread can look. False when it cannot start.
bool padStartDeviceThread(PadDevice* device, void (*body)(void*));
// The thread's own handle, as its starter stored it.
void* padOwnThread(PadDevice* device);

}  // namespace vesk
