/*
 * Drives the Epic session's start-up, login chain, overlay handling, per-frame unlocks and
 * shutdown against the scripted FakeEos and the fake clock. Each step is checked through the
 * fake's journal of SDK calls. Start-up runs synchronously: it ticks the platform and sleeps on
 * the fake clock until a login completion arrives or the wait bound passes, so the whole chain is
 * done once start returns. After start-up, completions arrive only when a frame calls the
 * installed updateAchievements, which ticks. The fixture resets the fake, the clock, the context
 * and the global achieved flags around each test, and TearDown stops any session.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fake_clock.h"
#include "fake_eos.h"
#include "host/host_context.h"
#include "online/achievements.h"
#include "online/egs_achievements.h"
#include "online/epic_session.h"
#include "online/store_identity.h"
#include "store_settings.h"

using namespace vesk;

namespace {

using Lines = std::vector<std::string>;

class Epic : public ::testing::Test {
protected:
    void SetUp() override {
        fakeEos = &fake;
        fakeOnlineClock.sleeps.clear();
        context = HostContext{};
        installAchievements(context, dummyAchievements);
        for (auto& r : achievementTable) r.achieved = 0;
    }
    void TearDown() override {
        stopEpicSession();
        installAchievements(context, dummyAchievements);
        for (auto& r : achievementTable) r.achieved = 0;
    }
    // Start-up takes the SDK table, the context to install achievements into, the exchange code,
    // the environment and the clock to wait on.
    bool start(const std::string& code = "exchange-code", EpicEnvironment env = EpicEnvironment::Live) {
        return startEpicSession(fakeEosApi, context, code, env, fakeOnlineClockSource);
    }
    // A started, logged-in session with an empty journal.
    void login() {
        ASSERT_TRUE(start());
        ASSERT_EQ(EOS_LOGIN_CONNECTED, eosLoginState);
        fake.journal.clear();
    }
    // The session installs updateAchievements, so a frame is also what ticks the platform after
    // start-up.
    void frame() { context.updateAchievements(); }
    // Fires the display-settings handler the session registered, as the SDK would when the overlay
    // opens or closes.
    void overlay(bool visible, bool exclusive) {
        EosUiDisplaySettingsInfo info{nullptr, visible, exclusive};
        fake.overlayHandler(&info);
    }

    FakeEos fake;
    HostContext context;
};

TEST_F(Epic, StartUpLogsInThroughTheChainAndInstallsTheAchievements) {
    ASSERT_TRUE(start("exchange-code"));
    const std::string live = std::string("sandbox=") + VESK_EPIC_LIVE_SANDBOX_ID +
                             " deployment=" + VESK_EPIC_LIVE_DEPLOYMENT_ID;
    // Completions run only inside a Tick. The first Tick delivers the auth login and the second
    // delivers the connect login, and the auth expiration notice is registered only after
    // connecting.
    EXPECT_EQ((Lines{
                  "Initialize v4 Vesk Zarnel I-III Remorrow 1.0",
                  std::string("PlatformCreate v13 product=") + VESK_EPIC_PRODUCT_ID + " " + live +
                      " client=" + VESK_EPIC_CLIENT_ID + " secret=" + VESK_EPIC_CLIENT_SECRET + " server=0 flags=64",
                  "AddNotifyDisplaySettings ui v1",
                  "AuthLogin auth v3 credentials v4 id=(null) token=exchange-code type=1 scope=0 flags=0",
                  "Tick",
                  "CopyUserAuthToken auth v1 account",
                  "ConnectLogin connect v2 credentials v1 token=access-token type=0",
                  "TokenRelease",
                  "Tick",
                  "AddNotifyAuthExpiration connect v1",
              }),
              fake.journal);
    EXPECT_EQ((std::vector<uint32_t>{100, 100}), fakeOnlineClock.sleeps) << "100 ms after each tick";
    EXPECT_EQ(EOS_LOGIN_CONNECTED, eosLoginState);
    ASSERT_NE(nullptr, egsAchievements);
    EXPECT_EQ(egsAchievements, currentAchievements);
    // The first successful connect login is handed product user 1.
    EXPECT_EQ(fakeProductUser(1), egsAchievements->productUserId);
    EXPECT_EQ(&context, hostContextPtr);
    EXPECT_NE(nullptr, context.updateAchievements);
    // The account text is 32 characters, so the 33 in the journal is a buffer that holds the text
    // and its terminator on the first call.
    std::string id;
    ASSERT_TRUE(epicAccountId(id));
    EXPECT_EQ(fake.accountText, id);
    EXPECT_EQ("AccountToString account 33", fake.journal.back());
}

TEST_F(Epic, EachEnvironmentUsesItsOwnSandboxAndDeployment) {
    struct Case {
        EpicEnvironment env;
        const char* sandbox;
        const char* deployment;
    } cases[] = {
        {EpicEnvironment::Dev, VESK_EPIC_DEV_SANDBOX_ID, VESK_EPIC_DEV_DEPLOYMENT_ID},
        {EpicEnvironment::Stage, VESK_EPIC_STAGE_SANDBOX_ID, VESK_EPIC_STAGE_DEPLOYMENT_ID},
        {EpicEnvironment::Live, VESK_EPIC_LIVE_SANDBOX_ID, VESK_EPIC_LIVE_DEPLOYMENT_ID},
    };
    for (const Case& k : cases) {
        fake.journal.clear();
        ASSERT_TRUE(start("code", k.env));
        Lines created = fake.calls("PlatformCreate");
        ASSERT_EQ(1u, created.size());
        EXPECT_NE(std::string::npos, created[0].find(std::string("sandbox=") + k.sandbox + " deployment=" +
                                                     k.deployment + " "))
            << created[0];
        // Stopping between cases makes the next start a fresh session rather than a second one on
        // top.
        stopEpicSession();
    }
}

// A nonzero Initialize result stops after the Initialize call alone. A null platform stops after
// Initialize and PlatformCreate. In neither case is there anything for stopEpicSession to release.
TEST_F(Epic, SdkOrPlatformFailureTurnsEpicOffWithNothingMoreCalled) {
    for (bool noPlatform : {false, true}) {
        FakeEos f;
        fakeEos = &f;
        f.initResult = noPlatform ? 0 : 1;
        f.noPlatform = noPlatform;
        EXPECT_FALSE(startEpicSession(fakeEosApi, context, "code", EpicEnvironment::Live, fakeOnlineClockSource));
        EXPECT_EQ(noPlatform ? 2u : 1u, f.journal.size());
        stopEpicSession();
        EXPECT_EQ(noPlatform ? 2u : 1u, f.journal.size()) << "no shutdown for a session that never started";
        std::string id;
        EXPECT_FALSE(epicAccountId(id));
    }
    // The local fakes are gone after the loop, so the global pointer goes back to the fixture's
    // fake before TearDown stops the session.
    fakeEos = &fake;
}

// Every failing step settles the wait with the state "failed"; the platform
// stays up without a user and the dummy object stays current.
TEST_F(Epic, FailedLoginStepsSettleAsFailed) {
    struct Case {
        const char* name;
        void (*script)(FakeEos&);
        bool connectCompleted;  // the expiration notification is registered then
    } cases[] = {
        {"auth login fails", [](FakeEos& f) { f.authLogin = 2; }, false},
        {"auth success without account", [](FakeEos& f) { f.authWithoutAccount = true; }, false},
        {"no user token", [](FakeEos& f) { f.copyUserToken = 2; }, false},
        {"connect login fails", [](FakeEos& f) { f.connectLogins = {5}; }, true},
        {"user creation fails", [](FakeEos& f) { f.connectLogins = {3}; f.createUser = 5; }, true},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        FakeEos f;
        fakeEos = &f;
        k.script(f);
        // Start still returns true because the platform was created; only the login is reported as
        // failed.
        ASSERT_TRUE(startEpicSession(fakeEosApi, context, "", EpicEnvironment::Live, fakeOnlineClockSource));
        EXPECT_EQ(EOS_LOGIN_FAILED, eosLoginState);
        EXPECT_EQ(nullptr, egsAchievements);
        EXPECT_EQ(&dummyAchievements, currentAchievements);
        // Only the two connect cases reach a connect login completion, and that is when the
        // expiration notice is registered.
        EXPECT_EQ(k.connectCompleted ? 1u : 0u, f.calls("AddNotifyAuthExpiration").size());
        std::string id;
        EXPECT_FALSE(epicAccountId(id));
        f.journal.clear();
        stopEpicSession();
        // 22 and 11 are the IDs the fake hands out for the expiration and display-settings
        // notifications.
        Lines want = {"RemoveNotifyDisplaySettings ui 11", "PlatformRelease", "Shutdown"};
        if (k.connectCompleted) want.insert(want.begin(), "RemoveNotifyAuthExpiration connect 22");
        EXPECT_EQ(want, f.journal);
    }
    fakeEos = &fake;
}

// With an empty code the auth login is still sent. Its failure arrives at the first tick, so the
// start-up wait stops after one tick and one sleep.
TEST_F(Epic, MissingExchangeCodeFailsOnceATickDeliveredTheAnswer) {
    fake.authLogin = 2;
    ASSERT_TRUE(start(""));
    EXPECT_EQ(1, fake.ticks);
    EXPECT_EQ(1u, fakeOnlineClock.sleeps.size());
    EXPECT_EQ(1u, fake.calls("AuthLogin auth v3 credentials v4 id=(null) token= type=1").size());
}

TEST_F(Epic, NewProductUserIsCreatedAndThenConnected) {
    // 3 is the result the fake answers with a continuance token, which start-up passes to
    // CreateUser.
    fake.connectLogins = {3};
    ASSERT_TRUE(start());
    EXPECT_EQ((Lines{"CreateUser connect v1 continuance"}), fake.calls("CreateUser"));
    EXPECT_EQ(EOS_LOGIN_CONNECTED, eosLoginState);
    ASSERT_NE(nullptr, egsAchievements);
    EXPECT_EQ(fakeProductUser(1), egsAchievements->productUserId);
    // Three ticks: one each for the auth login, the connect login and the user creation.
    EXPECT_EQ(3, fake.ticks);
}

// Whatever user handle the notification carries (the SDK may hand out a
// fresh one for the same player), every expiry logs in again.
TEST_F(Epic, EveryAuthExpiryLogsInAgainKeepingTheObject) {
    login();
    // Kept to show that a new login updates the same helper object rather than replacing it.
    EGSAchievementsHelper* first = egsAchievements;
    const Lines relogin = {"CopyUserAuthToken auth v1 account",
                           "ConnectLogin connect v2 credentials v1 token=access-token type=0", "TokenRelease"};
    struct Case {
        const char* name;
        EosHandle user;
        int productUser;  // the product user after the new login
    } cases[] = {
        {"the current user's handle", fakeProductUser(1), 2},
        {"another handle", fakeProductUser(9), 3},
        {"no handle", nullptr, 4},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        fake.journal.clear();
        EosConnectAuthExpirationInfo info{nullptr, k.user};
        // The handler copies the auth token and sends the connect login at once; only the
        // completion waits for a tick.
        fake.expirationHandler(&info);
        EXPECT_EQ(relogin, fake.journal);
        frame();  // the completion arrives in the next tick
        EXPECT_EQ(first, egsAchievements);
        // The fake hands out a new product user on each successful connect login, so the users run
        // 2, 3 and 4 across the cases.
        EXPECT_EQ(fakeProductUser(k.productUser), egsAchievements->productUserId);
        EXPECT_EQ(EOS_LOGIN_CONNECTED, eosLoginState);
    }
    EXPECT_TRUE(fake.calls("AddNotifyAuthExpiration").empty()) << "registered once, at start-up";
}

TEST_F(Epic, OverlayWithExclusiveInputTakesMouseLookAndHidingGivesItBack) {
    login();
    context.mouseLook = 1;
    // A visible overlay without exclusive input leaves mouse look and the overlay flag alone.
    overlay(true, false);
    EXPECT_EQ(1, context.mouseLook);
    EXPECT_EQ(0, context.overlayActive);
    // Exclusive input saves mouse look, clears it and marks the overlay active.
    overlay(true, true);
    EXPECT_EQ(0, context.mouseLook);
    EXPECT_EQ(1, context.overlayActive);
    context.mouseLook = 7;  // whatever the game did meanwhile
    // Hiding restores the saved 1, not the 7 set meanwhile.
    overlay(false, false);
    EXPECT_EQ(1, context.mouseLook);
    EXPECT_EQ(0, context.overlayActive);
}

TEST_F(Epic, RepeatedExclusiveInputNotificationsKeepTheSavedMouseLook) {
    login();
    context.mouseLook = 1;
    overlay(true, true);
    // A second exclusive notification must not save the cleared 0 over the saved 1.
    overlay(true, true);
    // Still exclusive though hidden, so mouse look stays cleared until a notification with neither
    // flag arrives.
    overlay(false, true);
    EXPECT_EQ(0, context.mouseLook);
    overlay(false, false);
    EXPECT_EQ(1, context.mouseLook);
    EXPECT_EQ(0, context.overlayActive);
    // The next opening saves afresh.
    context.mouseLook = 3;
    overlay(true, true);
    overlay(false, false);
    EXPECT_EQ(3, context.mouseLook);
}

// A login that never answers ends the start-up wait after its bound, as a
// failed login: no user, the dummy object current, no further ticks.
TEST_F(Epic, StartUpWaitForALoginThatNeverAnswersIsBounded) {
    struct Case {
        const char* name;
        int answers;
        size_t connectLogins;
    } cases[] = {{"auth login never answers", 0, 0}, {"connect login never answers", 1, 1}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        // Resets the fixture's fake in place; fakeEos already points at it.
        fake = FakeEos{};
        FakeEos& f = fake;
        f.answers = k.answers;
        fakeOnlineClock.sleeps.clear();
        const int64_t began = fakeOnlineClock.ms;
        bool started = false;
        // Twice the bound gives the wait room to finish. If it overruns, the clock throws out of a
        // sleep and the case fails instead of hanging.
        const bool ended = endsWithin(2 * EOS_LOGIN_WAIT_MS, [&] {
            started = startEpicSession(fakeEosApi, context, "code", EpicEnvironment::Live, fakeOnlineClockSource);
        });
        ASSERT_TRUE(ended);
        ASSERT_TRUE(started);
        const int64_t waited = fakeOnlineClock.ms - began;
        EXPECT_GE(waited, int64_t{EOS_LOGIN_WAIT_MS});
        // The wait may pass the bound by up to one tick's pause, but not by two.
        EXPECT_LT(waited, int64_t{EOS_LOGIN_WAIT_MS} + 2 * EOS_LOGIN_TICK_MS);
        EXPECT_EQ(size_t(f.ticks), fakeOnlineClock.sleeps.size()) << "one pause after each tick";
        EXPECT_EQ(EOS_LOGIN_FAILED, eosLoginState);
        EXPECT_EQ(nullptr, egsAchievements);
        EXPECT_EQ(&dummyAchievements, currentAchievements);
        EXPECT_EQ(k.connectLogins, f.calls("ConnectLogin").size());
        const int ticks = f.ticks;
        // With the dummy object current, a frame reaches no platform tick.
        frame();
        EXPECT_EQ(ticks, f.ticks) << "not ticked after start-up";
        stopEpicSession();
    }
}

TEST_F(Epic, FrameUnlocksReachedRecordsOnceThenTicks) {
    login();
    context.setAchievementStat(0, 1);   // threshold 1
    context.setAchievementStat(81, 71); // threshold 72: not yet
    context.resetAchievementStats(1);   // does nothing on Epic
    // A frame first unlocks the records whose stats reached their thresholds, then ticks. The
    // unlock goes out under product user 1.
    frame();
    EXPECT_EQ((Lines{"Unlock achievements v1 user1 " + std::string(achievementTable[0].apiKey), "Tick"}), fake.journal);
    // Stats set through the context are stored on the Epic helper itself.
    EXPECT_EQ(71, egsAchievements->stats[81]);
    fake.journal.clear();
    context.setAchievementStat(81, 72);
    frame();
    // The third frame only ticks, since record 81 is already achieved.
    frame();
    EXPECT_EQ((Lines{"Unlock achievements v1 user1 " + std::string(achievementTable[81].apiKey), "Tick", "Tick"}),
              fake.journal);
}

TEST_F(Epic, ShutdownRemovesNotificationsFreesReleasesAndShutsDown) {
    login();
    stopEpicSession();
    // Notifications are removed in reverse order of registration, then the platform is released
    // and the SDK shut down.
    EXPECT_EQ((Lines{"RemoveNotifyAuthExpiration connect 22", "RemoveNotifyDisplaySettings ui 11", "PlatformRelease",
                     "Shutdown"}),
              fake.journal);
    EXPECT_EQ(nullptr, egsAchievements);
    fake.journal.clear();
    // A second stop finds no session and calls nothing.
    stopEpicSession();
    EXPECT_TRUE(fake.journal.empty());
}

}  // namespace
