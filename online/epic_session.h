// Epic Online Services for one run: the platform, the login chain that ends
// in the achievements object, the overlay notification and the shutdown.
// Every handler runs inside a platform tick on the main thread.
#pragma once

#include <string>

#include "host/command_line.h"
#include "online/eos_api.h"

namespace vesk {

struct HostContext;
class EGSAchievementsHelper;

// −1 while the login is pending, 0 when connected, 1 when a step failed.
constexpr int32_t EOS_LOGIN_PENDING = -1;
constexpr int32_t EOS_LOGIN_CONNECTED = 0;
constexpr int32_t EOS_LOGIN_FAILED = 1;
extern int32_t eosLoginState;
// Made when the login first completes; null until then.
extern EGSAchievementsHelper* egsAchievements;

struct EpicPlatformIds {
    const char* sandboxId;
    const char* deploymentId;
};
// The build's sandbox and deployment ids of an environment.
EpicPlatformIds epicPlatformIds(EpicEnvironment environment);

// Initialises the SDK, creates the platform, registers the overlay
// notification and logs in with the exchange code, ticking the platform and
// calling `pause` (100 ms in the program) until the login chain settled.
// False when the SDK did not initialise or no platform came: Epic is off.
bool startEpicSession(const EosApi& api, HostContext& c, const std::string& exchangeCode,
                      EpicEnvironment environment, void (*pause)());
// Notifications removed, achievements object freed, platform released, SDK
// shut down; nothing when no session started.
void stopEpicSession();

// What the online account link needs of a running session (null without one).
const EosApi* epicApi();
EosHandle epicPlatform();
EosHandle epicLoggedInAccount();

}  // namespace vesk
