// The language a fresh settings block starts with: the store's language when
// a store runs and names one the games ship, else the user's UI language.
#pragma once

#include <cstdint>
#include <string>

namespace vesk {

// steamLanguage: Steam's game language name, null when Steam does not run.
// epicLocale: the "-epiclocale=" value, null unless an Epic user is logged in.
// uiLanguageId: the user's default UI language id (only its low 8 bits count).
int32_t chooseDefaultLanguage(const std::string* steamLanguage, const std::string* epicLocale,
                              uint32_t uiLanguageId);

// Gathers the three sources of the running program (platform side).
int32_t detectLanguage();

}  // namespace vesk
