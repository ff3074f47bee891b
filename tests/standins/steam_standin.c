/* A stand-in for "steam_api64.dll": the same exported C functions, following
 * the scenario file "steam_standin.txt" in the working folder and appending
 * every call with its arguments to "steam_journal.log" there. Callbacks are
 * delivered only inside SteamAPI_RunCallbacks, as the real library does.
 *
 * It reads the host's callback objects with the layout the real library
 * expects and writes none of the host's headers: a pointer at +0 to three
 * functions (call result, callback, data size), flags at +8 (bit 0
 * registered), the callback id at +12; a callback is run through entry 1.
 *
 * Scenario lines ("key value..."):
 *   init N                 result of SteamInternal_SteamAPI_Init (0 = started)
 *   logged_on_after N      BLoggedOn is false for the first N RunCallbacks calls
 *   steam_id N             the user's 64-bit id
 *   app_id N               GetAppID
 *   language NAME          GetCurrentGameLanguage
 *   stat KEY N             a statistic in the store
 *   achieved KEY           an achievement unlocked in the store
 *   fail_read KEY          GetStatInt32 / GetAchievement of KEY fail
 *   store_result 0|1       StoreStats' answer
 *   stored_callback N      after a StoreStats, callback 1102 with result N;
 *                          8 also reverts the store's statistics to the scenario
 *   received_callback R G U  at the first RunCallbacks, callback 1101 with
 *                          result R, game id + G and user id + U
 *   missing_interface V    FindOrCreateUserInterface(V) answers null
 *   web_ticket HEX         the ticket GetAuthTicketForWebApi delivers by
 *                          callback 168 at the next RunCallbacks
 *   web_ticket_result N    that callback's result (1 = OK)
 *   overlay_closed_at N    at the N-th RunCallbacks, callback 331 with the
 *                          overlay closed */
#include <windows.h>

#include <stdbool.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "journal.h"

#define API __declspec(dllexport)
/* Caps the stat, achievement and fail_read lists; scenario lines past the cap are ignored. */
#define MAX_ENTRIES 64
/* Registrations past this count still get their flag and id written, but are never delivered to. */
#define MAX_CALLBACKS 32

typedef struct {
    char key[64];
    int32_t value;
} Entry;

/* Scenario state, filled by loadScenario. The stats array is the live store that SetStatInt32
   changes, while scenarioStats keeps the values as first loaded so StoreStats can restore them. */
static struct {
    int32_t init;
    int32_t loggedOnAfter;
    uint64_t steamId;
    uint32_t appId;
    char language[32];
    Entry stats[MAX_ENTRIES], scenarioStats[MAX_ENTRIES];
    int statCount, scenarioStatCount;
    char achieved[MAX_ENTRIES][64];
    int achievedCount;
    char failRead[MAX_ENTRIES][64];
    int failReadCount;
    int32_t storeResult;
    int32_t storedCallback;  /* -1 none */
    int32_t receivedResult, receivedGameDelta, receivedUserDelta;
    bool receivedPending;
    char missing[8][64];
    int missingCount;
    /* 2560 ticket bytes plus the 12-byte header make the 2572-byte payload of callback 168. */
    uint8_t webTicket[2560];
    int32_t webTicketSize, webTicketResult;
    int overlayClosedAt[8], overlayCloses;
} sc;

/* Counts the Init calls that returned 0; SteamInternal_ContextInit compares each slot's counter
   against it. */
static uintptr_t restarts;
/* Number of SteamAPI_RunCallbacks calls so far; BLoggedOn and overlay_closed_at are measured
   against it. */
static int runCount;
static void* registered[MAX_CALLBACKS];
static int registeredCount;

/* A pending callback: its id and a zero-padded payload large enough for the biggest one, 2572
   bytes. */
typedef struct {
    int32_t id;
    uint8_t data[2576];
} Queued;
static Queued queue[16];
static int queued;

/* Defaults are set first, so they hold when the scenario file is absent. For each line the first
   pattern that matches wins. */
