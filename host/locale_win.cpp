#include <windows.h>

#include <cwchar>

#include "host/locale.h"

namespace vesk {

bool userLocaleIsEnUs() {
    wchar_t name[85] = {};
    if (!GetUserDefaultLocaleName(name, 85)) return false;
    // Six characters, the terminator included: "en-US-x" is not en-US.
    return std::wmemcmp(name, L"en-US", 6) == 0;
}

}  // namespace vesk
