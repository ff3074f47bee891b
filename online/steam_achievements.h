// SteamAchievementsHelper: achievements and progress statistics on Steam.
// Every frame's update runs the Steam callbacks, reads the player's
// achievements and progress statistics once the user is logged on, unlocks by
// threshold and writes the progress statistics back after any change.
#pragma once

#include <bitset>

#include "host/clock.h"
#include "online/achievements.h"
#include "online/steam_api.h"

namespace vesk {

// Keys the store could not read are asked again at most this often.
constexpr uint32_t STEAM_REREAD_INTERVAL_MS = 1000;

class SteamAchievementsHelper final : public Achievements {
public:
    SteamAchievementsHelper(const SteamApi& api, uint64_t gameId, void* steamUser, void* steamUserStats,
                            const ClockSource& clock);

    void registerCallbacks();
    // Unregisters each callback that the library still has registered.
    void unregisterCallbacks();

    void update() override;
    void setStat(int32_t index, int32_t value) override;
    void resetStats(bool achievementsToo) override;
    void unlock(AchievementRecord& record) override;

    void onUserStatsReceived(const SteamUserStatsReceived& data);
    void onUserStatsStored(const SteamUserStatsStored& data);

    SteamCallback statsReceivedCallback;
    SteamCallback statsStoredCallback;
    SteamCallback achievementStoredCallback;
    SteamCallback authTicketCallback;
    uint64_t gameId;
    void* steamUser;
    void* steamUserStats;
    bool statsRequested = false;
    bool statsReceived = false;
    bool statsDirty = false;

    // Keys whose last read failed. An unread achievement keeps its flag; an
    // unread progress statistic is not written, so that a value never read
    // cannot replace the player's progress in the store.
    std::bitset<ACHIEVEMENT_COUNT> achievementUnread;
    std::bitset<PROGRESS_STAT_COUNT> statUnread;
    // Progress statistics the game set that no successful store has taken
    // yet: a re-read of a failed key does not replace them.
    std::bitset<PROGRESS_STAT_COUNT> statUnstored;

private:
    void readAchievement(AchievementRecord& record);
    void readStat(int statSlot, bool keepUnstored);
    void rereadFailed();

    const SteamApi& api;
    const ClockSource& clock;
    int64_t lastReadMs = 0;
};

}  // namespace vesk
