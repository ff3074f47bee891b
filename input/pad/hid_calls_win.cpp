// HidCalls bound to SetupAPI, the HID class driver and overlapped file I/O.
#include <windows.h>
// windows.h first; MinGW's HID headers declare no C linkage themselves.
#include <setupapi.h>
extern "C" {
#include <hidsdi.h>
}

#include <cstddef>

#include "input/pad/hid_calls.h"

namespace vesk {

namespace {

// Each portable struct in hid_calls.h is reinterpret_cast to a Windows type below. These asserts
// stop the build if any size or offset differs, so the casts cannot misread memory. wchar_t must
// match char16_t for the path cast in openDevice.
static_assert(sizeof(wchar_t) == sizeof(char16_t));
static_assert(sizeof(HidGuid) == sizeof(GUID));
static_assert(sizeof(HidInterfaceData) == sizeof(SP_DEVICE_INTERFACE_DATA));
static_assert(sizeof(SP_DEVICE_INTERFACE_DATA) == HID_INTERFACE_DATA_SIZE);
static_assert(sizeof(HidDevInfoData) == sizeof(SP_DEVINFO_DATA));
static_assert(sizeof(SP_DEVINFO_DATA) == HID_DEVINFO_DATA_SIZE);
// The detail struct's cbSize is the fixed header size, with the device path starting at offset 4.
// Callers build the buffer from these constants.
static_assert(sizeof(SP_DEVICE_INTERFACE_DETAIL_DATA_W) == HID_DETAIL_CB_SIZE);
static_assert(offsetof(SP_DEVICE_INTERFACE_DETAIL_DATA_W, DevicePath) == HID_DETAIL_PATH_OFFSET);
static_assert(sizeof(HidAttributes) == sizeof(HIDD_ATTRIBUTES));
static_assert(offsetof(HIDD_ATTRIBUTES, VersionNumber) == offsetof(HidAttributes, versionNumber));
static_assert(sizeof(HidValueCaps) == sizeof(HIDP_VALUE_CAPS));
static_assert(offsetof(HIDP_VALUE_CAPS, ReportID) == offsetof(HidValueCaps, reportId));
static_assert(offsetof(HIDP_VALUE_CAPS, ReportCount) == offsetof(HidValueCaps, reportCount));
static_assert(offsetof(HIDP_VALUE_CAPS, NotRange.Usage) == offsetof(HidValueCaps, usage));
static_assert(sizeof(HidOverlapped) == sizeof(OVERLAPPED));
static_assert(offsetof(OVERLAPPED, hEvent) == offsetof(HidOverlapped, event));
static_assert(offsetof(OVERLAPPED, Internal) == offsetof(HidOverlapped, internal));
// Callers poll overlapped->internal against HID_STATUS_PENDING, so it has to equal the Windows
// value.
static_assert(HID_STATUS_PENDING == STATUS_PENDING);

// On an overlapped handle, ReadFile and WriteFile return FALSE with ERROR_IO_PENDING when the
// operation was queued. That case becomes PENDING and any other error becomes FAILED. GetLastError
// is read at once, before another call can change it.
HidIo pendingOr(BOOL ok) {
    if (ok) return HidIo::DONE;
    return GetLastError() == ERROR_IO_PENDING ? HidIo::PENDING : HidIo::FAILED;
}

const HidCalls WINDOWS_HID_CALLS = {
    .getHidGuid = [](HidGuid* guid) { HidD_GetHidGuid(reinterpret_cast<GUID*>(guid)); },
    .getClassDevs =
        [](const HidGuid* guid) -> void* {
        // SetupDiGetClassDevsW reports failure with INVALID_HANDLE_VALUE. It is mapped to null,
        // the value the HidCalls contract uses for no set.
        HDEVINFO set = SetupDiGetClassDevsW(reinterpret_cast<const GUID*>(guid), nullptr, nullptr,
                                            DIGCF_PRESENT | DIGCF_DEVICEINTERFACE);
        return set == INVALID_HANDLE_VALUE ? nullptr : set;
    },
    .enumDeviceInterfaces =
        [](void* set, const HidGuid* guid, uint32_t index, HidInterfaceData* data) {
            // Both the end of the list and a failed call come back as false.
            return SetupDiEnumDeviceInterfaces(set, nullptr, reinterpret_cast<const GUID*>(guid), index,
                                               reinterpret_cast<SP_DEVICE_INTERFACE_DATA*>(data)) != FALSE;
        },
    .getInterfaceDetail =
        [](void* set, HidInterfaceData* data, void* detail, uint32_t size, uint32_t* required) {
            // need is copied out even when the call fails. That is how a query with a null detail
            // and size 0 learns the buffer length.
            DWORD need = 0;
            const BOOL ok = SetupDiGetDeviceInterfaceDetailW(
                set, reinterpret_cast<SP_DEVICE_INTERFACE_DATA*>(data),
                static_cast<SP_DEVICE_INTERFACE_DETAIL_DATA_W*>(detail), size, &need, nullptr);
            if (required) *required = need;
            return ok != FALSE;
        },
    .enumDeviceInfo =
        [](void* set, uint32_t index, HidDevInfoData* data) {
            return SetupDiEnumDeviceInfo(set, index, reinterpret_cast<SP_DEVINFO_DATA*>(data)) != FALSE;
        },
    .getDeviceProperty =
        [](void* set, HidDevInfoData* data, uint32_t property, uint8_t* buffer, uint32_t size, uint32_t* required) {
            DWORD need = 0;
            // The property is read as raw bytes into buffer. The registry-type output is passed as
            // null, so the type is not reported.
            const BOOL ok = SetupDiGetDeviceRegistryPropertyW(set, reinterpret_cast<SP_DEVINFO_DATA*>(data), property,
                                                              nullptr, buffer, size, &need);
            if (required) *required = need;
            return ok != FALSE;
        },
    .destroyDeviceInfoList = [](void* set) { SetupDiDestroyDeviceInfoList(set); },
    .openDevice =
        [](const char16_t* path) -> void* {
        // FILE_FLAG_OVERLAPPED is what lets readFile and writeFile return PENDING instead of
        // blocking the calling thread.
        HANDLE h = CreateFileW(reinterpret_cast<const wchar_t*>(path), GENERIC_READ | GENERIC_WRITE,
                               FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, FILE_FLAG_OVERLAPPED,
                               nullptr);
        return h == INVALID_HANDLE_VALUE ? nullptr : h;
    },
    .closeHandle = [](void* handle) { CloseHandle(handle); },
    .getAttributes =
        [](void* device, HidAttributes* attributes) {
            return HidD_GetAttributes(device, reinterpret_cast<HIDD_ATTRIBUTES*>(attributes)) != FALSE;
        },
    .getManufacturerString =
        [](void* device, void* buffer, uint32_t bytes) {
            return HidD_GetManufacturerString(device, buffer, bytes) != FALSE;
        },
    .getProductString =
        [](void* device, void* buffer, uint32_t bytes) { return HidD_GetProductString(device, buffer, bytes) != FALSE; },
    .getSerialNumberString =
        [](void* device, void* buffer, uint32_t bytes) {
            return HidD_GetSerialNumberString(device, buffer, bytes) != FALSE;
        },
    .getPreparsedData =
        [](void* device, void** preparsed) {
            return HidD_GetPreparsedData(device, reinterpret_cast<PHIDP_PREPARSED_DATA*>(preparsed)) != FALSE;
        },
    .freePreparsedData = [](void* preparsed) { HidD_FreePreparsedData(static_cast<PHIDP_PREPARSED_DATA>(preparsed)); },
    .getCaps =
        [](void* preparsed, HidCaps* caps) {
            HIDP_CAPS c{};
            // Only the four fields the library reads are copied, so HidCaps does not have to match
            // the HIDP_CAPS layout, unlike the structs checked above.
            if (HidP_GetCaps(static_cast<PHIDP_PREPARSED_DATA>(preparsed), &c) != HIDP_STATUS_SUCCESS) return false;
            caps->inputReportByteLength = c.InputReportByteLength;
            caps->outputReportByteLength = c.OutputReportByteLength;
            caps->featureReportByteLength = c.FeatureReportByteLength;
            caps->numberFeatureValueCaps = c.NumberFeatureValueCaps;
            return true;
        },
    .getFeatureValueCaps =
        [](void* preparsed, HidValueCaps* caps, uint16_t* count) {
            // count goes in as the capacity of caps and comes back as the number of entries
            // written. It is copied back even when the status is not success.
            USHORT n = *count;
            const NTSTATUS status = HidP_GetValueCaps(HidP_Feature, reinterpret_cast<HIDP_VALUE_CAPS*>(caps), &n,
                                                      static_cast<PHIDP_PREPARSED_DATA>(preparsed));
            *count = n;
            return status == HIDP_STATUS_SUCCESS;
        },
    .getFeature =
        [](void* device, void* report, uint32_t length) { return HidD_GetFeature(device, report, length) != FALSE; },
    .setFeature =
        [](void* device, void* report, uint32_t length) { return HidD_SetFeature(device, report, length) != FALSE; },
    .createEvent = []() -> void* { return CreateEventW(nullptr, TRUE, FALSE, nullptr); },
    .readFile =
        [](void* device, void* buffer, uint32_t size, uint32_t* received, HidOverlapped* overlapped) {
            DWORD n = 0;
            // received is whatever ReadFile left in n, which is 0 if it wrote nothing. For a
            // PENDING read, the byte count comes later from getOverlappedResultEx.
            const HidIo io = pendingOr(ReadFile(device, buffer, size, &n, reinterpret_cast<OVERLAPPED*>(overlapped)));
            *received = n;
            return io;
        },
    .writeFile =
        [](void* device, const void* buffer, uint32_t size, HidOverlapped* overlapped) {
            // The byte-count pointer is null because on an overlapped handle the count comes from
            // getOverlappedResultEx.
            return pendingOr(WriteFile(device, buffer, size, nullptr, reinterpret_cast<OVERLAPPED*>(overlapped)));
        },
    .getOverlappedResultEx =
        [](void* device, HidOverlapped* overlapped, uint32_t* transferred, uint32_t timeoutMs) {
            DWORD n = 0;
            // HID_WAIT_FOREVER maps to INFINITE, and any other value is a timeout in milliseconds.
            // The final FALSE makes the wait non-alertable.
            const BOOL ok = GetOverlappedResultEx(device, reinterpret_cast<OVERLAPPED*>(overlapped), &n,
                                                  timeoutMs == HID_WAIT_FOREVER ? INFINITE : timeoutMs, FALSE);
            *transferred = n;
            return ok != FALSE;
        },
    .cancelIo =
        [](void* device, HidOverlapped* overlapped) {
            // CancelIoEx with a null overlapped cancels every pending operation on the handle,
            // including those started by other threads.
            return CancelIoEx(device, reinterpret_cast<OVERLAPPED*>(overlapped)) != FALSE;
        },
};

}  // namespace

// This returns the static table, so the address setHidCalls stores stays valid for the life of the
// program.
const HidCalls& windowsHidCalls() { return WINDOWS_HID_CALLS; }

}  // namespace vesk
