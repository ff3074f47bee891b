#include "online/store_startup.h"

#include <windows.h>
#include <shellapi.h>

#include "host/clock.h"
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
    return api && startSteam(*api, hostContext, runClockSource());
}

void shutdownSteam() { stopSteam(); }

// A library that does not initialise or makes no platform stays loaded, as
// Epic is then off for the run and nothing more is called.
bool startEpic(const CommandLine& cmd) {
    const EosApi* api = loadEosApi();
    if (!api) return false;
    EpicEnvironment environment = chooseEpicEnvironment(cmd, VESK_EPIC_DEV_SANDBOX_ID, VESK_EPIC_STAGE_SANDBOX_ID);
    return startEpicSession(*api, hostContext, cmd.authPassword, environment, runClockSource());
}

void shutdownEpic() {
    stopEpicSession();
    unloadEosApi();
}

// The companion page opens in the player's browser through the shell, which
// is loaded only then: most runs never open the page. The game goes on
// while the page is open; the process is only looked at, never waited for.
static void* openWithShell(const char* url) {
    using ShellExecuteExFn = BOOL(WINAPI*)(SHELLEXECUTEINFOA*);
    static HMODULE shell = LoadLibraryA("shell32.dll");
    auto shellExecuteEx = procAddress<ShellExecuteExFn>(shell, "ShellExecuteExA");
    if (!shellExecuteEx) return nullptr;
    SHELLEXECUTEINFOA info{};
    info.cbSize = sizeof info;
    info.fMask = SEE_MASK_NOCLOSEPROCESS;
    info.lpVerb = "open";
    info.lpFile = url;
    info.nShow = SW_SHOWNORMAL;
    if (!shellExecuteEx(&info)) return nullptr;
    return info.hProcess;
}

// A handle that cannot be waited on counts as ended.
static bool processEnded(void* process) { return WaitForSingleObject(process, 0) != WAIT_TIMEOUT; }
static void closeProcess(void* process) { CloseHandle(process); }

static const WebPageOps shellWebPage = {openWithShell, processEnded, closeProcess};

void startOnlineObject(bool steamEnabled, bool egsEnabled) {
    if (!steamEnabled && !egsEnabled) return;
    if (const PlayFabApi* api = loadPlayFabApi())
        startOnlineLink(hostContext, *api, steamEnabled, egsEnabled, shellWebPage, runClockSource());
}

void shutdownOnlineObject() { stopOnlineLink(); }

}  // namespace vesk
