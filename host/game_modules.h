// The three game modules: binding their exports by name and the save patch
// pass that lets each module convert its slots from an older save format.
#pragma once

#include <cstdint>
#include <string>

#include "host/command_line.h"
#include "host/game_index.h"

namespace vesk {

struct HostContext;

using RunFn = void (*)(HostContext* ctx);
using PatchSaveFn = int32_t (*)(HostContext* ctx);
using ExecFn = void (*)();

struct GameModule {
    void* module = nullptr;
    RunFn run = nullptr;
    ExecFn exec = nullptr;  // bound, never called
    PatchSaveFn patchSaveIfNeeded = nullptr;
};

extern const char* const GAME_MODULE_PATHS[GAME_COUNT];

// How libraries are opened; the Windows one loads by full path from the
// working folder.
struct ModuleLoader {
    void* (*load)(const char* relPath);
    void* (*find)(void* module, const char* name);
};

// Binds games 0, 1, 2 in order. On failure returns false and names the
// module, or the module and the export, that could not be resolved.
bool bindGameModules(const ModuleLoader& loader, GameModule (&modules)[GAME_COUNT], std::string& missing);

// "-1", "-2", "-3" or else the last game of the flags word; the field is two
// bits wide and a stored 3 means the first game.
int32_t chooseFirstGame(const CommandLine& cmd, uint32_t flags);

// Asks every module to patch an old save image and writes the file when
// their results add up to more than zero. The live settings go into the
// image first (storeSettings), or a first start would write a zero block.
// Returns the sum (0 when the image was current and no module was asked).
int64_t runSavePatchPass(HostContext& ctx, const GameModule (&modules)[GAME_COUNT], void (*storeSettings)());

}  // namespace vesk
