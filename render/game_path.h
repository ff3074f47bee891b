// Paths into a named game's folder ("1\", "2\" or "3\"), for loaders that read
// another game's files. Unlike the makeGamePath service this does not go
// through nextGame, so a load never touches the requested game switch.
#pragma once

#include <cstddef>
#include <cstdint>

namespace vesk {

constexpr size_t GAME_PATH_BYTES = 64;

// False (and out empty) when game is not 0..2 or the path does not fit.
bool formatGamePath(int32_t game, const char* relPath, char (&out)[GAME_PATH_BYTES]);

}  // namespace vesk
