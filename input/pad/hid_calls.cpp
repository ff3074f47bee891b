#include "input/pad/hid_calls.h"

#include <atomic>
#include <cstdlib>

namespace vesk {

static std::atomic<const HidCalls*> installed{nullptr};

const HidCalls& hidCalls() {
    const HidCalls* calls = installed.load(std::memory_order_acquire);
    if (!calls) std::abort();  // the program installs its table before padInit
    return *calls;
}

void setHidCalls(const HidCalls* calls) { installed.store(calls, std::memory_order_release); }

}  // namespace vesk
