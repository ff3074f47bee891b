/*
 * Implements the scripted Steamworks library as free functions in the fakeSteamApi table, all
 * reading and writing the FakeSteam that fakeSteam points at. Interfaces are pointers into the
 * VERSIONS table, so nameOf() reads an interface back as its version name. Callbacks reach the
 * code only from runCallbacks, which hands each queued payload to every registered callback with a
 * matching id. Each Init bumps a restart counter that contextInit compares with a slot's own
 * counter, so a slot runs its init once per Init.
 */
#include "fake_steam.h"

using namespace vesk;

FakeSteam* fakeSteam = nullptr;

namespace {

// Interfaces are the addresses of their version names in this table.
const char* const VERSIONS[] = {STEAM_UTILS_VERSION, STEAM_USER_VERSION, STEAM_USER_STATS_VERSION,
                                STEAM_APPS_VERSION,  STEAM_INPUT_VERSION, STEAM_FRIENDS_VERSION};
// Counts Init calls; contextInit reinitialises a slot whenever its counter differs from this.
uintptr_t restarts = 0;

void log(const std::string& line) { fakeSteam->journal.push_back(line); }

// The versions argument is a run of NUL-terminated names ended by an empty name. The loop steps
// past each name and its terminator and joins the names with commas, so two names A and B journal
// as "Init A,B". A nonzero scripted initResult models a failed start.
int32_t init(const char* versions, char*) {
    std::string list;
    for (const char* v = versions; *v; v += std::string(v).size() + 1) list += (list.empty() ? "" : ",") + std::string(v);
    log("Init " + list);
    ++restarts;
    return fakeSteam->initResult;
}

void runCallbacks() {
    // The queue is moved out before delivery, so anything queued by a callback waits for the next
    // run; clear() puts the moved-from vector in a known empty state.
    auto queued = std::move(fakeSteam->queued);
    fakeSteam->queued.clear();
    // Each payload goes to every registered callback whose id matches and whose flag is still set,
    // in registration order.
    for (auto& [id, data] : queued)
        for (SteamCallback* cb : fakeSteam->registered)
            if (cb->callbackId == id && (cb->flags & STEAM_CALLBACK_REGISTERED)) cb->table->run(cb, data.data());
}

void registerCallback(SteamCallback* cb, int32_t id) {
    // The journal shows the size the callback reports, so tests can check the payload size it was
    // built for.
    log("Register " + std::to_string(id) + " size " + std::to_string(cb->table->callbackSize(cb)));
    cb->flags |= STEAM_CALLBACK_REGISTERED;
    cb->callbackId = id;
    // Flag and id are set before the callback joins the list that runCallbacks walks.
    fakeSteam->registered.push_back(cb);
}

void unregisterCallback(SteamCallback* cb) {
    log("Unregister " + std::to_string(cb->callbackId));
    cb->flags &= ~STEAM_CALLBACK_REGISTERED;
    // Removes every occurrence of cb, so later runs never reach it.
    std::erase(fakeSteam->registered, cb);
}

void shutdown() { log("Shutdown"); }
int32_t hSteamUser() { return 1; }

void* findInterface(int32_t, const char* version) {
    // A version named in missingInterfaces answers null. Any other known version answers the
    // address of its table entry, the same on every call; an unknown one answers null.
    if (fakeSteam->missingInterfaces.count(version)) return nullptr;
    for (const char* const& v : VERSIONS)
        if (std::string(v) == version) return const_cast<char**>(&v);
    return nullptr;
}

void* contextInit(SteamContextSlot* slot) {
    // A slot's counter that lags the restart count triggers its init and catches up; the slot's
    // interface field is returned either way.
    if (slot->counter != restarts) {
        slot->counter = restarts;
        slot->init(&slot->iface);
    }
    return &slot->iface;
}

// Only valid for pointers from findInterface, which point at a char pointer in VERSIONS.
std::string nameOf(void* iface) { return *static_cast<const char* const*>(iface); }

uint32_t getAppId(void*) { return fakeSteam->appId; }
bool loggedOn(void*) { return fakeSteam->loggedOn; }
uint64_t steamId(void*) { return fakeSteam->steamId; }
uint32_t webTicket(void*, const char* identity) {
    log(std::string("GetAuthTicketForWebApi ") + identity);
    return fakeSteam->webTicket;
}

bool getStat(void*, const char* name, int32_t* value) {
    log(std::string("GetStat ") + name);
    // A key in failingReads fails without writing *value; any other key answers the store's value,
    // and an unknown key reads as 0 through operator[].
    if (fakeSteam->failingReads.count(name)) return false;
    *value = fakeSteam->storeStats[name];
    return true;
}

bool setStat(void*, const char* name, int32_t value) {
    log(std::string("SetStat ") + name + " " + std::to_string(value));
    fakeSteam->storeStats[name] = value;
    return true;
}

bool getAchievement(void*, const char* name, bool* achieved) {
    log(std::string("GetAchievement ") + name);
    if (fakeSteam->failingReads.count(name)) return false;
    *achieved = fakeSteam->achievements[name];
    return true;
}

bool setAchievement(void*, const char* name) {
    log(std::string("SetAchievement ") + name);
    fakeSteam->achievements[name] = true;
    return true;
}

bool storeStats(void*) {
    log("StoreStats");
    // Values written by setStat are already in the map whatever this returns.
    return fakeSteam->storeSucceeds;
}

// Only journals; the stored achievements and statistics are left as they are.
bool resetAllStats(void*, bool achievementsToo) {
    log(std::string("ResetAllStats ") + (achievementsToo ? "1" : "0"));
    return true;
}

const char* language(void*) { return fakeSteam->language; }

bool inputInit(void* input, bool explicitFrames) {
    log("InputInit " + nameOf(input) + (explicitFrames ? " 1" : " 0"));
    return true;
}

bool inputShutdown(void*) {
    log("InputShutdown");
    return true;
}

// Only controller index 2 has a handle, and only that handle has a type; every other index answers
// 0.
uint64_t controllerFor(void*, int32_t index) { return index == 2 ? 0x55 : 0; }
int32_t inputType(void*, uint64_t handle) { return handle == 0x55 ? STEAM_INPUT_TYPE_PS5 : -1; }
void overlayToWebPage(void* friends, const char* url, int32_t mode) {
    log("OverlayToWebPage " + nameOf(friends) + " " + url + " " + std::to_string(mode));
}

}  // namespace

// Positional, so the order must follow the member order of SteamApi.
const SteamApi fakeSteamApi = {
    init,          runCallbacks, registerCallback, unregisterCallback, shutdown,       hSteamUser,
    findInterface, contextInit,  getAppId,         loggedOn,           steamId,        webTicket,
    getStat,       setStat,      getAchievement,   setAchievement,     storeStats,     resetAllStats,
    language,      inputInit,    inputShutdown,    controllerFor,      inputType,      overlayToWebPage,
};
