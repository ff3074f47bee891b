/*
 * Starts and stops Steam for one run and answers the host's Steam queries. startSteam initialises
 * the library, binds the interface accessors, starts Steam Input and builds the one achievements
 * object. Publishing that object is what makes steamRuns true, so every query gives false before
 * start-up and after stopSteam. steamApi keeps the table for the queries and for shutdown.
 */
#include "online/steam_session.h"

#include "online/steam_achievements.h"
#include "online/steam_interfaces.h"
#include "online/store_identity.h"

namespace vesk {

SteamAchievementsHelper* steamAchievements = nullptr;
static const SteamApi* steamApi = nullptr;

// The application id sits in the low 24 bits of a 64-bit game id.
constexpr uint64_t APP_ID_MASK = 0xFFFFFF;

bool startSteam(const SteamApi& api, HostContext& c, const ClockSource& clock) {
    if (api.SteamInternal_SteamAPI_Init(STEAM_INTERFACE_VERSIONS, nullptr) != STEAM_INIT_OK) return false;
    steamApi = &api;
    // Bound before the first steamInterface call below, since each interface's init reads the
    // bound table.
    bindSteamInterfaces(api);
    if (void* input = steamInterface(SteamInterface::Input)) api.SteamAPI_ISteamInput_Init(input, false);
    void* utils = steamInterface(SteamInterface::Utils);
    // Without a utils interface the game id stays 0.
    uint64_t gameId = utils ? (api.SteamAPI_ISteamUtils_GetAppID(utils) & APP_ID_MASK) : 0;
    auto* helper = new SteamAchievementsHelper(api, gameId, steamInterface(SteamInterface::User),
                                               steamInterface(SteamInterface::UserStats), clock);
    helper->registerCallbacks();
    // Published only after its callbacks are registered, so steamRuns turns true with a ready
    // object.
    steamAchievements = helper;
    installAchievements(c, *helper);
    return true;
}

void stopSteam() {
    if (!steamAchievements) return;
    // Steam Input goes down first, callbacks are unregistered before the object is deleted, and
    // the library is shut down last, after every other call into it.
    if (void* input = steamInterface(SteamInterface::Input)) steamApi->SteamAPI_ISteamInput_Shutdown(input);
    steamAchievements->unregisterCallbacks();
    delete steamAchievements;
    steamAchievements = nullptr;
    steamApi->SteamAPI_Shutdown();
}

bool steamRuns() { return steamAchievements != nullptr; }

const SteamApi* runningSteamApi() { return steamRuns() ? steamApi : nullptr; }

bool steamAccountId(uint64_t& id) {
    void* user = steamRuns() ? steamInterface(SteamInterface::User) : nullptr;
    if (!user) return false;
    id = steamApi->SteamAPI_ISteamUser_GetSteamID(user);
    return true;
}

bool steamGameLanguage(std::string& name) {
    void* apps = steamRuns() ? steamInterface(SteamInterface::Apps) : nullptr;
    const char* language = apps ? steamApi->SteamAPI_ISteamApps_GetCurrentGameLanguage(apps) : nullptr;
    if (!language) return false;
    name = language;
    return true;
}

bool steamInputType(int32_t gamepadIndex, int32_t& type) {
    void* input = steamRuns() ? steamInterface(SteamInterface::Input) : nullptr;
    if (!input) return false;
    uint64_t handle = steamApi->SteamAPI_ISteamInput_GetControllerForGamepadIndex(input, gamepadIndex);
    // A zero handle means no controller at that index; type is then left untouched.
    if (!handle) return false;
    type = steamApi->SteamAPI_ISteamInput_GetInputTypeForHandle(input, handle);
    return true;
}

}  // namespace vesk
