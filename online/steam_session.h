// Steam for one run: start-up with the achievements object, shutdown, and
// what the rest of the host asks of Steam while it runs.
#pragma once

#include "host/clock.h"
#include "online/steam_api.h"

namespace vesk {

struct HostContext;
class SteamAchievementsHelper;

// The one achievements object; null when Steam does not run.
extern SteamAchievementsHelper* steamAchievements;

// Starts the API and Steam Input and installs the achievements object, which
// times its re-reads on `clock`. False when the API does not start.
bool startSteam(const SteamApi& api, HostContext& c, const ClockSource& clock);
// Steam Input down, callbacks unregistered, object freed, API shut down;
// nothing when no object was made.
void stopSteam();
// The library while Steam runs, else null.
const SteamApi* runningSteamApi();

}  // namespace vesk
