/*
 * Turns the raw command line into a CommandLine record and keeps the run's copy. Each switch is
 * found with strstr, so the order of switches on the line does not matter and only the first
 * occurrence of each name is read. Width and height text goes through parseDecimal, and
 * chooseEpicEnvironment weighs the explicit environment switches before the sandbox id.
 */
#include "host/command_line.h"

#include <climits>
#include <cstring>

namespace vesk {

bool hasSwitch(const char* line, const char* name) {
    return line && std::strstr(line, name) != nullptr;
}

// Copies characters after the first match of name until the end, a blank, a hyphen when hyphenEnds
// is set, or maxLen characters. Example: in "-epiclocale=pt-BR -x", switchValue gives "pt" while
// switchValueToBlank gives "pt-BR".
static std::string valueUntil(const char* line, const char* name, size_t maxLen, bool hyphenEnds) {
    if (!line) return {};
    const char* at = std::strstr(line, name);
    if (!at) return {};
    const char* p = at + std::strlen(name);
    std::string out;
    while (*p && *p != ' ' && !(hyphenEnds && *p == '-') && out.size() < maxLen) out.push_back(*p++);
    return out;
}

std::string switchValue(const char* line, const char* name, size_t maxLen) {
    return valueUntil(line, name, maxLen, true);
}

std::string switchValueToBlank(const char* line, const char* name, size_t maxLen) {
    return valueUntil(line, name, maxLen, false);
}

// Skips blanks and the control characters tab through carriage return, takes one optional '+',
// then reads digits up to the first non-digit, so "12px" gives 12 and a leading '-' gives 0. The
// 64-bit sum is checked after each digit, so "3000000000" returns INT32_MAX.
int32_t parseDecimal(const std::string& text) {
    size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r'))) ++i;
    if (i < text.size() && text[i] == '+') ++i;
    int64_t value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        value = value * 10 + (text[i] - '0');
        if (value > INT32_MAX) return INT32_MAX;
    }
    return static_cast<int32_t>(value);
}

static int32_t sizeOrDefault(const char* line, const char* name, int32_t fallback) {
    int32_t v = parseDecimal(switchValue(line, name, SWITCH_VALUE_MAX));
    // A missing, zero or non-numeric value falls back: "-width 0" keeps 1280, and "-width -5"
    // reads an empty value because the hyphen ends it.
    return v > 0 ? v : fallback;
}

CommandLine parseCommandLine(const char* line) {
    CommandLine c;
    c.lowDpi = hasSwitch(line, "-ldpi");
    c.width = sizeOrDefault(line, "-width ", DEFAULT_CLIENT_WIDTH);
    c.height = sizeOrDefault(line, "-height ", DEFAULT_CLIENT_HEIGHT);
    c.keepSavedRect = !(hasSwitch(line, "-width") && hasSwitch(line, "-height"));
    c.noSteam = hasSwitch(line, "-nosteam");
    c.noEgs = hasSwitch(line, "-noegs");
    c.authPassword = switchValue(line, "-AUTH_PASSWORD=", SWITCH_VALUE_MAX);
    c.epicSandboxId = switchValueToBlank(line, "-epicsandboxid=", SWITCH_VALUE_MAX);
    c.epicLocale = switchValue(line, "-epiclocale=", EPIC_LOCALE_MAX);
    c.egsDev = hasSwitch(line, "-egs_dev");
    c.egsStage = hasSwitch(line, "-egs_stage");
    c.egsLive = hasSwitch(line, "-egs_live");
    c.dev = hasSwitch(line, "-dev");
    c.noVsync = hasSwitch(line, "-novsync");
    c.noLegal = hasSwitch(line, "-nolegal");
    c.noLoad = hasSwitch(line, "-noload");
    if (hasSwitch(line, "-1")) c.firstGame = 0;
    else if (hasSwitch(line, "-2")) c.firstGame = 1;
    else if (hasSwitch(line, "-3")) c.firstGame = 2;
    return c;
}

static CommandLine runCmd;

void setRunCommandLine(const CommandLine& cmd) { runCmd = cmd; }
const CommandLine& runCommandLine() { return runCmd; }

EpicEnvironment chooseEpicEnvironment(const CommandLine& cmd, const char* devSandboxId,
                                      const char* stageSandboxId) {
    if (cmd.egsDev) return EpicEnvironment::Dev;
    if (cmd.egsStage) return EpicEnvironment::Stage;
    if (cmd.egsLive) return EpicEnvironment::Live;
    const std::string& id = cmd.epicSandboxId;
    // Explicit switches win in the order dev, stage, live. A null or empty build id is skipped,
    // because an empty needle is found in any string.
    if (devSandboxId && *devSandboxId && id.find(devSandboxId) != std::string::npos) return EpicEnvironment::Dev;
    if (stageSandboxId && *stageSandboxId && id.find(stageSandboxId) != std::string::npos)
        return EpicEnvironment::Stage;
    return EpicEnvironment::Live;
}

}  // namespace vesk
