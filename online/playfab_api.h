// The online service calls the host makes (the PlayFab C SDK and the
// asynchronous-call functions of its HTTP library), as one table of exported
// C functions bound at run time from "libHttpClient.Win32.dll",
// "PlayFabCore.Win32.dll" and "PlayFabServices.Win32.dll", with the records
// they take. Results are HRESULTs: 0 is success.
#pragma once

#include <cstddef>
#include <cstdint>

namespace vesk {

using PfResult = int32_t;
using PfServiceConfigHandle = void*;
using PfEntityHandle = void*;

constexpr PfResult PF_OK = 0;
// XAsyncGetStatus without waiting, while the call has not completed.
constexpr PfResult PF_E_PENDING = static_cast<PfResult>(0x8000000A);

// The SDK's asynchronous-call block; zeroed before every call and kept alive
// until the call has completed.
struct PfAsyncBlock {
    void* queue;
    void* context;
    void* callback;
    uint8_t internal[sizeof(void*) * 4];
};
static_assert(sizeof(void*) != 8 || sizeof(PfAsyncBlock) == 56);

struct PfLoginWithSteamRequest {
    bool createAccount;
    const void* customTags;
    uint32_t customTagsCount;
    const void* infoRequestParameters;
    const char* playerSecret;
    const char* steamTicket;  // the ticket as upper-case hexadecimal text
    const bool* ticketIsServiceSpecific;
};
static_assert(sizeof(void*) != 8 || offsetof(PfLoginWithSteamRequest, steamTicket) == 40);

struct PfLoginWithOpenIdConnectRequest {
    const char* connectionId;
    bool createAccount;
    const void* customTags;
    uint32_t customTagsCount;
    const char* idToken;
    const void* infoRequestParameters;
    const char* playerSecret;
};
static_assert(sizeof(void*) != 8 || offsetof(PfLoginWithOpenIdConnectRequest, idToken) == 32);

// The exported functions, by their exported names.
struct PlayFabApi {
    // libHttpClient
    void (*HCTraceSetTraceToDebugger)(bool traceToDebugger);
    PfResult (*XAsyncGetStatus)(PfAsyncBlock* block, bool wait);
    // PlayFabCore
    PfResult (*PFServiceConfigCreateHandle)(const char* endpoint, const char* titleId, PfServiceConfigHandle* out);
    void (*PFServiceConfigCloseHandle)(PfServiceConfigHandle handle);
    void (*PFEntityCloseHandle)(PfEntityHandle handle);
    // PlayFabServices. Initialise takes a task queue and, in later versions,
    // initialisation arguments: both are passed as none.
    PfResult (*PFServicesInitialize)(void* backgroundQueue, void* initArgs);
    PfResult (*PFServicesUninitializeAsync)(PfAsyncBlock* block);
    PfResult (*PFAuthenticationLoginWithSteamAsync)(PfServiceConfigHandle config, const PfLoginWithSteamRequest* request,
                                                    PfAsyncBlock* block);
    PfResult (*PFAuthenticationLoginWithSteamGetResult)(PfAsyncBlock* block, PfEntityHandle* entity, size_t bufferSize,
                                                        void* buffer, const void** result, size_t* bufferUsed);
    PfResult (*PFAuthenticationLoginWithOpenIdConnectAsync)(PfServiceConfigHandle config,
                                                            const PfLoginWithOpenIdConnectRequest* request,
                                                            PfAsyncBlock* block);
    PfResult (*PFAuthenticationLoginWithOpenIdConnectGetResult)(PfAsyncBlock* block, PfEntityHandle* entity,
                                                                size_t bufferSize, void* buffer, const void** result,
                                                                size_t* bufferUsed);
};

// Binds the table from the three libraries in the working folder on first
// use; null when one is missing, is no loadable library or lacks a function.
const PlayFabApi* loadPlayFabApi();

}  // namespace vesk
