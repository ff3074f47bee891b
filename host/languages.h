// The language table: the 20 languages the games ship, by the index stored
// in Settings::language. An index outside the table reads as English.
#pragma once

#include <cstdint>

namespace vesk {

constexpr int32_t LANGUAGE_COUNT = 20;

// The language's own name, UTF-8 (what getLanguageName gives the modules).
const char* languageNativeName(int32_t language);
// The name of the per-language data folders ("EN", "DE", ...).
const char* languageFolderCode(int32_t language);

}  // namespace vesk
