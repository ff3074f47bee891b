/*
 * Checks parseCommandLine against a table of command lines, each paired with the CommandLine it
 * should give, and compares the two field by field. Each expected value is a default CommandLine
 * with only the fields that case changes. A second test passes parsed lines to
 * chooseEpicEnvironment with fixed dev and stage sandbox ids. There, an explicit egs switch
 * decides before the sandbox id, and dev or stage wins over live.
 */
#include "host/command_line.h"

#include <gtest/gtest.h>

using namespace vesk;

namespace {

// One table row: the raw command line and the full CommandLine it must parse to.
struct Case {
    const char* line;
    CommandLine expect;
};

// Starts from the default so a case states only what differs; "-width 1920" then still expects the
// default height and keepSavedRect.
CommandLine with(void (*edit)(CommandLine&)) {
    CommandLine c;
    edit(c);
    return c;
}

// Fields are compared one at a time, and SCOPED_TRACE tags each failure with the line. A field
// added to CommandLine goes unchecked until it is listed here.
void expectSame(const CommandLine& want, const CommandLine& got, const char* line) {
    SCOPED_TRACE(line);
    EXPECT_EQ(want.lowDpi, got.lowDpi);
    EXPECT_EQ(want.width, got.width);
    EXPECT_EQ(want.height, got.height);
    EXPECT_EQ(want.keepSavedRect, got.keepSavedRect);
    EXPECT_EQ(want.noSteam, got.noSteam);
    EXPECT_EQ(want.noEgs, got.noEgs);
    EXPECT_EQ(want.authPassword, got.authPassword);
    EXPECT_EQ(want.epicSandboxId, got.epicSandboxId);
    EXPECT_EQ(want.epicLocale, got.epicLocale);
    EXPECT_EQ(want.egsDev, got.egsDev);
    EXPECT_EQ(want.egsStage, got.egsStage);
    EXPECT_EQ(want.egsLive, got.egsLive);
    EXPECT_EQ(want.dev, got.dev);
    EXPECT_EQ(want.noVsync, got.noVsync);
    EXPECT_EQ(want.noLegal, got.noLegal);
    EXPECT_EQ(want.noLoad, got.noLoad);
    EXPECT_EQ(want.firstGame, got.firstGame);
}

}  // namespace

TEST(CommandLine, EverySwitchAndItsValue) {
    const std::string long200(200, 'x');
    const std::string auth200 = "-AUTH_PASSWORD=" + long200;
    // In these rows -height clears keepSavedRect even when its value leaves height at the default,
    // while -width alone does not. Switch names are case-sensitive, so "-Dev -NOSTEAM" changes
    // nothing. The lowest game switch wins whatever its place: "-3 -2" gives 1. "-10" counts as
    // "-1". The locale stops at its hyphen and keeps at most 15 characters.
    const Case cases[] = {
        {"", CommandLine{}},
        {"-ldpi", with([](CommandLine& c) { c.lowDpi = true; })},
        {"-width 1920 -height 1080", with([](CommandLine& c) { c.width = 1920; c.height = 1080; c.keepSavedRect = false; })},
        {"-width 1920", with([](CommandLine& c) { c.width = 1920; })},
        // The value ends at the hyphen of the next switch.
        {"-width 800-height 600", with([](CommandLine& c) { c.width = 800; c.height = 600; c.keepSavedRect = false; })},
        // Zero, garbage and overflow: no undefined behaviour, non-positive means the default.
        {"-width 0 -height abc", with([](CommandLine& c) { c.keepSavedRect = false; })},
        {"-width 12abc", with([](CommandLine& c) { c.width = 12; })},
        {"-width +640", with([](CommandLine& c) { c.width = 640; })},
        {"-width 99999999999999999999", with([](CommandLine& c) { c.width = INT32_MAX; })},
        {"-nosteam -noegs", with([](CommandLine& c) { c.noSteam = c.noEgs = true; })},
        {"-AUTH_PASSWORD=abc123 -x", with([](CommandLine& c) { c.authPassword = "abc123"; })},
        {"-AUTH_PASSWORD= -nosteam", with([](CommandLine& c) { c.noSteam = true; })},
        // Sandbox ids start with "p-": the value runs to the blank, not the hyphen.
        {"-epicsandboxid=p-abc-def -egs_live", with([](CommandLine& c) { c.epicSandboxId = "p-abc-def"; c.egsLive = true; })},
        {"-epiclocale=pt-BR", with([](CommandLine& c) { c.epicLocale = "pt"; })},
        {"-epiclocale=abcdefghijklmnopqrstuvwxyz", with([](CommandLine& c) { c.epicLocale = "abcdefghijklmno"; })},
        {"-egs_dev -egs_stage", with([](CommandLine& c) { c.egsDev = c.egsStage = true; })},
        {"-device", with([](CommandLine& c) { c.dev = true; })},
        {"-novsync -nolegal -noload", with([](CommandLine& c) { c.noVsync = c.noLegal = c.noLoad = true; })},
        {"-2 -1", with([](CommandLine& c) { c.firstGame = 0; })},
        {"-3 -2", with([](CommandLine& c) { c.firstGame = 1; })},
        {"-3", with([](CommandLine& c) { c.firstGame = 2; })},
        {"-10", with([](CommandLine& c) { c.firstGame = 0; })},
        // "-1" inside an exchange code still counts.
        {"-AUTH_PASSWORD=ab-1", with([](CommandLine& c) { c.authPassword = "ab"; c.firstGame = 0; })},
        {"-Dev -NOSTEAM", CommandLine{}},
    };
    // Each line is parsed afresh, so no case depends on an earlier one.
    for (const Case& c : cases) expectSame(c.expect, parseCommandLine(c.line), c.line);

    // The expectation is tied to SWITCH_VALUE_MAX, so only its first that-many characters of the
    // 200 must survive.
    CommandLine longAuth = parseCommandLine(auth200.c_str());
    EXPECT_EQ(long200.substr(0, SWITCH_VALUE_MAX), longAuth.authPassword);
}

TEST(CommandLine, EpicEnvironmentRulesInOrder) {
    struct Env {
        const char* line;
        EpicEnvironment want;
    } cases[] = {
        {"", EpicEnvironment::Live},
        {"-egs_live -egs_dev", EpicEnvironment::Dev},
        {"-egs_stage -egs_live", EpicEnvironment::Stage},
        {"-egs_live -epicsandboxid=p-devbox", EpicEnvironment::Live},
        {"-epicsandboxid=p-devbox", EpicEnvironment::Dev},
        {"-epicsandboxid=p-stagebox", EpicEnvironment::Stage},
        {"-epicsandboxid=p-livebox", EpicEnvironment::Live},
    };
    for (const Env& e : cases) {
        SCOPED_TRACE(e.line);
        // Dev id "p-devbox", stage id "p-stagebox"; any other id, such as "p-livebox", gives Live
        // unless a switch says otherwise.
        EXPECT_EQ(e.want, chooseEpicEnvironment(parseCommandLine(e.line), "p-devbox", "p-stagebox"));
    }
    // An unset build setting must not match every sandbox.
    EXPECT_EQ(EpicEnvironment::Live, chooseEpicEnvironment(parseCommandLine("-epicsandboxid=x"), "", ""));
}
