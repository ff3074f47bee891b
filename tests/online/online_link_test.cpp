/*
 * Tests the online link, which logs the player into the online service with a Steam web ticket or
 * an Epic ID token, against the scripted fakes and the fake clock. The fixture points the global
 * fakes at its own members, so every test starts with empty journals and default scripts. Frames
 * are driven through context.updateAchievements, which runs the store's callbacks and polls any
 * login still out, so tests advance the link one frame at a time. The fake browser records the
 * addresses opened and reports whether its process has ended, letting tests script how long the
 * companion page stays open.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fake_clock.h"
#include "fake_eos.h"
#include "fake_playfab.h"
#include "fake_steam.h"
#include "host/host_context.h"
#include "online/achievements.h"
#include "online/epic_session.h"
#include "online/online_link.h"
#include "online/steam_session.h"
#include "store_settings.h"

using namespace vesk;

namespace {

using Lines = std::vector<std::string>;

// The browser of the companion page: the addresses opened, and whether the
// process it started has ended.
std::vector<std::string> opened;
// Only its address is used, as the process handle the browser returns.
int browserProcess;
// These globals outlive each test, so SetUp resets them.
bool browserGivesProcess = true;
bool browserEnded = false;
int browserCloses = 0;
// Opening logs both into opened and as "open" in the PlayFab journal, so tests can see where the
// page falls among the login calls. The other two callbacks check that they get back the same
// process that was opened.
const WebPageOps fakeBrowser = {
    [](const char* url) -> void* {
        opened.push_back(url);
        fakePlayFab->journal.push_back("open");
        return browserGivesProcess ? &browserProcess : nullptr;
    },
    [](void* process) {
        EXPECT_EQ(&browserProcess, process);
        return browserEnded;
    },
    [](void* process) {
        EXPECT_EQ(&browserProcess, process);
        ++browserCloses;
    },
};

// Every companion page address starts with this; the query parameter with the identity follows it.
const std::string COMPANION = std::string("https://") + VESK_COMPANION_HOST + "/vzx1_3?";

class OnlineLink : public ::testing::Test {
protected:
    void SetUp() override {
        fakeSteam = &steam;
        fakeEos = &eos;
        fakePlayFab = &pf;
        opened.clear();
        browserGivesProcess = true;
        browserEnded = false;
        browserCloses = 0;
        context = HostContext{};
        installAchievements(context, dummyAchievements);
    }
    void TearDown() override {
        // The link stops before the store sessions it depends on; the achievement table is global,
        // so it is reinstalled and its flags cleared for the next test.
        stopOnlineLink();
        stopSteam();
        stopEpicSession();
        installAchievements(context, dummyAchievements);
        for (auto& r : achievementTable) r.achieved = 0;
    }
    bool linked() { return (flagsWordOf(context) & FLAG_ONLINE_LINKED) != 0; }
    void clearJournals() {
        steam.journal.clear();
        eos.journal.clear();
        pf.journal.clear();
    }

    FakeSteam steam;
    FakeEos eos;
    FakePlayFab pf;
    HostContext context;
};

class SteamLink : public OnlineLink {
protected:
    // Steam must run before the link starts; the journals are cleared in between so only the
    // link's own start-up calls are checked. The flags true and false select Steam.
    void start() {
        ASSERT_TRUE(startSteam(fakeSteamApi, context, fakeOnlineClockSource));
        clearJournals();
        ASSERT_TRUE(startOnlineLink(context, fakePlayFabApi, true, false, fakeBrowser, fakeOnlineClockSource));
    }
    // The ticket callback, delivered in the next frame's callback run.
    void deliverTicket(std::vector<uint8_t> bytes, uint32_t handle = 7, int32_t result = STEAM_RESULT_OK,
                       int32_t size = -1) {
        // A size of -1 means the number of bytes given, so a test can also claim a size other than
        // the bytes copied. The default handle 7 equals the fake's webTicket, so by default the
        // ticket answers the link's own request. The payload is queued and delivered by the one
        // frame that follows.
        SteamTicketForWebApiResponse data{};
        data.authTicket = handle;
        data.result = result;
        data.ticketSize = size >= 0 ? size : static_cast<int32_t>(bytes.size());
        std::copy(bytes.begin(), bytes.end(), data.ticket);
        steam.queue(STEAM_TICKET_FOR_WEB_API_RESPONSE, data);
        context.updateAchievements();
    }
};

TEST_F(OnlineLink, NoObjectWithoutARunningStore) {
    // The flags name a store, but no test here started one, so startOnlineLink refuses for each
    // pair and installs no service.
    for (auto [steamOn, egsOn] : {std::pair{false, false}, {true, false}, {false, true}}) {
        EXPECT_FALSE(startOnlineLink(context, fakePlayFabApi, steamOn, egsOn, fakeBrowser, fakeOnlineClockSource));
        EXPECT_EQ(nullptr, onlineHelper);
        EXPECT_EQ(nullptr, context.isOnlineAvailable);
        EXPECT_EQ(nullptr, context.openCompanionPage);
        EXPECT_EQ(nullptr, context.linkOnlineAccount);
        EXPECT_TRUE(pf.journal.empty());
    }
}

TEST_F(SteamLink, StartUpRegistersCallbacksInitialisesAndAsksForAWebTicket) {
    start();
    // The link registers two callbacks and asks for one web ticket; nothing else reaches Steam.
    EXPECT_EQ((Lines{"Register 168 size 2572", "Register 331 size 12", "GetAuthTicketForWebApi AzurePlayFab"}),
              steam.journal);
    // The link switches on debugger tracing before it initialises the services and creates the
    // config handle.
    EXPECT_EQ((Lines{"HCTraceSetTraceToDebugger 1", "PFServicesInitialize",
                     std::string("PFServiceConfigCreateHandle ") + VESK_PLAYFAB_ENDPOINT + " " + VESK_PLAYFAB_TITLE_ID}),
              pf.journal);
    ASSERT_NE(nullptr, context.isOnlineAvailable);
    EXPECT_EQ(1, context.isOnlineAvailable());
    EXPECT_FALSE(linked()) << "nothing is linked before the ticket arrived";
}

TEST_F(SteamLink, TicketArrivalLogsInAndMarksTheAccountLinked) {
    start();
    pf.journal.clear();
    deliverTicket({0x00, 0x1f, 0xab, 0xff});
    // The four bytes reach the login as eight upper-case hex digits, 001FABFF. The fake answers on
    // the first poll, so one poll precedes the result.
    EXPECT_EQ((Lines{"LoginWithSteamAsync config ticket=001FABFF block", "XAsyncGetStatus poll",
                     "LoginWithSteamGetResult size=0"}),
              pf.journal);
    EXPECT_TRUE(linked());
    EXPECT_EQ(fakeEntity(1), onlineHelper->entity);
}

// Each case sends 2560 bytes of 0xA5. A whole ticket gives 5120 hex digits, and a claimed size of
// 100000 is cut to the buffer, giving the same 5120. A foreign handle, a failed result or a zero
// size starts no login.
TEST_F(SteamLink, OnlyAWholeTicketOfThisRequestIsSent) {
    struct Case {
        const char* name;
        uint32_t handle;
        int32_t result;
        int32_t size;
        size_t digits;  // 0: no login
    } cases[] = {
        {"the largest ticket", 7, STEAM_RESULT_OK, 2560, 5120},
        {"a size beyond the buffer is cut", 7, STEAM_RESULT_OK, 100000, 5120},
        {"another request's ticket", 8, STEAM_RESULT_OK, 16, 0},
        {"a failed ticket", 7, 2, 16, 0},
        {"an empty ticket", 7, STEAM_RESULT_OK, 0, 0},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        start();
        pf.journal.clear();
        deliverTicket(std::vector<uint8_t>(2560, 0xA5), k.handle, k.result, k.size);
        Lines logins = pf.calls("LoginWithSteamAsync");
        if (k.digits == 0) {
            EXPECT_TRUE(logins.empty());
            EXPECT_FALSE(linked());
        } else {
            ASSERT_EQ(1u, logins.size());
            // Takes the digits between "ticket=" and the next space.
            const size_t at = logins[0].find("ticket=") + 7;
            const std::string ticket = logins[0].substr(at, logins[0].find(' ', at) - at);
            EXPECT_EQ(k.digits, ticket.size());
            EXPECT_EQ(std::string::npos, ticket.find_first_not_of("A5"));
        }
        // The link, Steam and flags are reset each round, since every case starts from scratch.
        stopOnlineLink();
        stopSteam();
        setFlagsWordOf(context, 0);
    }
}

// The first login leaves entity1; clearing the flags makes sure a later failure cannot hide behind
// that earlier link.
TEST_F(SteamLink, FailedLoginLeavesTheLinkAndTheEntityAsTheyWere) {
    start();
    deliverTicket({1});
    ASSERT_EQ(fakeEntity(1), onlineHelper->entity);
    setFlagsWordOf(context, 0);
    for (bool startFails : {true, false}) {
        SCOPED_TRACE(startFails);
        // A nonzero loginStart means the call never starts, so nothing is polled. A nonzero
        // loginResult means one poll and then a failed result. In both cases entity1 stays and no
        // handle is closed.
        pf.loginStart = startFails ? 0x80004005 : 0;
        pf.loginResult = startFails ? 0 : 0x80004005;
        pf.journal.clear();
        context.linkOnlineAccount();
        deliverTicket({1});
        EXPECT_EQ(startFails ? 0u : 1u, pf.calls("XAsyncGetStatus").size()) << "a call that never started is not awaited";
        EXPECT_FALSE(linked());
        EXPECT_EQ(fakeEntity(1), onlineHelper->entity);
        EXPECT_TRUE(pf.calls("PFEntityCloseHandle").empty());
    }
}

TEST_F(SteamLink, ALaterLoginReplacesTheEntityAndClosesTheEarlierOne) {
    start();
    deliverTicket({1});
    pf.journal.clear();
    context.linkOnlineAccount();
    deliverTicket({2});
    // The second login yields entity2, and entity1 is closed only once its replacement is in hand.
    EXPECT_EQ((Lines{"PFEntityCloseHandle entity1"}), pf.calls("PFEntityCloseHandle"));
    EXPECT_EQ(fakeEntity(2), onlineHelper->entity);
}

TEST_F(SteamLink, EveryOverlayCloseStartsANewLogin) {
    start();
    steam.journal.clear();
    // Two opens and two closes arrive in one frame; only the two closes ask for a ticket.
    for (uint8_t active : {1, 0, 1, 0}) {
        SteamGameOverlayActivated data{};
        data.active = active;
        steam.queue(STEAM_GAME_OVERLAY_ACTIVATED, data);
    }
    context.updateAchievements();
    EXPECT_EQ(2u, steam.calls("GetAuthTicketForWebApi AzurePlayFab").size());
}

TEST_F(SteamLink, CompanionPageOpensInTheOverlayForAValidSteamIdOnly) {
    struct Case {
        uint64_t id;
        bool valid;
    } cases[] = {
        {76561198000000001ull, true},   // public individual, desktop instance
        {0x0110000100000000ull, false}, // individual with account number 0
        {0x0110000500000001ull, false}, // instance beyond the web instance
        {0x00100001000000FFull, false}, // universe 0
        {0x05100001000000FFull, false}, // universe beyond the last
        {0x01B00000000000FFull, false}, // account type beyond the last
        {0x01700000000000FFull, true},  // clan, instance 0
        {0x01700001000000FFull, false}, // clan with an instance
    };
    start();
    for (const Case& k : cases) {
        SCOPED_TRACE(k.id);
        steam.steamId = k.id;
        steam.journal.clear();
        context.openCompanionPage();
        Lines shown = steam.calls("OverlayToWebPage");
        // A valid id opens the page through the friends interface with mode 0 and the id in
        // decimal after sid=.
        if (k.valid)
            EXPECT_EQ((Lines{"OverlayToWebPage SteamFriends017 " + COMPANION + "sid=" + std::to_string(k.id) + " 0"}),
                      shown);
        else
            EXPECT_TRUE(shown.empty());
    }
    EXPECT_TRUE(opened.empty()) << "Steam never goes through the shell";
}

TEST_F(SteamLink, ShutdownClosesHandlesUninitialisesAndUnregisters) {
    start();
    deliverTicket({1});
    clearJournals();
    stopOnlineLink();
    // Order: the entity, then the config, then uninitialise, then one poll, which completes at
    // once in the fake.
    EXPECT_EQ((Lines{"PFEntityCloseHandle entity1", "PFServiceConfigCloseHandle config",
                     "PFServicesUninitializeAsync block", "XAsyncGetStatus poll"}),
              pf.journal);
    EXPECT_EQ((Lines{"Unregister 168", "Unregister 331"}), steam.journal);
    EXPECT_EQ(nullptr, onlineHelper);
    EXPECT_EQ(0, context.isOnlineAvailable()) << "the services stay safe to call";
    context.linkOnlineAccount();
    context.openCompanionPage();
    // Calls after stopOnlineLink add nothing to the four shutdown lines.
    EXPECT_EQ(4u, pf.journal.size());
}

TEST_F(SteamLink, ALoginTheServiceNeverAnswersHoldsUpNoFrame) {
    pf.neverAnswers = true;
    start();
    pf.journal.clear();
    deliverTicket({1});
    // The frame that delivers the ticket starts the login and polls twice, once per journal line
    // after it.
    EXPECT_EQ((Lines{"LoginWithSteamAsync config ticket=01 block", "XAsyncGetStatus poll", "XAsyncGetStatus poll"}),
              pf.journal);
    steam.journal.clear();
    steam.queue(STEAM_GAME_OVERLAY_ACTIVATED, SteamGameOverlayActivated{});
    for (int i = 0; i < 10; ++i) context.updateAchievements();
    // Two polls from delivery plus one per frame over ten frames gives 12. The overlay close asks
    // for no ticket while a login is out.
    EXPECT_EQ(12u, pf.calls("XAsyncGetStatus poll").size());
    EXPECT_TRUE(steam.calls("GetAuthTicketForWebApi").empty()) << "one login at a time";
    EXPECT_FALSE(linked());
    pf.neverAnswers = false;
    // The first frame after the service answers takes the result.
    context.updateAchievements();
    EXPECT_TRUE(linked());
    EXPECT_EQ(fakeEntity(1), onlineHelper->entity);
}

// A login still unanswered at its deadline counts as failed: the next one
// may start, and the late answer of the one given up is never taken.
TEST_F(SteamLink, ALoginNeverAnsweredIsGivenUpAtItsDeadline) {
    pf.neverAnswers = true;
    start();
    deliverTicket({1});
    // One millisecond short of the deadline the login is still out, so linkOnlineAccount asks for
    // no ticket.
    fakeOnlineClock.ms += ONLINE_LOGIN_WAIT_MS - 1;
    context.updateAchievements();
    steam.journal.clear();
    context.linkOnlineAccount();
    EXPECT_TRUE(steam.calls("GetAuthTicketForWebApi").empty()) << "still out before its deadline";
    fakeOnlineClock.ms += 1;
    context.updateAchievements();
    context.linkOnlineAccount();
    EXPECT_EQ(1u, steam.calls("GetAuthTicketForWebApi").size()) << "given up: the next login starts";
    EXPECT_FALSE(linked());
    pf.neverAnswers = false;
    pf.journal.clear();
    // The given-up login never produced an entity, so the new one gets entity1, and only one
    // result call appears.
    deliverTicket({2});
    context.updateAchievements();
    EXPECT_EQ((Lines{"LoginWithSteamAsync config ticket=02 block", "XAsyncGetStatus poll",
                     "LoginWithSteamGetResult size=0"}),
              pf.journal);
    EXPECT_TRUE(linked());
    EXPECT_EQ(fakeEntity(1), onlineHelper->entity);
}

// At shutdown the online services get a bounded time to uninitialise; a
// login still out is given up with them.
TEST_F(SteamLink, ShutdownWaitsForAServiceThatNeverAnswersOnlyUpToItsBound) {
    start();
    pf.neverAnswers = true;
    deliverTicket({1});
    const int64_t began = fakeOnlineClock.ms;
    // endsWithin runs stopOnlineLink with a bound ten times the shutdown wait. On the fake clock
    // the wait must reach the bound and overshoot it by at most one poll interval.
    const bool ended = endsWithin(10 * ONLINE_SHUTDOWN_WAIT_MS, stopOnlineLink);
    pf.neverAnswers = false;  // lets the fixture's own shutdown end
    ASSERT_TRUE(ended);
    const int64_t waited = fakeOnlineClock.ms - began;
    EXPECT_GE(waited, int64_t{ONLINE_SHUTDOWN_WAIT_MS});
    EXPECT_LE(waited, int64_t{ONLINE_SHUTDOWN_WAIT_MS} + ONLINE_SHUTDOWN_POLL_MS);
    EXPECT_EQ(nullptr, onlineHelper);
    EXPECT_EQ(0, context.isOnlineAvailable());
}

TEST_F(SteamLink, AnUninitialisationThatDoesNotStartIsNotAwaited) {
    start();
    pf.uninitializeStart = 0x80004005;
    pf.journal.clear();
    stopOnlineLink();
    // Uninitialise failing to start is followed by no poll at all.
    EXPECT_EQ((Lines{"PFServiceConfigCloseHandle config", "PFServicesUninitializeAsync block"}), pf.journal);
    EXPECT_EQ(nullptr, onlineHelper);
}

class EpicLink : public OnlineLink {
protected:
    void start(bool epicLoginFails = false) {
        // A nonzero authLogin makes the Epic sign-in fail, leaving no Epic user. The flags false
        // and true select Epic.
        eos.authLogin = epicLoginFails ? 2 : 0;
        ASSERT_TRUE(startEpicSession(fakeEosApi, context, "code", EpicEnvironment::Live, fakeOnlineClockSource));
        clearJournals();
        ASSERT_TRUE(startOnlineLink(context, fakePlayFabApi, false, true, fakeBrowser, fakeOnlineClockSource));
    }
};

TEST_F(EpicLink, StartUpLogsInWithTheIdTokenAndReleasesIt) {
    start();
    // The Epic link logs in during startOnlineLink itself, without the debugger trace the Steam
    // link sets.
    EXPECT_EQ((Lines{"PFServicesInitialize",
                     std::string("PFServiceConfigCreateHandle ") + VESK_PLAYFAB_ENDPOINT + " " + VESK_PLAYFAB_TITLE_ID,
                     "LoginWithOpenIdConnectAsync config connection=Epic token=header.payload.signature block",
                     "XAsyncGetStatus poll", "LoginWithOpenIdConnectGetResult size=0"}),
              pf.journal);
    // The ID token is copied for the login and released once it completed.
    EXPECT_EQ((Lines{"CopyIdToken auth v1 account", "IdTokenRelease"}), eos.journal);
    EXPECT_TRUE(linked());
    EXPECT_EQ(1, context.isOnlineAvailable());
}

TEST_F(EpicLink, LoginFailuresLeaveTheLinkAndReleaseEveryTokenCopy) {
    struct Case {
        const char* name;
        void (*script)(FakeEos&, FakePlayFab&);
        size_t logins;
        size_t waits;
    } cases[] = {
        {"no ID token", [](FakeEos& e, FakePlayFab&) { e.copyIdToken = 2; }, 0, 0},
        {"login does not start", [](FakeEos&, FakePlayFab& p) { p.loginStart = 0x80004005; }, 1, 0},
        {"login fails", [](FakeEos&, FakePlayFab& p) { p.loginResult = 0x80004005; }, 1, 1},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        // Fresh fakes for each case, so one case's scripts and counts cannot leak into the next.
        FakeEos e;
        FakePlayFab p;
        fakeEos = &e;
        fakePlayFab = &p;
        k.script(e, p);
        ASSERT_TRUE(startEpicSession(fakeEosApi, context, "code", EpicEnvironment::Live, fakeOnlineClockSource));
        p.journal.clear();
        ASSERT_TRUE(startOnlineLink(context, fakePlayFabApi, false, true, fakeBrowser, fakeOnlineClockSource));
        EXPECT_EQ(k.logins, p.calls("LoginWithOpenIdConnectAsync").size());
        EXPECT_EQ(k.waits, p.calls("XAsyncGetStatus").size());
        EXPECT_FALSE(linked());
        EXPECT_EQ(nullptr, onlineHelper->entity);
        // Zero tokens out means every copy of the ID token was released, whichever step failed.
        EXPECT_EQ(0, e.idTokensOut);
        stopOnlineLink();
        stopEpicSession();
    }
}

TEST_F(EpicLink, WithoutAnEpicUserNothingIsAskedOfTheSdk) {
    // With the Epic login failed there is no user, so neither the page nor a link asks anything of
    // the SDK.
    start(true);
    EXPECT_TRUE(eos.journal.empty());
    context.openCompanionPage();
    context.linkOnlineAccount();
    EXPECT_TRUE(eos.journal.empty());
    EXPECT_TRUE(opened.empty());
    EXPECT_FALSE(linked());
}

// The login line every Epic login in these tests journals; the token is the fake's default.
const std::string EPIC_LOGIN = "LoginWithOpenIdConnectAsync config connection=Epic token=header.payload.signature block";

// The page opens and the call returns: the game goes on while the browser is
// open, and the link is tried again once it has closed.
TEST_F(EpicLink, CompanionPageHoldsNothingUpAndLogsInOnceTheBrowserCloses) {
    start();
    clearJournals();
    // Cleared so that linked() afterwards reflects the login made once the page closed.
    setFlagsWordOf(context, 0);
    context.openCompanionPage();
    EXPECT_EQ((Lines{COMPANION + "eid=header.payload.signature"}), opened);
    EXPECT_EQ((Lines{"CopyIdToken auth v1 account", "IdTokenRelease"}), eos.journal);
    for (int i = 0; i < 3; ++i) context.updateAchievements();
    EXPECT_EQ((Lines{"open"}), pf.journal) << "no login while the page is open";
    browserEnded = true;
    context.updateAchievements();
    // The new login yields entity2, so entity1 from start-up is closed after it.
    EXPECT_EQ((Lines{"open", EPIC_LOGIN, "XAsyncGetStatus poll", "LoginWithOpenIdConnectGetResult size=0",
                     "PFEntityCloseHandle entity1"}),
              pf.journal);
    EXPECT_EQ(1, browserCloses);
    EXPECT_TRUE(linked());
    EXPECT_EQ(0, eos.idTokensOut);
    context.updateAchievements();
    // Once the closed page led to its login, later frames start none.
    EXPECT_EQ(1u, pf.calls("LoginWithOpenIdConnectAsync").size()) << "one login per page";
}

TEST_F(EpicLink, ABrowserThatStaysOpenIsWatchedForABoundedTime) {
    start();
    context.openCompanionPage();
    pf.journal.clear();
    // One millisecond before the watch ends the page still counts as open.
    fakeOnlineClock.ms += COMPANION_PAGE_WATCH_MS - 1;
    context.updateAchievements();
    EXPECT_TRUE(pf.calls("LoginWithOpenIdConnectAsync").empty());
    fakeOnlineClock.ms += 1;
    context.updateAchievements();
    // At the bound the browser is closed once and the login is tried.
    EXPECT_EQ((Lines{EPIC_LOGIN}), pf.calls("LoginWithOpenIdConnectAsync"));
    EXPECT_EQ(1, browserCloses);
    // A page still open at shutdown is let go.
    context.openCompanionPage();
    // A second page still open at shutdown is closed by stopOnlineLink.
    stopOnlineLink();
    EXPECT_EQ(2, browserCloses);
}

TEST_F(EpicLink, WithoutABrowserProcessTheLinkIsTriedAtOnce) {
    browserGivesProcess = false;
    start();
    pf.journal.clear();
    // Without a process there is nothing to watch, so the login follows the opening at once and no
    // close is made.
    context.openCompanionPage();
    EXPECT_EQ((Lines{"open", EPIC_LOGIN, "XAsyncGetStatus poll", "LoginWithOpenIdConnectGetResult size=0",
                     "PFEntityCloseHandle entity1"}),
              pf.journal);
    EXPECT_EQ(0, browserCloses);
}

// An online service that never answers: the login stays out, each frame only
// asks whether it has answered, and nothing waits for it.
TEST_F(EpicLink, ALoginTheServiceNeverAnswersHoldsUpNothing) {
    pf.neverAnswers = true;
    start();
    // Only the last two lines are compared, after the start-up lines.
    EXPECT_EQ((Lines{EPIC_LOGIN, "XAsyncGetStatus poll"}),
              Lines(pf.journal.end() - 2, pf.journal.end()));
    EXPECT_EQ(1, eos.idTokensOut) << "the token is kept while the call may read it";
    for (int i = 0; i < 5; ++i) context.updateAchievements();
    context.linkOnlineAccount();
    // One poll at start-up and one in each of five frames makes 6; linkOnlineAccount adds neither
    // a poll nor a login.
    EXPECT_EQ(6u, pf.calls("XAsyncGetStatus poll").size());
    EXPECT_EQ(1u, pf.calls("LoginWithOpenIdConnectAsync").size()) << "one login at a time";
    EXPECT_FALSE(linked());
    pf.neverAnswers = false;  // a late answer is taken by the next frame
    context.updateAchievements();
    EXPECT_TRUE(linked());
    EXPECT_EQ(fakeEntity(1), onlineHelper->entity);
    EXPECT_EQ(0, eos.idTokensOut) << "released once the call completed";
}

TEST_F(EpicLink, NothingInTheTokenCanChangeWhatIsOpened) {
    eos.jsonWebToken = "a b&c=d/e?f#g@h:i%j\xC3\xA9";
    start();
    context.openCompanionPage();
    // Every reserved character is percent-encoded, e.g. space as %20 and & as %26, and each byte
    // above 0x7F becomes its own %XX, so the token cannot add a query field or change the host.
    EXPECT_EQ((Lines{COMPANION + "eid=a%20b%26c%3Dd%2Fe%3Ff%23g%40h%3Ai%25j%C3%A9"}), opened);
}

}  // namespace
