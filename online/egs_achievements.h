// EGSAchievementsHelper: achievements on Epic Online Services. The store's
// own state is never read: every frame unlocks by threshold what this run's
// statistics reached, then ticks the platform (the only tick after start-up).
#pragma once

#include "online/achievements.h"
#include "online/eos_api.h"

namespace vesk {

class EGSAchievementsHelper final : public Achievements {
public:
    EGSAchievementsHelper(const EosApi& api, EosHandle achievementsInterface, EosHandle platform,
                          EosHandle productUserId);

    void update() override;
    void setStat(int32_t index, int32_t value) override;
    void resetStats(bool) override {}
    void unlock(AchievementRecord& record) override;

    EosHandle achievementsInterface;
    EosHandle platform;
    EosHandle productUserId;

private:
    const EosApi& api;
};

}  // namespace vesk
