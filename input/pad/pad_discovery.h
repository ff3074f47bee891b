// The discovery thread in pieces, so tests can run passes one by one: begin,
// one pass per 500 ms while padDiscoveryRunning is set, end.
#pragma once

#include <cstdint>

#include "input/pad/pad_device.h"

namespace vesk {

constexpr uint32_t PAD_DISCOVERY_INTERVAL_MS = 500;

// Paths that are not pads or adapters (or could not be taken): never opened
// again while the thread runs. A list of copies made through the hooks.
struct PadFailedPath {
    PadFailedPath* next;
    char16_t* path;
};

struct PadDiscovery {
    HidGuid hidGuid;
    bool firstScan;  // from the start to the end of the first completed enumeration
    PadFailedPath* failedPaths;
};

void padDiscoveryBegin(PadDiscovery& d);
void padDiscoveryPass(PadDiscovery& d);
void padDiscoveryEnd(PadDiscovery& d);
bool padIsFailedPath(const PadDiscovery& d, const char16_t* path);

}  // namespace vesk
