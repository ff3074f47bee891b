/*
 * Epic store object: each frame applies the shared unlock rule to this run's statistics and then
 * ticks the platform. That tick is when the SDK delivers its callbacks, so unlock answers and
 * login handlers run from the frame update.
 */
#include "online/egs_achievements.h"

namespace vesk {

EGSAchievementsHelper::EGSAchievementsHelper(const EosApi& api, EosHandle achievementsInterface, EosHandle platform,
                                             EosHandle productUserId)
    : achievementsInterface(achievementsInterface), platform(platform), productUserId(productUserId), api(api) {}

void EGSAchievementsHelper::update() {
    unlockReachedAchievements(*this);
    if (platform) api.EOS_Platform_Tick(platform);
}

// The index is not checked here: the setAchievementStat service drops indexes outside 0 to
// ACHIEVEMENT_COUNT-1 before forwarding.
void EGSAchievementsHelper::setStat(int32_t index, int32_t value) { stats[index] = value; }

// The store's answer is not awaited: an unlock that fails there is not
// repeated in this run.
static void unlockDone(const EosAchievementsUnlockInfo*) {}

void EGSAchievementsHelper::unlock(AchievementRecord& record) {
    // The record is marked before the handle check, so without an interface or product user it is
    // still not offered again this run.
    record.achieved = 1;
    if (!achievementsInterface || !productUserId) return;
    const char* ids[1] = {record.apiKey};
    EosAchievementsUnlockOptions options{};
    options.apiVersion = EOS_ACHIEVEMENTS_UNLOCK_VERSION;
    options.userId = productUserId;
    options.achievementIds = ids;
    options.achievementCount = 1;
    api.EOS_Achievements_UnlockAchievements(achievementsInterface, &options, this, unlockDone);
}

}  // namespace vesk
