/* A stand-in for the online service's three libraries, built from this one
 * source as "libHttpClient.Win32.dll" (PART_HTTP), "PlayFabCore.Win32.dll"
 * (PART_CORE) and "PlayFabServices.Win32.dll" (PART_SERVICES), each with its
 * share of the exported C functions. It follows the scenario file
 * "playfab_standin.txt" in the working folder and appends every call to
 * "playfab_journal.log" there. Asynchronous calls complete at once unless
 * the scenario says otherwise.
 *
 * Records are read by raw offsets written out from the SDK's layouts (x64),
 * never through the host's header: the request's ticket at +40, the OpenID
 * request's connection id at +0 and ID token at +32; an asynchronous-call
 * block is 56 bytes.
 *
 * Scenario lines ("key value"):
 *   login_start N     result of the login ...Async calls
 *   login_result N    result of the login ...GetResult calls
 *   never_answer      no call ever completes: a status query without
 *                     waiting answers E_PENDING, one that waits never returns */
#include <windows.h>

#include <stdbool.h>
#include <stdint.h>
#include <stdio.h>
#include <string.h>

#include "journal.h"

#define API __declspec(dllexport)

static struct {
    int32_t loginStart, loginResult;
    int neverAnswer;
} sc;

static void loadScenario(void) {
    FILE* f = fopen("playfab_standin.txt", "rb");
    if (!f) return;
    char line[256];
    int n;
    while (fgets(line, sizeof line, f)) {
        if (sscanf(line, "login_start %i", &n) == 1) sc.loginStart = n;
        else if (sscanf(line, "login_result %i", &n) == 1) sc.loginResult = n;
        else if (!strncmp(line, "never_answer", 12)) sc.neverAnswer = 1;
    }
    fclose(f);
}

BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID reserved) {
    (void)instance;
    (void)reserved;
    if (reason == DLL_PROCESS_ATTACH) {
        journalFile = "playfab_journal.log";
        loadScenario();
    }
    return TRUE;
}

/* Handles: the service configuration and numbered entities, as values any
 * of the three libraries can name. */
#define CONFIG_HANDLE ((void*)(uintptr_t)0xC0F1)
#define ENTITY_BASE 0xE000u

__attribute__((unused)) static const char* handleName(const void* h) {
    static char name[32];
    uintptr_t v = (uintptr_t)h;
    if (!h) return "null";
    if (h == CONFIG_HANDLE) return "config";
    if (v > ENTITY_BASE && v < ENTITY_BASE + 100) {
        sprintf(name, "entity%u", (unsigned)(v - ENTITY_BASE));
        return name;
    }
    return "other";
}

__attribute__((unused)) static const char* text(const uint8_t* record, int offset) {
    const char* p;
    memcpy(&p, record + offset, 8);
    return p ? p : "(null)";
}

__attribute__((unused)) static const char* blockState(const uint8_t* block) {
    for (int i = 0; i < 56; ++i)
        if (block[i]) return "dirty-block";
    return "block";
}

#ifdef PART_HTTP
API void HCTraceSetTraceToDebugger(bool on) { journal("HCTraceSetTraceToDebugger %d", on); }

API int32_t XAsyncGetStatus(void* block, bool wait) {
    (void)block;
    journal("XAsyncGetStatus %s", wait ? "wait" : "poll");
    if (!sc.neverAnswer) return 0;
    if (wait) Sleep(INFINITE);
    return (int32_t)0x8000000A; /* E_PENDING */
}
#endif

#ifdef PART_CORE
API int32_t PFServiceConfigCreateHandle(const char* endpoint, const char* titleId, void** out) {
    journal("PFServiceConfigCreateHandle %s %s", endpoint, titleId);
    *out = CONFIG_HANDLE;
    return 0;
}

API void PFServiceConfigCloseHandle(void* h) { journal("PFServiceConfigCloseHandle %s", handleName(h)); }
API void PFEntityCloseHandle(void* h) { journal("PFEntityCloseHandle %s", handleName(h)); }
#endif

#ifdef PART_SERVICES
static unsigned entities;

API int32_t PFServicesInitialize(void* queue, void* args) {
    journal("PFServicesInitialize%s", queue || args ? " options" : "");
    return 0;
}

API int32_t PFServicesUninitializeAsync(const uint8_t* block) {
    journal("PFServicesUninitializeAsync %s", blockState(block));
    return 0;
}

API int32_t PFAuthenticationLoginWithSteamAsync(void* config, const uint8_t* request, const uint8_t* block) {
    journal("LoginWithSteamAsync %s ticket=%s %s", handleName(config), text(request, 40), blockState(block));
    return sc.loginStart;
}

API int32_t PFAuthenticationLoginWithOpenIdConnectAsync(void* config, const uint8_t* request, const uint8_t* block) {
    journal("LoginWithOpenIdConnectAsync %s connection=%s token=%s %s", handleName(config), text(request, 0),
            text(request, 32), blockState(block));
    return sc.loginStart;
}

static int32_t result(const char* what, void** entity, size_t size, void* buffer) {
    journal("%s size=%u buffer=%s", what, (unsigned)size, buffer ? "set" : "null");
    if (sc.loginResult) return sc.loginResult;
    *entity = (void*)(uintptr_t)(ENTITY_BASE + ++entities);
    return 0;
}

API int32_t PFAuthenticationLoginWithSteamGetResult(void* block, void** entity, size_t size, void* buffer,
                                                    const void** out, size_t* used) {
    (void)block, (void)out, (void)used;
    return result("LoginWithSteamGetResult", entity, size, buffer);
}

API int32_t PFAuthenticationLoginWithOpenIdConnectGetResult(void* block, void** entity, size_t size, void* buffer,
                                                            const void** out, size_t* used) {
    (void)block, (void)out, (void)used;
    return result("LoginWithOpenIdConnectGetResult", entity, size, buffer);
}
#endif
