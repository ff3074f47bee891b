// The Steamworks calls the host makes, as one table of the library's exported
// C functions (its flat interface), bound at run time from "steam_api64.dll".
// The library's C++ interface objects are never called directly: their vtable
// layout is the one of the compiler the library was built with, not ours.
// Every record and constant here is written from the library's documented
// flat interface.
#pragma once

#include <cstddef>
#include <cstdint>

namespace vesk {

// Callback object as the library sees it (its CCallbackBase, built with the
// MSVC object layout):
//   +0  pointer to a table of three functions, in this order (MSVC places
//       overloads of one name in reverse order of declaration):
//         [0] run(self, data, ioFailure, apiCall)  (call results; not used here)
//         [1] run(self, data)                      (callbacks)
//         [2] callbackSize(self) -> int32          (size of the callback data)
//   +8  uint8 flags: bit 0 registered (set and cleared by the library),
//       bit 1 game server
//   +12 int32 callback id (written by the library on registration)
// The library never looks past these 16 bytes; the rest is ours. With one
// calling convention on x64 Windows, `self` arrives first (rcx) in both.
struct SteamCallback;
struct SteamCallbackTable {
    void (*runCallResult)(SteamCallback* self, void* data, bool ioFailure, uint64_t apiCall);
    void (*run)(SteamCallback* self, void* data);
    int32_t (*callbackSize)(SteamCallback* self);
};
struct SteamCallback {
    const SteamCallbackTable* table;
    uint8_t flags;
    int32_t callbackId;
    // Ours: the handler, the object it belongs to and the data size.
    void (*handler)(void* owner, const void* data);
    void* owner;
    int32_t dataSize;
};
static_assert(sizeof(void*) != 8 || offsetof(SteamCallback, flags) == 8);
static_assert(sizeof(void*) != 8 || offsetof(SteamCallback, callbackId) == 12);

constexpr uint8_t STEAM_CALLBACK_REGISTERED = 0x01;

// Callback ids and the data they carry (8-byte packing on 64-bit Windows).
constexpr int32_t STEAM_USER_STATS_RECEIVED = 1101;
constexpr int32_t STEAM_USER_STATS_STORED = 1102;
constexpr int32_t STEAM_USER_ACHIEVEMENT_STORED = 1103;
constexpr int32_t STEAM_AUTH_SESSION_TICKET_RESPONSE = 163;
constexpr int32_t STEAM_TICKET_FOR_WEB_API_RESPONSE = 168;
constexpr int32_t STEAM_GAME_OVERLAY_ACTIVATED = 331;

constexpr int32_t STEAM_RESULT_OK = 1;
constexpr int32_t STEAM_RESULT_INVALID_PARAM = 8;  // values rejected, store reverted to its own

struct SteamUserStatsReceived {
    uint64_t gameId;
    int32_t result;
    uint64_t steamId;  // the user whose statistics arrived
};
static_assert(sizeof(SteamUserStatsReceived) == 24);

struct SteamUserStatsStored {
    uint64_t gameId;
    int32_t result;
};
static_assert(sizeof(SteamUserStatsStored) == 16);

struct SteamUserAchievementStored {
    uint64_t gameId;
    bool groupAchievement;
    char achievementName[128];
    uint32_t currentProgress;
    uint32_t maxProgress;
};
static_assert(sizeof(SteamUserAchievementStored) == 152);

struct SteamAuthSessionTicketResponse {
    uint32_t authTicket;
    int32_t result;
};

constexpr int32_t STEAM_WEB_API_TICKET_MAX = 2560;
struct SteamTicketForWebApiResponse {
    uint32_t authTicket;
    int32_t result;
    int32_t ticketSize;
    uint8_t ticket[STEAM_WEB_API_TICKET_MAX];
};

struct SteamGameOverlayActivated {
    uint8_t active;  // 0 when the overlay closed
    bool userInitiated;
    uint32_t appId;
    uint32_t overlayPid;
};

// Interface version names the host asks for; the same list, each entry
// NUL-terminated and the whole list ending in an empty entry, goes to init.
constexpr const char* STEAM_UTILS_VERSION = "SteamUtils010";
constexpr const char* STEAM_USER_VERSION = "SteamUser023";
constexpr const char* STEAM_USER_STATS_VERSION = "STEAMUSERSTATS_INTERFACE_VERSION013";
constexpr const char* STEAM_APPS_VERSION = "STEAMAPPS_INTERFACE_VERSION008";
constexpr const char* STEAM_INPUT_VERSION = "SteamInput006";
constexpr const char* STEAM_FRIENDS_VERSION = "SteamFriends017";
constexpr char STEAM_INTERFACE_VERSIONS[] =
    "SteamUtils010\0SteamUser023\0STEAMUSERSTATS_INTERFACE_VERSION013\0STEAMAPPS_INTERFACE_VERSION008\0"
    "SteamInput006\0SteamFriends017\0";

constexpr int32_t STEAM_INIT_OK = 0;

// Steam Input controller types the input code tells apart.
constexpr int32_t STEAM_INPUT_TYPE_PS4 = 5;
constexpr int32_t STEAM_INPUT_TYPE_SWITCH_PRO = 10;
constexpr int32_t STEAM_INPUT_TYPE_PS3 = 12;
constexpr int32_t STEAM_INPUT_TYPE_PS5 = 13;

constexpr int32_t STEAM_OVERLAY_WEB_PAGE_DEFAULT = 0;

// The library's per-interface cache, handed to SteamInternal_ContextInit:
// {init function, counter, interface}. The library calls init(&interface)
// whenever it has (re)started since the counter was taken, and returns the
// address of the interface slot.
struct SteamContextSlot {
    void (*init)(void** iface);
    uintptr_t counter;
    void* iface;
};

// The exported functions, by their exported names.
struct SteamApi {
    int32_t (*SteamInternal_SteamAPI_Init)(const char* interfaceVersions, char* errorMessage);
    void (*SteamAPI_RunCallbacks)();
    void (*SteamAPI_RegisterCallback)(SteamCallback* callback, int32_t id);
    void (*SteamAPI_UnregisterCallback)(SteamCallback* callback);
    void (*SteamAPI_Shutdown)();
    int32_t (*SteamAPI_GetHSteamUser)();
    void* (*SteamInternal_FindOrCreateUserInterface)(int32_t user, const char* version);
    void* (*SteamInternal_ContextInit)(SteamContextSlot* slot);

