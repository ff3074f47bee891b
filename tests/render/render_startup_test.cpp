#include <gtest/gtest.h>

#include <cstring>
#include <algorithm>

#include "fake_gl.h"
#include "render/gl_api.h"
#include "render/render_objects.h"
#include "render/render_state.h"
#include "render/renderer_context.h"

namespace vesk {
namespace {

void* lookupValue = nullptr;
const char* absentName = nullptr;
void* lookup(const char* name) {
    if (absentName && std::strcmp(name, absentName) == 0) return lookupValue;
    return reinterpret_cast<void*>(uintptr_t{0x10000});
}

TEST(GlEntryPoints, BogusAddressesCountAsMissing) {
    for (intptr_t bogus : {0, 1, 2, 3, -1}) {
        GlApi api{};
        lookupValue = reinterpret_cast<void*>(bogus);
        absentName = "glBindSampler";
        const char* missing = loadGlEntryPoints(api, lookup, lookup);
        ASSERT_NE(nullptr, missing) << bogus;
        EXPECT_STREQ("glBindSampler", missing);
        EXPECT_EQ(nullptr, reinterpret_cast<void*>(api.bindSampler));
        absentName = "glClear";  // GL 1.1 comes from the system library lookup
        EXPECT_STREQ("glClear", loadGlEntryPoints(api, lookup, [](const char* n) {
                         return std::strcmp(n, "glClear") == 0 ? nullptr : lookup(n);
                     }));
    }
    EXPECT_TRUE(isUsableProcAddress(reinterpret_cast<void*>(uintptr_t{4})));
}

TEST(GlEntryPoints, SwapIntervalIsOptional) {
    GlApi api{};
    lookupValue = nullptr;
    absentName = "wglSwapIntervalEXT";
    EXPECT_EQ(nullptr, loadGlEntryPoints(api, lookup, lookup));
    EXPECT_EQ(nullptr, api.swapIntervalEXT);
    EXPECT_NE(nullptr, reinterpret_cast<void*>(api.samplerParameterfv));
}

TEST(RenderObjects, BuffersSamplersAndFixedState) {
    installFakeGl();
    renderState = RenderState{};
    createRenderObjects();
    auto c = fake.take();
    auto has = [&](const std::string& s) { return std::find(c.begin(), c.end(), s) != c.end(); };
    EXPECT_TRUE(has("bufferData 0x8893 786432 null 0x88E8"));
    EXPECT_TRUE(has("bufferData 0x8892 5.24288e+06 null 0x88E8"));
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
    EXPECT_EQ(74, renderState.appliedProgram);
    EXPECT_FALSE(applyRenderState(0)) << "no draw before a program is chosen";
}

}  // namespace
}  // namespace vesk
