/*
 * Implements each entry of the EosApi table as a scripted function. Each one appends a journal
 * line naming its options and handles, answers with the results set on the current FakeEos, and
 * queues any completion instead of calling it. Tick runs the queued completions, so callbacks
 * arrive only when the code under test ticks the platform. Handles are addresses of file-level
 * objects, which fakeHandleName turns back into names for the journal and the tests. All functions
 * work on the object fakeEos points at, so a test sets that pointer before any call.
 */
#include "fake_eos.h"

#include <algorithm>
#include <cstring>
#include <list>

using namespace vesk;

// Every function below dereferences this, so it must point at a live FakeEos before any SDK call.
FakeEos* fakeEos = nullptr;

namespace {

// Only the addresses of these objects matter; each one serves as one handle.
int platform, authIf, connectIf, uiIf, achievementsIf, epicAccount, continuance;
// Slot 0 is never handed out, since nextProductUser increments the count before indexing.
// fakeHandleName names slots 1 to 15.
int productUser[16];
// One token is reused for every copy, and tokenRelease checks each release against its address.
EosAuthToken userToken;
// Every ID token copy handed out, for the run: a released one has its text
// overwritten, so a reader that kept it sees the difference.
struct IssuedIdToken {
    EosAuthIdToken token;
    std::string jsonWebToken;
    bool released = false;
};
// A list keeps each entry's address fixed as more are added, so pointers already handed out stay
// valid. Entries are never removed.
std::list<IssuedIdToken> idTokens;

void log(const std::string& line) { fakeEos->journal.push_back(line); }
// Null strings show as (null), as in the AuthLogin line with no id.
std::string str(const char* s) { return s ? s : "(null)"; }
// Queues a completion for the next tick. answers counts how many more completions it lets through:
// -1 never runs out and 0 drops each one. With answers at 1, the auth login's completion is queued
// and the connect login's is dropped.
void later(std::function<void()> fn) {
    if (fakeEos->answers == 0) return;  // fallen silent
    if (fakeEos->answers > 0) --fakeEos->answers;
    fakeEos->pending.push_back(std::move(fn));
}

// The first call returns slot 1, so it equals fakeProductUser(1).
EosHandle nextProductUser() { return &productUser[++fakeEos->productUsers]; }

EosResult initialize(const EosInitializeOptions* o) {
    // Appends extra if any optional field is set. A test's exact expected line therefore also
    // shows that those fields stayed zero.
    log("Initialize v" + std::to_string(o->apiVersion) + " " + str(o->productName) + " " + str(o->productVersion) +
        (o->allocateMemory || o->reserved || o->systemInitializeOptions || o->overrideThreadAffinity ? " extra" : ""));
    return fakeEos->initResult;
}

EosResult shutdown() {
    log("Shutdown");
    return 0;
}

EosHandle createPlatform(const EosPlatformOptions* o) {
    log("PlatformCreate v" + std::to_string(o->apiVersion) + " product=" + str(o->productId) +
        " sandbox=" + str(o->sandboxId) + " deployment=" + str(o->deploymentId) + " client=" + str(o->clientId) +
        " secret=" + str(o->clientSecret) + " server=" + std::to_string(o->isServer) +
        " flags=" + std::to_string(o->flags) +
        (o->encryptionKey || o->overrideCountryCode || o->overrideLocaleCode || o->cacheDirectory || o->tickBudgetMs ||
                 o->rtcOptions || o->integratedPlatformOptions || o->systemSpecificOptions
             ? " extra"
             : ""));
    return fakeEos->noPlatform ? nullptr : &platform;
}

void tick(EosHandle h) {
    log(h == &platform ? "Tick" : "Tick bad-handle");
    ++fakeEos->ticks;
    // Moving the queue out before running it means a completion that issues another call has that
    // call's completion wait for the following tick. The clear leaves the moved-from vector empty.
    auto now = std::move(fakeEos->pending);
    fakeEos->pending.clear();
    for (auto& fn : now) fn();
}

void release(EosHandle h) { log(h == &platform ? "PlatformRelease" : "PlatformRelease bad-handle"); }
// The interface getters ignore the platform handle and always return the same objects.
EosHandle getAuth(EosHandle) { return &authIf; }
EosHandle getConnect(EosHandle) { return &connectIf; }
EosHandle getUi(EosHandle) { return &uiIf; }
EosHandle getAchievements(EosHandle) { return &achievementsIf; }

EosNotificationId addDisplay(EosHandle ui, const EosUiAddNotifyDisplaySettingsOptions* o, void* clientData,
                             EosUiDisplaySettingsFn fn) {
    log("AddNotifyDisplaySettings " + fakeHandleName(ui) + " v" + std::to_string(o->apiVersion) +
        (clientData ? " data" : ""));
    // Kept so tests can fire overlay changes. 11 is the ID that the matching remove line echoes.
    fakeEos->overlayHandler = fn;
    return 11;
}

void removeDisplay(EosHandle ui, EosNotificationId id) {
    log("RemoveNotifyDisplaySettings " + fakeHandleName(ui) + " " + std::to_string(id));
}

void authLogin(EosHandle auth, const EosAuthLoginOptions* o, void* clientData, EosAuthLoginFn fn) {
    const EosAuthCredentials* c = o->credentials;
    log("AuthLogin " + fakeHandleName(auth) + " v" + std::to_string(o->apiVersion) + " credentials v" +
        std::to_string(c->apiVersion) + " id=" + str(c->id) + " token=" + str(c->token) +
        " type=" + std::to_string(c->type) + " scope=" + std::to_string(o->scopeFlags) +
        " flags=" + std::to_string(o->loginFlags));
    EosResult result = fakeEos->authLogin;
    // An account is named only on success with authWithoutAccount off. Values are captured by copy
    // because the completion runs later.
    EosHandle account = result == 0 && !fakeEos->authWithoutAccount ? &epicAccount : nullptr;
    later([=] {
        EosAuthLoginInfo info{result, clientData, account};
        fn(&info);
    });
}

EosResult copyUserAuthToken(EosHandle auth, const EosAuthCopyUserAuthTokenOptions* o, EosHandle account,
                            EosAuthToken** out) {
    log("CopyUserAuthToken " + fakeHandleName(auth) + " v" + std::to_string(o->apiVersion) + " " +
        fakeHandleName(account));
    // A scripted failure returns before *out is written.
    if (fakeEos->copyUserToken) return fakeEos->copyUserToken;
    userToken = EosAuthToken{};
    userToken.accessToken = "access-token";
    *out = &userToken;
    return 0;
}

void tokenRelease(EosAuthToken* t) { log(t == &userToken ? "TokenRelease" : "TokenRelease bad"); }

EosResult copyIdToken(EosHandle auth, const EosAuthCopyIdTokenOptions* o, EosAuthIdToken** out) {
    log("CopyIdToken " + fakeHandleName(auth) + " v" + std::to_string(o->apiVersion) + " " +
        fakeHandleName(o->accountId));
    if (fakeEos->copyIdToken) return fakeEos->copyIdToken;
    // Each copy is a new entry whose token points into that entry's own text.
    IssuedIdToken& issued = idTokens.emplace_back();
    issued.jsonWebToken = fakeEos->jsonWebToken;
    issued.token.accountId = o->accountId;
    issued.token.jsonWebToken = issued.jsonWebToken.c_str();
    *out = &issued.token;
    ++fakeEos->idTokensOut;
    return 0;
}

void idTokenRelease(EosAuthIdToken* t) {
    auto it = std::find_if(idTokens.begin(), idTokens.end(), [t](const IssuedIdToken& i) { return &i.token == t; });
    // An unknown pointer or a second release is logged as bad and leaves the count unchanged.
    if (it == idTokens.end() || it->released) {
        log("IdTokenRelease bad");
        return;
    }
    it->released = true;
    // Overwrites the text with as many # characters, so a reader that kept the pointer sees the
    // change.
    std::fill(it->jsonWebToken.begin(), it->jsonWebToken.end(), '#');
    log("IdTokenRelease");
    --fakeEos->idTokensOut;
}

void connectLogin(EosHandle connect, const EosConnectLoginOptions* o, void* clientData, EosConnectLoginFn fn) {
    const EosConnectCredentials* c = o->credentials;
    log("ConnectLogin " + fakeHandleName(connect) + " v" + std::to_string(o->apiVersion) + " credentials v" +
        std::to_string(c->apiVersion) + " token=" + str(c->token) + " type=" + std::to_string(c->type) +
        (o->userLoginInfo ? " info" : ""));
    auto& results = fakeEos->connectLogins;
    // Picks the result for this call, clamped to the last one. With {3, 0}, the first login gets 3
    // and every later one gets 0.
    EosResult result = results[std::min(fakeEos->connectLoginCount++, results.size() - 1)];
    // A product user comes only with success, and a continuance token only with
    // EOS_RESULT_INVALID_USER.
    EosHandle user = result == 0 ? nextProductUser() : nullptr;
    EosHandle cont = result == EOS_RESULT_INVALID_USER ? &continuance : nullptr;
    later([=] {
        EosConnectLoginInfo info{result, clientData, user, cont};
        fn(&info);
    });
}

void createUser(EosHandle connect, const EosConnectCreateUserOptions* o, void* clientData, EosConnectCreateUserFn fn) {
    log("CreateUser " + fakeHandleName(connect) + " v" + std::to_string(o->apiVersion) + " " +
        fakeHandleName(o->continuanceToken));
    EosResult result = fakeEos->createUser;
    EosHandle user = result == 0 ? nextProductUser() : nullptr;
    later([=] {
        EosConnectCreateUserInfo info{result, clientData, user};
        fn(&info);
    });
}

EosNotificationId addExpiration(EosHandle connect, const EosConnectAddNotifyAuthExpirationOptions* o, void* clientData,
                                EosConnectAuthExpirationFn fn) {
    log("AddNotifyAuthExpiration " + fakeHandleName(connect) + " v" + std::to_string(o->apiVersion) +
        (clientData ? " data" : ""));
    // Kept so tests can fire expiries. 22 is echoed by the matching remove line.
    fakeEos->expirationHandler = fn;
    return 22;
}

void removeExpiration(EosHandle connect, EosNotificationId id) {
    log("RemoveNotifyAuthExpiration " + fakeHandleName(connect) + " " + std::to_string(id));
}

void unlock(EosHandle achievements, const EosAchievementsUnlockOptions* o, void* clientData, EosAchievementsUnlockFn fn) {
    std::string ids;
    // Each ID is appended after a space, so the journal line lists them all in order.
    for (uint32_t i = 0; i < o->achievementCount; ++i) ids += std::string(" ") + o->achievementIds[i];
    log("Unlock " + fakeHandleName(achievements) + " v" + std::to_string(o->apiVersion) + " " +
        fakeHandleName(o->userId) + ids);
    EosHandle user = o->userId;
    later([=] {
        // The completion always carries result 0 for the same user the unlock named.
        EosAchievementsUnlockInfo info{0, clientData, user, 1};
        fn(&info);
    });
}

EosResult accountToString(EosHandle account, char* buffer, int32_t* length) {
    log("AccountToString " + fakeHandleName(account) + " " + std::to_string(*length));
    // Needs the text length plus its terminator, so a 32-character text needs 33.
    int32_t need = static_cast<int32_t>(fakeEos->accountText.size()) + 1;
    // A buffer that is too small gets the needed size back and result 10, with nothing copied.
    if (*length < need) {
        *length = need;
        return 10;
    }
    std::memcpy(buffer, fakeEos->accountText.c_str(), need);
    *length = need;
    return 0;
}

}  // namespace

EosHandle fakeEpicAccount() { return &epicAccount; }
EosHandle fakeProductUser(int n) { return &productUser[n]; }
EosHandle fakeAuthInterface() { return &authIf; }

// Compares against each file-level handle object in turn; anything else is named other.
std::string fakeHandleName(const void* h) {
    if (!h) return "null";
    if (h == &platform) return "platform";
    if (h == &authIf) return "auth";
    if (h == &connectIf) return "connect";
    if (h == &uiIf) return "ui";
    if (h == &achievementsIf) return "achievements";
    if (h == &epicAccount) return "account";
    if (h == &continuance) return "continuance";
    for (int i = 1; i < 16; ++i)
        if (h == &productUser[i]) return "user" + std::to_string(i);
    return "other";
}

// Positional initialization, so the order must match the members of EosApi.
const EosApi fakeEosApi = {
    initialize, shutdown, createPlatform, tick, release, getAuth, getConnect, getUi, getAchievements,
    addDisplay, removeDisplay, authLogin, copyUserAuthToken, tokenRelease, copyIdToken, idTokenRelease,
    connectLogin, createUser, addExpiration, removeExpiration, unlock, accountToString,
};
