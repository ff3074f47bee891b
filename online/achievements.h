// Achievements: the interface the three HostContext services forward to, the
// do-nothing object used until a store starts, and the table of achievements
// shared by every store object. Each store object keeps the statistics the
// game modules set and unlocks a record once its statistic reaches the
// record's threshold.
#pragma once

#include <array>
#include <cstdint>

namespace vesk {

struct HostContext;

constexpr int ACHIEVEMENT_COUNT = 290;
// Statistics from here on count the cross-game challenges.
constexpr int CHALLENGE_STAT_FIRST = 275;
constexpr uint8_t CHALLENGE_MODE_ON = 0x01;

struct AchievementRecord {
    int32_t statIndex;   // record i watches statistic i
    const char* apiKey;  // the store's key of the achievement
    uint8_t achieved;    // unlocked this run, or found unlocked in the store
    int32_t threshold;   // stats[statIndex] must reach this
};

extern std::array<AchievementRecord, ACHIEVEMENT_COUNT> achievementTable;

// Statistics that are also kept in the store, in the order they are written.
constexpr int PROGRESS_STAT_COUNT = 12;
struct ProgressStat {
    int32_t statIndex;
    const char* apiKey;
};
extern const ProgressStat progressStats[PROGRESS_STAT_COUNT];

class Achievements {
public:
    virtual void update() = 0;
    virtual void setStat(int32_t index, int32_t value) = 0;
    virtual void resetStats(bool achievementsToo) = 0;
    virtual void unlock(AchievementRecord& record) = 0;

    int32_t stats[ACHIEVEMENT_COUNT] = {};

protected:
    // Store objects are destroyed as their own class, never through this one.
    ~Achievements() = default;
};

class DummyAchievementsHelper final : public Achievements {
public:
    void update() override {}
    void setStat(int32_t, int32_t) override {}
    void resetStats(bool) override {}
    void unlock(AchievementRecord&) override {}
};

extern DummyAchievementsHelper dummyAchievements;
// The object the services forward to; moves once from the dummy to a store.
extern Achievements* currentAchievements;
// Where setAchievementStat reads the challenge mode.
extern HostContext* hostContextPtr;

// The unlock rule: every record not yet achieved whose statistic reached its
// threshold goes to the object's own unlock, in table order.
void unlockReachedAchievements(Achievements& achievements);

// Writes the three forwarding services (slots 92-94) into the record.
void publishAchievementServices(HostContext& c);

// Makes `current` the object the services forward to, publishes the services
// and points hostContextPtr at the record (start-up, and again by each store).
void installAchievements(HostContext& c, Achievements& current);

}  // namespace vesk
