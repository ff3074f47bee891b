/* A stand-in for "EOSSDK-Win64-Shipping.dll": the same exported C functions,
 * following the scenario file "eos_standin.txt" in the working folder and
 * appending every call with its arguments to "eos_journal.log" there.
 * Completions and notifications run only inside EOS_Platform_Tick.
 *
 * Option records are read by raw offsets written out from the SDK's record
 * layouts (x64), never through the host's header.
 *
 * Scenario lines ("key value"):
 *   initialize N      EOS_Initialize's result
 *   no_platform       EOS_Platform_Create answers null
 *   auth_login N      result of the auth login completion
 *   auth_silent       the auth login never completes
 *   copy_token N      result of EOS_Auth_CopyUserAuthToken / CopyIdToken
 *   connect_login N   result of the connect login completion (3: no product user)
 *   create_user N     result of the create-user completion
 *   account TEXT      the Epic account id as text
 *   jwt TEXT          the JSON Web Token of the ID token
 *   overlay T V X     at the T-th tick, the display-settings notification
 *                     with visible V and exclusive input X
 *   expire T          at the T-th tick, the connect auth-expiration
 *                     notification for the current product user
 * Each connect login hands out a new product user ("user1", "user2", ...). */
#include <windows.h>

#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "journal.h"

#define API __declspec(dllexport)

#define MAX_EVENTS 8

static struct {
    int32_t initialize, authLogin, copyToken, connectLogin, createUser;
    int noPlatform, authSilent;
    char account[64];
    char jwt[128];
    int overlayTick[MAX_EVENTS], overlayVisible[MAX_EVENTS], overlayExclusive[MAX_EVENTS], overlays;
    int expireTick[MAX_EVENTS], expiries;
} sc;

static void loadScenario(void) {
    strcpy(sc.account, "0123456789abcdef0123456789abcdef");
    strcpy(sc.jwt, "id.token.jwt");
    FILE* f = fopen("eos_standin.txt", "rb");
    if (!f) return;
    char line[256];
    int n;
    while (fgets(line, sizeof line, f)) {
        if (sscanf(line, "initialize %d", &n) == 1) sc.initialize = n;
        else if (!strncmp(line, "no_platform", 11)) sc.noPlatform = 1;
        else if (!strncmp(line, "auth_silent", 11)) sc.authSilent = 1;
        else if (sscanf(line, "auth_login %d", &n) == 1) sc.authLogin = n;
        else if (sscanf(line, "copy_token %d", &n) == 1) sc.copyToken = n;
        else if (sscanf(line, "connect_login %d", &n) == 1) sc.connectLogin = n;
        else if (sscanf(line, "create_user %d", &n) == 1) sc.createUser = n;
        else if (sscanf(line, "jwt %127s", sc.jwt) == 1) {}
        else if (sc.overlays < MAX_EVENTS && sscanf(line, "overlay %d %d %d", &sc.overlayTick[sc.overlays],
                                                    &sc.overlayVisible[sc.overlays], &sc.overlayExclusive[sc.overlays]) == 3)
            ++sc.overlays;
        else if (sc.expiries < MAX_EVENTS && sscanf(line, "expire %d", &sc.expireTick[sc.expiries]) == 1) ++sc.expiries;
        else sscanf(line, "account %63s", sc.account);
    }
    fclose(f);
}

BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID reserved) {
    (void)instance;
    (void)reserved;
    if (reason == DLL_PROCESS_ATTACH) {
        journalFile = "eos_journal.log";
        loadScenario();
        journal("loaded");
    }
    return TRUE;
}

/* Handles are addresses of these. */
static int platform, authIf, connectIf, uiIf, achievementsIf, epicAccount, continuance;
static int productUsers[16], productUserCount;
static int ticks;
static void* overlayFn;
static void* expireFn;

static void* currentUser(void) { return productUserCount ? &productUsers[productUserCount] : NULL; }

static void* newUser(void) {
    if (productUserCount < 15) ++productUserCount;
    return &productUsers[productUserCount];
}

/* "user N" for a product user handed out, else "other". */
static const char* userName(const void* p) {
    static char name[16];
    for (int i = 1; i <= productUserCount; ++i)
        if (p == &productUsers[i]) {
            sprintf(name, "user%d", i);
            return name;
        }
    return "other";
}

/* A completion waiting for the next tick: the function and its info record. */
typedef void (*InfoFn)(const void* info);
static struct {
    InfoFn fn;
    uint8_t info[32];
} pending[16];
static int pendingCount;

