#include "online/store_startup.h"

#include "host/host_context.h"
#include "online/achievements.h"
#include "online/eos_api.h"
#include "online/steam_session.h"
#include "online/store_identity.h"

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

// Only the SDK library is bound so far: the platform and the login come with
// the Epic start-up. Until then Epic reports that it did not start and the
// library is released again.
bool startEpic(const CommandLine&) {
    if (!loadEosApi()) return false;
    unloadEosApi();
    return false;
}

// No online object is made yet.
void startOnlineObject(bool, bool) {}
void shutdownOnlineObject() {}
void shutdownEpic() {}
bool epicAccountId(std::string&) { return false; }

}  // namespace vesk
