// Epic Online Services for one run: the platform, the login chain that ends
// in the achievements object, the overlay notification and the shutdown.
// Every handler runs inside a platform tick on the main thread.
#pragma once

#include <string>

#include "host/clock.h"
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

// The start-up login ticks the platform this often...
constexpr uint32_t EOS_LOGIN_TICK_MS = 100;
// ...and gives up after this long: a login that never answers would keep the
// window from ever showing. The run then goes on as after a failed login.
constexpr uint32_t EOS_LOGIN_WAIT_MS = 30000;

// Initialises the SDK, creates the platform, registers the overlay
// notification and logs in with the exchange code, ticking the platform
// until the login chain settled or EOS_LOGIN_WAIT_MS passed on `clock`.
// False when the SDK did not initialise or no platform came: Epic is off.
bool startEpicSession(const EosApi& api, HostContext& c, const std::string& exchangeCode,
                      EpicEnvironment environment, const ClockSource& clock);
// Notifications removed, achievements object freed, platform released, SDK
// shut down; nothing when no session started.
void stopEpicSession();

// What the online account link needs of a running session (null without one).
const EosApi* epicApi();
EosHandle epicPlatform();
EosHandle epicLoggedInAccount();

}  // namespace vesk
