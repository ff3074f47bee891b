// A scripted Epic Online Services SDK behind the EosApi table: a journal of
// the calls with their options, completions that run only inside
// EOS_Platform_Tick, and handles that are addresses of its own objects.
#pragma once

#include "fake_journal.h"

#include <functional>
#include <string>
#include <vector>

#include "online/eos_api.h"

struct FakeEos : FakeJournal {
    vesk::EosResult initResult = 0;
    bool noPlatform = false;
    vesk::EosResult authLogin = 0;
    bool authWithoutAccount = false;  // success that names no account
    vesk::EosResult copyUserToken = 0;
    // Results of the connect logins in order; the last one repeats.
    std::vector<vesk::EosResult> connectLogins = {0};
    vesk::EosResult createUser = 0;
    vesk::EosResult copyIdToken = 0;
    std::string jsonWebToken = "header.payload.signature";
    std::string accountText = "0123456789abcdef0123456789abcdef";
    int answers = -1;  // completions it gives before it falls silent; -1: all

    std::vector<std::function<void()>> pending;
    int ticks = 0;
    int productUsers = 0;  // product users handed out so far
    vesk::EosUiDisplaySettingsFn overlayHandler = nullptr;
    vesk::EosConnectAuthExpirationFn expirationHandler = nullptr;
    int idTokensOut = 0;  // copies not yet released
    size_t connectLoginCount = 0;

};

extern FakeEos* fakeEos;
extern const vesk::EosApi fakeEosApi;

// The fake's handles, by name, for comparisons in tests.
vesk::EosHandle fakeEpicAccount();
vesk::EosHandle fakeProductUser(int n);  // n-th product user handed out, from 1
vesk::EosHandle fakeAuthInterface();
std::string fakeHandleName(const void* handle);
