// Paths into a game's data folder ("1\", "2\" or "3\" before the relative
// path) and the lookup of localized data files.
#pragma once

#include <cstddef>
#include <cstdint>

namespace vesk {

// A relative path formatted by findLocalizedFile fits in this many bytes.
constexpr size_t LOCALIZED_NAME_SIZE = 128;
// A path into a game folder: folder digit, backslash, relative path.
constexpr size_t GAME_PATH_SIZE = LOCALIZED_NAME_SIZE + 2;
// The buffer every caller of findLocalizedFile gives: what does not fit in
// it is not found.
constexpr size_t LOCALIZED_PATH_SIZE = 128;

// Slot 0. The game module supplies the buffer and its size is not known here.
void makeGamePath(const char* relPath, char* out);

// For the host's own callers: false, with an empty `out`, when the path does
// not fit. The first uses nextGame; the second a game named by the caller,
// so loaders that read another game's folder leave nextGame alone (the
// audio thread reads it, and a requested game switch must survive a load).
bool buildGamePath(const char* relPath, char* out, size_t outSize);
bool buildGamePathFor(int32_t game, const char* relPath, char* out, size_t outSize);

// True when the file opens for binary reading (it is closed again at once).
bool fileOpensForReading(const char* path);
using FileProbe = bool (*)(const char* path);

// Looks in <dir>\<language folder>, then <dir>, then <dir>\EN (unless the
// language is English), inside the folder of `game` (the service passes
// nextGame; the music passes the game of its request). Answers `out` holding
// the path found, or null. A candidate that does not fit counts as not found.
char* findLocalizedFile(int32_t game, int32_t language, const char* dir, const char* name, const char* ext,
                        char* out, size_t outSize, FileProbe opens = fileOpensForReading);

}  // namespace vesk
