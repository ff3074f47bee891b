#include "input/pad/pad_system.h"

#include <atomic>
#include <cstdlib>

namespace vesk {

static std::atomic<const PadSystemCalls*> installed{nullptr};

const PadSystemCalls& padSystem() {
    const PadSystemCalls* calls = installed.load(std::memory_order_acquire);
    if (!calls) std::abort();  // the program installs its table before padInit
    return *calls;
}

void setPadSystem(const PadSystemCalls* calls) { installed.store(calls, std::memory_order_release); }

}  // namespace vesk
