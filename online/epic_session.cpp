/*
 * Runs one Epic session. startEpicSession initialises the SDK, creates the platform, registers the
 * overlay handler and starts the Auth login, then ticks until the handler chain moves
 * eosLoginState off pending. The chain runs from the Auth login to a copy of the user auth token,
 * then the Connect login and, when no product user exists, user creation. It ends in
 * onEosUserReady, which makes the achievements object and installs it as the services' target;
 * after start-up that object's update does the ticking. The handlers share the file-scope state
 * below, which stopEpicSession clears.
 */
#include "online/epic_session.h"

#include "host/host_context.h"
#include "online/egs_achievements.h"
#include "online/store_identity.h"
#include "store_settings.h"

namespace vesk {

// fail and onEosUserReady set it; the start-up loop waits while it stays pending.
int32_t eosLoginState = EOS_LOGIN_PENDING;
EGSAchievementsHelper* egsAchievements = nullptr;

namespace {

const EosApi* api = nullptr;
HostContext* context = nullptr;
EosHandle platform = nullptr;
// Kept after the Auth login so that an expiry can copy a fresh auth token for a new Connect login.
EosHandle accountId = nullptr;  // the Epic account of the logged-in player
EosNotificationId overlayNotifyId = 0;
EosNotificationId authExpirationNotifyId = 0;
// Mouse look as it was when the overlay took the input, restored when the overlay hides.
int32_t savedMouseLook = 0;

constexpr const char* PRODUCT_NAME = "Vesk Zarnel I-III Remorrow";
constexpr const char* PRODUCT_VERSION = "1.0";

// Any failed step ends the start-up wait loop.
void fail() { eosLoginState = EOS_LOGIN_FAILED; }

void onEosOverlayChanged(const EosUiDisplaySettingsInfo* info) {
    if (!context) return;
    if (info->exclusiveInput) {
        // A second notification while the overlay holds the input would
        // save the 0 set here and lose mouse look for good.
        if (!context->overlayActive) savedMouseLook = context->mouseLook;
        context->mouseLook = 0;
        context->overlayActive = 1;
    } else if (!info->visible) {
        context->mouseLook = savedMouseLook;
        context->overlayActive = 0;
    }
}

void onEosUserReady(EosHandle productUserId) {
    // A repeated connect, as after an auth expiry, only swaps the product user into the existing
    // object, so its statistics and achieved flags are kept.
    if (egsAchievements) {
        egsAchievements->productUserId = productUserId;
    } else {
        // Made once per session; installing it moves currentAchievements off the dummy and
        // publishes the services.
        egsAchievements = new EGSAchievementsHelper(*api, api->EOS_Platform_GetAchievementsInterface(platform),
                                                    platform, productUserId);
        installAchievements(*context, *egsAchievements);
    }
    eosLoginState = EOS_LOGIN_CONNECTED;
}

void eosConnectLogin();

// The host logs one user in, so every expiry is that user's: log in again.
void onEosAuthExpired(const EosConnectAuthExpirationInfo*) { eosConnectLogin(); }

// A success without a user is no login.
void onEosUserCreated(const EosConnectCreateUserInfo* info) {
    if (info->result != EOS_RESULT_SUCCESS || !info->localUserId) return fail();
    onEosUserReady(info->localUserId);
}

void onEosConnectLogin(const EosConnectLoginInfo* info) {
    if (info->result == EOS_RESULT_SUCCESS && info->localUserId) {
        onEosUserReady(info->localUserId);
    } else if (info->result == EOS_RESULT_INVALID_USER && info->continuanceToken) {
        // This Epic account has no product user yet: the continuance token lets Connect create
        // one, and onEosUserCreated finishes the chain.
        EosConnectCreateUserOptions options{};
        options.apiVersion = EOS_CONNECT_CREATE_USER_VERSION;
        options.continuanceToken = info->continuanceToken;
        api->EOS_Connect_CreateUser(api->EOS_Platform_GetConnectInterface(platform), &options, nullptr,
                                    onEosUserCreated);
    } else {
        fail();
    }
    // Registered once, on the first Connect answer whatever its outcome; the id stays nonzero
    // until stopEpicSession removes it.
    if (authExpirationNotifyId == 0) {
        EosConnectAddNotifyAuthExpirationOptions options{};
        options.apiVersion = EOS_CONNECT_AUTH_EXPIRATION_VERSION;
        authExpirationNotifyId = api->EOS_Connect_AddNotifyAuthExpiration(
            api->EOS_Platform_GetConnectInterface(platform), &options, nullptr, onEosAuthExpired);
    }
}

// Copies the Auth user token of accountId and logs in to Connect with its access token, then
// releases the copy after the call returns.
void eosConnectLogin() {
    EosAuthCopyUserAuthTokenOptions tokenOptions{};
    tokenOptions.apiVersion = EOS_AUTH_COPY_USER_AUTH_TOKEN_VERSION;
    EosAuthToken* token = nullptr;
    EosResult copied =
        api->EOS_Auth_CopyUserAuthToken(api->EOS_Platform_GetAuthInterface(platform), &tokenOptions, accountId, &token);
    // No copy was made, so there is nothing to release.
    if (copied != EOS_RESULT_SUCCESS || !token) return fail();
    if (!token->accessToken) {
        api->EOS_Auth_Token_Release(token);
        return fail();
    }
    EosConnectCredentials credentials{};
    credentials.apiVersion = EOS_CONNECT_CREDENTIALS_VERSION;
    credentials.token = token->accessToken;
    credentials.type = EOS_EXTERNAL_CREDENTIAL_EPIC;
    EosConnectLoginOptions options{};
    options.apiVersion = EOS_CONNECT_LOGIN_VERSION;
    options.credentials = &credentials;
    api->EOS_Connect_Login(api->EOS_Platform_GetConnectInterface(platform), &options, nullptr, onEosConnectLogin);
    api->EOS_Auth_Token_Release(token);
}

// A success without an account is no login.
void onEosAuthLogin(const EosAuthLoginInfo* info) {
    if (info->result != EOS_RESULT_SUCCESS || !info->localUserId) return fail();
    accountId = info->localUserId;
    eosConnectLogin();
}

}  // namespace

EpicPlatformIds epicPlatformIds(EpicEnvironment environment) {
    switch (environment) {
        case EpicEnvironment::Dev: return {VESK_EPIC_DEV_SANDBOX_ID, VESK_EPIC_DEV_DEPLOYMENT_ID};
        case EpicEnvironment::Stage: return {VESK_EPIC_STAGE_SANDBOX_ID, VESK_EPIC_STAGE_DEPLOYMENT_ID};
        default: return {VESK_EPIC_LIVE_SANDBOX_ID, VESK_EPIC_LIVE_DEPLOYMENT_ID};
    }
}

bool startEpicSession(const EosApi& eos, HostContext& c, const std::string& exchangeCode, EpicEnvironment environment,
                      const ClockSource& clock) {
    EosInitializeOptions init{};
    init.apiVersion = EOS_INITIALIZE_VERSION;
    init.productName = PRODUCT_NAME;
    init.productVersion = PRODUCT_VERSION;
    // No state is stored before this point, so a false return here leaves api null and
    // stopEpicSession then does nothing.
    if (eos.EOS_Initialize(&init) != EOS_RESULT_SUCCESS) return false;

    const EpicPlatformIds ids = epicPlatformIds(environment);
    EosPlatformOptions options{};
    options.apiVersion = EOS_PLATFORM_OPTIONS_VERSION;
    options.productId = VESK_EPIC_PRODUCT_ID;
    options.sandboxId = ids.sandboxId;
    options.deploymentId = ids.deploymentId;
    options.clientId = VESK_EPIC_CLIENT_ID;
    options.clientSecret = VESK_EPIC_CLIENT_SECRET;
    options.flags = EOS_PLATFORM_FLAG_OVERLAY_OPENGL;
    EosHandle created = eos.EOS_Platform_Create(&options);
    if (!created) return false;

    // Stored only once a platform exists; stopEpicSession, which tests api, acts only on a session
    // that got this far.
    api = &eos;
    context = &c;
    platform = created;
    // Reset for the new session; the handlers only move it away from pending.
    eosLoginState = EOS_LOGIN_PENDING;

    EosUiAddNotifyDisplaySettingsOptions notify{};
    notify.apiVersion = EOS_UI_NOTIFY_DISPLAY_SETTINGS_VERSION;
    // The handler reads context, which is already stored above, so it is ready before the first
    // tick.
    overlayNotifyId =
        eos.EOS_UI_AddNotifyDisplaySettingsUpdated(eos.EOS_Platform_GetUIInterface(platform), &notify, nullptr,
                                                   onEosOverlayChanged);

    EosAuthCredentials credentials{};
    credentials.apiVersion = EOS_AUTH_CREDENTIALS_VERSION;
    // The credentials point at exchangeCode's own buffer.
    credentials.token = exchangeCode.c_str();
    credentials.type = EOS_LOGIN_CREDENTIAL_EXCHANGE_CODE;
    EosAuthLoginOptions login{};
    login.apiVersion = EOS_AUTH_LOGIN_VERSION;
    login.credentials = &credentials;
    eos.EOS_Auth_Login(eos.EOS_Platform_GetAuthInterface(platform), &login, nullptr, onEosAuthLogin);

    // Example: with the clock at 5000 ms the deadline is 35000, so at 100 ms per tick the loop
    // runs about 300 ticks before fail ends it.
    const int64_t deadline = sourceMs(clock) + EOS_LOGIN_WAIT_MS;
    while (eosLoginState == EOS_LOGIN_PENDING) {
        eos.EOS_Platform_Tick(platform);
        clock.sleepMs(EOS_LOGIN_TICK_MS);
        // Given up, the login cannot finish later: without a user the
        // platform is not ticked again.
        if (eosLoginState == EOS_LOGIN_PENDING && sourceMs(clock) >= deadline) fail();
    }
    // True even when the login failed or timed out: the platform exists and stopEpicSession must
    // still release it.
    return true;
}

void stopEpicSession() {
    if (!api) return;
    if (platform && authExpirationNotifyId)
        api->EOS_Connect_RemoveNotifyAuthExpiration(api->EOS_Platform_GetConnectInterface(platform),
                                                    authExpirationNotifyId);
    if (platform && overlayNotifyId)
        api->EOS_UI_RemoveNotifyDisplaySettingsUpdated(api->EOS_Platform_GetUIInterface(platform), overlayNotifyId);
    authExpirationNotifyId = overlayNotifyId = 0;
    // The achievements object is deleted before the platform it ticks is released.
    delete egsAchievements;
    egsAchievements = nullptr;
    if (platform) api->EOS_Platform_Release(platform);
    platform = nullptr;
    accountId = nullptr;
    // The SDK is shut down after the notifications and the platform are released.
    api->EOS_Shutdown();
    api = nullptr;
    context = nullptr;
    eosLoginState = EOS_LOGIN_PENDING;
}

const EosApi* epicApi() { return api; }
EosHandle epicPlatform() { return platform; }
// The account counts only once the chain has made the achievements object, that is, after a full
// connect.
EosHandle epicLoggedInAccount() { return egsAchievements ? accountId : nullptr; }

bool epicAccountId(std::string& id) {
    if (!api || !egsAchievements || !accountId) return false;
    char buffer[EOS_EPIC_ACCOUNT_ID_BUFFER] = {};
    // Goes in as the buffer size; the SDK writes the length back.
    int32_t length = EOS_EPIC_ACCOUNT_ID_BUFFER;
    if (api->EOS_EpicAccountId_ToString(accountId, buffer, &length) != EOS_RESULT_SUCCESS) return false;
    // The last byte is forced to a terminator whatever the SDK wrote.
    buffer[EOS_EPIC_ACCOUNT_ID_BUFFER - 1] = '\0';
    id = buffer;
    return true;
}

}  // namespace vesk
