// The Epic Online Services calls the host makes, as one table of the SDK's
// exported C functions bound at run time from "EOSSDK-Win64-Shipping.dll",
// with the option and callback records they take. Records carry the version
// the host fills in; fields the host never sets stay zero. A result of 0 is
// success. Callbacks arrive only inside EOS_Platform_Tick.
#pragma once

#include <cstddef>
#include <cstdint>

namespace vesk {

using EosResult = int32_t;
using EosBool = int32_t;
using EosHandle = void*;  // platform, interfaces and account ids are opaque
using EosNotificationId = uint64_t;

// The session and link code compare every returned EosResult with this value.
constexpr EosResult EOS_RESULT_SUCCESS = 0;
// onEosConnectLogin takes this result, together with a continuance token, as the cue to create the
// product user instead of failing.
constexpr EosResult EOS_RESULT_INVALID_USER = 3;  // connect: no product user yet

constexpr int32_t EOS_INITIALIZE_VERSION = 4;
// Callers zero-fill it with {}, so the memory hooks, the reserved slot and the system and
// thread-affinity options stay null; only the version and the product name and version are set.
struct EosInitializeOptions {
    int32_t apiVersion;
    void* allocateMemory;
    void* reallocateMemory;
    void* releaseMemory;
    const char* productName;
    const char* productVersion;
    void* reserved;
    void* systemInitializeOptions;
    void* overrideThreadAffinity;
};
// On 64-bit builds the record must match the SDK's layout: nine pointer-sized slots, with the
// int32 version padded to eight bytes, give 9*8 = 72.
static_assert(sizeof(void*) != 8 || sizeof(EosInitializeOptions) == 72);

constexpr int32_t EOS_PLATFORM_OPTIONS_VERSION = 13;
// Lets the SDK draw its overlay in OpenGL windows.
constexpr uint64_t EOS_PLATFORM_FLAG_OVERLAY_OPENGL = 0x40;
// The field order is the order the SDK reads, so moving or dropping a field shifts every later
// offset that the asserts below check.
struct EosPlatformOptions {
    int32_t apiVersion;
    void* reserved;
    const char* productId;
    const char* sandboxId;
    const char* clientId;
    const char* clientSecret;
    EosBool isServer;
    const char* encryptionKey;
    const char* overrideCountryCode;
    const char* overrideLocaleCode;
    const char* deploymentId;
    uint64_t flags;
    const char* cacheDirectory;
    uint32_t tickBudgetMs;
    const void* rtcOptions;
    void* integratedPlatformOptions;
    const void* systemSpecificOptions;
};
// deploymentId lands at 80 because the version is padded to 8 and isServer is padded to 8 among
// the pointers: 8 + 9*8 = 80.
static_assert(sizeof(void*) != 8 || offsetof(EosPlatformOptions, deploymentId) == 80);
static_assert(sizeof(void*) != 8 || offsetof(EosPlatformOptions, flags) == 88);
// 136 bytes: after flags at 88 come cacheDirectory at 96, tickBudgetMs padded out to 112, and
// three pointers ending at 136.
static_assert(sizeof(void*) != 8 || sizeof(EosPlatformOptions) == 136);

constexpr int32_t EOS_UI_NOTIFY_DISPLAY_SETTINGS_VERSION = 1;
// Only the version is needed to register the display-settings handler.
struct EosUiAddNotifyDisplaySettingsOptions {
    int32_t apiVersion;
};
// onEosOverlayChanged reads it. A set exclusiveInput saves and clears mouse look, and a clear
// visible restores it. clientData is the null passed when the handler was registered.
struct EosUiDisplaySettingsInfo {
    void* clientData;
    EosBool visible;
    EosBool exclusiveInput;
};
using EosUiDisplaySettingsFn = void (*)(const EosUiDisplaySettingsInfo* info);

constexpr int32_t EOS_AUTH_LOGIN_VERSION = 3;
constexpr int32_t EOS_AUTH_CREDENTIALS_VERSION = 4;
constexpr int32_t EOS_LOGIN_CREDENTIAL_EXCHANGE_CODE = 1;
// An exchange-code login sets only the version, token and type; id, the system options and
// externalType stay zero.
struct EosAuthCredentials {
    int32_t apiVersion;
    const char* id;
    const char* token;
    int32_t type;
    void* systemAuthCredentialsOptions;
    int32_t externalType;
};
// startEpicSession leaves scopeFlags and loginFlags at zero.
struct EosAuthLoginOptions {
    int32_t apiVersion;
    const EosAuthCredentials* credentials;
    int32_t scopeFlags;
    uint64_t loginFlags;
};
// onEosAuthLogin needs both a success result and a non-null localUserId before it moves on to the
// Connect login.
struct EosAuthLoginInfo {
    EosResult result;
    void* clientData;
    EosHandle localUserId;  // the Epic account id
};
using EosAuthLoginFn = void (*)(const EosAuthLoginInfo* info);

constexpr int32_t EOS_AUTH_COPY_USER_AUTH_TOKEN_VERSION = 1;
struct EosAuthCopyUserAuthTokenOptions {
    int32_t apiVersion;
};
// Only accessToken is read, as the Connect credential; eosConnectLogin hands the copy back through
// EOS_Auth_Token_Release once EOS_Connect_Login has returned.
struct EosAuthToken {
    int32_t apiVersion;
    const char* app;
    const char* clientId;
    EosHandle accountId;
    const char* accessToken;
    // Later fields (expiry, refresh token) are not read.
};
// accessToken sits at 32: the version is padded to 8, then app, clientId and accountId take 8, 16
// and 24.
static_assert(sizeof(void*) != 8 || offsetof(EosAuthToken, accessToken) == 32);

constexpr int32_t EOS_AUTH_COPY_ID_TOKEN_VERSION = 1;
// accountId is the Epic account id from the Auth login, not the product user id.
struct EosAuthCopyIdTokenOptions {
    int32_t apiVersion;
    EosHandle accountId;
};
// jsonWebToken is what the OpenID login and the companion page URL send; the copy goes back
// through EOS_Auth_IdToken_Release.
struct EosAuthIdToken {
    int32_t apiVersion;
    EosHandle accountId;
    const char* jsonWebToken;
};

constexpr int32_t EOS_CONNECT_LOGIN_VERSION = 2;
constexpr int32_t EOS_CONNECT_CREDENTIALS_VERSION = 1;
constexpr int32_t EOS_EXTERNAL_CREDENTIAL_EPIC = 0;
// token carries the Auth access token, with type EOS_EXTERNAL_CREDENTIAL_EPIC.
struct EosConnectCredentials {
    int32_t apiVersion;
    const char* token;
    int32_t type;
};
// userLoginInfo stays null.
struct EosConnectLoginOptions {
    int32_t apiVersion;
    const EosConnectCredentials* credentials;
    const void* userLoginInfo;
};
// Two outcomes lead on: success with a localUserId, or EOS_RESULT_INVALID_USER with a
// continuanceToken, which goes on to EOS_Connect_CreateUser.
struct EosConnectLoginInfo {
    EosResult result;
    void* clientData;
    EosHandle localUserId;  // the product user id
    EosHandle continuanceToken;
};
using EosConnectLoginFn = void (*)(const EosConnectLoginInfo* info);

constexpr int32_t EOS_CONNECT_CREATE_USER_VERSION = 1;
struct EosConnectCreateUserOptions {
    int32_t apiVersion;
    EosHandle continuanceToken;
};
// A success without a localUserId is treated as a failure.
struct EosConnectCreateUserInfo {
    EosResult result;
    void* clientData;
    EosHandle localUserId;
};
using EosConnectCreateUserFn = void (*)(const EosConnectCreateUserInfo* info);

constexpr int32_t EOS_CONNECT_AUTH_EXPIRATION_VERSION = 1;
struct EosConnectAddNotifyAuthExpirationOptions {
    int32_t apiVersion;
};
// Raised for the logged-in product user; the handler starts a fresh Connect login.
struct EosConnectAuthExpirationInfo {
    void* clientData;
    EosHandle localUserId;
};
using EosConnectAuthExpirationFn = void (*)(const EosConnectAuthExpirationInfo* info);

constexpr int32_t EOS_ACHIEVEMENTS_UNLOCK_VERSION = 1;
// achievementIds points at achievementCount keys; the store object sends one key per call, from a
// local one-element array.
struct EosAchievementsUnlockOptions {
    int32_t apiVersion;
    EosHandle userId;
    const char** achievementIds;
    uint32_t achievementCount;
};
// Delivered to unlockDone, which ignores it.
struct EosAchievementsUnlockInfo {
    EosResult result;
    void* clientData;
    EosHandle userId;
    uint32_t achievementCount;
};
using EosAchievementsUnlockFn = void (*)(const EosAchievementsUnlockInfo* info);

// 32 characters and the terminator.
constexpr int32_t EOS_EPIC_ACCOUNT_ID_BUFFER = 33;

// The exported functions, by their exported names.
struct EosApi {
    // Each pointer is bound by its member name as the export name, so the names must match the
    // exported symbols exactly; a table that is not bound holds only nulls.
    EosResult (*EOS_Initialize)(const EosInitializeOptions* options);
    EosResult (*EOS_Shutdown)();
    // A null result makes startEpicSession report Epic as off.
    EosHandle (*EOS_Platform_Create)(const EosPlatformOptions* options);
    // Callbacks arrive only inside this call, and the handlers run on the calling thread.
    void (*EOS_Platform_Tick)(EosHandle platform);
    void (*EOS_Platform_Release)(EosHandle platform);
    EosHandle (*EOS_Platform_GetAuthInterface)(EosHandle platform);
    EosHandle (*EOS_Platform_GetConnectInterface)(EosHandle platform);
    EosHandle (*EOS_Platform_GetUIInterface)(EosHandle platform);
    EosHandle (*EOS_Platform_GetAchievementsInterface)(EosHandle platform);
    // The returned id is kept for the matching Remove call; the callers keep zero to mean nothing
    // is registered.
    EosNotificationId (*EOS_UI_AddNotifyDisplaySettingsUpdated)(EosHandle ui,
                                                               const EosUiAddNotifyDisplaySettingsOptions* options,
                                                               void* clientData, EosUiDisplaySettingsFn handler);
    void (*EOS_UI_RemoveNotifyDisplaySettingsUpdated)(EosHandle ui, EosNotificationId id);
    void (*EOS_Auth_Login)(EosHandle auth, const EosAuthLoginOptions* options, void* clientData,
                           EosAuthLoginFn completion);
    // On success the out-parameter receives a copy that the caller must release.
    EosResult (*EOS_Auth_CopyUserAuthToken)(EosHandle auth, const EosAuthCopyUserAuthTokenOptions* options,
                                            EosHandle localUserId, EosAuthToken** token);
    void (*EOS_Auth_Token_Release)(EosAuthToken* token);
    EosResult (*EOS_Auth_CopyIdToken)(EosHandle auth, const EosAuthCopyIdTokenOptions* options,
                                      EosAuthIdToken** token);
    void (*EOS_Auth_IdToken_Release)(EosAuthIdToken* token);
    void (*EOS_Connect_Login)(EosHandle connect, const EosConnectLoginOptions* options, void* clientData,
                              EosConnectLoginFn completion);
    void (*EOS_Connect_CreateUser)(EosHandle connect, const EosConnectCreateUserOptions* options, void* clientData,
                                   EosConnectCreateUserFn completion);
    EosNotificationId (*EOS_Connect_AddNotifyAuthExpiration)(EosHandle connect,
                                                              const EosConnectAddNotifyAuthExpirationOptions* options,
                                                              void* clientData, EosConnectAuthExpirationFn handler);
    void (*EOS_Connect_RemoveNotifyAuthExpiration)(EosHandle connect, EosNotificationId id);
    void (*EOS_Achievements_UnlockAchievements)(EosHandle achievements, const EosAchievementsUnlockOptions* options,
                                                void* clientData, EosAchievementsUnlockFn completion);
    // length goes in as the buffer size, EOS_EPIC_ACCOUNT_ID_BUFFER in epicAccountId.
    EosResult (*EOS_EpicAccountId_ToString)(EosHandle accountId, char* buffer, int32_t* length);
};

// Loads "EOSSDK-Win64-Shipping.dll" from the working folder and binds the
// table; null when the file is missing, is no loadable library or lacks a
// function. The library stays loaded until unloadEosApi.
const EosApi* loadEosApi();
// Frees the library and zeroes every pointer in the table; with no library loaded, only the table
// is cleared.
void unloadEosApi();

}  // namespace vesk
