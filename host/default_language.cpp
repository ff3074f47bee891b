/*
 * Picks a starting language index by trying three sources in turn: an exact match of the store
 * language name, a substring match of the locale in index order, then the low byte of the UI
 * language id looked up in a fixed table. Index 0 is the answer when nothing matches.
 */
#include "host/default_language.h"

#include "host/languages.h"

namespace vesk {

namespace {

// By language index; Slovak has no Steam name.
const char* const STEAM_LANGUAGES[LANGUAGE_COUNT] = {
    "english", "german", "french",  "italian", "spanish",   "czech",   "finnish",
    "greek",   "hungarian", "dutch", "polish",  "brazilian", "russian", "ukrainian",
    nullptr,   "swedish", "turkish", "danish",  "japanese",  "schinese",
};

// Searched as substrings in index order, so the first code found inside the locale decides.
const char* const EPIC_LOCALES[LANGUAGE_COUNT] = {
    "en", "de", "fr", "it", "es", "cs", "fi", "el", "hu", "nl",
    "pl", "pt", "ru", "uk", "sk", "sv", "tr", "da", "ja", "zh",
};

// Maps one UI primary id to a language index; two ids map to index 12.
struct UiLanguage {
    uint8_t primaryId;
    int8_t language;
};

const UiLanguage UI_LANGUAGES[] = {
    {7, 1},   {12, 2},  {16, 3},  {10, 4},  {5, 5},   {11, 6},  {8, 7},
    {14, 8},  {19, 9},  {21, 10}, {22, 11}, {25, 12}, {35, 12}, {34, 13},
    {27, 14}, {29, 15}, {31, 16}, {6, 17},  {17, 18}, {4, 19},
};

}  // namespace

int32_t chooseDefaultLanguage(const std::string* steamLanguage, const std::string* epicLocale,
                              uint32_t uiLanguageId) {
    if (steamLanguage) {
        for (int32_t i = 0; i < LANGUAGE_COUNT; ++i)
            if (STEAM_LANGUAGES[i] && *steamLanguage == STEAM_LANGUAGES[i]) return i;
    }
    if (epicLocale) {
        // A substring test, in table order: "pt-BR" and "zh-Hans" both match.
        for (int32_t i = 0; i < LANGUAGE_COUNT; ++i)
            if (epicLocale->find(EPIC_LOCALES[i]) != std::string::npos) return i;
    }
    // Only the low byte is compared, so ids that differ only in higher bits select the same
    // language.
    const uint8_t primary = static_cast<uint8_t>(uiLanguageId & 0xFF);
    for (const UiLanguage& u : UI_LANGUAGES)
        if (u.primaryId == primary) return u.language;
    return 0;
}

}  // namespace vesk
