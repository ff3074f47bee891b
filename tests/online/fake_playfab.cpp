#include "fake_playfab.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace vesk;

FakePlayFab* fakePlayFab = nullptr;

namespace {

int serviceConfig;
int entity[16];

void log(const std::string& line) { fakePlayFab->journal.push_back(line); }
std::string str(const char* s) { return s ? s : "(null)"; }

std::string name(const void* h) {
    if (!h) return "null";
    if (h == &serviceConfig) return "config";
    for (int i = 1; i < 16; ++i)
        if (h == &entity[i]) return "entity" + std::to_string(i);
    return "other";
}

// A block handed to the SDK must be zeroed.
std::string block(const PfAsyncBlock* b) {
    static const PfAsyncBlock zero{};
    return std::memcmp(b, &zero, sizeof zero) == 0 ? "block" : "dirty-block";
}

void trace(bool on) { log(std::string("HCTraceSetTraceToDebugger ") + (on ? "1" : "0")); }

PfResult getStatus(PfAsyncBlock*, bool wait) {
    log(std::string("XAsyncGetStatus ") + (wait ? "wait" : "poll"));
    if (!fakePlayFab->neverAnswers) return 0;
    if (wait) ADD_FAILURE() << "waits for a service that never answers: the program would hang";
    return PF_E_PENDING;
}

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
    return fakePlayFab->uninitializeStart;
}

PfResult steamLogin(PfServiceConfigHandle config, const PfLoginWithSteamRequest* r, PfAsyncBlock* b) {
    bool others = r->createAccount || r->customTags || r->customTagsCount || r->infoRequestParameters ||
                  r->playerSecret || r->ticketIsServiceSpecific;
    log("LoginWithSteamAsync " + name(config) + " ticket=" + str(r->steamTicket) + (others ? " others" : "") + " " +
        block(b));
    return fakePlayFab->loginStart;
}

PfResult openIdLogin(PfServiceConfigHandle config, const PfLoginWithOpenIdConnectRequest* r, PfAsyncBlock* b) {
    bool others = r->createAccount || r->customTags || r->customTagsCount || r->infoRequestParameters ||
                  r->playerSecret;
    log("LoginWithOpenIdConnectAsync " + name(config) + " connection=" + str(r->connectionId) +
        " token=" + str(r->idToken) + (others ? " others" : "") + " " + block(b));
    return fakePlayFab->loginStart;
}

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

PfEntityHandle fakeEntity(int n) { return &entity[n]; }

const PlayFabApi fakePlayFabApi = {
    trace,        getStatus, createConfig, closeConfig, closeEntity, initialize,
    uninitialize, steamLogin, steamResult, openIdLogin, openIdResult,
};
