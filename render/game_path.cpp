/*
 * Writes "<digit>\<relPath>". For example, game 1 and "a.bin" give "2\a.bin".
 */
#include "render/game_path.h"

#include <cstdio>

namespace vesk {

bool formatGamePath(int32_t game, const char* relPath, char (&out)[GAME_PATH_BYTES]) {
    out[0] = '\0';
    if (game < 0 || game > 2) return false;
    int n = std::snprintf(out, sizeof out, "%c\\%s", char('1' + game), relPath);
    // snprintf returns the full length; a length at or above the buffer size means truncation.
    if (n < 0 || size_t(n) >= sizeof out) {
        out[0] = '\0';
        return false;
    }
    return true;
}

}  // namespace vesk
