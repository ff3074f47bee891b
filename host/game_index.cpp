/*
 * Holds the current and next game index and the quit flag as relaxed atomics, so the audio thread
 * can read them while the main thread writes; they order no other data.
 */
#include "host/game_index.h"

#include <atomic>

namespace vesk {

// Read by the audio thread (music lookup), written by the main thread.
static std::atomic<int32_t> currentGame{-1};
// Starts at 0, so game 0 is the next game until one is set.
static std::atomic<int32_t> nextGame{0};
static std::atomic<int32_t> quitRequested{0};

int32_t getCurrentGame() { return currentGame.load(std::memory_order_relaxed); }
void setCurrentGame(int32_t game) { currentGame.store(game, std::memory_order_relaxed); }
int32_t nextGameIndex() { return nextGame.load(std::memory_order_relaxed); }

void setNextGame(int32_t game) {
    if (game >= 0 && game < GAME_COUNT) nextGame.store(game, std::memory_order_relaxed);
}

int32_t isQuitRequested() { return quitRequested.load(std::memory_order_relaxed); }
void requestQuit() { quitRequested.store(1, std::memory_order_relaxed); }

}  // namespace vesk
