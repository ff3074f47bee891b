// Store platforms and the online object as WinMain drives them.
#pragma once

#include "host/command_line.h"

namespace vesk {

// Start-up step 5: achievements go to the do-nothing object until a store starts.
void startAchievements();
// True when Steam came up.
bool initSteam();
// True when the Epic platform exists (the login may still have failed).
bool startEpic(const CommandLine& cmd);
// Start-up step 12.
void startOnlineObject(bool steamEnabled, bool egsEnabled);

void shutdownOnlineObject();
void shutdownSteam();
void shutdownEpic();

}  // namespace vesk
