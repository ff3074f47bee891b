#include "online/store_startup.h"

#include "host/host_context.h"
#include "online/achievements.h"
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

// The Epic platform and the online object are not bound yet: Epic reports
// that it did not start and no online object is made.
bool startEpic(const CommandLine&) { return false; }
void startOnlineObject(bool, bool) {}
void shutdownOnlineObject() {}
void shutdownEpic() {}
bool epicAccountId(std::string&) { return false; }

}  // namespace vesk
