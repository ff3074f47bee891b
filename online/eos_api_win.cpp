// Binds the Epic Online Services SDK at run time, so that the program starts,
// and runs without Epic, where the library is absent.
#include <windows.h>

#include "host/proc_address_win.h"
#include "online/eos_api.h"

namespace vesk {

// Non-null exactly while a bound table is available; loadEosApi uses it as its already-loaded
// test.
static HMODULE eosLibrary = nullptr;
static EosApi api;

template <typename Fn>
static bool bind(Fn& fn, const char* name) {
    fn = procAddress<Fn>(eosLibrary, name);
    return fn != nullptr;
}

// #name turns the member name into the export name, so each slot is looked up under its own
// identifier.
#define VESK_BIND(name) bind(api.name, #name)

static bool bindAll() {
    // The && chain stops at the first missing export and leaves the later slots null; the caller
    // unloads in that case.
    return VESK_BIND(EOS_Initialize) && VESK_BIND(EOS_Shutdown) && VESK_BIND(EOS_Platform_Create) &&
           VESK_BIND(EOS_Platform_Tick) && VESK_BIND(EOS_Platform_Release) &&
           VESK_BIND(EOS_Platform_GetAuthInterface) && VESK_BIND(EOS_Platform_GetConnectInterface) &&
           VESK_BIND(EOS_Platform_GetUIInterface) && VESK_BIND(EOS_Platform_GetAchievementsInterface) &&
           VESK_BIND(EOS_UI_AddNotifyDisplaySettingsUpdated) && VESK_BIND(EOS_UI_RemoveNotifyDisplaySettingsUpdated) &&
           VESK_BIND(EOS_Auth_Login) && VESK_BIND(EOS_Auth_CopyUserAuthToken) && VESK_BIND(EOS_Auth_Token_Release) &&
           VESK_BIND(EOS_Auth_CopyIdToken) && VESK_BIND(EOS_Auth_IdToken_Release) && VESK_BIND(EOS_Connect_Login) &&
           VESK_BIND(EOS_Connect_CreateUser) && VESK_BIND(EOS_Connect_AddNotifyAuthExpiration) &&
           VESK_BIND(EOS_Connect_RemoveNotifyAuthExpiration) && VESK_BIND(EOS_Achievements_UnlockAchievements) &&
           VESK_BIND(EOS_EpicAccountId_ToString);
}

#undef VESK_BIND

const EosApi* loadEosApi() {
    if (eosLibrary) return &api;
    eosLibrary = loadFromWorkingFolder("EOSSDK-Win64-Shipping.dll");
    // A library that lacks any export is freed and the table is zeroed, so no partly bound table
    // is ever returned.
    if (eosLibrary && !bindAll()) unloadEosApi();
    return eosLibrary ? &api : nullptr;
}

void unloadEosApi() {
    if (eosLibrary) FreeLibrary(eosLibrary);
    eosLibrary = nullptr;
    // Reset so that no pointer into the freed library remains in the table.
    api = EosApi{};
}

}  // namespace vesk
