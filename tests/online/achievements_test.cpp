/*
 * Tests the host context's achievement forwarders, the static achievement table and the unlock
 * rule. A Recorder stands in as the installed achievements object and journals each call it
 * receives as a string. The Forwarders fixture installs the recorder on a fresh context before
 * each test and puts the dummy object back after it, so no test leaves its recorder current. The
 * table tests change the global achieved flags and clear them again afterwards.
 */
#include "online/achievements.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/host_context.h"

using namespace vesk;

namespace {

// Records each override call as text. unlock also sets the record's achieved flag, and that flag
// is what keeps a later unlock pass from repeating the record.
struct Recorder final : Achievements {
    std::vector<std::string> calls;
    void update() override { calls.push_back("update"); }
    void setStat(int32_t i, int32_t v) override { calls.push_back("set " + std::to_string(i) + " " + std::to_string(v)); }
    void resetStats(bool a) override { calls.push_back(std::string("reset ") + (a ? "true" : "false")); }
    void unlock(AchievementRecord& r) override {
        r.achieved = 1;
        calls.push_back("unlock " + std::to_string(r.statIndex));
    }
};

class Forwarders : public ::testing::Test {
protected:
    void SetUp() override {
        context = HostContext{};
        installAchievements(context, recorder);
    }
    void TearDown() override { installAchievements(context, dummyAchievements); }
    HostContext context;
    Recorder recorder;
};

// Mode 0 passes indices 0 to 274 and mode 1 passes 275 to 289. Index 290 and index -1 pass in
// neither mode. The mode 2 and mode 3 cases each expect forwarding for one index, 10 and 280.
TEST_F(Forwarders, StatisticsPassOnlyInsideTheActiveRangeOfTheChallengeMode) {
    struct Case {
        uint8_t mode;
        int32_t index;
        bool forwarded;
    } cases[] = {
        {0, 0, true},     {0, 274, true},   {0, 275, false}, {0, 280, false}, {1, 10, false},
        {1, 274, false},  {1, 275, true},   {1, 289, true},  {0, 290, false}, {1, 290, false},
        {0, -1, false},   {3, 280, true},   {2, 10, true},
    };
    for (const Case& c : cases) {
        recorder.calls.clear();
        context.settings.challengeMode = c.mode;
        context.setAchievementStat(c.index, 7);
        std::vector<std::string> want;
        if (c.forwarded) want.push_back("set " + std::to_string(c.index) + " 7");
        EXPECT_EQ(want, recorder.calls) << "mode " << int(c.mode) << " index " << c.index;
    }
}

// The flag is an int and only its low byte decides. 0x100 has low byte 0 and reads false, while 1
// and 0x201 have low byte 1 and read true.
TEST_F(Forwarders, UpdateAndResetReachTheCurrentObjectAndOnlyTheLowByteOfTheFlagCounts) {
    context.updateAchievements();
    context.resetAchievementStats(0x100);
    context.resetAchievementStats(1);
    context.resetAchievementStats(0x201);
    EXPECT_EQ((std::vector<std::string>{"update", "reset false", "reset true", "reset true"}), recorder.calls);
}

// With the dummy installed nothing reaches the recorder and stat 3 stays 0. Installing still
// points hostContextPtr at the context.
TEST_F(Forwarders, TheDummyObjectTakesNothing) {
    installAchievements(context, dummyAchievements);
    context.settings.challengeMode = 0;
    context.setAchievementStat(3, 9);
    context.updateAchievements();
    context.resetAchievementStats(1);
    EXPECT_EQ(0, dummyAchievements.stats[3]);
    EXPECT_TRUE(recorder.calls.empty());
    EXPECT_EQ(&context, hostContextPtr);
}

// Each record's statIndex equals its position, and exactly 40 thresholds differ from 1. Spot
// checks: 72 at record 81, 4 at record 286, and key prefixes at records 100, 168 and 275.
TEST(AchievementTable, RecordsWatchTheirOwnStatisticWithTheProductThresholds) {
    int notOne = 0;
    for (int i = 0; i < ACHIEVEMENT_COUNT; ++i) {
        const AchievementRecord& r = achievementTable[i];
        EXPECT_EQ(i, r.statIndex);
        size_t len = std::string(r.apiKey).size();
        EXPECT_TRUE(len >= 12 && len <= 51) << r.apiKey;
        if (r.threshold != 1) ++notOne;
    }
    EXPECT_EQ(40, notOne);
    EXPECT_EQ(72, achievementTable[81].threshold);
    EXPECT_EQ(4, achievementTable[286].threshold);
    EXPECT_EQ(std::string("VZ1_"), std::string(achievementTable[100].apiKey).substr(0, 4));
    EXPECT_EQ(std::string("VZ2G_"), std::string(achievementTable[168].apiKey).substr(0, 5));
    EXPECT_EQ(std::string("VZX_CR_"), std::string(achievementTable[275].apiKey).substr(0, 7));
}

TEST(UnlockRule, UnlocksEachRecordOnceWhenItsStatisticReachesTheThreshold) {
    // The table is global, so achieved flags are cleared before and after to keep other tests
    // independent of this one.
    for (auto& r : achievementTable) r.achieved = 0;
    Recorder recorder;
    recorder.stats[81] = 71;
    recorder.stats[5] = 14;  // threshold 14
    // Stat 81 at 71 is below its threshold of 72, so only record 5 unlocks.
    unlockReachedAchievements(recorder);
    EXPECT_EQ((std::vector<std::string>{"unlock 5"}), recorder.calls);
    recorder.calls.clear();
    recorder.stats[81] = 72;
    recorder.stats[0] = 1;
    // The second pass unlocks 0 and 81 in table order; the third finds both achieved and adds
    // nothing.
    unlockReachedAchievements(recorder);
    unlockReachedAchievements(recorder);
    EXPECT_EQ((std::vector<std::string>{"unlock 0", "unlock 81"}), recorder.calls);
    for (auto& r : achievementTable) r.achieved = 0;
}

}  // namespace
