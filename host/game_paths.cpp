/*
 * Builds paths made of a folder digit ('1' plus the game index), a backslash and the relative
 * path, and finds localized files by trying candidate folders in order until one opens.
 */
#include "host/game_paths.h"

#include <cstdio>
#include <cstring>

#include "host/game_index.h"
#include "host/languages.h"

namespace vesk {

// Example: with nextGame 1 and "data\x.bin" this writes "2\data\x.bin".
void makeGamePath(const char* relPath, char* out) {
    out[0] = static_cast<char>('1' + nextGameIndex());
    out[1] = '\\';
    std::strcpy(out + 2, relPath);
}

bool buildGamePathFor(int32_t game, const char* relPath, char* out, size_t outSize) {
    if (outSize == 0) return false;
    int n = std::snprintf(out, outSize, "%c\\%s", static_cast<char>('1' + game), relPath);
    // The game range is checked after formatting, so an out-of-range game also ends with an empty
    // out and false.
    if (n < 0 || static_cast<size_t>(n) >= outSize || game < 0 || game >= GAME_COUNT) {
        out[0] = '\0';
        return false;
    }
    return true;
}

bool buildGamePath(const char* relPath, char* out, size_t outSize) {
    return buildGamePathFor(nextGameIndex(), relPath, out, outSize);
}

bool fileOpensForReading(const char* path) {
    FILE* f = std::fopen(path, "rb");
    if (!f) return false;
    std::fclose(f);
    return true;
}

char* findLocalizedFile(int32_t game, int32_t language, const char* dir, const char* name, const char* ext,
                        char* out, size_t outSize, FileProbe opens) {
    language = validLanguage(language);
    auto tryPath = [&](const char* folder) {
        char rel[LOCALIZED_NAME_SIZE];
        int n = folder ? std::snprintf(rel, sizeof rel, "%s\\%s\\%s.%s", dir, folder, name, ext)
                       : std::snprintf(rel, sizeof rel, "%s\\%s.%s", dir, name, ext);
        if (n < 0 || static_cast<size_t>(n) >= sizeof rel) return false;
        return buildGamePathFor(game, rel, out, outSize) && opens(out);
    };
    if (tryPath(languageFolderCode(language)) || tryPath(nullptr)) return out;
    // English is the last resort only for other languages; for language 0 the first try already
    // used that folder.
    if (language != 0 && tryPath(languageFolderCode(0))) return out;
    return nullptr;
}

}  // namespace vesk
