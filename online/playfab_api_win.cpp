// Binds the online service's libraries at run time, so that the program
// starts, and runs without the account link, where they are absent.
#include <windows.h>

#include "host/proc_address_win.h"
#include "online/playfab_api.h"

namespace vesk {

static HMODULE libraries[3];

// Each function is taken from whichever of the three libraries exports it.
template <typename Fn>
static bool bind(Fn& fn, const char* name) {
    fn = nullptr;
    for (HMODULE library : libraries)
        if (!fn) fn = procAddress<Fn>(library, name);
    return fn != nullptr;
}

#define VESK_BIND(name) bind(api.name, #name)

static bool bindAll(PlayFabApi& api) {
    return VESK_BIND(HCTraceSetTraceToDebugger) && VESK_BIND(XAsyncGetStatus) &&
           VESK_BIND(PFServiceConfigCreateHandle) && VESK_BIND(PFServiceConfigCloseHandle) &&
           VESK_BIND(PFEntityCloseHandle) && VESK_BIND(PFServicesInitialize) &&
           VESK_BIND(PFServicesUninitializeAsync) && VESK_BIND(PFAuthenticationLoginWithSteamAsync) &&
           VESK_BIND(PFAuthenticationLoginWithSteamGetResult) &&
           VESK_BIND(PFAuthenticationLoginWithOpenIdConnectAsync) &&
           VESK_BIND(PFAuthenticationLoginWithOpenIdConnectGetResult);
}

#undef VESK_BIND

const PlayFabApi* loadPlayFabApi() {
    static PlayFabApi api;
    static int state = 0;  // 0 not tried, 1 bound, -1 failed
    if (state == 0) {
        const char* names[3] = {"libHttpClient.Win32.dll", "PlayFabCore.Win32.dll", "PlayFabServices.Win32.dll"};
        bool loaded = true;
        for (int i = 0; i < 3; ++i) loaded = (libraries[i] = loadFromWorkingFolder(names[i])) != nullptr && loaded;
        state = loaded && bindAll(api) ? 1 : -1;
        if (state < 0) {
            for (HMODULE& library : libraries) {
                if (library) FreeLibrary(library);
                library = nullptr;
            }
        }
    }
    return state > 0 ? &api : nullptr;
}

}  // namespace vesk
