// The language table: index 0..19 as stored in Settings.language.
#pragma once

#include <cstdint>

namespace vesk {

constexpr int32_t LANGUAGE_COUNT = 20;

// A language index outside the table reads as 0 (English) everywhere: the
// field lives in the save file and the game modules write it.
int32_t validLanguage(int32_t language);
// Native name, UTF-8, as getLanguageName answers.
const char* languageNativeName(int32_t language);
// Name of the per-language data folder ("EN", "DE", ...).
const char* languageFolderCode(int32_t language);

}  // namespace vesk
