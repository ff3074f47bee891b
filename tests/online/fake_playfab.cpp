/*
 * Implements the scripted online service as plain functions gathered into the fakePlayFabApi
 * table. Each function appends one journal line to the FakePlayFab that fakePlayFab points at,
 * then answers with the results that object scripts. The handles it hands out are addresses of its
 * own static objects, so name() can turn any handle back into a word such as "config" or
 * "entity2". A login that started stays in outLogins until getStatus reports it complete, and
 * every status query checks that the request text still reads as it did when the login began.
 */
#include "fake_playfab.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace vesk;

// Null until a test points it at its own FakePlayFab; every function below dereferences it, so a
// test must set it before handing the table to the code under test.
FakePlayFab* fakePlayFab = nullptr;

namespace {

int serviceConfig;
// The first entity handed out is entity[1], because getResult increments the count before
// indexing; name() recognises only indices 1 to 15.
int entity[16];

// A login the fake has not answered yet: the request it was given, and the
// text it pointed to then. The caller must keep both until the call completes.
struct OutLogin {
    // The block identifies the login when getStatus is later asked about it; exactly one of steam
    // and openId is set, which is how requestText picks its field.
    const PfAsyncBlock* block;
    const PfLoginWithSteamRequest* steam;
    const PfLoginWithOpenIdConnectRequest* openId;
    // The ticket or token as it read when the login started, compared with what the caller's
    // request holds at each later poll.
    std::string text;
};
std::vector<OutLogin> outLogins;

// Reads the caller's request again now, through whichever pointer is set, and maps a null text to
// "(null)" the same way the stored copy was made, so the two compare equal when nothing changed.
std::string requestText(const OutLogin& call) {
    const char* text = call.steam ? call.steam->steamTicket : call.openId->idToken;
    return text ? text : "(null)";
}

// A block that has no pending login, such as the one passed to uninitialise, is ignored. When
// completes is true the entry is dropped after the check, so later polls of the same block check
// nothing more.
void checkRequestKept(const PfAsyncBlock* b, bool completes) {
    for (auto it = outLogins.begin(); it != outLogins.end(); ++it) {
        if (it->block != b) continue;
        EXPECT_EQ(it->text, requestText(*it)) << "a login's request changed while the service could still read it";
        if (completes) outLogins.erase(it);
        return;
    }
}

void log(const std::string& line) { fakePlayFab->journal.push_back(line); }
std::string str(const char* s) { return s ? s : "(null)"; }

// Any address other than the config or entities 1 to 15 reads as "other", so a test sees a stray
// handle in the journal instead of a crash.
std::string name(const void* h) {
    if (!h) return "null";
    if (h == &serviceConfig) return "config";
    for (int i = 1; i < 16; ++i)
        if (h == &entity[i]) return "entity" + std::to_string(i);
    return "other";
}

// A block handed to the SDK must be zeroed.
std::string block(const PfAsyncBlock* b) {
    // A value-initialised block is all zero bytes, so any leftover byte from an earlier use shows
    // up as "dirty-block" in the journal.
    static const PfAsyncBlock zero{};
    return std::memcmp(b, &zero, sizeof zero) == 0 ? "block" : "dirty-block";
}

void trace(bool on) { log(std::string("HCTraceSetTraceToDebugger ") + (on ? "1" : "0")); }

// With neverAnswers clear every query reports completion at once and the login is taken off the
// pending list. With it set the call stays pending, and a blocking wait fails the test because
// nothing would ever end it.
PfResult getStatus(PfAsyncBlock* b, bool wait) {
    log(std::string("XAsyncGetStatus ") + (wait ? "wait" : "poll"));
    checkRequestKept(b, !fakePlayFab->neverAnswers);
    if (!fakePlayFab->neverAnswers) return 0;
    if (wait) ADD_FAILURE() << "waits for a service that never answers: the program would hang";
    return PF_E_PENDING;
}

// Always succeeds and always hands out the one config handle.
PfResult createConfig(const char* endpoint, const char* titleId, PfServiceConfigHandle* out) {
    log("PFServiceConfigCreateHandle " + str(endpoint) + " " + str(titleId));
    *out = &serviceConfig;
    return 0;
}

void closeConfig(PfServiceConfigHandle h) { log("PFServiceConfigCloseHandle " + name(h)); }
void closeEntity(PfEntityHandle h) { log("PFEntityCloseHandle " + name(h)); }

PfResult initialize(void* queue, void* args) {
    log(std::string("PFServicesInitialize") + (queue || args ? " options" : ""));
    return 0;
}

PfResult uninitialize(PfAsyncBlock* b) {
    log("PFServicesUninitializeAsync " + block(b));
    // A nonzero uninitializeStart makes the call fail to start.
    return fakePlayFab->uninitializeStart;
}

PfResult steamLogin(PfServiceConfigHandle config, const PfLoginWithSteamRequest* r, PfAsyncBlock* b) {
    // All optional request fields collapse into one word, so a test sees whether any was set
    // without the journal listing each.
    bool others = r->createAccount || r->customTags || r->customTagsCount || r->infoRequestParameters ||
                  r->playerSecret || r->ticketIsServiceSpecific;
    log("LoginWithSteamAsync " + name(config) + " ticket=" + str(r->steamTicket) + (others ? " others" : "") + " " +
        block(b));
    // Only a login that started, with loginStart 0, is tracked as pending.
    if (fakePlayFab->loginStart == 0) outLogins.push_back({b, r, nullptr, str(r->steamTicket)});
    return fakePlayFab->loginStart;
}

PfResult openIdLogin(PfServiceConfigHandle config, const PfLoginWithOpenIdConnectRequest* r, PfAsyncBlock* b) {
    bool others = r->createAccount || r->customTags || r->customTagsCount || r->infoRequestParameters ||
                  r->playerSecret;
    log("LoginWithOpenIdConnectAsync " + name(config) + " connection=" + str(r->connectionId) +
        " token=" + str(r->idToken) + (others ? " others" : "") + " " + block(b));
    if (fakePlayFab->loginStart == 0) outLogins.push_back({b, nullptr, r, str(r->idToken)});
    return fakePlayFab->loginStart;
}

// Both login kinds share this. The journal shows the size passed and whether any output pointer
// was non-null. A nonzero loginResult is returned without writing *out; on success the second
// success yields entity[2].
PfResult getResult(const char* what, PfEntityHandle* out, size_t size, void* buffer, const void** result,
                   size_t* used) {
    log(std::string(what) + " size=" + std::to_string(size) + (buffer || result || used ? " outputs" : ""));
    if (fakePlayFab->loginResult != 0) return fakePlayFab->loginResult;
    *out = &entity[++fakePlayFab->entities];
    return 0;
}

PfResult steamResult(PfAsyncBlock*, PfEntityHandle* out, size_t size, void* buffer, const void** result, size_t* used) {
    return getResult("LoginWithSteamGetResult", out, size, buffer, result, used);
}

PfResult openIdResult(PfAsyncBlock*, PfEntityHandle* out, size_t size, void* buffer, const void** result,
                      size_t* used) {
    return getResult("LoginWithOpenIdConnectGetResult", out, size, buffer, result, used);
}

}  // namespace

// Gives the same address the n-th successful login returned, so tests can compare it with
// onlineHelper->entity.
PfEntityHandle fakeEntity(int n) { return &entity[n]; }

// Positional, so the order must follow the member order of PlayFabApi.
const PlayFabApi fakePlayFabApi = {
    trace,        getStatus, createConfig, closeConfig, closeEntity, initialize,
    uninitialize, steamLogin, steamResult, openIdLogin, openIdResult,
};
