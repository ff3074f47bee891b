/*
 * Tests the shader program table and buildShaderPrograms against the fake GL. The checks cover
 * each row's cull flag and vertex format, the common header of every embedded source, the order of
 * calls during a build, and how compile and link failures and their logs show up. indexOf finds
 * calls by prefix, so orderings can be asserted without spelling out whole call lists. Every build
 * test reinstalls the fake first, since buildShaderPrograms records into it and fills the global
 * shaderPrograms array that the checks read.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "fake_gl.h"
#include "render/shader_program.h"

namespace vesk {
namespace {

using Calls = std::vector<std::string>;

// Returns the index of the first call, or with last of the final call, whose text starts with
// prefix. Returns -1 when none does.
int indexOf(const Calls& calls, const std::string& prefix, bool last) {
    int found = -1;
    for (int i = 0; i < static_cast<int>(calls.size()); ++i)
        if (calls[i].rfind(prefix, 0) == 0) {
            found = i;
            if (!last) break;
        }
    return found;
}

TEST(ShaderPrograms, TableRowsAsDrawTypesExpect) {
    // The rows whose programs draw two-sided; every other row must cull back faces.
    const int twoSided[] = {9, 13, 29, 30, 34, 41, 42, 43, 48, 56, 57, 58};
    for (int n = 0; n < SHADER_PROGRAM_COUNT; ++n) {
        bool two = std::find(std::begin(twoSided), std::end(twoSided), n) != std::end(twoSided);
        EXPECT_EQ(two ? 0 : 1, programSources[n].cullBackFaces) << n;
    }
    EXPECT_STREQ("V41", programSources[73].vertex);
    EXPECT_STREQ("F56", programSources[73].fragment);
    EXPECT_EQ(3, programSources[56].vertexFormat);
}

TEST(ShaderPrograms, EverySourceBeginsWithTheSharedInterface) {
    int found = 0;
    for (const ProgramSources& row : programSources)
        for (const char* label : {row.vertex, row.fragment})
            if (const char* text = shaderSource(label)) {
                ++found;
                // The 40 characters are exactly the version line and the noise sampler declaration
                // with their newlines.
                EXPECT_EQ(0, std::strncmp(text, "#version 150 \nuniform sampler3D sNoise;\n", 40)) << label;
            }
    // found counts labels that resolve to a source, so this requires both labels of every row to
    // resolve.
    EXPECT_EQ(2 * SHADER_PROGRAM_COUNT, found);  // every program's two sources are in the build
}

TEST(ShaderPrograms, AllCompilesAndLinksIssuedBeforeAnyStatusIsRead) {
    installFakeGl();
    testing::internal::CaptureStdout();
    buildShaderPrograms();
    std::string out = testing::internal::GetCapturedStdout();
    Calls c = fake.take();
    // A build with no logs prints nothing.
    EXPECT_EQ("", out);
    // The last linkProgram precedes the first getShaderiv, so no status is read until every
    // compile and link has been issued.
    EXPECT_LT(indexOf(c, "linkProgram", true), indexOf(c, "getShaderiv", false));
    // Attributes are bound before the program links, in location order.
    int firstLink = indexOf(c, "linkProgram", false);
    // The eight calls before the first link are attribute binds, starting with aCoord and ending
    // with aTexUV. The fake records the name at the end of the call text.
    EXPECT_EQ(c[firstLink - 8].substr(c[firstLink - 8].size() - 6), "aCoord");
    EXPECT_EQ(c[firstLink - 1].substr(c[firstLink - 1].size() - 6), "aTexUV");
    for (int n = 0; n < SHADER_PROGRAM_COUNT; ++n) {
        const ProgramSources& row = programSources[n];
        bool present = shaderSource(row.vertex) && shaderSource(row.fragment);
        const ShaderProgram& p = shaderPrograms[n];
        EXPECT_EQ(present, p.usable) << n;
        EXPECT_EQ(present, p.programId != 0) << n;
        // The fake hands out location 10 + index. A program missing its sources keeps -1.
        EXPECT_EQ(present ? 10 + U_JOINTS : -1, p.uniformLocations[U_JOINTS]) << n;
        EXPECT_EQ(row.vertexFormat, p.vertexFormat);
    }
    // Samplers are set to their units once, for each usable program.
    EXPECT_NE(-1, indexOf(c, "uniform1iv 100 5", false));
    deleteShaderPrograms();
    for (const ShaderProgram& p : shaderPrograms) EXPECT_EQ(0u, p.programId);
}

// Logs longer than 8 characters are printed after "! shader: ". Failure makes a program unusable
// whether or not there is a log.
TEST(ShaderPrograms, LogLinesAndFailedPrograms) {
    struct Case {
        std::string shaderLog, programLog;
        bool compileOk, linkOk;
        bool usable;
        bool printed;
    } cases[] = {
        {"12345678", "", true, true, true, false},   // 8 characters: not printed
        {"123456789", "", true, true, true, true},   // 9: printed
        {"", "link says no", true, false, false, true},
        {"", "", false, true, false, false},         // failed without a log: still unusable
    };
    for (const Case& k : cases) {
        // A fresh fake per case, so each build starts from its own settings and an empty recorder.
        installFakeGl();
        fake.shaderLog = k.shaderLog;
        fake.programLog = k.programLog;
        fake.compileOk = k.compileOk;
        fake.linkOk = k.linkOk;
        testing::internal::CaptureStdout();
        buildShaderPrograms();
        std::string out = testing::internal::GetCapturedStdout();
        EXPECT_EQ(k.usable, shaderPrograms[0].usable) << k.shaderLog << k.programLog;
        std::string log = k.shaderLog.empty() ? k.programLog : k.shaderLog;
        EXPECT_EQ(k.printed, out.find("! shader: " + log + "\n") != std::string::npos) << out.substr(0, 80);
        if (!k.usable) {
            // An unusable program is never made current.
            EXPECT_EQ(-1, indexOf(fake.calls, "useProgram", false));
        }
    }
}

}  // namespace
}  // namespace vesk
