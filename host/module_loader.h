/*
 * Exposes the one Windows ModuleLoader, built on LoadLibraryExW and GetProcAddress.
 */
#pragma once

#include "host/game_modules.h"

namespace vesk {

const ModuleLoader& windowsModuleLoader();

}  // namespace vesk
