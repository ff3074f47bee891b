// The game index pair and the quit flag: which game runs, which runs next,
// and whether the main loop should end.
#pragma once

#include <cstdint>

namespace vesk {

constexpr int32_t GAME_COUNT = 3;

int32_t getCurrentGame();
void setCurrentGame(int32_t game);  // main loop only
int32_t nextGameIndex();
// Index outside 0..2 changes nothing: the module table has three entries and
// the index also builds path prefixes.
void setNextGame(int32_t game);
int32_t isQuitRequested();
void requestQuit();

}  // namespace vesk
