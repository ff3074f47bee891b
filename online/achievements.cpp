#include "online/achievements.h"

#include "host/host_context.h"
#include "online/online_link.h"

namespace vesk {

DummyAchievementsHelper dummyAchievements;
Achievements* currentAchievements = &dummyAchievements;
HostContext* hostContextPtr = nullptr;

void unlockReachedAchievements(Achievements& achievements) {
    for (AchievementRecord& record : achievementTable) {
        if (!record.achieved && achievements.stats[record.statIndex] >= record.threshold) achievements.unlock(record);
    }
}

// The frame's store work: the store object's, then the online link's
// logins and companion page, which never hold the frame up.
static void updateAchievements() {
    currentAchievements->update();
    pollOnlineLink();
}

static void setAchievementStat(int32_t index, int32_t value) {
    if (index < 0 || index >= ACHIEVEMENT_COUNT) return;
    bool challenge = hostContextPtr && (hostContextPtr->settings.challengeMode & CHALLENGE_MODE_ON);
    if ((index >= CHALLENGE_STAT_FIRST) != challenge) return;
    currentAchievements->setStat(index, value);
}

// Only the low byte counts: the modules pass a C bool in a wider register.
static void resetAchievementStats(int32_t flag) { currentAchievements->resetStats(static_cast<uint8_t>(flag) != 0); }

void publishAchievementServices(HostContext& c) {
    c.updateAchievements = updateAchievements;
    c.setAchievementStat = setAchievementStat;
    c.resetAchievementStats = resetAchievementStats;
}

void installAchievements(HostContext& c, Achievements& current) {
    currentAchievements = &current;
    publishAchievementServices(c);
    hostContextPtr = &c;
}

}  // namespace vesk
