// WinMain: brings the host up in a fixed order, binds the three game modules,
// runs the chosen game in a loop that switches games on request, and tears
// everything down in a fixed order. The order matters: the store must be up
// before the save file loads (save folder, default language), settings before
// the command-line overrides, the window before the audio device, and the
// renderer before any module.
#include <windows.h>

#include <cstdio>
#include <string>

#include "audio/audio_output.h"
#include "host/clock.h"
#include "host/command_line.h"
#include "host/game_modules.h"
#include "host/host_context.h"
#include "host/module_loader.h"
#include "host/save_image.h"
#include "host/window.h"
#include "input/input_startup.h"
#include "online/store_startup.h"
#include "render/renderer.h"

// Read by the graphics drivers of two-GPU machines: run on the fast one.
extern "C" {
__declspec(dllexport) DWORD NvOptimusEnablement = 1;
__declspec(dllexport) DWORD AmdPowerXpressRequestHighPerformance = 1;
}

namespace vesk {

static GameModule gameModules[GAME_COUNT];

static bool fileOpensForReading(const char* path) {
    HANDLE h = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) return false;
    CloseHandle(h);
    return true;
}

static const char* captionFor(int32_t game) {
    switch (game) {
        case 0: return "Vesk Zarnel I";
        case 1: return "Vesk Zarnel II";
        default: return "Vesk Zarnel III";
    }
}

// The player learns which file is broken; an unattended run (standard error
// connected to a pipe or file) gets the text there and is never blocked.
static void reportStartupError(const std::string& text) {
    HANDLE err = GetStdHandle(STD_ERROR_HANDLE);
    if (err && err != INVALID_HANDLE_VALUE && GetFileType(err) != FILE_TYPE_UNKNOWN) {
        std::fprintf(stderr, "%s\n", text.c_str());
        std::fflush(stderr);
        return;
    }
    MessageBoxA(nullptr, text.c_str(), "Vesk Zarnel I-III Remorrow", MB_OK | MB_ICONERROR);
}

struct StartedSteps {
    bool steam = false;
    bool egs = false;
};

static void shutDown(const StartedSteps& started) {
    // While the store is up: a save made later would go to the folder
    // without an account.
    endWindowMoveLoop();
    closeAudioOutput();
    stopInput();
    shutdownOnlineObject();
    if (started.steam) shutdownSteam();
    if (started.egs) shutdownEpic();
    closeMusicStream();
    if (hostContext.shutdownRenderer) hostContext.shutdownRenderer();
    destroyMainWindow();
    restoreStickyKeys();
}

static void runMainLoop() {
    HostContext& c = hostContext;
    while (!c.isQuitRequested()) {
        int32_t game = getCurrentGame();
        uint32_t flags = flagsWord() & ~FLAGS_LAST_GAME;
        setFlagsWord(flags | (static_cast<uint32_t>(game & 3) << FLAGS_LAST_GAME_SHIFT));
        setWindowCaption(captionFor(game));
        resetAudio();
        gameModules[game].run(&c);
        if (nextGameIndex() == game) c.requestQuit();
        setCurrentGame(nextGameIndex());
    }
}

static int hostMain(HINSTANCE instance, const char* line) {
    setRunCommandLine(parseCommandLine(line));
    const CommandLine& cmd = runCommandLine();
    StartedSteps started;

    setUpProcess(cmd);
    if (!createMainWindow(instance, cmd)) {
        // No window, no renderer: a driver or display that refuses windows
        // would otherwise be reported as a missing pixel format.
        reportStartupError("The game window could not be created.");
        restoreStickyKeys();
        return 1;
    }
    startClock();
    startAchievements();

    started.steam = !cmd.noSteam && fileOpensForReading("steam_api64.dll");
    started.egs = !cmd.noEgs && fileOpensForReading("EOSSDK-Win64-Shipping.dll");
    if (started.steam) {
        started.steam = initSteam();
        if (started.steam) started.egs = false;
    }
    if (started.egs) started.egs = startEpic(cmd);

    initHostContext();

    HostContext& c = hostContext;
    if (cmd.dev) c.devMode = c.module818 = 1;
    if (cmd.noVsync) c.vsync = 0;
    if (cmd.noLegal) {
        c.showLegal = 0;
        c.legalState = -1;
    }
    if (cmd.noLoad) c.showLoading = 0;

    if (cmd.keepSavedRect) restoreWindowRect();
    c.onlineEnabled = c.showLegal && fileOpensForReading("libHttpClient.Win32.dll") &&
                      fileOpensForReading("PlayFabCore.Win32.dll") && fileOpensForReading("PlayFabServices.Win32.dll");
    if (c.onlineEnabled && !(flagsWord() & FLAG_ONLINE_LINKED)) startOnlineObject(started.steam, started.egs);
    if (c.settings.fullscreen) toggleFullscreen();
    startInput();
    loadXInput();
    openAudioOutput(mainWindowHandle());
    showMainWindow();
    pumpMessages();
    const char* rendererError = nullptr;
    if (!startRenderer(rendererError)) {
        reportStartupError(rendererError);
        shutDown(started);
        return 1;
    }

    std::string missing;
    if (!bindGameModules(windowsModuleLoader(), gameModules, missing)) {
        reportStartupError("The game module " + missing + " could not be loaded.");
        shutDown(started);
        return 1;
    }

    int32_t first = chooseFirstGame(cmd, flagsWord());
    setCurrentGame(first);
    setNextGame(first);
    runSavePatchPass(c, gameModules, storeLiveSettingsInImage);

    runMainLoop();
    shutDown(started);
    return 0;
}

}  // namespace vesk

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR line, int) { return vesk::hostMain(instance, line); }
