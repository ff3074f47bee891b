// The pad library's boundary with HID devices: SetupAPI device listing, HID
// attribute and feature calls, and overlapped file I/O on device handles
// (threads and the timer are in pad_system.h). hid_calls_win.cpp binds it to
// Win32; unit tests install a fake that plays scripted devices.
#pragma once

#include <cstdint>

namespace vesk {

// GUID.
struct HidGuid {
    uint32_t data1;
    uint16_t data2;
    uint16_t data3;
    uint8_t data4[8];
};

// SP_DEVICE_INTERFACE_DATA and SP_DEVINFO_DATA (x64 layouts; the binding
// checks them). Callers set cbSize as Windows wants it.
struct HidInterfaceData {
    uint32_t cbSize;
    HidGuid interfaceClassGuid;
    uint32_t flags;
    uintptr_t reserved;
};
struct HidDevInfoData {
    uint32_t cbSize;
    HidGuid classGuid;
    uint32_t devInst;
    uintptr_t reserved;
};
constexpr uint32_t HID_INTERFACE_DATA_SIZE = 32;
constexpr uint32_t HID_DEVINFO_DATA_SIZE = 32;
// SP_DEVICE_INTERFACE_DETAIL_DATA_W: a u32 cbSize (8 on x64), then the path.
constexpr uint32_t HID_DETAIL_CB_SIZE = 8;
constexpr uint32_t HID_DETAIL_PATH_OFFSET = 4;

// HIDD_ATTRIBUTES.
struct HidAttributes {
    uint32_t size;  // 12
    uint16_t vendorId;
    uint16_t productId;
    uint16_t versionNumber;
};

// The fields of HIDP_CAPS the library reads.
struct HidCaps {
    uint16_t inputReportByteLength;
    uint16_t outputReportByteLength;
    uint16_t featureReportByteLength;
    uint16_t numberFeatureValueCaps;
};

// HIDP_VALUE_CAPS (72 bytes) with the fields the library reads named; the
// array is allocated by the library, so its layout must be Windows' own.
struct HidValueCaps {
    uint16_t usagePage;          // 0
    uint8_t reportId;            // 2
    uint8_t unused0[17];         // 3
    uint16_t reportCount;        // 20
    uint8_t unused1[34];         // 22
    uint16_t usage;              // 56: NotRange.Usage
    uint8_t unused2[14];         // 58
};
static_assert(sizeof(HidValueCaps) == 72);

// OVERLAPPED (x64 layout).
struct HidOverlapped {
    uintptr_t internal;
    uintptr_t internalHigh;
    uint32_t offset;
    uint32_t offsetHigh;
    void* event;
};
static_assert(sizeof(HidOverlapped) == 8 + 8 + 8 + sizeof(void*));

enum class HidIo : int32_t { DONE, PENDING, FAILED };

constexpr uint32_t HID_WAIT_FOREVER = 0xFFFFFFFFu;
// OVERLAPPED.Internal while the operation is still in flight (STATUS_PENDING).
constexpr uintptr_t HID_STATUS_PENDING = 0x103;
constexpr uint32_t HID_PROPERTY_BASE_CONTAINER_ID = 0x24;

struct HidCalls {
    // SetupAPI over the HID interface class.
    void (*getHidGuid)(HidGuid* guid);
    void* (*getClassDevs)(const HidGuid* guid);  // present device interfaces; null: no set
    bool (*enumDeviceInterfaces)(void* set, const HidGuid* guid, uint32_t index, HidInterfaceData* data);
    // detail may be null with size 0 to learn the size.
    bool (*getInterfaceDetail)(void* set, HidInterfaceData* data, void* detail, uint32_t size, uint32_t* required);
    bool (*enumDeviceInfo)(void* set, uint32_t index, HidDevInfoData* data);
    bool (*getDeviceProperty)(void* set, HidDevInfoData* data, uint32_t property, uint8_t* buffer, uint32_t size,
                              uint32_t* required);
    void (*destroyDeviceInfoList)(void* set);

    // Device handles. openDevice opens for overlapped reading and writing,
    // shared read and write; null when it cannot be opened.
    void* (*openDevice)(const char16_t* path);
    void (*closeHandle)(void* handle);
    bool (*getAttributes)(void* device, HidAttributes* attributes);
    bool (*getManufacturerString)(void* device, void* buffer, uint32_t bytes);
    bool (*getProductString)(void* device, void* buffer, uint32_t bytes);
    bool (*getSerialNumberString)(void* device, void* buffer, uint32_t bytes);
    bool (*getPreparsedData)(void* device, void** preparsed);
    void (*freePreparsedData)(void* preparsed);
    bool (*getCaps)(void* preparsed, HidCaps* caps);  // true: HIDP_STATUS_SUCCESS
    // Feature value caps; count in: entries of caps, out: entries filled.
    bool (*getFeatureValueCaps)(void* preparsed, HidValueCaps* caps, uint16_t* count);
    bool (*getFeature)(void* device, void* report, uint32_t length);
    bool (*setFeature)(void* device, void* report, uint32_t length);

    // Overlapped I/O: one manual-reset event per operation. An operation is
    // finished once overlapped->internal is no longer HID_STATUS_PENDING.
    void* (*createEvent)();
    HidIo (*readFile)(void* device, void* buffer, uint32_t size, uint32_t* received, HidOverlapped* overlapped);
    HidIo (*writeFile)(void* device, const void* buffer, uint32_t size, HidOverlapped* overlapped);
    bool (*getOverlappedResultEx)(void* device, HidOverlapped* overlapped, uint32_t* transferred, uint32_t timeoutMs);
    // Cancels that operation whichever thread started it; null: every
    // operation on the handle.
    bool (*cancelIo)(void* device, HidOverlapped* overlapped);
};

// The table in use: the program installs windowsHidCalls() before padInit,
// next to its pad_system table; tests install their fake.
const HidCalls& hidCalls();
void setHidCalls(const HidCalls* calls);
// Defined in hid_calls_win.cpp (Windows build only).
const HidCalls& windowsHidCalls();

}  // namespace vesk
