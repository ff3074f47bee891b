/*
 * Gives the host Steam's interface pointers through the library's per-interface context cache, and
 * builds callback objects whose function table the library calls. bindSteamInterfaces must run
 * before the first steamInterface call, because each slot's init function reads the bound table. A
 * prepared callback forwards the library's data to handler(owner, data).
 */
#include "online/steam_interfaces.h"

namespace vesk {

static const SteamApi* boundApi = nullptr;

static constexpr const char* VERSIONS[] = {STEAM_UTILS_VERSION, STEAM_USER_VERSION, STEAM_USER_STATS_VERSION,
                                           STEAM_APPS_VERSION,  STEAM_INPUT_VERSION, STEAM_FRIENDS_VERSION};

// N follows SteamInterface's order, so initInterface<2> asks for the user stats version and fills
// contextSlots[2].
template <int N>
static void initInterface(void** iface) {
    *iface = boundApi->SteamInternal_FindOrCreateUserInterface(boundApi->SteamAPI_GetHSteamUser(), VERSIONS[N]);
}

static SteamContextSlot contextSlots[] = {
    {initInterface<0>, 0, nullptr}, {initInterface<1>, 0, nullptr}, {initInterface<2>, 0, nullptr},
    {initInterface<3>, 0, nullptr}, {initInterface<4>, 0, nullptr}, {initInterface<5>, 0, nullptr},
};

void bindSteamInterfaces(const SteamApi& api) { boundApi = &api; }

void* steamInterface(SteamInterface which) {
    if (!boundApi) return nullptr;
    void* slot = boundApi->SteamInternal_ContextInit(&contextSlots[static_cast<int>(which)]);
    return slot ? *static_cast<void**>(slot) : nullptr;
}

static void runCallResult(SteamCallback*, void*, bool, uint64_t) {}

static void runCallback(SteamCallback* self, void* data) {
    if (self->handler) self->handler(self->owner, data);
}

static int32_t callbackSize(SteamCallback* self) { return self->dataSize; }

static const SteamCallbackTable CALLBACK_TABLE = {runCallResult, runCallback, callbackSize};

void initSteamCallback(SteamCallback& callback, int32_t dataSize, void (*handler)(void*, const void*), void* owner) {
    // Zeroing first leaves flags and callbackId clear until the library registers the object.
    callback = SteamCallback{};
    callback.table = &CALLBACK_TABLE;
    callback.handler = handler;
    callback.owner = owner;
    callback.dataSize = dataSize;
}

}  // namespace vesk
