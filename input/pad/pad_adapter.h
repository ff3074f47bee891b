// The adapter thread in pieces, so tests can drive it batch by batch:
// start-up (capabilities, markers, the 0xE1 read), one read of the loop, exit.
#pragma once

#include <cstdint>

#include "input/pad/pad_device.h"
#include "input/pad/pad_device_util.h"

namespace vesk {

enum class PadAdapterState : int32_t { NO_PAD, ATTACHED, DROPPING };

struct PadAdapterReader {
    PadDevice* adapter;
    void* thread;
    bool firstScanAdapter;  // its padPendingAdapters entry is still to be cleared
    PadHidDescription desc;
    uint8_t* reports;
    uint32_t reportsSize;
    uint8_t* feature;
    PadDevice* pad;  // the record of the pad behind the adapter, or null
    PadAdapterState state;
    bool haveLastParse;
    uint64_t lastParse;
};

bool padAdapterStart(PadAdapterReader& r, PadDevice* adapter);  // false: the thread ends
bool padAdapterStep(PadAdapterReader& r);  // false: leave the loop
void padAdapterExit(PadAdapterReader& r);

}  // namespace vesk
