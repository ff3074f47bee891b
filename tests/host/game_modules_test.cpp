/*
 * Tests binding of the game modules, the choice of the first game, and the save patch pass, each
 * against scripted fakes. FakeLibraries, reached through the global libs, records every path asked
 * for and decides which loads fail and which exports are missing. Because a handle is its own
 * path, fakeFind can look up that path's missing exports. The patch test keeps its state in
 * globals: what each patch returns, the order the patches ran in, and whether settings were stored
 * and the file written.
 */
#include "host/game_modules.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "host/host_context.h"
#include "host/settings.h"

using namespace vesk;

namespace {

// A scripted library loader: which paths load and which exports each lacks.
struct FakeLibraries {
    // Every path requested, in order, failed loads included, so a count shows where binding
    // stopped.
    std::vector<std::string> loaded;
    std::map<std::string, std::vector<std::string>> absent;  // path -> missing exports
    // Paths for which fakeLoad returns null.
    std::vector<std::string> unloadable;
};
// Must point at the current case's FakeLibraries before bindGameModules runs.
FakeLibraries* libs;

// Three distinct functions, so the test can tell which export landed in which field.
void dummyRun(HostContext*) {}
int32_t dummyPatch(HostContext*) { return 0; }
void dummyExec() {}

// The path is recorded before the failure check, so a failed load still counts toward loads.
void* fakeLoad(const char* path) {
    libs->loaded.push_back(path);
    for (auto& u : libs->unloadable)
        if (u == path) return nullptr;
    return const_cast<char*>(path);  // the handle is the path
}

// operator[] adds an empty list for a path with nothing missing, and then every export resolves.
// Names other than run and exec resolve to dummyPatch.
void* fakeFind(void* module, const char* name) {
    for (auto& a : libs->absent[static_cast<const char*>(module)])
        if (a == name) return nullptr;
    if (!std::strcmp(name, "run")) return reinterpret_cast<void*>(dummyRun);
    if (!std::strcmp(name, "exec")) return reinterpret_cast<void*>(dummyExec);
    return reinterpret_cast<void*>(dummyPatch);
}

const ModuleLoader fakeLoader = {fakeLoad, fakeFind};

}  // namespace

// The loads column shows where binding stops. An unloadable first module stops after 1 load. A
// missing run in module 2 stops after 2. A missing exec is no failure.
TEST(GameModules, BindingStopsAtTheFirstUnresolvedModuleOrExport) {
    struct Case {
        std::vector<std::string> unloadable;
        std::map<std::string, std::vector<std::string>> absent;
        bool ok;
        std::string missing;
        size_t loads;
    } cases[] = {
        {{}, {}, true, "", 3},
        {{}, {{"2\\vesk2.dll", {"exec"}}}, true, "", 3},
        {{"1\\vesk1.dll"}, {}, false, "1\\vesk1.dll", 1},
        {{"3\\vesk3.dll"}, {}, false, "3\\vesk3.dll", 3},
        {{}, {{"2\\vesk2.dll", {"run"}}}, false, "2\\vesk2.dll: run", 2},
        {{}, {{"3\\vesk3.dll", {"patchSaveIfNeeded"}}}, false, "3\\vesk3.dll: patchSaveIfNeeded", 3},
    };
    for (auto& c : cases) {
        FakeLibraries f;
        f.unloadable = c.unloadable;
        f.absent = c.absent;
        libs = &f;
        GameModule modules[GAME_COUNT];
        std::string missing;
        EXPECT_EQ(c.ok, bindGameModules(fakeLoader, modules, missing)) << c.missing;
        EXPECT_EQ(c.missing, missing);
        ASSERT_EQ(c.loads, f.loaded.size()) << c.missing;
        // Modules are loaded in GAME_MODULE_PATHS order.
        for (size_t i = 0; i < f.loaded.size(); ++i) EXPECT_EQ(GAME_MODULE_PATHS[i], f.loaded[i]);
        if (c.ok) {
            for (auto& m : modules) {
                EXPECT_EQ(&dummyRun, m.run);
                EXPECT_EQ(&dummyPatch, m.patchSaveIfNeeded);
            }
            // Only modules[1] is checked for exec; when exec is absent the field is null.
            EXPECT_EQ(c.absent.empty() ? &dummyExec : nullptr, modules[1].exec);  // a missing exec is no error
        }
    }
}

