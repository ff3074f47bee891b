#include "online/store_startup.h"
#include "online/store_identity.h"

namespace vesk {

// No store library is bound yet: every platform reports that it did not start.
void startAchievements() {}
bool initSteam() { return false; }
bool startEpic(const CommandLine&) { return false; }
void startOnlineObject(bool, bool) {}
void shutdownOnlineObject() {}
void shutdownSteam() {}
void shutdownEpic() {}

bool steamAccountId(uint64_t&) { return false; }
bool epicAccountId(std::string&) { return false; }
bool steamGameLanguage(std::string&) { return false; }
bool steamRunning() { return false; }
bool steamInputType(int32_t, int32_t&) { return false; }

}  // namespace vesk
