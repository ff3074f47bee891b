/*
 * Checks that selectDrawMode turns a draw type (0..73), a blend mode and host inputs into the
 * global renderState. The expected state is written as text tables that the tests parse, so each
 * table is the specification. The table tests also count rows per type, so a type that is missing
 * or listed twice fails. The other tests cover parameter values derived from the movie size, slot
 * 3 moving to slot 4 for high-resolution pages, types that keep the previous projection, and
 * out-of-range types. The fixture resets the shared globals before every test, because each call
 * writes into them.
 */
#include <gtest/gtest.h>

#include <sstream>

#include "render/draw_mode.h"
#include "render/matrix_services.h"
#include "render/render_state.h"

namespace vesk {
namespace {

// The selection table as written for the modules: types, projection
// (P perspective, O ortho, U unchanged), depth test, depth write (off, on,
// <=1: on for blend 0 or 1, !=2: on unless blend 2), polygon offset, units 0..3.
const char* const TABLE[] = {
    "0 | P off off 0 | 1 0 0 0",
    "1 | P on off 0 | 3 0 0 0",
    "2 | P on <=1 0 | 1 0 0 0",
    "3 | P on <=1 0 | 3 0 0 0",
    "4 59 60 | P on <=1 0 | 1 0 0 0",
    "5 6 | P on <=1 0 | 2 0 15 14",
    "7-9 11-25 27-32 | P on <=1 0 | 3 0 15 14",
    "10 26 61 | P on <=1 0 | 3 0 0 0",
    "33 | P on !=2 0 | 1 0 0 0",
    "34 | P on !=2 0 | 2 0 15 14",
    "35-51 54 55 | P on !=2 0 | 3 0 15 14",
    "52 53 | P on !=2 0 | 3 0 0 0",
    "56 | P on off 0 | 0 0 0 14",
    "57 58 | P on off 0 | 0 0 0 0",
    "62 | P on off 1 | 0 0 0 0",
    "63 | P on off 1 | 1 0 0 0",
    "64 | P on off 1 | 3 0 0 0",
    "65 | O off off 0 | 7 0 0 0",
    "66 | O off off 0 | 8 0 0 0",
    "67 | O off off 0 | 9 0 0 0",
    "68 | U off off 0 | 9 0 0 0",
    "69 | U off off 0 | 10 0 0 0",
    "70 | O off off 0 | 1 0 0 0",
    "71 | O off off 0 | 5 0 0 0",
    "72 | O off off 0 | 6 0 0 0",
    "73 | O off off 0 | 12 13 0 0",
};

// The first field is the host default that appears as the fourth draw parameter. Setting the
// second field to 1 selects high-resolution pages, as the test that moves slot 3 to slot 4 shows.
const DrawModeInputs PLAIN = {2.0f, 0, 1};

class DrawMode : public ::testing::Test {
protected:
    void SetUp() override {
        // renderState, the uniform pointers and the movie size are all globals that selectDrawMode
        // reads or writes. Clearing them keeps one test's calls from leaking into the next.
        renderState = RenderState{};
        resetUniformPointers();
        movieDrawWidth = movieDrawHeight = 0;
    }
};

TEST_F(DrawMode, EveryTypeFollowsItsRow) {
    // There is one counter for each of the 74 types; the final loop requires every count to be
    // exactly 1.
    int seen[74] = {};
    for (const char* line : TABLE) {
        std::string text(line);
        std::string types = text.substr(0, text.find('|'));
        std::istringstream rest(text.substr(text.find('|') + 1));
        std::string projection, test, write, bar;
        int offset, units[4];
        // The `|` between the depth columns and the texture units is read into bar and thrown
        // away.
        rest >> projection >> test >> write >> offset >> bar >> units[0] >> units[1] >> units[2] >> units[3];
        std::istringstream list(types);
        std::string item;
        while (list >> item) {
            // For "7-9", stoi stops at the '-', giving lo = 7 and hi = 9. A single number gives lo
            // = hi.
            int lo = std::stoi(item), hi = item.find('-') != std::string::npos ? std::stoi(item.substr(item.find('-') + 1)) : lo;
            for (int type = lo; type <= hi; ++type) {
                ++seen[type];
                for (int blend : {0, 1, 2, 3}) {
                    SCOPED_TRACE("type " + std::to_string(type) + " blend " + std::to_string(blend));
                    // Preset to ZERO_UNIFORMS so that "U" types, which leave the projection alone,
                    // are seen to keep exactly this pointer.
                    renderState.projection = ZERO_UNIFORMS;
                    selectDrawMode(type, nullptr, blend, PLAIN);
                    RenderState& s = renderState;
                    EXPECT_EQ(type, s.program);
                    // The projection is compared as a pointer, so it must point at the state's own
                    // matrix and not at a copy.
                    const float* wantProjection = projection == "P"   ? s.projectionMatrix
                                                  : projection == "O" ? s.orthoMatrix
                                                                      : ZERO_UNIFORMS;
                    EXPECT_EQ(wantProjection, s.projection);
                    EXPECT_EQ(test == "on", s.depthTest != 0);
                    // For example, type 33 with blend 2 reads "!=2" and expects depth writes off.
                    bool wantWrite = write == "on" || (write == "<=1" && blend <= 1) || (write == "!=2" && blend != 2);
                    EXPECT_EQ(wantWrite, s.depthWrite != 0);
                    EXPECT_EQ(offset, s.polygonOffset);
                    for (int u = 0; u < 4; ++u) EXPECT_EQ(units[u], s.textureSlots[u]) << "unit " << u;
                    EXPECT_EQ(blend, s.blendMode);
                    // Blends 2 and 3 point the fog color at the zero vector, while other blends
                    // point it at the shader color.
                    EXPECT_EQ(blend == 2 || blend == 3 ? s.zeroVector : s.shaderColor, s.fogColor);
                    EXPECT_EQ(0, s.unit0Source);
                }
            }
        }
    }
    for (int type = 0; type < 74; ++type) EXPECT_EQ(1, seen[type]) << "table row for type " << type;
}

std::vector<float> params() { return {renderState.drawParams, renderState.drawParams + 4}; }

TEST_F(DrawMode, ParameterVectors) {
    selectDrawMode(1, nullptr, 0, PLAIN);
    // A null vector yields the defaults 0.00390625, 0, 0 and the host value 2.0. Type 1 then
    // replaces only the first component.
    EXPECT_EQ((std::vector<float>{0.015625f, 0, 0, 2.0f}), params());
    const float v[4] = {1, 2, 3, 4};
    selectDrawMode(2, v, 1, PLAIN);
    // Type 2 keeps the caller's first three values and sets the fourth to 1.5 × 2.0 = 3.0,
    // discarding the caller's 4.
    EXPECT_EQ((std::vector<float>{1, 2, 3, 3.0f}), params());
    selectDrawMode(0, nullptr, 0, {3.0f, 0, 0});
    EXPECT_EQ((std::vector<float>{0.00390625f, 0, 0, 3.0f}), params());
    selectDrawMode(65, nullptr, 0, PLAIN);
    EXPECT_EQ((std::vector<float>{214, 120, 0, 0}), params());
    selectDrawMode(66, nullptr, 0, PLAIN);
    EXPECT_EQ((std::vector<float>{213, 120, 0, 0}), params());
    selectDrawMode(67, nullptr, 0, {2.0f, 0, 0});
    EXPECT_EQ((std::vector<float>{0, 0, 0, 0}), params());
    // With the third input field 0, type 67's first parameter is 0; with it set to 2, it is 1.
    selectDrawMode(67, nullptr, 0, {2.0f, 0, 2});
    EXPECT_EQ((std::vector<float>{1, 0, 0, 0}), params());
    // Selecting a mode must mark the parameters dirty.
    EXPECT_EQ(DIRTY_PARAMS, renderState.dirty & DIRTY_PARAMS);
}

// What each type does to the parameter vector, written out per type: "."
// keeps the caller's (or the default) component, "D" is the host's default
// times 1.5, a number replaces it. Read with the host default 3.0, a game
// other than the first and a 320 x 240 movie.
const char* const PARAM_TABLE[] = {
    "0 4-51 54-64 68 69 | . . . .",
    "1 3 52 53 | 0.015625 . . .",
    "2 | . . . D",
    "65 | 214 120 . 0",
    "66 | 213 120 . 0",
    "67 | 1 . . 0",
    "70 71 72 | . . . 0",
    "73 | 160 120 1 0",
};

TEST_F(DrawMode, EveryTypeSetsItsParameters) {
    // These inputs are the reading the table's comment assumes: host default 3.0, and a third
    // field of 2, under which type 67 yields 1.
    const DrawModeInputs in = {3.0f, 0, 2};
    movieDrawWidth = 320;
    movieDrawHeight = 240;
    const float given[4] = {0.5f, -2.0f, 7.0f, 9.0f};
    // These are the values a null vector yields with host default 3.0; they serve as the base for
    // "." in the default pass.
    const float defaults[4] = {0.00390625f, 0.0f, 0.0f, 3.0f};
    int seen[74] = {};
    for (const char* line : PARAM_TABLE) {
        std::string text(line);
        std::istringstream list(text.substr(0, text.find('|')));
        std::istringstream rest(text.substr(text.find('|') + 1));
        std::string change[4];
        for (std::string& c : change) rest >> c;
        std::string item;
        while (list >> item) {
            int lo = std::stoi(item), hi = item.find('-') != std::string::npos ? std::stoi(item.substr(item.find('-') + 1)) : lo;
            for (int type = lo; type <= hi; ++type) {
                ++seen[type];
                for (const float* base : {given, defaults}) {
                    // Each type runs twice, once with the caller's vector and once with nullptr.
                    // "." then expects the matching component of that base.
                    selectDrawMode(type, base == given ? given : nullptr, 0, in);
                    for (int i = 0; i < 4; ++i) {
                        // "D" expects 1.5 × 3.0 = 4.5.
                        float want = change[i] == "." ? base[i] : change[i] == "D" ? 4.5f : std::stof(change[i]);
                        EXPECT_EQ(want, renderState.drawParams[i])
                            << "type " << type << " component " << i << (base == given ? " given" : " default");
                    }
                }
            }
        }
    }
    for (int type = 0; type < 74; ++type) EXPECT_EQ(1, seen[type]) << "parameter row for type " << type;
}

TEST_F(DrawMode, MovieSizes) {
    const int sizes[][2] = {{320, 240}, {1920, 800}, {0, 0}};
    // Both nonzero sizes fit 160 × height / width, truncated: 160 × 240 / 320 = 120, and 160 × 800
    // / 1920 = 66.67 becomes 66. A 0 × 0 movie gives 0. The third component is 1 only for the 320
    // × 240 movie.
    const std::vector<float> want[] = {{160, 120, 1, 0}, {160, 66, 0, 0}, {160, 0, 0, 0}};
    for (int i = 0; i < 3; ++i) {
        movieDrawWidth = sizes[i][0];
        movieDrawHeight = sizes[i][1];
        selectDrawMode(73, nullptr, 0, PLAIN);
        EXPECT_EQ(want[i], params()) << i;
    }
}

TEST_F(DrawMode, HighResolutionPagesMoveSlot3ToSlot4) {
    const DrawModeInputs hd = {2.0f, 1, 0};
    // Type 7's row puts slot 3 on unit 0. With high-resolution pages that unit gets 4, and
    // unit0Source keeps the row's 3.
    selectDrawMode(7, nullptr, 0, hd);
    EXPECT_EQ((std::vector<int>{4, 0, 15, 14}), std::vector<int>(renderState.textureSlots, renderState.textureSlots + 4));
    EXPECT_EQ(3, renderState.unit0Source);
    // Type 65's unit 0 is slot 7, which is not remapped, and unit0Source records 7.
    selectDrawMode(65, nullptr, 0, hd);
    EXPECT_EQ(7, renderState.textureSlots[0]);
    EXPECT_EQ(7, renderState.unit0Source);
}

TEST_F(DrawMode, ScreenPassesKeepTheProjection) {
    selectDrawMode(0, nullptr, 0, PLAIN);
    // Type 68 is a "U" row, so it keeps whichever projection the previous call chose: perspective
    // after type 0, ortho after type 70.
    selectDrawMode(68, nullptr, 0, PLAIN);
    EXPECT_EQ(renderState.projectionMatrix, renderState.projection);
    selectDrawMode(70, nullptr, 0, PLAIN);
    selectDrawMode(68, nullptr, 0, PLAIN);
    EXPECT_EQ(renderState.orthoMatrix, renderState.projection);
}

TEST_F(DrawMode, TypeOutsideTheTableSelectsNoProgram) {
    for (int type : {74, -1, 1000}) {
        selectDrawMode(type, nullptr, 1, PLAIN);
        // 74 is one past the last table type and stands for "no program". applyRenderState then
        // returns false, and all four units are cleared to 0.
        EXPECT_EQ(74, renderState.program);
        EXPECT_FALSE(applyRenderState(0)) << "the draw is skipped";
        EXPECT_EQ((std::vector<int>{0, 0, 0, 0}), std::vector<int>(renderState.textureSlots, renderState.textureSlots + 4));
    }
}

}  // namespace
}  // namespace vesk