static void loadScenario(void) {
    sc.steamId = 76561198000000001ull;
    sc.appId = 0x7B123456;
    strcpy(sc.language, "english");
    sc.storeResult = 1;
    sc.storedCallback = -1;
    sc.webTicketResult = 1;
    sc.webTicketSize = 4;
    memcpy(sc.webTicket, "\x01\x02\xAB\xFF", 4);
    FILE* f = fopen("steam_standin.txt", "rb");
    if (!f) return;
    char line[256], a[64], b[64];
    long long n, m, o;
    while (fgets(line, sizeof line, f)) {
        /* Numbers are read as 64-bit and then truncated to the field's width. */
        if (sscanf(line, "init %lld", &n) == 1) sc.init = (int32_t)n;
        else if (sscanf(line, "logged_on_after %lld", &n) == 1) sc.loggedOnAfter = (int32_t)n;
        else if (sscanf(line, "steam_id %llu", (unsigned long long*)&sc.steamId) == 1) {}
        else if (sscanf(line, "app_id %lld", &n) == 1) sc.appId = (uint32_t)n;
        else if (sscanf(line, "language %31s", sc.language) == 1) {}
        else if (sscanf(line, "stat %63s %lld", a, &n) == 2 && sc.statCount < MAX_ENTRIES) {
            strcpy(sc.stats[sc.statCount].key, a);
            sc.stats[sc.statCount++].value = (int32_t)n;
        } else if (sscanf(line, "achieved %63s", a) == 1 && sc.achievedCount < MAX_ENTRIES) strcpy(sc.achieved[sc.achievedCount++], a);
        else if (sscanf(line, "fail_read %63s", a) == 1 && sc.failReadCount < MAX_ENTRIES) strcpy(sc.failRead[sc.failReadCount++], a);
        else if (sscanf(line, "store_result %lld", &n) == 1) sc.storeResult = (int32_t)n;
        else if (sscanf(line, "stored_callback %lld", &n) == 1) sc.storedCallback = (int32_t)n;
        else if (sscanf(line, "received_callback %lld %lld %lld", &n, &m, &o) == 3) {
            sc.receivedResult = (int32_t)n;
            sc.receivedGameDelta = (int32_t)m;
            sc.receivedUserDelta = (int32_t)o;
            /* Consumed by the first SteamAPI_RunCallbacks, so the callback is sent only once. */
            sc.receivedPending = true;
        } else if (sscanf(line, "missing_interface %63s", b) == 1 && sc.missingCount < 8) {
            strcpy(sc.missing[sc.missingCount++], b);
        } else if (!strncmp(line, "web_ticket ", 11)) {
            /* Resetting the size makes a later web_ticket line replace the ticket rather than
               extend it. Hex is read two digits at a time until the first non-hex text, so
               "0102abff" gives four bytes. */
            sc.webTicketSize = 0;
            unsigned byte;
            for (const char* p = line + 11; sc.webTicketSize < 2560 && sscanf(p, "%2x", &byte) == 1; p += 2)
                sc.webTicket[sc.webTicketSize++] = (uint8_t)byte;
        } else if (sscanf(line, "web_ticket_result %lld", &n) == 1) {
            sc.webTicketResult = (int32_t)n;
        } else if (sscanf(line, "overlay_closed_at %lld", &n) == 1 && sc.overlayCloses < 8) {
            sc.overlayClosedAt[sc.overlayCloses++] = (int)n;
        }
    }
    fclose(f);
    /* The snapshot is taken after every line is read, so it includes all scenario stats. */
    memcpy(sc.scenarioStats, sc.stats, sizeof sc.stats);
    sc.scenarioStatCount = sc.statCount;
}

BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID reserved) {
    (void)instance;
    (void)reserved;
    if (reason == DLL_PROCESS_ATTACH) {
        /* Set before the first journal call, because journal opens whatever journalFile names. */
        journalFile = "steam_journal.log";
        loadScenario();
        journal("loaded");
    }
    return TRUE;
}

/* Keeps the low 24 bits of the app id. For the default 0x7B123456 this gives 0x123456. */
static uint64_t gameId(void) { return sc.appId & 0xFFFFFF; }

/* Each slot is zeroed before the payload is copied in, so bytes past size read as 0. When 16
   callbacks are already pending, new ones are dropped. */
