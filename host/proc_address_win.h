// Typed look-up of a function exported by a library loaded at run time.
#pragma once

#include <windows.h>

namespace vesk {

// Null when the module is null or does not export the name.
template <typename Fn>
Fn procAddress(HMODULE module, const char* name) {
    return module ? reinterpret_cast<Fn>(reinterpret_cast<void*>(GetProcAddress(module, name))) : nullptr;
}

}  // namespace vesk
