#include "host/localized_file.h"

#include <cstdio>

namespace vesk {

// No language table yet: only "<game>\dir\name.ext" is tried.
char* findLocalizedFileForGame(int32_t game, const char* dir, const char* name, const char* ext, char* out) {
    std::snprintf(out, 128, "%c\\%s\\%s.%s", char('1' + game), dir, name, ext);
    FILE* f = std::fopen(out, "rb");
    if (!f) return nullptr;
    std::fclose(f);
    return out;
}

}  // namespace vesk