static void enqueue(int32_t id, const void* data, size_t size) {
    if (queued >= 16) return;
    queue[queued].id = id;
    memset(queue[queued].data, 0, sizeof queue[queued].data);
    memcpy(queue[queued].data, data, size);
    ++queued;
}

typedef void (*RunFn)(void* self, void* data);

/* Every registered object whose id matches and whose bit 0 is set receives the payload, so two
   objects with the same id are both called. */
static void deliver(int32_t id, void* data) {
    for (int i = 0; i < registeredCount; ++i) {
        uint8_t* obj = registered[i];
        int32_t objId;
        memcpy(&objId, obj + 12, 4);
        if (objId != id || !(obj[8] & 1)) continue;
        /* The object's first 8 bytes point to its function table, and entry 1 is the callback
           entry. */
        RunFn* table = *(RunFn**)obj;
        journal("deliver %d", id);
        table[1](obj, data);
    }
}

API int32_t SteamInternal_SteamAPI_Init(const char* versions, char* message) {
    char list[512] = "";
    /* versions is a run of NUL-terminated names ending at an empty one. For example, "A\0B\0\0" is
       journaled as "A,B". */
    for (const char* v = versions; v && *v; v += strlen(v) + 1) {
        if (list[0]) strcat(list, ",");
        strncat(list, v, sizeof list - strlen(list) - 2);
    }
    journal("SteamInternal_SteamAPI_Init %s message=%s", list, message ? "buffer" : "null");
    /* Only a result of 0 counts as a restart, which makes ContextInit run its init functions
       again. */
    if (sc.init == 0) ++restarts;
    return sc.init;
}

API void SteamAPI_RunCallbacks(void) {
    ++runCount;
    /* An overlay close fires at the RunCallbacks call whose number equals a scenario value, with a
       12-byte zero payload. */
    for (int i = 0; i < sc.overlayCloses; ++i) {
        if (sc.overlayClosedAt[i] != runCount) continue;
        uint8_t data[12] = {0};
        enqueue(331, data, sizeof data);
    }
    if (sc.receivedPending) {
        sc.receivedPending = false;
        uint8_t data[24] = {0};
        /* Payload layout: game id at +0, result at +8, user id at +16. Each adds its scenario
           delta. */
        uint64_t game = gameId() + sc.receivedGameDelta, user = sc.steamId + sc.receivedUserDelta;
        memcpy(data, &game, 8);
        memcpy(data + 8, &sc.receivedResult, 4);
        memcpy(data + 16, &user, 8);
        enqueue(1101, data, sizeof data);
    }
    /* The queue is copied and emptied before delivery. Callbacks queued from inside a delivered
       callback therefore wait for the next RunCallbacks and do not overwrite the entries being
       walked. */
    Queued now[16];
    int count = queued;
    memcpy(now, queue, sizeof now);
    queued = 0;
    for (int i = 0; i < count; ++i) deliver(now[i].id, now[i].data);
}

API void SteamAPI_RegisterCallback(void* callback, int32_t id) {
    typedef int32_t (*SizeFn)(void*);
    /* Entry 2 of the object's table returns its data size, which is only journaled. */
    SizeFn size = (*(SizeFn**)callback)[2];
    journal("SteamAPI_RegisterCallback %d size=%d", id, size(callback));
    uint8_t* obj = callback;
    /* The registered bit and the id are written into the host's object itself, where deliver and
       SteamAPI_UnregisterCallback read them. */
    obj[8] |= 1;
    memcpy(obj + 12, &id, 4);
    if (registeredCount < MAX_CALLBACKS) registered[registeredCount++] = callback;
}

API void SteamAPI_UnregisterCallback(void* callback) {
    uint8_t* obj = callback;
    int32_t id;
    memcpy(&id, obj + 12, 4);
    journal("SteamAPI_UnregisterCallback %d", id);
    obj[8] &= ~1;
    for (int i = 0; i < registeredCount; ++i)
        if (registered[i] == callback) registered[i--] = registered[--registeredCount];
}

