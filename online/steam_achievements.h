// SteamAchievementsHelper: achievements and progress statistics on Steam.
// Every frame's update runs the Steam callbacks, reads the player's
// achievements and progress statistics once the user is logged on, unlocks by
// threshold and writes the progress statistics back after any change.
#pragma once

#include "online/achievements.h"
#include "online/steam_api.h"

namespace vesk {

class SteamAchievementsHelper final : public Achievements {
public:
    SteamAchievementsHelper(const SteamApi& api, uint64_t gameId, void* steamUser, void* steamUserStats);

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

private:
    const SteamApi& api;
};

}  // namespace vesk
