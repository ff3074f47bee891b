/*
 * Windows side of the locale: an exact en-US test of the user's default locale name, and the
 * default-language choice built from Steam's game language, Epic's command-line locale and the UI
 * language.
 */
#include <windows.h>

#include <cwchar>
#include <string>

#include "host/command_line.h"
#include "host/default_language.h"
#include "host/locale.h"
#include "online/store_identity.h"

namespace vesk {

bool userLocaleIsEnUs() {
    wchar_t name[85] = {};
    // A failed call answers false.
    if (!GetUserDefaultLocaleName(name, 85)) return false;
    // Six characters, the terminator included: "en-US-x" is not en-US.
    return std::wmemcmp(name, L"en-US", 6) == 0;
}

int32_t detectLanguage() {
    std::string steamLanguage;
    const bool steam = steamGameLanguage(steamLanguage);
    std::string epicId;
    const bool epic = epicAccountId(epicId);
    return chooseDefaultLanguage(steam ? &steamLanguage : nullptr, epic ? &runCommandLine().epicLocale : nullptr,
                                 GetUserDefaultUILanguage());
}

}  // namespace vesk
