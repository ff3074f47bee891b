/*
 * Checks, against a fake GL and a stub address lookup, that entry-point loading reports the first
 * missing function by name and rejects small or -1 addresses. It also checks that every table
 * field is filled exactly once and that the version check needs 3.2. For render objects, it checks
 * the buffers, samplers and fixed state they issue, and that the state cache starts from GL's
 * initial state. The stub's globals persist between tests, so each test sets them before loading.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <algorithm>
#include <iterator>
#include <set>

#include "fake_gl.h"
#include "render/gl_api.h"
#include "render/render_objects.h"
#include "render/render_state.h"
#include "render/renderer_context.h"
#include "render/shader_program.h"

namespace vesk {
namespace {

// Returned only for the name in absentName; every other name gets the fixed address 0x10000, which
// counts as usable.
void* lookupValue = nullptr;
const char* absentName = nullptr;
void* lookup(const char* name) {
    if (absentName && std::strcmp(name, absentName) == 0) return lookupValue;
    return reinterpret_cast<void*>(uintptr_t{0x10000});
}

TEST(GlEntryPoints, BogusAddressesCountAsMissing) {
    // Each value must be treated as if glBindSampler were absent: the loader returns that name and
    // leaves the field null.
    for (intptr_t bogus : {0, 1, 2, 3, -1}) {
        GlApi api{};
        lookupValue = reinterpret_cast<void*>(bogus);
        absentName = "glBindSampler";
        const char* missing = loadGlEntryPoints(api, lookup, lookup);
        ASSERT_NE(nullptr, missing) << bogus;
        EXPECT_STREQ("glBindSampler", missing);
        EXPECT_EQ(nullptr, reinterpret_cast<void*>(api.bindSampler));
        // Here the third lookup yields null for glClear, so glClear is reported missing even
        // though the first lookup would give a bogus value.
        absentName = "glClear";  // GL 1.1 comes from the system library lookup
        EXPECT_STREQ("glClear", loadGlEntryPoints(api, lookup, [](const char* n) {
                         return std::strcmp(n, "glClear") == 0 ? nullptr : lookup(n);
                     }));
    }
    // Address 4 is accepted while 3 was rejected above.
    EXPECT_TRUE(isUsableProcAddress(reinterpret_cast<void*>(uintptr_t{4})));
}

// Every function of the table but the platform's swap is looked up, once.
TEST(GlEntryPoints, TheListCoversEveryFunctionOfTheTable) {
    GlApi api{};
    // Clears the name left by the previous test so that every lookup succeeds.
    absentName = nullptr;
    ASSERT_EQ(nullptr, loadGlEntryPoints(api, lookup, lookup));
    // Reads GlApi as a flat array of function pointers; the static_assert makes sure the sizes
    // agree.
    void* fields[sizeof(GlApi) / sizeof(void*)];
    static_assert(sizeof fields == sizeof api);
    std::memcpy(fields, &api, sizeof api);
    // Relies on swapBuffers being the last field, the one the loader does not fill.
    const size_t looked = std::size(fields) - 1;  // swapBuffers comes from the platform
    EXPECT_EQ(GL_ENTRY_COUNT, looked);
    for (size_t i = 0; i < looked; ++i) EXPECT_NE(nullptr, fields[i]) << "field " << i;
    // Duplicate entry addresses collapse in the set, so a smaller size means some field is listed
    // twice.
    std::set<void**> addresses;
    for (const GlEntry& e : glEntries(api)) addresses.insert(e.address);
    EXPECT_EQ(GL_ENTRY_COUNT, addresses.size()) << "no field is filled twice";
}

TEST(GlEntryPoints, SwapIntervalIsOptional) {
    GlApi api{};
    lookupValue = nullptr;
    absentName = "wglSwapIntervalEXT";
    EXPECT_EQ(nullptr, loadGlEntryPoints(api, lookup, lookup));
    EXPECT_EQ(nullptr, api.swapIntervalEXT);
    EXPECT_NE(nullptr, reinterpret_cast<void*>(api.samplerParameterfv));
}

TEST(GlVersion, ThreePointTwoOrLater) {
    const struct {
        GLint major, minor;
        bool known, enough;
    } cases[] = {{4, 5, true, true}, {3, 2, true, true}, {3, 3, true, true}, {3, 1, true, false},
                 {2, 9, true, false}, {0, 0, false, false}};  // before 3.0 the queries are unknown
    for (const auto& k : cases) {
        installFakeGl();
        // Unknown queries stand for a context older than 3.0, and the check must then answer
        // false.
        if (k.known) fake.integers = {{GL_MAJOR_VERSION, k.major}, {GL_MINOR_VERSION, k.minor}};
        else fake.unknownQueries = {GL_MAJOR_VERSION, GL_MINOR_VERSION};
        EXPECT_EQ(k.enough, glVersionAtLeast(3, 2)) << k.major << "." << k.minor;
    }
}

TEST(RenderObjects, BuffersSamplersAndFixedState) {
    installFakeGl();
    renderState = RenderState{};
    createRenderObjects();
    auto c = fake.take();
    auto has = [&](const std::string& s) { return std::find(c.begin(), c.end(), s) != c.end(); };
    // Element and array buffers with dynamic usage, of 786432 and 5242880 bytes, the latter
    // printed in %g form.
    EXPECT_TRUE(has("bufferData 0x8893 786432 null 0x88E8"));
    EXPECT_TRUE(has("bufferData 0x8892 5.24288e+06 null 0x88E8"));
    // Attribute 3 is four unnormalized shorts at offset 24 of the 40-byte vertex.
    EXPECT_TRUE(has("vertexAttribPointer 3 4 0x1402 0 40 24"));
    // Sampler 2 compares against the reference with a white border.
    EXPECT_TRUE(has("samplerParameteri 6 0x884C 0x884E"));
    EXPECT_TRUE(has("samplerParameterfv 6 0x1004 1 1 1 1"));
    EXPECT_TRUE(has("samplerParameteri 7 0x84FE 0x8"));
    EXPECT_TRUE(has("bindSampler 4 7"));
    EXPECT_TRUE(has("bindSampler 5 8"));
    for (const char* s : {"disable 0xBE2", "enable 0xC11", "enable 0xB44", "cullFace 0x405", "frontFace 0x900",
                          "enable 0x8037", "enable 0x8DB9", "depthFunc 0x203"})
        EXPECT_TRUE(has(s)) << s;
    EXPECT_EQ(7, rendererContext.windowFramebuffer);
    // 74 is one past the last program and means that none is applied yet.
    EXPECT_EQ(74, renderState.appliedProgram);
    EXPECT_FALSE(applyRenderState(0)) << "no draw before a program is chosen";
}

// A draw before the first beginFrame: the cache must know that GL starts with
// depth writes on, or a draw that wants them off would write depth.
TEST(RenderObjects, CacheStartsFromTheStateGlIsIn) {
    for (int32_t depthWrite : {0, 1}) {
        installFakeGl();
        renderState = RenderState{};
        createRenderObjects();
        // A usable program with every uniform unused, so applying it touches only fixed state.
        shaderPrograms[0] = ShaderProgram{};
        shaderPrograms[0].usable = true;
        for (int32_t& l : shaderPrograms[0].uniformLocations) l = -1;
        renderState.program = 0;
        renderState.depthWrite = depthWrite;
        fake.take();
        ASSERT_TRUE(applyRenderState(0));
        // With depthWrite 0, the cache must actually send depthMask false, because GL starts with
        // depth writes on.
        EXPECT_EQ(depthWrite != 0, fake.depthMask) << depthWrite;
        EXPECT_FALSE(fake.enabled.count(GL_DEPTH_TEST)) << depthWrite;
        EXPECT_FALSE(fake.enabled.count(GL_BLEND)) << depthWrite;
    }
}

}  // namespace
}  // namespace vesk
