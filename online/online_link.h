// The online account link: one object for the store that runs logs the
// player's store account in to the online service (through the Steam web
// ticket or the Epic ID token) and shows the companion page. A successful
// login sets FLAG_ONLINE_LINKED; the three HostContext services exist only
// while an object was made.
#pragma once

#include <cstdint>
#include <string>

#include "online/eos_api.h"
#include "online/playfab_api.h"
#include "online/steam_api.h"

namespace vesk {

struct HostContext;

// Opens a web address outside the program and returns once the process it
// started has ended (the Epic companion page). The program's one goes
// through the shell.
using OpenWebPageFn = void (*)(const char* url);

class PlayFabHelperBase {
public:
    virtual ~PlayFabHelperBase() = default;
    virtual void login() = 0;
    virtual bool isAvailable() { return true; }
    virtual void showCompanionPage() = 0;

    PfServiceConfigHandle serviceConfig = nullptr;
    PfEntityHandle entity = nullptr;

protected:
    PlayFabHelperBase(const PlayFabApi& pf, HostContext& c) : pf(pf), context(c) {}
    using GetLoginResultFn = PfResult (*)(PfAsyncBlock*, PfEntityHandle*, size_t, void*, const void**, size_t*);
    // Waits for a started login; a success with an entity replaces the
    // earlier entity and marks the account linked.
    void finishLogin(PfAsyncBlock& block, GetLoginResultFn getResult);

    const PlayFabApi& pf;
    HostContext& context;
};

class SteamPlayFabHelper final : public PlayFabHelperBase {
public:
    SteamPlayFabHelper(const PlayFabApi& pf, HostContext& c, const SteamApi& steam, void* steamUser,
                       void* steamFriends);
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
    EGSPlayFabHelper(const PlayFabApi& pf, HostContext& c, const EosApi& eos, EosHandle authInterface,
                     EosHandle accountId, OpenWebPageFn openWebPage);

    void login() override;
    void showCompanionPage() override;

    EosHandle authInterface;
    EosHandle accountId;

private:
    EosAuthIdToken* copyIdToken();

    const EosApi& eos;
    OpenWebPageFn openWebPage;
};

// The one object; null when none was made.
extern PlayFabHelperBase* onlineHelper;

// Makes the object for the store that runs (Steam before Epic), initialises
// the online services, publishes the three services, creates the service
// configuration and logs in once. False when no store runs.
bool startOnlineLink(HostContext& c, const PlayFabApi& pf, bool steamEnabled, bool egsEnabled,
                     OpenWebPageFn openWebPage);
// Handles closed, services uninitialised, object destroyed.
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