static void later(void* fn, const void* info, size_t size) {
    if (pendingCount >= 16 || !fn) return;
    pending[pendingCount].fn = (InfoFn)fn;
    memcpy(pending[pendingCount].info, info, size);
    ++pendingCount;
}

static const char* text(const uint8_t* record, int offset) {
    const char* p;
    memcpy(&p, record + offset, 8);
    return p ? p : "(null)";
}

static int32_t i32(const uint8_t* record, int offset) {
    int32_t v;
    memcpy(&v, record + offset, 4);
    return v;
}

static const uint8_t* ptr(const uint8_t* record, int offset) {
    const uint8_t* p;
    memcpy(&p, record + offset, 8);
    return p;
}

/* A completion record: result at 0, client data at 8, a handle at 16, a second one at 24. */
static void complete(void* fn, int32_t result, void* clientData, void* first, void* second) {
    uint8_t info[32] = {0};
    memcpy(info, &result, 4);
    memcpy(info + 8, &clientData, 8);
    memcpy(info + 16, &first, 8);
    memcpy(info + 24, &second, 8);
    later(fn, info, sizeof info);
}

API int32_t EOS_Initialize(const uint8_t* o) {
    journal("EOS_Initialize version=%d product=%s productVersion=%s", i32(o, 0), text(o, 32), text(o, 40));
    return sc.initialize;
}

API int32_t EOS_Shutdown(void) {
    journal("EOS_Shutdown");
    return 0;
}

API void* EOS_Platform_Create(const uint8_t* o) {
    uint64_t flags;
    memcpy(&flags, o + 88, 8);
    journal("EOS_Platform_Create version=%d product=%s sandbox=%s client=%s server=%d deployment=%s flags=0x%llx",
            i32(o, 0), text(o, 16), text(o, 24), text(o, 32), i32(o, 48), text(o, 80), (unsigned long long)flags);
    return sc.noPlatform ? NULL : &platform;
}

API void EOS_Platform_Tick(void* h) {
    journal("EOS_Platform_Tick%s", h == &platform ? "" : " bad-handle");
    ++ticks;
    for (int i = 0; i < sc.overlays; ++i) {
        if (sc.overlayTick[i] != ticks || !overlayFn) continue;
        uint8_t info[16] = {0};
        memcpy(info + 8, &sc.overlayVisible[i], 4);
        memcpy(info + 12, &sc.overlayExclusive[i], 4);
        later(overlayFn, info, sizeof info);
    }
    for (int i = 0; i < sc.expiries; ++i) {
        if (sc.expireTick[i] != ticks || !expireFn) continue;
        uint8_t info[16] = {0};
        void* user = currentUser();
        memcpy(info + 8, &user, 8);
        later(expireFn, info, sizeof info);
    }
    int count = pendingCount;
    pendingCount = 0;
    for (int i = 0; i < count; ++i) pending[i].fn(pending[i].info);
}

API void EOS_Platform_Release(void* h) { journal("EOS_Platform_Release%s", h == &platform ? "" : " bad-handle"); }
API void* EOS_Platform_GetAuthInterface(void* h) { (void)h; return &authIf; }
API void* EOS_Platform_GetConnectInterface(void* h) { (void)h; return &connectIf; }
API void* EOS_Platform_GetUIInterface(void* h) { (void)h; return &uiIf; }
API void* EOS_Platform_GetAchievementsInterface(void* h) { (void)h; return &achievementsIf; }

API uint64_t EOS_UI_AddNotifyDisplaySettingsUpdated(void* ui, const uint8_t* o, void* clientData, void* fn) {
    (void)clientData;
    overlayFn = fn;
    journal("EOS_UI_AddNotifyDisplaySettingsUpdated%s version=%d", ui == &uiIf ? "" : " bad-handle", i32(o, 0));
    return 11;
}

API void EOS_UI_RemoveNotifyDisplaySettingsUpdated(void* ui, uint64_t id) {
    journal("EOS_UI_RemoveNotifyDisplaySettingsUpdated%s %llu", ui == &uiIf ? "" : " bad-handle",
            (unsigned long long)id);
}

API void EOS_Auth_Login(void* auth, const uint8_t* o, void* clientData, void* fn) {
    const uint8_t* c = ptr(o, 8);
    journal("EOS_Auth_Login%s version=%d credentials=%d id=%s token=%s type=%d", auth == &authIf ? "" : " bad-handle",
            i32(o, 0), c ? i32(c, 0) : -1, c ? text(c, 8) : "-", c ? text(c, 16) : "-", c ? i32(c, 24) : -1);
    if (!sc.authSilent) complete(fn, sc.authLogin, clientData, sc.authLogin ? NULL : &epicAccount, NULL);
}

