/*
 * Links the player's store identity to a PlayFab account and opens the companion web page.
 * startOnlineLink picks a Steam helper, or an Epic one when Steam is not running, then publishes
 * three HostContext services and starts a login. pollOnlineLink, run from the frame's achievement
 * update, finishes the pending PlayFab call without blocking. Each login lives in a PendingCall
 * block that the PlayFab async API writes into; one still running past its deadline or at shutdown
 * is moved to callsGivenUp instead of being freed. A completed login replaces the entity handle
 * and sets FLAG_ONLINE_LINKED in the context's flags word.
 */
#include "online/online_link.h"

#include <cstdio>
#include <cstring>

#include "host/host_context.h"
#include "online/epic_session.h"
#include "online/steam_interfaces.h"
#include "online/steam_session.h"
#include "store_settings.h"

namespace vesk {

PlayFabHelperBase* onlineHelper = nullptr;
static const PlayFabApi* playFab = nullptr;
static const ClockSource* linkClock = nullptr;

constexpr const char* STEAM_WEB_TICKET_IDENTITY = "AzurePlayFab";
constexpr const char* EPIC_CONNECTION_ID = "Epic";
constexpr const char* COMPANION_PAGE_PATH = "/vzx1_3";

// Percent-encodes every byte outside A-Z, a-z, 0-9 and -._~; for example "a b" becomes a%20b,
// since a space is byte 0x20.
std::string companionPageUrl(const char* key, const std::string& value) {
    static const char HEX[] = "0123456789ABCDEF";
    std::string url = std::string("https://") + VESK_COMPANION_HOST + COMPANION_PAGE_PATH + "?" + key + "=";
    for (unsigned char ch : value) {
        bool unreserved = (ch >= 'A' && ch <= 'Z') || (ch >= 'a' && ch <= 'z') || (ch >= '0' && ch <= '9') ||
                          ch == '-' || ch == '.' || ch == '_' || ch == '~';
        if (unreserved) {
            url += static_cast<char>(ch);
        } else {
            url += '%';
            // High nibble, then low nibble: 0x2F gives '2' then 'F'.
            url += HEX[ch >> 4];
            url += HEX[ch & 15];
        }
    }
    return url;
}

// Unpacks the id into a 32-bit account, a 20-bit instance, a 4-bit type and an 8-bit universe. It
// rejects type 0 or 11 and above, universe 0 or 5 and above, and parts that are empty or out of
// range for the type.
bool steamIdIsValid(uint64_t id) {
    const uint32_t account = static_cast<uint32_t>(id);
    const uint32_t instance = static_cast<uint32_t>(id >> 32) & 0xFFFFF;
    const uint32_t type = static_cast<uint32_t>(id >> 52) & 0xF;
    const uint32_t universe = static_cast<uint32_t>(id >> 56);
    constexpr uint32_t TYPE_INDIVIDUAL = 1, TYPE_GAME_SERVER = 3, TYPE_CLAN = 7, TYPE_MAX = 11;
    constexpr uint32_t UNIVERSE_MAX = 5, WEB_INSTANCE = 4;
    if (type == 0 || type >= TYPE_MAX) return false;
    if (universe == 0 || universe >= UNIVERSE_MAX) return false;
    // An individual id needs an account and an instance no higher than WEB_INSTANCE; instance 5,
    // for example, is rejected.
    if (type == TYPE_INDIVIDUAL && (account == 0 || instance > WEB_INSTANCE)) return false;
    if (type == TYPE_CLAN && (account == 0 || instance != 0)) return false;
    if (type == TYPE_GAME_SERVER && account == 0) return false;
    return true;
}

// The size is clamped to 0..STEAM_WEB_API_TICKET_MAX so the fixed buffer holds two hex digits per
// byte plus the terminator; bytes 0x0A 0xFF 0x01 give "0AFF01".
std::string steamTicketHex(const uint8_t* ticket, int32_t size) {
    if (size < 0) size = 0;
    if (size > STEAM_WEB_API_TICKET_MAX) size = STEAM_WEB_API_TICKET_MAX;
    char text[2 * STEAM_WEB_API_TICKET_MAX + 1] = {};
    // Each snprintf writes two digits and a terminator, which the next step overwrites.
    for (int32_t i = 0; i < size; ++i) std::snprintf(text + 2 * i, 3, "%02X", ticket[i]);
    return text;
}

// Calls given up while still out: the SDK may yet write to their blocks, so
// they stay allocated (and reachable) for the rest of the run.
static PlayFabHelperBase::PendingCall* callsGivenUp = nullptr;

// Pushed onto a list that is never freed, so a late write by the SDK lands in memory that is still
// allocated.
static void giveUp(PlayFabHelperBase::PendingCall* call) {
    call->next = callsGivenUp;
    callsGivenUp = call;
}

// Releases the Epic ID token that the OpenID request points into; a Steam call holds none.
PlayFabHelperBase::PendingCall::~PendingCall() {
    if (idToken) idTokenApi->EOS_Auth_IdToken_Release(idToken);
}

PlayFabHelperBase::~PlayFabHelperBase() {
    if (!pendingLogin) return;
    // A login that is still running cannot be freed under the SDK, so it is given up instead.
    if (pf.XAsyncGetStatus(&pendingLogin->block, false) == PF_E_PENDING)
        giveUp(pendingLogin);
    else
        delete pendingLogin;
}

PlayFabHelperBase::PendingCall* PlayFabHelperBase::newLogin(GetLoginResultFn getResult) {
    // Returns null while another login is out; the new call counts as pending only once
    // loginStarted accepts it.
    if (pendingLogin) return nullptr;
    auto* login = new PendingCall;
    login->getResult = getResult;
    return login;
}

void PlayFabHelperBase::loginStarted(PendingCall* login, PfResult started) {
    if (started != PF_OK) {
        // The async call never started, so nothing will write to the block and it can be freed.
        delete login;
        return;
    }
    // The deadline is counted from the start: with the clock at 1000, the call is given up once
    // poll sees 1000 + ONLINE_LOGIN_WAIT_MS reached.
    login->deadlineMs = sourceMs(clock) + ONLINE_LOGIN_WAIT_MS;
    pendingLogin = login;
    // Checked at once, since the call may already have completed.
    finishLogin();
}

void PlayFabHelperBase::finishLogin() {
    if (!pendingLogin) return;
    if (pf.XAsyncGetStatus(&pendingLogin->block, false) == PF_E_PENDING) {
        // Still running: wait for a later poll until the deadline, then give the block up without
        // a result.
        if (sourceMs(clock) < pendingLogin->deadlineMs) return;
        giveUp(pendingLogin);
        pendingLogin = nullptr;
        return;
    }
    PfEntityHandle got = nullptr;
    // The entity is read out before the block is freed.
    const PfResult result = pendingLogin->getResult(&pendingLogin->block, &got, 0, nullptr, nullptr, nullptr);
    delete pendingLogin;
    pendingLogin = nullptr;
    // A failed or empty result keeps any earlier entity and leaves the flag as it was.
    if (result != PF_OK || !got) return;
    // The earlier entity is closed before the new one replaces it.
    if (entity) pf.PFEntityCloseHandle(entity);
    entity = got;
    setFlagsWordOf(context, flagsWordOf(context) | FLAG_ONLINE_LINKED);
}

// Steam

static void ticketHandler(void* owner, const void* data) {
    // owner is the helper passed to initSteamCallback; data is the Steam payload of the registered
    // callback type.
    static_cast<SteamPlayFabHelper*>(owner)->onTicketForWebApiResponse(
        *static_cast<const SteamTicketForWebApiResponse*>(data));
}

static void overlayHandler(void* owner, const void* data) {
    static_cast<SteamPlayFabHelper*>(owner)->onGameOverlayActivated(*static_cast<const SteamGameOverlayActivated*>(data));
}

SteamPlayFabHelper::SteamPlayFabHelper(const PlayFabApi& pf, HostContext& c, const ClockSource& clock,
                                       const SteamApi& steam, void* steamUser, void* steamFriends)
    : PlayFabHelperBase(pf, c, clock), steamUser(steamUser), steam(steam), steamFriends(steamFriends) {
    // The callbacks are set up here but registered only by registerCallbacks, once the object is
    // fully built.
    initSteamCallback(ticketCallback, sizeof(SteamTicketForWebApiResponse), ticketHandler, this);
    initSteamCallback(overlayCallback, sizeof(SteamGameOverlayActivated), overlayHandler, this);
}

SteamPlayFabHelper::~SteamPlayFabHelper() {
    // Only the callbacks Steam marked as registered are unregistered.
    for (SteamCallback* cb : {&ticketCallback, &overlayCallback})
        if (cb->flags & STEAM_CALLBACK_REGISTERED) steam.SteamAPI_UnregisterCallback(cb);
}

void SteamPlayFabHelper::registerCallbacks() {
    steam.SteamAPI_RegisterCallback(&ticketCallback, STEAM_TICKET_FOR_WEB_API_RESPONSE);
    steam.SteamAPI_RegisterCallback(&overlayCallback, STEAM_GAME_OVERLAY_ACTIVATED);
}

// While a login is out, its answer will link the account: no second one.
void SteamPlayFabHelper::login() {
    if (!steamUser || loginPending()) return;
    // The ticket arrives later through onTicketForWebApiResponse; its handle is kept so the answer
    // can be matched.
    requestedTicket = steam.SteamAPI_ISteamUser_GetAuthTicketForWebApi(steamUser, STEAM_WEB_TICKET_IDENTITY);
}

// Only the ticket the last login asked for counts, and only when Steam made
// it: a failed or foreign ticket would be sent for nothing.
void SteamPlayFabHelper::onTicketForWebApiResponse(const SteamTicketForWebApiResponse& data) {
    if (!requestedTicket || data.authTicket != requestedTicket || data.result != STEAM_RESULT_OK) return;
    if (data.ticketSize <= 0) return;
    PendingCall* login = newLogin(pf.PFAuthenticationLoginWithSteamGetResult);
    if (!login) return;
    // Cleared only once a login block exists, so a refused answer leaves the request still
    // matchable.
    requestedTicket = 0;
    // The hex string lives in the call block, so the request's pointer stays valid while PlayFab
    // reads it.
    login->steamTicket = steamTicketHex(data.ticket, data.ticketSize);
    login->steamRequest.steamTicket = login->steamTicket.c_str();
    loginStarted(login, pf.PFAuthenticationLoginWithSteamAsync(serviceConfig, &login->steamRequest, &login->block));
}

void SteamPlayFabHelper::onGameOverlayActivated(const SteamGameOverlayActivated& data) {
    // Each time the overlay closes, a new login is tried.
    if (data.active == 0) login();
}

void SteamPlayFabHelper::showCompanionPage() {
    if (!steamUser || !steamFriends) return;
    const uint64_t id = steam.SteamAPI_ISteamUser_GetSteamID(steamUser);
    // With an invalid id no page is opened.
    if (!steamIdIsValid(id)) return;
    // The id is sent in decimal under the key sid.
    const std::string url = companionPageUrl("sid", std::to_string(id));
    steam.SteamAPI_ISteamFriends_ActivateGameOverlayToWebPage(steamFriends, url.c_str(),
                                                             STEAM_OVERLAY_WEB_PAGE_DEFAULT);
}

// Epic

EGSPlayFabHelper::EGSPlayFabHelper(const PlayFabApi& pf, HostContext& c, const ClockSource& clock, const EosApi& eos,
                                   EosHandle authInterface, EosHandle accountId, const WebPageOps& web)
    : PlayFabHelperBase(pf, c, clock), authInterface(authInterface), accountId(accountId), eos(eos), web(web) {}

EGSPlayFabHelper::~EGSPlayFabHelper() { letPageGo(); }

// Closes any watched browser process; it also runs before a new page opens, so at most one process
// is watched.
void EGSPlayFabHelper::letPageGo() {
    if (pageProcess) web.close(pageProcess);
    pageProcess = nullptr;
}

// A copy of the player's ID token with its JSON Web Token, or null.
EosAuthIdToken* EGSPlayFabHelper::copyIdToken() {
    // Without an auth interface or an account there is nothing to copy.
    if (!authInterface || !accountId) return nullptr;
    EosAuthCopyIdTokenOptions options{};
    options.apiVersion = EOS_AUTH_COPY_ID_TOKEN_VERSION;
    options.accountId = accountId;
    EosAuthIdToken* token = nullptr;
    if (eos.EOS_Auth_CopyIdToken(authInterface, &options, &token) != EOS_RESULT_SUCCESS || !token) return nullptr;
    if (!token->jsonWebToken) {
        eos.EOS_Auth_IdToken_Release(token);
        return nullptr;
    }
    return token;
}

// While a login is out, its answer will link the account: no second one.
// The token copy lives as long as the call, which may read it until it
// completes.
void EGSPlayFabHelper::login() {
    if (loginPending()) return;
    EosAuthIdToken* token = copyIdToken();
    if (!token) return;
    PendingCall* login = newLogin(pf.PFAuthenticationLoginWithOpenIdConnectGetResult);
    // The token copy moves to the call, whose destructor releases it.
    login->idToken = token;
    login->idTokenApi = &eos;
    login->openIdRequest.connectionId = EPIC_CONNECTION_ID;
    login->openIdRequest.idToken = token->jsonWebToken;
    loginStarted(login,
                 pf.PFAuthenticationLoginWithOpenIdConnectAsync(serviceConfig, &login->openIdRequest, &login->block));
}

// The link made on the page is picked up by a login once the browser has
// closed (poll); without a process to watch, at once.
void EGSPlayFabHelper::showCompanionPage() {
    EosAuthIdToken* token = copyIdToken();
    if (!token) return;
    // The URL is built while the token is still held, and the token is released at once; only the
    // string is kept.
    const std::string url = companionPageUrl("eid", token->jsonWebToken);
    eos.EOS_Auth_IdToken_Release(token);
    letPageGo();
    pageProcess = web.open(url.c_str());
    pageOpenedMs = sourceMs(clock);
    // There is no process to watch, so the login runs at once.
    if (!pageProcess) login();
}

void EGSPlayFabHelper::poll() {
    PlayFabHelperBase::poll();
    if (!pageProcess) return;
    // Waits until the browser ends or COMPANION_PAGE_WATCH_MS have passed since it opened, then
    // stops watching and logs in.
    if (!web.ended(pageProcess) && sourceMs(clock) - pageOpenedMs < COMPANION_PAGE_WATCH_MS) return;
    letPageGo();
    login();
}

// Services

static uint8_t isOnlineAvailable() { return onlineHelper && onlineHelper->isAvailable() ? 1 : 0; }

static void openCompanionPage() {
    if (onlineHelper) onlineHelper->showCompanionPage();
}

static void linkOnlineAccount() {
    if (onlineHelper) onlineHelper->login();
}

bool startOnlineLink(HostContext& c, const PlayFabApi& pf, bool steamEnabled, bool egsEnabled, const WebPageOps& web,
                     const ClockSource& clock) {
    PlayFabHelperBase* helper = nullptr;
    // Steam wins when both stores are enabled and running; Epic also needs a running session.
    const SteamApi* steam = steamEnabled ? runningSteamApi() : nullptr;
    const EosApi* eos = egsEnabled ? epicApi() : nullptr;
    if (steam) {
        auto* made = new SteamPlayFabHelper(pf, c, clock, *steam, steamInterface(SteamInterface::User),
                                            steamInterface(SteamInterface::Friends));
        made->registerCallbacks();
        pf.HCTraceSetTraceToDebugger(true);
        helper = made;
    } else if (eos) {
        helper = new EGSPlayFabHelper(pf, c, clock, *eos, eos->EOS_Platform_GetAuthInterface(epicPlatform()),
                                      epicLoggedInAccount(), web);
    } else {
        // No store: no services are published and nothing is started.
        return false;
    }
    playFab = &pf;
    linkClock = &clock;
    pf.PFServicesInitialize(nullptr, nullptr);
    // Published before the first login, so the services already reach the helper.
    onlineHelper = helper;
    c.isOnlineAvailable = isOnlineAvailable;
    c.openCompanionPage = openCompanionPage;
    c.linkOnlineAccount = linkOnlineAccount;
    // The config handle is made before the login, which passes it to the PlayFab calls.
    pf.PFServiceConfigCreateHandle(VESK_PLAYFAB_ENDPOINT, VESK_PLAYFAB_TITLE_ID, &helper->serviceConfig);
    helper->login();
    return true;
}

void pollOnlineLink() {
    if (onlineHelper) onlineHelper->poll();
}

// True when the call completed within `ms`.
static bool awaitBounded(const PlayFabApi& pf, PfAsyncBlock& block, const ClockSource& clock, uint32_t ms) {
    // The deadline is now + ms; the status is checked every ONLINE_SHUTDOWN_POLL_MS until the call
    // is no longer pending or the deadline passes.
    const int64_t deadline = sourceMs(clock) + ms;
    while (pf.XAsyncGetStatus(&block, false) == PF_E_PENDING) {
        if (sourceMs(clock) >= deadline) return false;
        clock.sleepMs(ONLINE_SHUTDOWN_POLL_MS);
    }
    return true;
}

void stopOnlineLink() {
    if (!onlineHelper) return;
    const PlayFabApi& pf = *playFab;
    // The handles are closed before the services are uninitialised.
    if (onlineHelper->entity) pf.PFEntityCloseHandle(onlineHelper->entity);
    onlineHelper->entity = nullptr;
    if (onlineHelper->serviceConfig) pf.PFServiceConfigCloseHandle(onlineHelper->serviceConfig);
    onlineHelper->serviceConfig = nullptr;
    auto* call = new PlayFabHelperBase::PendingCall;
    // The block is freed when the uninitialise call did not start or finished in time; a call
    // still running is given up.
    if (pf.PFServicesUninitializeAsync(&call->block) != PF_OK ||
        awaitBounded(pf, call->block, *linkClock, ONLINE_SHUTDOWN_WAIT_MS))
        delete call;
    else
        giveUp(call);
    // Deleting the helper gives up any still-pending login through the base destructor.
    delete onlineHelper;
    onlineHelper = nullptr;
}

}  // namespace vesk
