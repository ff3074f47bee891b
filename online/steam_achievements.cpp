/*
 * Carries the Steam achievements helper's work. The constructor ties four Steam callbacks to free
 * functions that cast the owner pointer back to the helper. After that, update() runs once per
 * frame: it pumps callbacks, reads the store's values once the user is logged on, and retries
 * failed keys. It then unlocks by threshold and writes back changed progress statistics. Three
 * sets of flags work together: statUnread (reads that failed), statUnstored (values the game set
 * but no store has taken) and statsDirty (a write is owed).
 */
#include "online/steam_achievements.h"

#include "host/host_context.h"
#include "online/steam_interfaces.h"

namespace vesk {

static void statsReceivedHandler(void* owner, const void* data) {
    static_cast<SteamAchievementsHelper*>(owner)->onUserStatsReceived(*static_cast<const SteamUserStatsReceived*>(data));
}

static void statsStoredHandler(void* owner, const void* data) {
    static_cast<SteamAchievementsHelper*>(owner)->onUserStatsStored(*static_cast<const SteamUserStatsStored*>(data));
}

// The ticket response data is ignored; only the host flag is raised, and only when a host context
// exists.
static void authTicketHandler(void*, const void*) {
    if (hostContextPtr) hostContextPtr->authTicketReceived = 1;
}

SteamAchievementsHelper::SteamAchievementsHelper(const SteamApi& api, uint64_t gameId, void* steamUser,
                                                 void* steamUserStats, const ClockSource& clock)
    : gameId(gameId), steamUser(steamUser), steamUserStats(steamUserStats), api(api), clock(clock) {
    initSteamCallback(statsReceivedCallback, sizeof(SteamUserStatsReceived), statsReceivedHandler, this);
    initSteamCallback(statsStoredCallback, sizeof(SteamUserStatsStored), statsStoredHandler, this);
    initSteamCallback(achievementStoredCallback, sizeof(SteamUserAchievementStored), nullptr, this);
    initSteamCallback(authTicketCallback, sizeof(SteamAuthSessionTicketResponse), authTicketHandler, this);
}

void SteamAchievementsHelper::registerCallbacks() {
    api.SteamAPI_RegisterCallback(&statsReceivedCallback, STEAM_USER_STATS_RECEIVED);
    api.SteamAPI_RegisterCallback(&statsStoredCallback, STEAM_USER_STATS_STORED);
    api.SteamAPI_RegisterCallback(&achievementStoredCallback, STEAM_USER_ACHIEVEMENT_STORED);
    api.SteamAPI_RegisterCallback(&authTicketCallback, STEAM_AUTH_SESSION_TICKET_RESPONSE);
}

void SteamAchievementsHelper::unregisterCallbacks() {
    for (SteamCallback* cb : {&statsReceivedCallback, &statsStoredCallback, &achievementStoredCallback,
                              &authTicketCallback}) {
        if (cb->flags & STEAM_CALLBACK_REGISTERED) api.SteamAPI_UnregisterCallback(cb);
    }
}

void SteamAchievementsHelper::update() {
    api.SteamAPI_RunCallbacks();
    if (!statsRequested) {
        // Without the user or stats interface, the request is settled for good. statsReceived
        // stays false, so every later update returns before any reading or writing.
        if (!steamUserStats || !steamUser) {
            statsRequested = true;
            return;
        }
        // statsRequested stays false here, so the logged-on check repeats on the next frame.
        if (!api.SteamAPI_ISteamUser_BLoggedOn(steamUser)) return;
        // Steam loaded the player's statistics when the program started:
        // read them now.
        statsRequested = true;
        // A synthetic answer is built with this game's id, OK and the current user's id, so it
        // passes every check in onUserStatsReceived.
        onUserStatsReceived({gameId, STEAM_RESULT_OK, api.SteamAPI_ISteamUser_GetSteamID(steamUser)});
    }
    if (!statsReceived || !steamUserStats) return;
    // For example, with lastReadMs at 5000, a frame at 5800 skips the re-read and one at 6000
    // performs it.
    if ((achievementUnread.any() || statUnread.any()) && sourceMs(clock) - lastReadMs >= STEAM_REREAD_INTERVAL_MS)
        rereadFailed();
    unlockReachedAchievements(*this);
    if (statsDirty) {
        for (int i = 0; i < PROGRESS_STAT_COUNT; ++i) {
            const ProgressStat& stat = progressStats[i];
            // Skipping unread slots keeps a value never read from overwriting the store.
            if (!statUnread[i])
                api.SteamAPI_ISteamUserStats_SetStatInt32(steamUserStats, stat.apiKey, stats[stat.statIndex]);
        }
        // A failed StoreStats keeps statsDirty set, so the next frame sets and stores again.
        statsDirty = !api.SteamAPI_ISteamUserStats_StoreStats(steamUserStats);
        // Written slots lose their unstored mark, while unread ones keep it. For example, unstored
        // 0b11 and unread 0b10 give 0b10.
        if (!statsDirty) statUnstored &= statUnread;  // what was written is stored
    }
}

void SteamAchievementsHelper::readAchievement(AchievementRecord& record) {
    bool achieved = false;
    const bool read = api.SteamAPI_ISteamUserStats_GetAchievement(steamUserStats, record.apiKey, &achieved);
    if (read) record.achieved = achieved ? 1 : 0;
    // The failure flag is indexed by the record's statIndex, matching the lookup in rereadFailed.
    achievementUnread[record.statIndex] = !read;
}

void SteamAchievementsHelper::readStat(int statSlot, bool keepUnstored) {
    const ProgressStat& stat = progressStats[statSlot];
    int32_t value = 0;
    const bool read = api.SteamAPI_ISteamUserStats_GetStatInt32(steamUserStats, stat.apiKey, &value);
    statUnread[statSlot] = !read;
    if (!read) return;
    // The game's value since the failed read wins over the store's. Setting statsDirty makes the
    // next update write it.
    if (keepUnstored && statUnstored[statSlot]) {
        statsDirty = true;  // now readable, so it can be written
        return;
    }
    stats[stat.statIndex] = value;
    statUnstored[statSlot] = false;
}

// The game's progress since the failed read is newer than the store's value.
void SteamAchievementsHelper::rereadFailed() {
    for (AchievementRecord& record : achievementTable)
        if (achievementUnread[record.statIndex]) readAchievement(record);
    for (int i = 0; i < PROGRESS_STAT_COUNT; ++i)
        if (statUnread[i]) readStat(i, true);
    lastReadMs = sourceMs(clock);
}

void SteamAchievementsHelper::setStat(int32_t index, int32_t value) {
    // An unchanged value costs no write. Every progress slot mapped to this index is marked
    // unstored.
    if (stats[index] == value) return;
    stats[index] = value;
    statsDirty = true;
    for (int i = 0; i < PROGRESS_STAT_COUNT; ++i)
        if (progressStats[i].statIndex == index) statUnstored[i] = true;
}

void SteamAchievementsHelper::resetStats(bool achievementsToo) {
    // Local achievements and stats are cleared even without a stats interface. The unread and
    // unstored flags are left as they are.
    if (steamUserStats) api.SteamAPI_ISteamUserStats_ResetAllStats(steamUserStats, achievementsToo);
    for (AchievementRecord& record : achievementTable) record.achieved = 0;
    for (int32_t& value : stats) value = 0;
    if (hostContextPtr) {
        hostContextPtr->settings.module248 = 0;
        hostContextPtr->settings.module270 = 0;
    }
}

void SteamAchievementsHelper::unlock(AchievementRecord& record) {
    record.achieved = 1;
    if (steamUserStats) api.SteamAPI_ISteamUserStats_SetAchievement(steamUserStats, record.apiKey);
    statsDirty = true;
}

// Only values whose read succeeded are taken; a key that fails is marked and
// asked again later (at most every STEAM_REREAD_INTERVAL_MS), and holds back
// nothing but the writing of that one statistic.
void SteamAchievementsHelper::onUserStatsReceived(const SteamUserStatsReceived& data) {
    if (!steamUserStats || !steamUser || data.gameId != gameId) return;
    if (data.steamId != api.SteamAPI_ISteamUser_GetSteamID(steamUser)) return;
    if (data.result != STEAM_RESULT_OK) return;
    statsReceived = true;
    for (AchievementRecord& record : achievementTable) readAchievement(record);
    // On a full read the store's value replaces the game's, because keepUnstored is false.
    for (int i = 0; i < PROGRESS_STAT_COUNT; ++i) readStat(i, false);
    lastReadMs = sourceMs(clock);
}

void SteamAchievementsHelper::onUserStatsStored(const SteamUserStatsStored& data) {
    // Only a store answered with an invalid-parameter result leads to a full re-read from the
    // store; any other result is ignored.
    if (data.gameId != gameId || data.result != STEAM_RESULT_INVALID_PARAM || !steamUser) return;
    onUserStatsReceived({gameId, STEAM_RESULT_OK, api.SteamAPI_ISteamUser_GetSteamID(steamUser)});
}

}  // namespace vesk
