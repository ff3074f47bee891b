#include "host/languages.h"

namespace vesk {

namespace {
struct Language {
    const char* folderCode;
    const char* nativeName;
};
constexpr Language LANGUAGES[LANGUAGE_COUNT] = {
    {"EN", "English"},  {"DE", "Deutsch"},   {"FR", "Français"},   {"IT", "Italiano"},
    {"ES", "Español"},  {"CS", "Čeština"},   {"FI", "Suomi"},      {"EL", "Ελληνικά"},
    {"HU", "Magyar"},   {"NL", "Nederlands"}, {"PL", "Polski"},    {"PT", "Português"},
    {"RU", "Русский"},  {"UK", "Українська"}, {"SK", "Slovenský"}, {"SV", "Svenska"},
    {"TR", "Türkçe"},   {"DA", "Dansk"},     {"JA", "日本語"},      {"CN", "简体中文"},
};
}  // namespace

int32_t validLanguage(int32_t language) { return language >= 0 && language < LANGUAGE_COUNT ? language : 0; }
const char* languageNativeName(int32_t language) { return LANGUAGES[validLanguage(language)].nativeName; }
const char* languageFolderCode(int32_t language) { return LANGUAGES[validLanguage(language)].folderCode; }

}  // namespace vesk
