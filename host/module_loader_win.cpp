// Loads the game modules and the store and online libraries by full path
// from the working folder, so the loader's search order cannot pick up
// another copy.
#include <windows.h>

#include <string>

#include "host/module_loader.h"
#include "host/proc_address_win.h"

namespace vesk {

HMODULE loadFromWorkingFolder(const char* relPath) {
    DWORD n = GetCurrentDirectoryW(0, nullptr);
    if (n == 0) return nullptr;
    std::wstring full(n, L'\0');
    n = GetCurrentDirectoryW(n, full.data());
    if (n == 0 || n >= full.size()) return nullptr;
    full.resize(n);
    if (full.back() != L'\\') full += L'\\';
    for (const char* p = relPath; *p; ++p) full += static_cast<wchar_t>(static_cast<unsigned char>(*p));
    return LoadLibraryExW(full.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
}

static void* loadModule(const char* relPath) { return loadFromWorkingFolder(relPath); }

static void* findExport(void* module, const char* name) {
    return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(module), name));
}

const ModuleLoader& windowsModuleLoader() {
    static const ModuleLoader loader = {loadModule, findExport};
    return loader;
}

}  // namespace vesk
