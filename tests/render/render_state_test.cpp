/*
 * Tests applyRenderState, beginFrame, presentFrame and the indexed draw path against a fake GL
 * that records each call as a string and models the bound state. The fixture gives every shader
 * program id 1000 + n and uniform locations 10 + u, makes every third program two-sided and
 * program 5 unusable, and points the render state at static arrays, so expected call lists can be
 * written as literal strings. Each apply() asserts success and drains the recorder, so a test sees
 * the calls of exactly one application. Because the applied-state record remembers what was sent,
 * an unchanged second apply must record nothing. A randomized replay then checks the cached and
 * uncached paths against the modelled GL state after every draw.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

#include "fake_gl.h"
#include "render/frame.h"
#include "render/geometry.h"
#include "render/render_state.h"
#include "render/renderer_context.h"
#include "render/shader_program.h"
#include "render/texture_services.h"
#include "render/texture_slot_table.h"

namespace vesk {
namespace {

using Calls = std::vector<std::string>;

// Only the first element of each array is set and the rest stay zero, so the buffers differ by
// content. Sizes match the float counts in the expected calls: 16 per matrix, 4 per vec4, so the
// 384 joint floats go out as 96 vec4s and the 24 ambient floats as 6.
float projectionData[16] = {1}, orthoData[16] = {2}, viewData[16] = {3}, objectData[16] = {4}, paramsData[4] = {5},
      fogData[4] = {6}, jointsData[384] = {7}, lightPosData[16] = {8}, lightColData[16] = {9}, ambientData[24] = {10};

class RenderStateTest : public ::testing::Test {
protected:
    // The fake GL is reinstalled per test, which empties the recorder. appliedProgram is set to
    // SHADER_PROGRAM_COUNT, which is not a valid program index, so the first apply must call
    // useProgram. With locations 10 + u, location L in an expected list names uniform L - 10.
    void SetUp() override {
        installFakeGl();
        setRenderStateCache(true);
        renderState = RenderState{};
        renderState.appliedProgram = SHADER_PROGRAM_COUNT;
        for (int n = 0; n < SHADER_PROGRAM_COUNT; ++n) {
            ShaderProgram& p = shaderPrograms[n];
            p.programId = 1000 + n;
            for (int u = 0; u < UNIFORM_COUNT; ++u) p.uniformLocations[u] = 10 + u;
            // n % 3 == 2 clears the cull flag for programs 2, 5, 8 and so on. The program-change
            // test relies on program 1 culling like 0, on 2 not culling and on 3 culling again.
            p.cullBackFaces = n % 3 == 2 ? 0 : 1;
            // Program 5 is the only unusable one, which is why the randomized replay remaps it to
            // 6.
            p.usable = n != 5;
        }
        // Program 1 has no joints uniform, so a switch to it must skip that upload.
        shaderPrograms[1].uniformLocations[U_JOINTS] = -1;
        // Sampler object i is 101 + i and slot n's texture name is 200 + n. So "bindSampler 0 102"
        // means sampler row 1, and "bindTexture ... 204" means slot 4.
        for (int i = 0; i < SAMPLER_COUNT; ++i) rendererContext.samplers[i] = 101 + i;
        for (int i = 0; i < TEXTURE_SLOT_COUNT; ++i) textureNames[i] = 200 + i;
        RenderState& s = renderState;
        s.projection = projectionData;
        s.view = viewData;
        // shadow points into the record's own shadowMatrix member rather than into an external
        // array.
        s.shadow = s.shadowMatrix;
        s.object = objectData;
        s.params = paramsData;
        s.fogColor = fogData;
        s.joints = jointsData;
        s.lightPositions = lightPosData;
        s.lightColors = lightColData;
        s.ambient = ambientData;
        // Both depth flags on, so the first apply enables the depth test and sends depthMask 1.
        s.depthTest = s.depthWrite = 1;
    }
    // EXPECT rather than ASSERT, so a failed apply still lets the test compare the calls. take()
    // returns the recorded calls and clears them.
    Calls apply(int32_t brightness = 0) {
        EXPECT_TRUE(applyRenderState(brightness));
        return fake.take();
    }
};

// Location 21 carries brightness, which has no pointer field, yet it is sent once with the rest.
TEST_F(RenderStateTest, FirstDrawSetsEverythingSecondDrawNothing) {
    renderState.program = 0;
    // The record starts zero-filled, so units 0..3 count as slot 0 with
    // sampler 0 already: the first draw after start-up binds no sampler.
    EXPECT_EQ((Calls{"enable 0xB44", "useProgram 1000", "uniformMatrix4fv 10 1 0", "uniform4fv 11 4",
                     "uniformMatrix4fv 12 1 0", "uniform4fv 13 4", "uniform4fv 14 1", "uniform4fv 15 1",
                     "uniform4fv 21 1", "uniform4fv 16 16", "uniform4fv 17 96", "uniform4fv 18 4", "uniform4fv 19 4",
                     "uniform4fv 20 6", "enable 0xB71", "depthMask 1"}),
              apply());
    // Nothing differs from the applied record, so the second apply is silent.
    EXPECT_EQ(Calls{}, apply());
}

TEST_F(RenderStateTest, ParamsChangeUploadsParamsAndBrightnessOnly) {
    renderState.program = 0;
    apply();
    // The params dirty bit resends params at 14 and brightness at 21, and nothing else.
    renderState.dirty |= DIRTY_PARAMS;
    EXPECT_EQ((Calls{"uniform4fv 14 1", "uniform4fv 21 1"}), apply());
}

TEST_F(RenderStateTest, BrightnessUsesTheLowFourBits) {
    renderState.program = 0;
    // Only the low four bits of the step count. Step 16 gives the same 1.0 as step 0, and 0x1F
    // gives the same 0.25 as 15.
    const std::pair<int, float> cases[] = {{0, 1.0f}, {15, 0.25f}, {16, 1.0f}, {0x1F, 0.25f}};
    for (auto [step, want] : cases) {
        // Assigning rather than or-ing clears any other bits, and the params bit forces location
        // 21 out again so its value can be read back.
        renderState.dirty = DIRTY_PARAMS;
        apply(step);
        EXPECT_FLOAT_EQ(want, (fake.uniforms[{1000, 21}][0])) << step;
    }
}

TEST_F(RenderStateTest, ProgramChangeResendsUsedUniformsAndSkipsMissingOnes) {
    renderState.program = 0;
    apply();
    // Uniform values belong to each program, so a switch resends every uniform the new program
    // has. Location 17 is absent because program 1's joints location is -1. There is no cull-face
    // call because the flag matches.
    renderState.program = 1;  // same cull flag, no joints
    EXPECT_EQ((Calls{"useProgram 1001", "uniformMatrix4fv 10 1 0", "uniform4fv 11 4", "uniformMatrix4fv 12 1 0",
                     "uniform4fv 13 4", "uniform4fv 14 1", "uniform4fv 15 1", "uniform4fv 21 1", "uniform4fv 16 16",
                     "uniform4fv 18 4", "uniform4fv 19 4", "uniform4fv 20 6"}),
              apply());
    // After a successful apply no dirty bit survives.
    EXPECT_EQ(0u, renderState.dirty);
    renderState.program = 2;  // two-sided
    Calls c = apply();
    // Program 2's cull flag is 0, so culling is turned off before anything else.
    EXPECT_EQ("disable 0xB44", c.at(0));
    renderState.program = 3;
    EXPECT_EQ("enable 0xB44", apply().at(0));
}

TEST_F(RenderStateTest, PointerSwitchUploadsWithoutDirtyBit) {
    renderState.program = 0;
    apply();
    // No dirty bit is set here: the switch is noticed because the pointer differs from the one
    // last uploaded. Location 21 goes out alongside.
    renderState.projection = orthoData;
    EXPECT_EQ((Calls{"uniformMatrix4fv 10 1 0", "uniform4fv 21 1"}), apply());
    // zeroVector is a member of the record, so it counts as a different pointer from fogData.
    renderState.fogColor = renderState.zeroVector;
    EXPECT_EQ((Calls{"uniform4fv 15 1", "uniform4fv 21 1"}), apply());
    EXPECT_EQ(Calls{}, apply());
}

TEST_F(RenderStateTest, BlendModeTransitions) {
    renderState.program = 0;
    apply();
    struct Case {
        int mode;
        Calls want;
    } cases[] = {
        {2, {"enable 0xBE2", "blendFunc 0x1 0x1", "blendEquation 0x8006"}},
        {0, {"disable 0xBE2"}},
        {1, {"enable 0xBE2", "blendFunc 0x1 0x303", "blendEquation 0x8006"}},
        {5, {"blendFunc 0x1 0x303", "blendEquation 0x8006"}},
        {3, {"blendFunc 0x1 0x1", "blendEquation 0x800B"}},
        {4, {"blendFunc 0x306 0x0", "blendEquation 0x8006"}},
        {0, {"disable 0xBE2"}},
        {6, {"enable 0xBE2"}},
    };
    // The cases run in order, and each expected list is the transition from the previous row's
    // mode. Mode 5 after mode 1 reissues the same function and equation, but not the enable. Mode
    // 6 after mode 0 records only the enable.
    for (const Case& c : cases) {
        renderState.blendMode = c.mode;
        EXPECT_EQ(c.want, apply()) << c.mode;
    }
}

TEST_F(RenderStateTest, DepthAndPolygonOffsetOnChangeOnly) {
    renderState.program = 0;
    apply();
    renderState.depthTest = 0;
    renderState.depthWrite = 0;
    renderState.polygonOffset = 1;
    // Only the changed pieces are sent. Offset setting 1 becomes factors -4 and 0, and setting 0
    // becomes 0 and 0.
    EXPECT_EQ((Calls{"disable 0xB71", "depthMask 0", "polygonOffset -4 0"}), apply());
    renderState.polygonOffset = 0;
    EXPECT_EQ((Calls{"polygonOffset 0 0"}), apply());
}

TEST_F(RenderStateTest, TextureUnitsAndTheirSamplers) {
    renderState.program = 0;
    apply();
    renderState.textureSlots[0] = 4;
    renderState.unit0Source = 3;
    renderState.textureSlots[2] = 15;
    renderState.textureSlots[3] = 14;
    // Unit 0 binds slot 4's name (204). unit0Source 3 puts slot 3's name (203) on units 4 and 5.
    // Unit 0's sampler follows slot 4's table row, giving sampler 102. Slot 14 binds on a
    // different target from the others, chosen by its table row. Unit 1 stays at slot 0, so it
    // gets no call.
    EXPECT_EQ((Calls{"activeTexture 0", "bindTexture 0x8C1A 204", "activeTexture 4", "bindTexture 0x8C1A 203",
                     "activeTexture 5", "bindTexture 0x8C1A 203", "bindSampler 0 102", "activeTexture 2",
                     "bindTexture 0x8C1A 215", "bindSampler 2 103", "activeTexture 3", "bindTexture 0x806F 214",
                     "bindSampler 3 106"}),
              apply());
    // Slot 0 binds name 0 but still the sampler of row 0.
    renderState.textureSlots[0] = 0;
    // Slot 0 maps to name 0 rather than textureNames[0].
    EXPECT_EQ((Calls{"activeTexture 0", "bindTexture 0x8C1A 0", "bindSampler 0 101"}), apply());
}

TEST_F(RenderStateTest, UnusableOrOutOfRangeProgramTouchesNothing) {
    // Program 5 is unusable and the others lie outside the table. In each case applyRenderState
    // returns false before any GL call.
    for (int program : {5, 74, -1, 1000}) {
        renderState.program = program;
        EXPECT_FALSE(applyRenderState(0));
        EXPECT_EQ(Calls{}, fake.take());
    }
}

TEST_F(RenderStateTest, BeginFrameForgetsSamplersAndRebindsDynamicBuffers) {
    rendererContext.defaultVertexArray = 31;
    rendererContext.dynamicIndexBuffer = 32;
    rendererContext.dynamicVertexBuffer = 33;
    renderState.program = 0;
    // Unit 1 on slot 2, whose table row gives sampler 102 in the second apply below.
    renderState.textureSlots[1] = 2;
    apply();
    beginFrame(0, false);
    // beginFrame restores depth test and depth write, rebinds the default vertex array and both
    // dynamic buffers, and with flags 0 clears only the 0x400 bit.
    EXPECT_EQ((Calls{"enable 0xB71", "depthMask 1", "bindVertexArray 31", "bindBuffer 0x8893 32",
                     "bindBuffer 0x8892 33", "clear 0x400"}),
              fake.take());
    // beginFrame forgets the applied samplers, so every unit's sampler is bound again. No texture
    // binds are repeated.
    EXPECT_EQ((Calls{"bindSampler 0 101", "bindSampler 1 102", "bindSampler 2 101", "bindSampler 3 101"}), apply());
}

TEST(BeginFrame, ClearsByFlags) {
    installFakeGl();
    renderState = RenderState{};
    const float blue[4] = {0.1f, 0.2f, 0.3f, 0.4f};
    std::copy(blue, blue + 4, renderState.clearColor);
    struct Case {
        int flags;
        bool hd;
        Calls want;
    } cases[] = {
        {0, true, {"clear 0x400"}},
        {2, false, {"clear 0x500"}},
        {1, false, {"clearColor 0 0 0 1", "clear 0x4400"}},
        {3, true, {"clearColor 0.1 0.2 0.3 0.4", "clear 0x4500"}},
        {0xFC, true, {"clear 0x400"}},
    };
    for (const Case& c : cases) {
        beginFrame(c.flags, c.hd);
        Calls got = fake.take();
        // The first five calls are the depth enable, depth mask, vertex array bind and two buffer
        // binds seen in the previous test.
        got.erase(got.begin(), got.begin() + 5);  // depth state and bindings
        EXPECT_EQ(c.want, got) << c.flags;
    }
    // beginFrame leaves the record showing depth write on and no mesh current.
    EXPECT_EQ(1, renderState.appliedDepthWrite);
    EXPECT_EQ(nullptr, renderState.currentMesh);
}

TEST(PresentFrame, SwapIntervalOnlyWhenVsyncChanges) {
    installFakeGl();
    fake.swapResult = 7;
    // presentFrame returns what the swap call returned.
    EXPECT_EQ(7, presentFrame(1));
    EXPECT_EQ((Calls{"swapIntervalEXT 1", "swapBuffers"}), fake.take());
    // 5 normalises to interval 1, which is already in effect, so no interval call is made.
    presentFrame(5);  // any non-zero value is interval 1
    EXPECT_EQ((Calls{"swapBuffers"}), fake.take());
    presentFrame(0);
    EXPECT_EQ((Calls{"swapIntervalEXT 0", "swapBuffers"}), fake.take());
    // With the extension pointer null, presentFrame still swaps without error. The in-effect
    // interval still records the request as 1.
    gl.swapIntervalEXT = nullptr;  // a driver without the extension
    presentFrame(1);
    EXPECT_EQ((Calls{"swapBuffers"}), fake.take());
    EXPECT_EQ(1, swapIntervalInEffect());
}

// Random service calls, each followed by a draw: at every draw the modelled
// GL state must equal the requested state. Textures, render targets and meshes
// are made and deleted among them, and the fake GL unbinds deleted names, so a
// cache that keeps a deleted name bound shows. Run with the cache and without.
void randomizedReplay(bool cache, uint32_t seed) {
    // A fixed seed per run makes a failing step reproducible. pick(n) returns a value in [0, n).
    std::mt19937 rng(seed);
    auto pick = [&](int n) { return static_cast<int>(rng() % n); };
    RenderState& s = renderState;
    // Blocks 0 and 1: projections, 2: fog colour, 3: object and joints.
    static float storage[4][384];
    for (auto& block : storage)
        for (float& f : block) f = static_cast<float>(pick(1000));
    // The dirty bits that accompany a change to each block. Block 3 backs both object and joints,
    // so both bits are set.
    const uint32_t bitsOf[4] = {DIRTY_PROJECTION, DIRTY_PROJECTION, DIRTY_FOG, DIRTY_OBJECT | DIRTY_JOINTS};
    s.projection = storage[0];
    s.fogColor = storage[2];
    // object reads the first 16 floats of block 3 and joints reads all 384.
    s.object = s.joints = storage[3];
    setRenderStateCache(cache);
    rendererContext.defaultVertexArray = 31;
    // Bound through gl directly, so the fake starts with vertex array 31 current.
    gl.bindVertexArray(31);  // as start-up leaves it
    // One mesh blob: 3 32-bit indices, 3 vertices of format 0.
    std::vector<uint8_t> blob(8 + 12 + 3 * 40);
    const int32_t counts[2] = {3, 3};
    std::memcpy(blob.data(), counts, sizeof counts);
    MeshBuffers* mesh = nullptr;  // what the draws use; null: the dynamic buffers
    for (int step = 0; step < 3000; ++step) {
        switch (pick(13)) {
            // Programs 0..7. Program 5 is replaced after the switch.
            case 0: s.program = pick(8); break;
            case 1: s.depthTest = pick(2); s.depthWrite = pick(2); break;
            case 2: s.blendMode = pick(6); break;
            case 3: s.polygonOffset = pick(2); break;
            case 4: s.textureSlots[1 + pick(3)] = pick(TEXTURE_SLOT_COUNT); break;
            case 5: {
                // Unit 0 as draw-mode selection sets it: with high-resolution
                // pages on, slot 3 becomes 4 and units 4 and 5 keep slot 3.
                int slot = pick(TEXTURE_SLOT_COUNT);
                if (slot == 4) slot = 3;  // no draw type puts slot 4 in unit 0 itself
                // hd is never chosen for slot 0, so unit0Source stays 0 whenever unit 0 is empty.
                bool hd = slot != 0 && pick(2);
                s.unit0Source = hd ? slot : 0;
                s.textureSlots[0] = hd && slot == 3 ? 4 : slot;
                break;
            }
            case 6: {
                // Data changes come with their dirty bit, as the services do.
                int block = pick(4);
                // Block 3 can change anywhere in its 384 floats; the other blocks only in the 16
                // that are read.
                storage[block][pick(block == 3 ? 384 : 16)] = static_cast<float>(pick(1000));
                s.dirty |= bitsOf[block];
                break;
            }
            // Pointer switches without any dirty bit, as in PointerSwitchUploadsWithoutDirtyBit.
            case 7: s.projection = storage[pick(2)]; s.fogColor = pick(2) ? storage[2] : s.zeroVector; break;
            case 8: beginFrame(pick(4), false); break;
            // Slots 1..15 have their size in the table.
            case 9: createTextureSlot(1 + pick(TEXTURE_SLOT_COUNT - 4)); break;
            // Deletes may hit slot 0 or slots that were never created.
            case 10: deleteTextureSlot(pick(TEXTURE_SLOT_COUNT - 3)); break;
            case 11: {
                // Both the colour and the depth choices include 0.
                const int32_t colour[3] = {0, 9, 10}, depth[3] = {0, 11, 15};
                setRenderTarget(colour[pick(3)], depth[pick(3)], 0, 0);
                break;
            }
            case 12:
                // A new mesh often lands where the destroyed one was.
                destroyMesh(mesh);
                // Two draws in three get a fresh mesh from the blob. Otherwise mesh is null and
                // the draw uses the dynamic buffers.
                mesh = pick(3) ? createMesh(blob.data(), 0, 4) : nullptr;
                break;
        }
        // An unusable program would make the draw fail, so 6 stands in for 5.
        if (s.program == 5) s.program = 6;
        // Cleared so the assertions below see only this draw's calls.
        fake.calls.clear();
        drawIndexed(mesh, 0, 3, 3);
        ASSERT_FALSE(fake.calls.empty());
        // rfind(prefix, 0) == 0 tests for a prefix: the draw's final call must be drawElements.
        ASSERT_EQ(0u, fake.calls.back().rfind("drawElements", 0)) << fake.calls.back();
        ASSERT_EQ(mesh ? mesh->vertexArray : rendererContext.defaultVertexArray, fake.vertexArray) << "step " << step << " " << ::testing::PrintToString(fake.calls);
        const ShaderProgram& p = shaderPrograms[s.program];
        ASSERT_EQ(p.programId, fake.program);
        ASSERT_EQ(p.cullBackFaces != 0, fake.enabled.count(GL_CULL_FACE) == 1);
        ASSERT_EQ(s.depthTest != 0, fake.enabled.count(GL_DEPTH_TEST) == 1);
        ASSERT_EQ(s.depthWrite != 0, fake.depthMask);
        ASSERT_EQ(POLYGON_OFFSET_FACTORS[s.polygonOffset], fake.offsetFactor);
        ASSERT_EQ(s.blendMode != 0, fake.enabled.count(GL_BLEND) == 1);
        // Entry 0 is the fake's current value, so with blending off any leftover function and
        // equation are accepted.
        const GLenum wantDst[6] = {fake.blendDst, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE, GL_ZERO, GL_ONE_MINUS_SRC_ALPHA};
        const GLenum wantEquation[6] = {fake.blendEquation, GL_FUNC_ADD, GL_FUNC_ADD, GL_FUNC_REVERSE_SUBTRACT, GL_FUNC_ADD, GL_FUNC_ADD};
        ASSERT_EQ(wantDst[s.blendMode], fake.blendDst);
        ASSERT_EQ(wantEquation[s.blendMode], fake.blendEquation);
        // Each of units 0..3 must hold its slot's name on the target its table row picks (name 0
        // for slot 0), plus the sampler from that row.
        for (unsigned u = 0; u < 4; ++u) {
            int slot = s.textureSlots[u];
            GLenum target = textureSlotTable[slot].kind == TEXTURE_KIND_VOLUME ? GL_TEXTURE_3D : GL_TEXTURE_2D_ARRAY;
            ASSERT_EQ(slot ? textureNames[slot] : 0u, (fake.textures[{u, target}])) << "unit " << u;
            ASSERT_EQ(rendererContext.samplers[textureSlotTable[slot].samplerIndex], fake.samplers[u]);
        }
        // Units 4 and 5 carry unit0Source when it is set and unit 0's own slot otherwise. They are
        // checked only when unit 0 has a slot.
        if (s.textureSlots[0]) {
            GLuint shown = textureNames[s.unit0Source ? s.unit0Source : s.textureSlots[0]];
            ASSERT_EQ(shown, (fake.textures[{4u, GLenum(GL_TEXTURE_2D_ARRAY)}]));
            ASSERT_EQ(shown, (fake.textures[{5u, GLenum(GL_TEXTURE_2D_ARRAY)}]));
        }
        // A location below 0 counts as satisfied. Otherwise the floats stored under this program's
        // id and location must equal the current data, so a stale or skipped upload fails.
        auto uploaded = [&](int u, const float* data, int floats) {
            const std::vector<float>& got = fake.uniforms[{p.programId, p.uniformLocations[u]}];
            return p.uniformLocations[u] < 0 || std::vector<float>(data, data + floats) == got;
        };
        ASSERT_TRUE(uploaded(U_PROJ_MATRIX, s.projection, 16));
        ASSERT_TRUE(uploaded(U_FOG_COLOR, s.fogColor, 4));
        ASSERT_TRUE(uploaded(U_MODEL_MATRIX, s.object, 16));
        ASSERT_TRUE(uploaded(U_JOINTS, s.joints, 384));
        fake.calls.clear();
    }
    destroyMesh(mesh);
}

TEST_F(RenderStateTest, RandomizedReplayKeepsGlEqualToTheRequest) {
    for (bool cache : {true, false}) {
        SetUp();
        // With -1 in the applied record, the first draw binds a sampler on every unit instead of
        // trusting the zero-filled record.
        for (int32_t& sampler : renderState.appliedSamplers) sampler = -1;
        // Texture service state from the previous run is dropped, so slot creation starts afresh.
        textureContext = TextureContext{};
        randomizedReplay(cache, cache ? 1 : 2);
    }
}

}  // namespace
}  // namespace vesk