API void SteamAPI_Shutdown(void) { journal("SteamAPI_Shutdown"); }
API int32_t SteamAPI_GetHSteamUser(void) { return 1; }

/* Each name's address in interfaces serves as that interface's handle, and nameOf maps a handle
   back to its name. */
static const char* const VERSIONS[] = {"SteamUtils010", "SteamUser023", "STEAMUSERSTATS_INTERFACE_VERSION013",
                                       "STEAMAPPS_INTERFACE_VERSION008", "SteamInput006", "SteamFriends017"};
static int interfaces[6];

API void* SteamInternal_FindOrCreateUserInterface(int32_t user, const char* version) {
    journal("SteamInternal_FindOrCreateUserInterface %d %s", user, version);
    /* The missing list is checked first so a scenario can hide an interface that would otherwise
       be found. */
    for (int i = 0; i < sc.missingCount; ++i)
        if (!strcmp(sc.missing[i], version)) return NULL;
    for (int i = 0; i < 6; ++i)
        if (!strcmp(VERSIONS[i], version)) return &interfaces[i];
    return NULL;
}

/* {init function, counter, interface}: init runs again after every restart. */
API void* SteamInternal_ContextInit(void* data) {
    void** slot = data;
    /* Example: after the first successful Init, restarts is 1, a zeroed slot differs, and the init
       function writes the interface into slot[2]. Later calls return that cached pointer until
       another successful Init raises restarts to 2. */
    if ((uintptr_t)slot[1] != restarts) {
        slot[1] = (void*)restarts;
        ((void (*)(void**))slot[0])(&slot[2]);
    }
    return &slot[2];
}

static const char* nameOf(void* self) {
    for (int i = 0; i < 6; ++i)
        if (self == &interfaces[i]) return VERSIONS[i];
    return "unknown";
}

static bool failsRead(const char* key) {
    for (int i = 0; i < sc.failReadCount; ++i)
        if (!strcmp(sc.failRead[i], key)) return true;
    return false;
}

static Entry* statEntry(const char* key, bool create) {
    for (int i = 0; i < sc.statCount; ++i)
        if (!strcmp(sc.stats[i].key, key)) return &sc.stats[i];
    /* Without create, or when the store is full, an unknown key yields NULL. A created entry
       starts at 0. */
    if (!create || sc.statCount >= MAX_ENTRIES) return NULL;
    strcpy(sc.stats[sc.statCount].key, key);
    sc.stats[sc.statCount].value = 0;
    return &sc.stats[sc.statCount++];
}

API uint32_t SteamAPI_ISteamUtils_GetAppID(void* self) {
    journal("GetAppID %s", nameOf(self));
    return sc.appId;
}

API bool SteamAPI_ISteamUser_BLoggedOn(void* self) {
    /* With logged_on_after 2, the answer is false until SteamAPI_RunCallbacks has been called
       three times. */
    bool on = runCount > sc.loggedOnAfter;
    journal("BLoggedOn %s -> %d", nameOf(self), on);
    return on;
}

API uint64_t SteamAPI_ISteamUser_GetSteamID(void* self) {
    journal("GetSteamID %s", nameOf(self));
    return sc.steamId;
}

API uint32_t SteamAPI_ISteamUser_GetAuthTicketForWebApi(void* self, const char* identity) {
    static uint32_t handles;
    /* Handles count up from 1 across all calls. Each call queues its own callback 168. */
    uint32_t handle = ++handles;
    journal("GetAuthTicketForWebApi %s %s -> %u", nameOf(self), identity, handle);
    uint8_t data[2572] = {0};
    /* Payload layout: handle at +0, result at +4, ticket size at +8, ticket bytes from +12. */
    memcpy(data, &handle, 4);
    memcpy(data + 4, &sc.webTicketResult, 4);
    memcpy(data + 8, &sc.webTicketSize, 4);
    memcpy(data + 12, sc.webTicket, (size_t)sc.webTicketSize);
    enqueue(168, data, sizeof data);
    return handle;
}

