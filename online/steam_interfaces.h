// Steam's interfaces by version name, through the library's context cache,
// and the hand-built callback objects. Every interface may be null.
#pragma once

#include "online/steam_api.h"

namespace vesk {

enum class SteamInterface { Utils, User, UserStats, Apps, Input, Friends };

// Binds the accessors to a started library (before the first interface asks).
void bindSteamInterfaces(const SteamApi& api);
void* steamInterface(SteamInterface which);

// Prepares a callback object whose run calls handler(owner, data).
void initSteamCallback(SteamCallback& callback, int32_t dataSize, void (*handler)(void*, const void*), void* owner);

}  // namespace vesk