    uint32_t (*SteamAPI_ISteamUtils_GetAppID)(void* utils);
    bool (*SteamAPI_ISteamUser_BLoggedOn)(void* user);
    uint64_t (*SteamAPI_ISteamUser_GetSteamID)(void* user);
    uint32_t (*SteamAPI_ISteamUser_GetAuthTicketForWebApi)(void* user, const char* identity);
    bool (*SteamAPI_ISteamUserStats_GetStatInt32)(void* stats, const char* name, int32_t* value);
    bool (*SteamAPI_ISteamUserStats_SetStatInt32)(void* stats, const char* name, int32_t value);
    bool (*SteamAPI_ISteamUserStats_GetAchievement)(void* stats, const char* name, bool* achieved);
    bool (*SteamAPI_ISteamUserStats_SetAchievement)(void* stats, const char* name);
    bool (*SteamAPI_ISteamUserStats_StoreStats)(void* stats);
    bool (*SteamAPI_ISteamUserStats_ResetAllStats)(void* stats, bool achievementsToo);
    const char* (*SteamAPI_ISteamApps_GetCurrentGameLanguage)(void* apps);
    bool (*SteamAPI_ISteamInput_Init)(void* input, bool explicitlyCallRunFrame);
    bool (*SteamAPI_ISteamInput_Shutdown)(void* input);
    uint64_t (*SteamAPI_ISteamInput_GetControllerForGamepadIndex)(void* input, int32_t index);
    int32_t (*SteamAPI_ISteamInput_GetInputTypeForHandle)(void* input, uint64_t handle);
    void (*SteamAPI_ISteamFriends_ActivateGameOverlayToWebPage)(void* friends, const char* url, int32_t mode);
};

// Binds the table from "steam_api64.dll" on first use; null when the file is
// missing, is no loadable library or lacks a function.
const SteamApi* loadSteamApi();

}  // namespace vesk
