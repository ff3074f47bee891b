// The online account link: one object for the store that runs logs the
// player's store account in to the online service (through the Steam web
// ticket or the Epic ID token) and shows the companion page. A successful
// login sets FLAG_ONLINE_LINKED; the three HostContext services exist only
// while an object was made.
#pragma once

#include <cstdint>
#include <string>

#include "host/clock.h"
#include "online/eos_api.h"
#include "online/playfab_api.h"
#include "online/steam_api.h"

namespace vesk {

struct HostContext;

// The browser process the Epic companion page opens in, outside the
// program (the shell in the program, a fake in tests).
struct WebPageOps {
    // Opens the address; the process it started, or null when none came back.
    void* (*open)(const char* url);
    bool (*ended)(void* process);
    void (*close)(void* process);
};

// After the companion page has opened, the link is tried again once its
// browser process has ended, or after this long with the page still open.
constexpr uint32_t COMPANION_PAGE_WATCH_MS = 10 * 60 * 1000;
// A login the service has not answered after this long counts as failed,
// and the next one may start.
constexpr uint32_t ONLINE_LOGIN_WAIT_MS = 60 * 1000;
// The online services' shutdown is waited for this long at most.
constexpr uint32_t ONLINE_SHUTDOWN_WAIT_MS = 2000;
constexpr uint32_t ONLINE_SHUTDOWN_POLL_MS = 10;

class PlayFabHelperBase {
public:
    virtual ~PlayFabHelperBase();
    virtual void login() = 0;
    virtual bool isAvailable() { return true; }
    virtual void showCompanionPage() = 0;
    // Once per frame: takes the answer of a login that is out, if it came.
    virtual void poll() { finishLogin(); }

    bool loginPending() const { return pendingLogin != nullptr; }

    PfServiceConfigHandle serviceConfig = nullptr;
    PfEntityHandle entity = nullptr;

    using GetLoginResultFn = PfResult (*)(PfAsyncBlock*, PfEntityHandle*, size_t, void*, const void**, size_t*);
    // A call the service has not answered yet. Its block, and the request
    // with the text it points to, belong to the SDK until the call
    // completes; one given up is never freed.
    struct PendingCall {
        PendingCall() = default;
        PendingCall(const PendingCall&) = delete;
        PendingCall& operator=(const PendingCall&) = delete;
        ~PendingCall();

        PfAsyncBlock block{};
        GetLoginResultFn getResult = nullptr;
        int64_t deadlineMs = 0;
        std::string steamTicket;
        PfLoginWithSteamRequest steamRequest{};
        PfLoginWithOpenIdConnectRequest openIdRequest{};
        EosAuthIdToken* idToken = nullptr;  // released with the call, through idTokenApi
        const EosApi* idTokenApi = nullptr;
        PendingCall* next = nullptr;  // in the list of calls given up
    };

protected:
    PlayFabHelperBase(const PlayFabApi& pf, HostContext& c, const ClockSource& clock)
        : pf(pf), context(c), clock(clock) {}
    // A zeroed block for a new login; null while an earlier one is still out.
    PendingCall* newLogin(GetLoginResultFn getResult);
    // After the ...Async call: a login that did not start is dropped; one
    // that started is finished at once when answered, else on a later frame.
    void loginStarted(PendingCall* login, PfResult started);
    // Never waits: while the service has not answered, the login stays out,
    // until ONLINE_LOGIN_WAIT_MS have passed and it is given up as failed.
    // A success with an entity replaces the earlier entity and marks the
    // account linked.
    void finishLogin();

    const PlayFabApi& pf;
    HostContext& context;
    const ClockSource& clock;

private:
    PendingCall* pendingLogin = nullptr;
};

class SteamPlayFabHelper final : public PlayFabHelperBase {
public:
    SteamPlayFabHelper(const PlayFabApi& pf, HostContext& c, const ClockSource& clock, const SteamApi& steam,
                       void* steamUser, void* steamFriends);
    ~SteamPlayFabHelper() override;

    void registerCallbacks();
    void login() override;
    void showCompanionPage() override;
    void onTicketForWebApiResponse(const SteamTicketForWebApiResponse& data);
    void onGameOverlayActivated(const SteamGameOverlayActivated& data);

    SteamCallback ticketCallback;
    SteamCallback overlayCallback;
    void* steamUser;

private:
    const SteamApi& steam;
    void* steamFriends;
    uint32_t requestedTicket = 0;  // the web ticket the last login asked for
};

class EGSPlayFabHelper final : public PlayFabHelperBase {
public:
    EGSPlayFabHelper(const PlayFabApi& pf, HostContext& c, const ClockSource& clock, const EosApi& eos,
                     EosHandle authInterface, EosHandle accountId, const WebPageOps& web);
    ~EGSPlayFabHelper() override;

    void login() override;
    // Opens the page and returns: the game goes on while it is open.
    void showCompanionPage() override;
    // Also logs in again once the page's browser process has ended.
    void poll() override;

    EosHandle authInterface;
    EosHandle accountId;

private:
    EosAuthIdToken* copyIdToken();
    void letPageGo();

    const EosApi& eos;
    const WebPageOps& web;
    void* pageProcess = nullptr;  // the browser process of the open page
    int64_t pageOpenedMs = 0;
};

// The one object; null when none was made.
extern PlayFabHelperBase* onlineHelper;

// Makes the object for the store that runs (Steam before Epic), initialises
// the online services, publishes the three services, creates the service
// configuration and logs in once. False when no store runs.
bool startOnlineLink(HostContext& c, const PlayFabApi& pf, bool steamEnabled, bool egsEnabled, const WebPageOps& web,
                     const ClockSource& clock);
// Once per frame (through updateAchievements): logins the service answered
// meanwhile are finished, a closed companion page leads to a new login.
void pollOnlineLink();
// Handles closed, services uninitialised (waited for at most
// ONLINE_SHUTDOWN_WAIT_MS), object destroyed.
void stopOnlineLink();

// "https://" + companion host + "/vzx1_3?" + key + "=" + the value,
// percent-encoded so that nothing in it can change what is opened.
std::string companionPageUrl(const char* key, const std::string& value);
// The Steamworks validity rule for a 64-bit Steam id.
bool steamIdIsValid(uint64_t id);
// Two upper-case hexadecimal digits per byte; at most the 2,560 bytes a
// ticket callback can carry.
std::string steamTicketHex(const uint8_t* ticket, int32_t size);

}  // namespace vesk
