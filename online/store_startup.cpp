#include "online/store_startup.h"

#include <windows.h>
#include <shellapi.h>

#include "host/host_context.h"
#include "host/proc_address_win.h"
#include "online/achievements.h"
#include "online/eos_api.h"
#include "online/epic_session.h"
#include "online/online_link.h"
#include "online/playfab_api.h"
#include "online/steam_session.h"
#include "store_settings.h"

namespace vesk {

void startAchievements() {
    hostContext.authTicketReceived = 0;
    installAchievements(hostContext, dummyAchievements);
}

bool initSteam() {
    const SteamApi* api = loadSteamApi();
    return api && startSteam(*api, hostContext);
}

void shutdownSteam() { stopSteam(); }

static void pauseLogin() { Sleep(100); }

// A library that does not initialise or makes no platform stays loaded, as
// Epic is then off for the run and nothing more is called.
bool startEpic(const CommandLine& cmd) {
    const EosApi* api = loadEosApi();
    if (!api) return false;
    EpicEnvironment environment = chooseEpicEnvironment(cmd, VESK_EPIC_DEV_SANDBOX_ID, VESK_EPIC_STAGE_SANDBOX_ID);
    return startEpicSession(*api, hostContext, cmd.authPassword, environment, pauseLogin);
}

void shutdownEpic() {
    stopEpicSession();
    unloadEosApi();
}

// The companion page opens in the player's browser; the game waits until the
// process the shell started has ended. The shell library is loaded only
// then: most runs never open the page.
static void openWithShell(const char* url) {
    using ShellExecuteExFn = BOOL(WINAPI*)(SHELLEXECUTEINFOA*);
    static HMODULE shell = LoadLibraryA("shell32.dll");
    auto shellExecuteEx = procAddress<ShellExecuteExFn>(shell, "ShellExecuteExA");
    if (!shellExecuteEx) return;
    SHELLEXECUTEINFOA info{};
    info.cbSize = sizeof info;
    info.fMask = SEE_MASK_NOCLOSEPROCESS;
    info.lpVerb = "open";
    info.lpFile = url;
    info.nShow = SW_SHOWNORMAL;
    if (!shellExecuteEx(&info) || !info.hProcess) return;
    WaitForSingleObject(info.hProcess, INFINITE);
    CloseHandle(info.hProcess);
}

void startOnlineObject(bool steamEnabled, bool egsEnabled) {
    if (!steamEnabled && !egsEnabled) return;
    if (const PlayFabApi* api = loadPlayFabApi()) startOnlineLink(hostContext, *api, steamEnabled, egsEnabled, openWithShell);
}

void shutdownOnlineObject() { stopOnlineLink(); }

}  // namespace vesk