/* Token records: version, app, client id, account id, access token. */
static uint8_t userToken[40];
static uint8_t idToken[24];

API int32_t EOS_Auth_CopyUserAuthToken(void* auth, const uint8_t* o, void* account, void** out) {
    journal("EOS_Auth_CopyUserAuthToken%s version=%d account=%s", auth == &authIf ? "" : " bad-handle", i32(o, 0),
            account == &epicAccount ? "epic" : "other");
    if (sc.copyToken) return sc.copyToken;
    static const char* access = "access-token";
    memcpy(userToken + 32, &access, 8);
    *out = userToken;
    return 0;
}

API void EOS_Auth_Token_Release(void* token) { journal("EOS_Auth_Token_Release%s", token == userToken ? "" : " bad"); }

API int32_t EOS_Auth_CopyIdToken(void* auth, const uint8_t* o, void** out) {
    journal("EOS_Auth_CopyIdToken%s version=%d account=%s", auth == &authIf ? "" : " bad-handle", i32(o, 0),
            ptr(o, 8) == (const uint8_t*)&epicAccount ? "epic" : "other");
    if (sc.copyToken) return sc.copyToken;
    const char* jwt = sc.jwt;
    memcpy(idToken + 16, &jwt, 8);
    *out = idToken;
    return 0;
}

API void EOS_Auth_IdToken_Release(void* token) { journal("EOS_Auth_IdToken_Release%s", token == idToken ? "" : " bad"); }

API void EOS_Connect_Login(void* connect, const uint8_t* o, void* clientData, void* fn) {
    const uint8_t* c = ptr(o, 8);
    journal("EOS_Connect_Login%s version=%d credentials=%d token=%s type=%d", connect == &connectIf ? "" : " bad-handle",
            i32(o, 0), c ? i32(c, 0) : -1, c ? text(c, 8) : "-", c ? i32(c, 16) : -1);
    complete(fn, sc.connectLogin, clientData, sc.connectLogin ? NULL : newUser(),
             sc.connectLogin == 3 ? &continuance : NULL);
}

API void EOS_Connect_CreateUser(void* connect, const uint8_t* o, void* clientData, void* fn) {
    journal("EOS_Connect_CreateUser%s version=%d continuance=%s", connect == &connectIf ? "" : " bad-handle",
            i32(o, 0), ptr(o, 8) == (const uint8_t*)&continuance ? "ok" : "other");
    complete(fn, sc.createUser, clientData, sc.createUser ? NULL : newUser(), NULL);
}

API uint64_t EOS_Connect_AddNotifyAuthExpiration(void* connect, const uint8_t* o, void* clientData, void* fn) {
    (void)clientData;
    expireFn = fn;
    journal("EOS_Connect_AddNotifyAuthExpiration%s version=%d", connect == &connectIf ? "" : " bad-handle", i32(o, 0));
    return 22;
}

API void EOS_Connect_RemoveNotifyAuthExpiration(void* connect, uint64_t id) {
    journal("EOS_Connect_RemoveNotifyAuthExpiration%s %llu", connect == &connectIf ? "" : " bad-handle",
            (unsigned long long)id);
}

API void EOS_Achievements_UnlockAchievements(void* achievements, const uint8_t* o, void* clientData, void* fn) {
    const char** ids;
    memcpy(&ids, o + 16, 8);
    uint32_t count;
    memcpy(&count, o + 24, 4);
    journal("EOS_Achievements_UnlockAchievements%s version=%d user=%s count=%u first=%s",
            achievements == &achievementsIf ? "" : " bad-handle", i32(o, 0), userName(ptr(o, 8)), count,
            count && ids ? ids[0] : "-");
    complete(fn, 0, clientData, (void*)ptr(o, 8), NULL);
}

API int32_t EOS_EpicAccountId_ToString(void* account, char* buffer, int32_t* length) {
    journal("EOS_EpicAccountId_ToString %s length=%d", account == &epicAccount ? "epic" : "other", *length);
    int32_t need = (int32_t)strlen(sc.account) + 1;
    if (*length < need) {
        *length = need;
        return 10; /* buffer too small */
    }
    memcpy(buffer, sc.account, need);
    *length = need;
    return 0;
}