// Switches override the two-bit flags field, other flag bits are ignored, and field value 3 falls
// back to game 0.
TEST(GameModules, FirstGameFromSwitchesOrTheTwoBitLastGameField) {
    struct Case {
        const char* line;
        uint32_t flags;
        int32_t want;
    } cases[] = {
        {"", 0, 0},
        {"", 1u << FLAGS_LAST_GAME_SHIFT, 1},
        {"", 2u << FLAGS_LAST_GAME_SHIFT, 2},
        {"", 3u << FLAGS_LAST_GAME_SHIFT, 0},  // no fourth module
        {"", (0xFFFFFFFFu & ~FLAGS_LAST_GAME) | (2u << FLAGS_LAST_GAME_SHIFT), 2},
        {"-3", 1u << FLAGS_LAST_GAME_SHIFT, 2},
        {"-2 -1", 2u << FLAGS_LAST_GAME_SHIFT, 0},
    };
    for (auto& c : cases) EXPECT_EQ(c.want, chooseFirstGame(parseCommandLine(c.line), c.flags)) << c.line;
}

namespace {

// What each patch<N> returns for the current case.
int32_t results[GAME_COUNT];
std::vector<int> patchCalls;
std::string events;  // "s" settings stored in the image, "w" file written
int32_t imageCurrent;

// One instance per module index, so patchCalls shows both which patches ran and their order.
template <int N>
int32_t patch(HostContext*) {
    patchCalls.push_back(N);
    return results[N];
}
int32_t isCurrent() { return imageCurrent; }
// Always reports success, so the test only checks that the write happened and when.
int32_t writeFile() {
    events += 'w';
    return 1;
}
void storeSettings() { events += 's'; }

}  // namespace

// A write carries the live settings: they go into the image just before it.
TEST(GameModules, PatchPassAsksAllThreeAndWritesOnAPositiveSum) {
    // The sum is 64-bit, so three INT32_MAX results give 3 × INT32_MAX rather than wrapping. The
    // file is written only when the image is not current and the sum is positive. For example, -5
    // + 3 + 1 = -1 writes nothing. A current image skips every patch and returns 0.
    struct Case {
        int32_t current;
        int32_t r0, r1, r2;
        size_t calls;
        const char* events;
        int64_t sum;
    } cases[] = {
        {1, 5, 5, 5, 0, "", 0},        // current image: nobody asked
        {0, 0, 0, 0, 3, "", 0},
        {0, 1, -1, 0, 3, "", 0},
        {0, 0, 0, 2, 3, "sw", 2},
        {0, -5, 3, 1, 3, "", -1},
        {0, INT32_MAX, INT32_MAX, INT32_MAX, 3, "sw", 3ll * INT32_MAX},  // no wrap to negative
        {0, INT32_MIN, INT32_MIN, 1, 3, "", 2ll * INT32_MIN + 1},
    };
    for (auto& c : cases) {
        // Static, so it starts zeroed; both callbacks are set again for each case.
        static HostContext ctx;
        ctx.isSaveFileCurrent = isCurrent;
        ctx.writeSaveFile = writeFile;
        GameModule modules[GAME_COUNT];
        modules[0].patchSaveIfNeeded = patch<0>;
        modules[1].patchSaveIfNeeded = patch<1>;
        modules[2].patchSaveIfNeeded = patch<2>;
        results[0] = c.r0, results[1] = c.r1, results[2] = c.r2;
        imageCurrent = c.current;
        patchCalls.clear();
        events.clear();
        EXPECT_EQ(c.sum, runSavePatchPass(ctx, modules, storeSettings));
        EXPECT_EQ(c.calls, patchCalls.size());
        // Call order is checked only when all three patches ran.
        if (c.calls == 3) {
            EXPECT_EQ((std::vector<int>{0, 1, 2}), patchCalls);
        }
        // "sw" means the settings were stored before the write, never after.
        EXPECT_EQ(c.events, events);
    }
}
