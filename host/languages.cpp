/*
 * Maps a language index to its data-folder code and its own name in UTF-8, from one fixed table
 * whose row order is the index. Both public look-ups go through entry, so an index out of range
 * reads row 0.
 */
#include "host/languages.h"

namespace vesk {

namespace {

struct Language {
    const char* folderCode;
    const char* nativeName;
};

// Moving a row changes which language a stored index selects.
const Language LANGUAGES[LANGUAGE_COUNT] = {
    {"EN", "English"},
    {"DE", "Deutsch"},
    {"FR", "Fran\xC3\xA7" "ais"},
    {"IT", "Italiano"},
    {"ES", "Espa\xC3\xB1ol"},
    {"CS", "\xC4\x8C" "e\xC5\xA1tina"},
    {"FI", "Suomi"},
    {"EL", "\xCE\x95\xCE\xBB\xCE\xBB\xCE\xB7\xCE\xBD\xCE\xB9\xCE\xBA\xCE\xAC"},
    {"HU", "Magyar"},
    {"NL", "Nederlands"},
    {"PL", "Polski"},
    {"PT", "Portugu\xC3\xAAs"},
    {"RU", "\xD0\xA0\xD1\x83\xD1\x81\xD1\x81\xD0\xBA\xD0\xB8\xD0\xB9"},
    {"UK", "\xD0\xA3\xD0\xBA\xD1\x80\xD0\xB0\xD1\x97\xD0\xBD\xD1\x81\xD1\x8C\xD0\xBA\xD0\xB0"},
    {"SK", "Slovensk\xC3\xBD"},
    {"SV", "Svenska"},
    {"TR", "T\xC3\xBCrk\xC3\xA7" "e"},
    {"DA", "Dansk"},
    {"JA", "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E"},
    {"CN", "\xE7\xAE\x80\xE4\xBD\x93\xE4\xB8\xAD\xE6\x96\x87"},
};

const Language& entry(int32_t language) {
    // For example, -1 and 20 both fall outside 0..19 and give "EN" and "English".
    return LANGUAGES[language >= 0 && language < LANGUAGE_COUNT ? language : 0];
}

}  // namespace

const char* languageNativeName(int32_t language) { return entry(language).nativeName; }
const char* languageFolderCode(int32_t language) { return entry(language).folderCode; }

}  // namespace vesk
