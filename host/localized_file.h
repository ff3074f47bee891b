// Finding a game's data file for the selected language.
#pragma once

#include <cstdint>

namespace vesk {

// Like the findLocalizedFile service, but in the folder of the given game
// (0..2) rather than nextGame's: the music code looks on the audio thread,
// after a load may have moved nextGame on. out holds 128 bytes; null when
// no file opens.
char* findLocalizedFileForGame(int32_t game, const char* dir, const char* name, const char* ext, char* out);

}  // namespace vesk