API bool SteamAPI_ISteamUserStats_GetStatInt32(void* self, const char* key, int32_t* value) {
    /* A fail_read key returns false and leaves *value untouched. An unknown key reads as 0 and
       succeeds. */
    bool ok = !failsRead(key);
    Entry* e = statEntry(key, false);
    if (ok) *value = e ? e->value : 0;
    journal("GetStatInt32 %s %s -> %d", nameOf(self), key, ok);
    return ok;
}

API bool SteamAPI_ISteamUserStats_SetStatInt32(void* self, const char* key, int32_t value) {
    journal("SetStatInt32 %s %s %d", nameOf(self), key, value);
    Entry* e = statEntry(key, true);
    if (e) e->value = value;
    /* Fails only when the key is new and the store already holds MAX_ENTRIES stats. */
    return e != NULL;
}

API bool SteamAPI_ISteamUserStats_GetAchievement(void* self, const char* key, bool* achieved) {
    bool ok = !failsRead(key);
    if (ok) {
        *achieved = false;
        /* A key counts as achieved if it appears anywhere in the list, whether loaded from the
           scenario or added by SetAchievement. */
        for (int i = 0; i < sc.achievedCount; ++i)
            if (!strcmp(sc.achieved[i], key)) *achieved = true;
    }
    journal("GetAchievement %s %s -> %d", nameOf(self), key, ok);
    return ok;
}

API bool SteamAPI_ISteamUserStats_SetAchievement(void* self, const char* key) {
    journal("SetAchievement %s %s", nameOf(self), key);
    /* Appends even when the key is already present, and reports success even when the list is
       full. */
    if (sc.achievedCount < MAX_ENTRIES) strcpy(sc.achieved[sc.achievedCount++], key);
    return true;
}

API bool SteamAPI_ISteamUserStats_StoreStats(void* self) {
    journal("StoreStats %s -> %d", nameOf(self), sc.storeResult);
    /* Callback 1102 is queued only when the store succeeds and stored_callback is set. Its payload
       is the game id at +0 and the result at +8. */
    if (sc.storeResult && sc.storedCallback >= 0) {
        uint8_t data[16] = {0};
        uint64_t game = gameId();
        memcpy(data, &game, 8);
        memcpy(data + 8, &sc.storedCallback, 4);
        enqueue(1102, data, sizeof data);
        if (sc.storedCallback == 8) {
            /* Reverts only the statistics; achievements added since loading stay. */
            memcpy(sc.stats, sc.scenarioStats, sizeof sc.stats);
            sc.statCount = sc.scenarioStatCount;
        }
    }
    return sc.storeResult != 0;
}

API bool SteamAPI_ISteamUserStats_ResetAllStats(void* self, bool achievementsToo) {
    /* Only journaled; statistics and achievements are left unchanged. */
    journal("ResetAllStats %s %d", nameOf(self), achievementsToo);
    return true;
}

API const char* SteamAPI_ISteamApps_GetCurrentGameLanguage(void* self) {
    journal("GetCurrentGameLanguage %s", nameOf(self));
    /* The returned pointer refers to the scenario's own buffer, which stays valid for the life of
       the process. */
    return sc.language;
}

API bool SteamAPI_ISteamInput_Init(void* self, bool explicitlyCallRunFrame) {
    journal("SteamInput_Init %s %d", nameOf(self), explicitlyCallRunFrame);
    return true;
}

API bool SteamAPI_ISteamInput_Shutdown(void* self) {
    journal("SteamInput_Shutdown %s", nameOf(self));
    return true;
}

API uint64_t SteamAPI_ISteamInput_GetControllerForGamepadIndex(void* self, int32_t index) {
    journal("GetControllerForGamepadIndex %s %d", nameOf(self), index);
    /* Always returns controller 0, whatever index is asked for. */
    return 0;
}

API int32_t SteamAPI_ISteamInput_GetInputTypeForHandle(void* self, uint64_t handle) {
    journal("GetInputTypeForHandle %s %llu", nameOf(self), (unsigned long long)handle);
    return 0;
}

API void SteamAPI_ISteamFriends_ActivateGameOverlayToWebPage(void* self, const char* url, int32_t mode) {
    /* Only journaled; no overlay callback follows from this call. */
    journal("ActivateGameOverlayToWebPage %s %s %d", nameOf(self), url, mode);
}
