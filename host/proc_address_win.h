// Libraries loaded at run time: loading one from the working folder, and the
// typed look-up of a function it exports.
#pragma once

#include <windows.h>

namespace vesk {

// Loads exactly the file at `relPath` under the working folder, by its full
// path, so the loader's search order cannot pick up another copy (one beside
// the program, say). Null when it does not load.
HMODULE loadFromWorkingFolder(const char* relPath);

// Null when the module is null or does not export the name.
template <typename Fn>
Fn procAddress(HMODULE module, const char* name) {
    return module ? reinterpret_cast<Fn>(reinterpret_cast<void*>(GetProcAddress(module, name))) : nullptr;
}

}  // namespace vesk
