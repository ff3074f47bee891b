// Binds the Steamworks flat interface from "steam_api64.dll" at run time, so
// that the program starts, and runs without Steam, where the library is absent.
#include <windows.h>

#include "host/proc_address_win.h"
#include "online/steam_api.h"

namespace vesk {

// Resolves one export by name into a table field, whose type gives the function's signature; true
// only when the library has that export.
template <typename Fn>
static bool bind(HMODULE library, Fn& fn, const char* name) {
    fn = procAddress<Fn>(library, name);
    return fn != nullptr;
}

// Stringizing the field name makes each SteamApi member name also the exported symbol it is looked
// up by.
#define VESK_BIND(name) bind(library, api.name, #name)

// The && chain stops at the first missing export and leaves later fields unset; the table is
// handed out only when every one bound.
static bool bindAll(HMODULE library, SteamApi& api) {
    return VESK_BIND(SteamInternal_SteamAPI_Init) && VESK_BIND(SteamAPI_RunCallbacks) &&
           VESK_BIND(SteamAPI_RegisterCallback) && VESK_BIND(SteamAPI_UnregisterCallback) &&
           VESK_BIND(SteamAPI_Shutdown) && VESK_BIND(SteamAPI_GetHSteamUser) &&
           VESK_BIND(SteamInternal_FindOrCreateUserInterface) && VESK_BIND(SteamInternal_ContextInit) &&
           VESK_BIND(SteamAPI_ISteamUtils_GetAppID) && VESK_BIND(SteamAPI_ISteamUser_BLoggedOn) &&
           VESK_BIND(SteamAPI_ISteamUser_GetSteamID) && VESK_BIND(SteamAPI_ISteamUser_GetAuthTicketForWebApi) &&
           VESK_BIND(SteamAPI_ISteamUserStats_GetStatInt32) && VESK_BIND(SteamAPI_ISteamUserStats_SetStatInt32) &&
           VESK_BIND(SteamAPI_ISteamUserStats_GetAchievement) && VESK_BIND(SteamAPI_ISteamUserStats_SetAchievement) &&
           VESK_BIND(SteamAPI_ISteamUserStats_StoreStats) && VESK_BIND(SteamAPI_ISteamUserStats_ResetAllStats) &&
           VESK_BIND(SteamAPI_ISteamApps_GetCurrentGameLanguage) && VESK_BIND(SteamAPI_ISteamInput_Init) &&
           VESK_BIND(SteamAPI_ISteamInput_Shutdown) && VESK_BIND(SteamAPI_ISteamInput_GetControllerForGamepadIndex) &&
           VESK_BIND(SteamAPI_ISteamInput_GetInputTypeForHandle) &&
           VESK_BIND(SteamAPI_ISteamFriends_ActivateGameOverlayToWebPage);
}

#undef VESK_BIND

const SteamApi* loadSteamApi() {
    static SteamApi api;
    // The outcome is kept, so the library is loaded and bound at most once per run and every later
    // call gives the same answer.
    static int state = 0;  // 0 not tried, 1 bound, -1 failed
    if (state == 0) {
        HMODULE library = loadFromWorkingFolder("steam_api64.dll");
        state = library && bindAll(library, api) ? 1 : -1;
        // A library lacking any export is released; a fully bound one stays loaded for the run.
        if (state < 0 && library) FreeLibrary(library);
    }
    return state > 0 ? &api : nullptr;
}

}  // namespace vesk
