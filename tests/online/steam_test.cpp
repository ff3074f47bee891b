/*
 * Tests the Steam session and its achievements helper against FakeSteam: start-up and shutdown
 * order, when stored achievements and statistics are read, how thresholds unlock achievements, and
 * how stores and failed reads are retried. They also check the account, language and controller
 * queries. start() clears the journal, so a test checks only the calls after start-up. Frames go
 * through context.updateAchievements, which runs Steam callbacks and the helper's per-frame work.
 * Time is the shared fake clock, which tests move forward by hand to pass the reread interval.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fake_clock.h"
#include "fake_steam.h"
#include "host/host_context.h"
#include "online/achievements.h"
#include "online/steam_achievements.h"
#include "online/steam_session.h"
#include "online/store_identity.h"

using namespace vesk;

namespace {

using Lines = std::vector<std::string>;

// Store keys of an achievement record and a progress statistic, used to script the store and to
// match journal lines.
std::string key(int record) { return achievementTable[record].apiKey; }
std::string statKey(int i) { return progressStats[i].apiKey; }

class Steam : public ::testing::Test {
protected:
    void SetUp() override {
        fakeSteam = &fake;
        context = HostContext{};
        installAchievements(context, dummyAchievements);
        // The achievement table is global, so its flags are cleared both before and after each
        // test.
        for (auto& r : achievementTable) r.achieved = 0;
    }
    void TearDown() override {
        stopSteam();
        installAchievements(context, dummyAchievements);
        for (auto& r : achievementTable) r.achieved = 0;
    }
    // Returns the helper that start-up installed, so tests can inspect its statistics and flags
    // directly.
    SteamAchievementsHelper& start() {
        EXPECT_TRUE(startSteam(fakeSteamApi, context, fakeOnlineClockSource));
        fake.journal.clear();
        return *steamAchievements;
    }
    // One game frame through the record's service slot.
    void frame() { context.updateAchievements(); }

    FakeSteam fake;
    HostContext context;
};

TEST_F(Steam, StartUpRegistersTheFourCallbacksAndInstallsTheObject) {
    ASSERT_TRUE(startSteam(fakeSteamApi, context, fakeOnlineClockSource));
    // Init lists every interface version in table order; input starts with explicit frames off,
    // then the four callbacks are registered.
    EXPECT_EQ((Lines{"Init SteamUtils010,SteamUser023,STEAMUSERSTATS_INTERFACE_VERSION013,"
                     "STEAMAPPS_INTERFACE_VERSION008,SteamInput006,SteamFriends017",
                     "InputInit SteamInput006 0", "Register 1101 size 24", "Register 1102 size 16",
                     "Register 1103 size 152", "Register 163 size 8"}),
              fake.journal);
    EXPECT_EQ(0x123456u, steamAchievements->gameId);  // application id AND 0xFFFFFF
    EXPECT_EQ(steamAchievements, currentAchievements);
    EXPECT_EQ(&context, hostContextPtr);
    EXPECT_NE(nullptr, context.updateAchievements);
    EXPECT_TRUE(steamRuns());
}

TEST_F(Steam, FailedStartLeavesTheDummyAndCallsNothingMore) {
    fake.initResult = 1;
    EXPECT_FALSE(startSteam(fakeSteamApi, context, fakeOnlineClockSource));
    // A failed Init is the only call made; stopSteam afterwards adds nothing.
    EXPECT_EQ(1u, fake.journal.size());
    EXPECT_EQ(&dummyAchievements, currentAchievements);
    EXPECT_FALSE(steamRuns());
    uint64_t id = 0;
    EXPECT_FALSE(steamAccountId(id));
    stopSteam();
    EXPECT_EQ(1u, fake.journal.size());
}

TEST_F(Steam, ShutdownTakesInputDownUnregistersFreesAndShutsSteamDown) {
    start();
    stopSteam();
    // Input goes down first and Steam shuts down last, after all four callbacks are unregistered.
    EXPECT_EQ((Lines{"InputShutdown", "Unregister 1101", "Unregister 1102", "Unregister 1103", "Unregister 163",
                     "Shutdown"}),
              fake.journal);
    EXPECT_TRUE(fake.registered.empty());
    EXPECT_FALSE(steamRuns());
}

TEST_F(Steam, StatisticsAreReadOnTheFirstFrameAfterTheUserLogsOn) {
    fake.loggedOn = false;
    start();
    frame();
    frame();
    // "Get" matches both GetAchievement and GetStat lines, so while the user is logged off nothing
    // is read.
    EXPECT_TRUE(fake.calls("Get").empty());
    fake.loggedOn = true;
    frame();
    // The first logged-on frame reads every achievement and every statistic once.
    EXPECT_EQ(size_t(ACHIEVEMENT_COUNT), fake.calls("GetAchievement").size());
    EXPECT_EQ(size_t(PROGRESS_STAT_COUNT), fake.calls("GetStat").size());
    fake.journal.clear();
    frame();
    EXPECT_TRUE(fake.calls("Get").empty()) << "read once";
}

TEST_F(Steam, StoreStateIsTakenAndReachedThresholdsUnlockOnce) {
    fake.achievements[key(3)] = true;   // threshold 1, already unlocked in the store
    fake.storeStats[statKey(0)] = 36;   // statistic 27 reaches its threshold 36
    SteamAchievementsHelper& steam = start();
    context.setAchievementStat(3, 5);
    // The frame reads statistic 27 as 36 from the store; this reaches record 27's threshold, so
    // only record 27 is set, since record 3 came from the store already unlocked.
    frame();
    EXPECT_EQ(1, achievementTable[3].achieved);
    EXPECT_EQ(36, steam.stats[27]);
    EXPECT_EQ((Lines{"SetAchievement " + key(27)}), fake.calls("SetAchievement"));
    Lines stored = fake.calls("SetStat");
    // Every progress statistic is written, followed by one store.
    ASSERT_EQ(size_t(PROGRESS_STAT_COUNT), stored.size());
    EXPECT_EQ("SetStat " + statKey(0) + " 36", stored[0]);
    EXPECT_EQ((Lines{"StoreStats"}), fake.calls("StoreStats"));
    fake.journal.clear();
    frame();
    EXPECT_TRUE(fake.calls("Set").empty());
    EXPECT_TRUE(fake.calls("StoreStats").empty());
}

TEST_F(Steam, AnUnchangedStatisticIsNotStoredAndAFailedStoreIsRetried) {
    SteamAchievementsHelper& steam = start();
    frame();
    fake.journal.clear();
    // Setting statistic 60 to the value it already has leaves nothing to store.
    context.setAchievementStat(60, 0);
    frame();
    EXPECT_TRUE(fake.calls("StoreStats").empty());
    fake.storeSucceeds = false;
    context.setAchievementStat(60, 1);
    // A failed store leaves statsDirty set and is retried each frame: two failures, then one
    // success, then none, making three stores.
    frame();
    frame();
    EXPECT_EQ(2u, fake.calls("StoreStats").size());
    EXPECT_TRUE(steam.statsDirty);
    fake.storeSucceeds = true;
    frame();
    frame();
    EXPECT_EQ(3u, fake.calls("StoreStats").size());
    EXPECT_EQ(1, fake.storeStats[statKey(1)]);
}

// One key the store cannot read silences nothing else: the other
// achievements unlock and the statistics are stored from the first frame on.
TEST_F(Steam, AnUnreadableAchievementKeepsItsFlagAndBlocksNothing) {
    fake.achievements[key(5)] = true;
    fake.failingReads = {key(5)};
    SteamAchievementsHelper& steam = start();
    achievementTable[6].achieved = 1;      // what this run already knows...
    fake.failingReads.insert(key(6));      // ...stays when the read fails
    context.setAchievementStat(0, 1);      // record 0: threshold 1
    context.setAchievementStat(5, 14);     // record 5 (unreadable): threshold 14
    // The reads happen once in five frames, since the clock does not move past the reread
    // interval.
    for (int i = 0; i < 5; ++i) frame();
    EXPECT_TRUE(steam.statsReceived);
    EXPECT_EQ(size_t(ACHIEVEMENT_COUNT + PROGRESS_STAT_COUNT), fake.calls("Get").size()) << "read once in 5 frames";
    // Record 5 cannot be read, but statistic 5 reaches its threshold of 14, so it unlocks; record
    // 6 keeps its flag and is not set again.
    EXPECT_EQ((Lines{"SetAchievement " + key(0), "SetAchievement " + key(5)}), fake.calls("SetAchievement"));
    EXPECT_EQ(1, achievementTable[6].achieved);
    EXPECT_TRUE(fake.calls("SetAchievement " + key(6)).empty());
    EXPECT_EQ(size_t(PROGRESS_STAT_COUNT), fake.calls("SetStat").size());
    EXPECT_EQ(1u, fake.calls("StoreStats").size());
}

TEST_F(Steam, AnUnreadableStatisticIsNotStoredUntilItReads) {
    fake.storeStats[statKey(0)] = 30;
    fake.failingReads = {statKey(0)};
    SteamAchievementsHelper& steam = start();
    frame();
    context.setAchievementStat(60, 2);  // a change to store
    frame();
    // The unreadable key's statistic stays 0 and is held back; the other statistics, with
    // statistic 60 at 2, are written and stored.
    EXPECT_EQ(0, steam.stats[27]);
    Lines stored = fake.calls("SetStat");
    EXPECT_EQ(size_t(PROGRESS_STAT_COUNT - 1), stored.size());
    EXPECT_TRUE(fake.calls("SetStat " + statKey(0)).empty()) << "never read: not written over the store's 30";
    EXPECT_EQ(30, fake.storeStats[statKey(0)]);
    EXPECT_EQ(2, fake.storeStats[statKey(1)]);
    EXPECT_EQ(1u, fake.calls("StoreStats").size());

    fake.failingReads.clear();
    fake.journal.clear();
    context.setAchievementStat(60, 3);
    // Before the interval passes the failed key is not read again, even though reads would now
    // succeed.
    frame();
    EXPECT_EQ(0, steam.stats[27]) << "not read again before the interval passed";
    EXPECT_TRUE(fake.calls("SetStat " + statKey(0)).empty());
    fakeOnlineClock.ms += STEAM_REREAD_INTERVAL_MS;
    fake.journal.clear();
    context.setAchievementStat(60, 4);
    frame();
    // After the interval only the key that failed is read; its store value 30 is taken and written
    // back.
    EXPECT_EQ((Lines{"GetStat " + statKey(0)}), fake.calls("Get")) << "only the key that failed";
    EXPECT_EQ(30, steam.stats[27]);
    EXPECT_EQ((Lines{"SetStat " + statKey(0) + " 30"}), fake.calls("SetStat " + statKey(0)));
}

// Progress the game made while its statistic could not be read is newer than
// the store's value: the re-read leaves it and the next store writes it. Once
// stored, a rejected store reads the store's own value back again.
TEST_F(Steam, AValueSetSinceAFailedReadWinsOverTheReread) {
    fake.storeStats[statKey(0)] = 30;
    fake.failingReads = {statKey(0)};
    SteamAchievementsHelper& steam = start();
    frame();
    // Set while unread: held back, and not marked dirty, since nothing storable changed.
    context.setAchievementStat(27, 40);
    frame();
    EXPECT_TRUE(fake.calls("SetStat " + statKey(0)).empty()) << "held back while unread";
    EXPECT_FALSE(steam.statsDirty);
    fake.failingReads.clear();
    fakeOnlineClock.ms += STEAM_REREAD_INTERVAL_MS;
    fake.journal.clear();
    frame();
    // The reread leaves the game's 40 in place, and the next store writes it.
    EXPECT_EQ((Lines{"GetStat " + statKey(0)}), fake.calls("Get"));
    EXPECT_EQ(40, steam.stats[27]);
    EXPECT_EQ((Lines{"SetStat " + statKey(0) + " 40"}), fake.calls("SetStat " + statKey(0)));
    EXPECT_EQ(1u, fake.calls("StoreStats").size());
    EXPECT_EQ(40, fake.storeStats[statKey(0)]);

    fake.storeStats[statKey(0)] = 35;  // the store rejected it and kept its own
    fake.failingReads = {statKey(0)};
    // A rejected store of this game reads statistic 27 again; the read fails first, and after the
    // interval it takes the store's 35.
    fake.queue(STEAM_USER_STATS_STORED, SteamUserStatsStored{steam.gameId, STEAM_RESULT_INVALID_PARAM});
    frame();
    fake.failingReads.clear();
    fakeOnlineClock.ms += STEAM_REREAD_INTERVAL_MS;
    frame();
    EXPECT_EQ(35, steam.stats[27]) << "a stored value is the store's to replace";
}

// A key that never reads costs one read a second, not one per frame.
TEST_F(Steam, RereadsOfFailingKeysAreBoundedToOneASecond) {
    fake.failingReads = {key(7), statKey(3)};
    start();
    frame();
    fake.journal.clear();
    const int64_t began = fakeOnlineClock.ms;
    for (int i = 0; i < 300; ++i) {  // ten seconds at 30 frames a second
        // Frames are 33 or 34 ms apart, so 300 frames span 10000 ms, over which each failing key
        // is read 10 times.
        fakeOnlineClock.ms = began + (i + 1) * 1000 / 30;
        frame();
    }
    const Lines reads = fake.calls("Get");
    EXPECT_EQ(20u, reads.size());
    EXPECT_EQ(10u, fake.calls("GetAchievement " + key(7)).size());
    EXPECT_EQ(10u, fake.calls("GetStat " + statKey(3)).size());
}

TEST_F(Steam, ReceivedCallbackCountsOnlyForThisGameTheUserAndSuccess) {
    fake.loggedOn = false;  // no direct read: only the callbacks below
    SteamAchievementsHelper& steam = start();
    const uint64_t game = steam.gameId;
    // Another game, another user and a nonzero result each count for nothing.
    fake.queue(STEAM_USER_STATS_RECEIVED, SteamUserStatsReceived{game + 1, STEAM_RESULT_OK, fake.steamId});
    fake.queue(STEAM_USER_STATS_RECEIVED, SteamUserStatsReceived{game, STEAM_RESULT_OK, fake.steamId + 1});
    fake.queue(STEAM_USER_STATS_RECEIVED, SteamUserStatsReceived{game, 2, fake.steamId});
    frame();
    EXPECT_TRUE(fake.calls("Get").empty());
    EXPECT_FALSE(steam.statsReceived);
    // Only a callback for this game, this user and success triggers the read, on the frame that
    // delivers it.
    fake.queue(STEAM_USER_STATS_RECEIVED, SteamUserStatsReceived{game, STEAM_RESULT_OK, fake.steamId});
    frame();
    EXPECT_TRUE(steam.statsReceived);
    EXPECT_EQ(size_t(ACHIEVEMENT_COUNT), fake.calls("GetAchievement").size());
}

TEST_F(Steam, RejectedStoreReadsTheTwelveStatisticsBackOnly) {
    SteamAchievementsHelper& steam = start();
    frame();
    context.setAchievementStat(10, 4);
    context.setAchievementStat(27, 3);
    frame();
    fake.storeStats[statKey(0)] = 2;  // the store reverted to its own value
    fake.journal.clear();
    // A rejected store with result 2, or one for another game, reads nothing back.
    fake.queue(STEAM_USER_STATS_STORED, SteamUserStatsStored{steam.gameId, 2});
    fake.queue(STEAM_USER_STATS_STORED, SteamUserStatsStored{steam.gameId + 1, STEAM_RESULT_INVALID_PARAM});
    frame();
    EXPECT_TRUE(fake.calls("Get").empty());
    // The rejection for this game reads statistic 27 back as the store's 2, while statistic 10
    // keeps 4.
    fake.queue(STEAM_USER_STATS_STORED, SteamUserStatsStored{steam.gameId, STEAM_RESULT_INVALID_PARAM});
    frame();
    EXPECT_EQ(size_t(ACHIEVEMENT_COUNT), fake.calls("GetAchievement").size());
    EXPECT_EQ(2, steam.stats[27]);
    EXPECT_EQ(4, steam.stats[10]);
}

TEST_F(Steam, ResetClearsTheStoreTheFlagsTheStatisticsAndTwoSettingsFields) {
    fake.achievements[key(8)] = true;
    SteamAchievementsHelper& steam = start();
    frame();
    context.setAchievementStat(200, 3);
    context.settings.module248 = 9;
    context.settings.module270 = 1234;
    context.settings.module274 = 77;
    // A reset with 0 passes 0 to the store; the flags and statistics in memory are cleared, as are
    // module248 and module270, while module274 is kept.
    context.resetAchievementStats(0);
    EXPECT_EQ((Lines{"ResetAllStats 0"}), fake.calls("ResetAllStats"));
    EXPECT_EQ(0, achievementTable[8].achieved) << "cleared in memory though the store keeps it";
    EXPECT_EQ(0, steam.stats[200]);
    EXPECT_EQ(0, context.settings.module248);
    EXPECT_EQ(0, context.settings.module270);
    EXPECT_EQ(77, context.settings.module274);
    context.resetAchievementStats(1);
    EXPECT_EQ("ResetAllStats 1", fake.calls("ResetAllStats").back());
}

TEST_F(Steam, MissingInterfacesAreNeverCalled) {
    // The statistics, user, input and apps interfaces answer null; the friends and utils
    // interfaces still exist.
    fake.missingInterfaces = {STEAM_USER_STATS_VERSION, STEAM_USER_VERSION, STEAM_INPUT_VERSION, STEAM_APPS_VERSION};
    SteamAchievementsHelper& steam = start();
    context.setAchievementStat(0, 1);
    context.resetAchievementStats(1);
    context.setAchievementStat(0, 1);
    frame();
    frame();
    EXPECT_EQ(1, steam.stats[0]) << "statistics are still recorded";
    EXPECT_TRUE(fake.calls("Get").empty());
    EXPECT_TRUE(fake.calls("Set").empty());
    EXPECT_TRUE(fake.calls("Reset").empty());
    uint64_t id = 0;
    std::string language;
    int32_t type = 0;
    EXPECT_FALSE(steamAccountId(id)) << "no user interface: the save folder without an account";
    EXPECT_FALSE(steamGameLanguage(language));
    EXPECT_FALSE(steamInputType(2, type));
    stopSteam();
    // Without input there is no InputShutdown; the callbacks are still unregistered and Steam shut
    // down.
    EXPECT_EQ((Lines{"Unregister 1101", "Unregister 1102", "Unregister 1103", "Unregister 163", "Shutdown"}),
              fake.journal);
}

TEST_F(Steam, IdentityLanguageAndControllerTypeComeFromTheirInterfaces) {
    start();
    uint64_t id = 0;
    std::string language;
    int32_t type = 0;
    ASSERT_TRUE(steamAccountId(id));
    EXPECT_EQ(fake.steamId, id);
    ASSERT_TRUE(steamGameLanguage(language));
    EXPECT_EQ("german", language);
    // The fake has a controller only at index 2, so index 0 has no type.
    EXPECT_FALSE(steamInputType(0, type));
    ASSERT_TRUE(steamInputType(2, type));
    EXPECT_EQ(STEAM_INPUT_TYPE_PS5, type);
}

TEST_F(Steam, TheAuthTicketCallbackMarksTheRecord) {
    start();
    fake.queue(STEAM_AUTH_SESSION_TICKET_RESPONSE, SteamAuthSessionTicketResponse{1, STEAM_RESULT_OK});
    // The flag is set only when the callback runs in the next frame, not when the callback is
    // queued.
    EXPECT_EQ(0, context.authTicketReceived);
    frame();
    EXPECT_EQ(1, context.authTicketReceived);
}

}  // namespace
