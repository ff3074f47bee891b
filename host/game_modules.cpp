/*
 * Loads the three game libraries, resolves their exports, picks the first game to run and runs the
 * save patch pass across all modules.
 */
#include "host/game_modules.h"

#include "host/host_context.h"
#include "host/settings.h"

namespace vesk {

const char* const GAME_MODULE_PATHS[GAME_COUNT] = {"1\\vesk1.dll", "2\\vesk2.dll", "3\\vesk3.dll"};

bool bindGameModules(const ModuleLoader& loader, GameModule (&modules)[GAME_COUNT], std::string& missing) {
    for (int32_t i = 0; i < GAME_COUNT; ++i) {
        GameModule& m = modules[i];
        m.module = loader.load(GAME_MODULE_PATHS[i]);
        if (!m.module) {
            missing = GAME_MODULE_PATHS[i];
            return false;
        }
        m.run = reinterpret_cast<RunFn>(loader.find(m.module, "run"));
        m.exec = reinterpret_cast<ExecFn>(loader.find(m.module, "exec"));
        m.patchSaveIfNeeded = reinterpret_cast<PatchSaveFn>(loader.find(m.module, "patchSaveIfNeeded"));
        // exec is optional: only run and patchSaveIfNeeded stop binding, and run is named first
        // when both are absent.
        const char* absent = !m.run ? "run" : !m.patchSaveIfNeeded ? "patchSaveIfNeeded" : nullptr;
        if (absent) {
            missing = std::string(GAME_MODULE_PATHS[i]) + ": " + absent;
            return false;
        }
    }
    return true;
}

int32_t chooseFirstGame(const CommandLine& cmd, uint32_t flags) {
    if (cmd.firstGame >= 0) return cmd.firstGame;
    // Example: a field holding 2 gives game 2; a stored 3 fails the GAME_COUNT check and gives 0.
    int32_t last = static_cast<int32_t>((flags & FLAGS_LAST_GAME) >> FLAGS_LAST_GAME_SHIFT);
    return last < GAME_COUNT ? last : 0;
}

int64_t runSavePatchPass(HostContext& ctx, const GameModule (&modules)[GAME_COUNT], void (*storeSettings)()) {
    // A null isSaveFileCurrent slot counts as not current, so every module is asked.
    if (ctx.isSaveFileCurrent && ctx.isSaveFileCurrent()) return 0;
    int64_t sum = 0;
    for (const GameModule& m : modules) sum += m.patchSaveIfNeeded(&ctx);
    // A sum of zero or less writes nothing; with writeSaveFile null the sum is still returned.
    if (sum > 0 && ctx.writeSaveFile) {
        storeSettings();
        ctx.writeSaveFile();
    }
    return sum;
}

}  // namespace vesk
