// The command line: the host's only per-run configuration besides the saved
// settings. Switches are found by plain, case-sensitive substring search over
// the whole line, so "-1" also matches inside "-10" or inside a value; the
// game modules and store launchers depend on that loose matching.
#pragma once

#include <cstdint>
#include <string>

namespace vesk {

// Length limits of the value buffers (characters, terminator not counted).
constexpr size_t SWITCH_VALUE_MAX = 127;
constexpr size_t EPIC_LOCALE_MAX = 15;

constexpr int32_t DEFAULT_CLIENT_WIDTH = 1280;
constexpr int32_t DEFAULT_CLIENT_HEIGHT = 720;

enum class EpicEnvironment : int32_t { Dev = 0, Stage = 1, Live = 2 };

struct CommandLine {
    bool lowDpi = false;          // "-ldpi"
    int32_t width = DEFAULT_CLIENT_WIDTH;    // "-width "
    int32_t height = DEFAULT_CLIENT_HEIGHT;  // "-height "
    bool keepSavedRect = true;    // false when both "-width" and "-height" occur
    bool noSteam = false;         // "-nosteam"
    bool noEgs = false;           // "-noegs"
    std::string authPassword;     // "-AUTH_PASSWORD="
    std::string epicSandboxId;    // "-epicsandboxid="
    std::string epicLocale;       // "-epiclocale="
    bool egsDev = false, egsStage = false, egsLive = false;
    bool dev = false;             // "-dev"
    bool noVsync = false;         // "-novsync"
    bool noLegal = false;         // "-nolegal"
    bool noLoad = false;          // "-noload"
    int32_t firstGame = -1;       // "-1", "-2", "-3" in that priority; -1 none
};

bool hasSwitch(const char* line, const char* name);

// The text after the first occurrence of `name`, up to a blank, a hyphen or
// the end, cut to `maxLen`. Empty when the switch is absent.
std::string switchValue(const char* line, const char* name, size_t maxLen);

// Like switchValue but the value ends only at a blank or the end: sandbox
// ids themselves contain hyphens.
std::string switchValueToBlank(const char* line, const char* name, size_t maxLen);

// atoi-style decimal conversion that saturates instead of overflowing.
int32_t parseDecimal(const std::string& text);

CommandLine parseCommandLine(const char* line);

// The run's parsed command line, set once by WinMain before anything reads it
// (the Epic locale of a fresh settings block, the Epic login values).
void setRunCommandLine(const CommandLine& cmd);
const CommandLine& runCommandLine();

// Rules 1-6 of the Epic environment choice. The sandbox ids are build settings.
EpicEnvironment chooseEpicEnvironment(const CommandLine& cmd, const char* devSandboxId,
                                      const char* stageSandboxId);

}  // namespace vesk
