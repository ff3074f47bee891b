#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <vector>

#include "fake_gl.h"
#include "render/gl_api.h"
#include "render/noise_volume.h"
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

class NoiseVolume : public ::testing::Test {
protected:
    std::filesystem::path path = std::filesystem::temp_directory_path() / "vesk_noise_test.raw";
    std::vector<uint8_t> buffer = std::vector<uint8_t>(NOISE_VOLUME_BYTES + 4096, 0xAB);
    void write(size_t bytes) {
        std::FILE* f = std::fopen(path.string().c_str(), "wb");
        std::vector<uint8_t> data(bytes, 0x5A);
        std::fwrite(data.data(), 1, bytes, f);
        std::fclose(f);
    }
    void TearDown() override { std::filesystem::remove(path); }
};

TEST_F(NoiseVolume, MissingFileGivesZeros) {
    EXPECT_EQ(0u, readNoiseVolume((path.string() + ".absent").c_str(), buffer.data(), buffer.size()));
    EXPECT_TRUE(std::all_of(buffer.begin(), buffer.begin() + NOISE_VOLUME_BYTES, [](uint8_t b) { return b == 0; }));
}

TEST_F(NoiseVolume, ShortFileIsZeroFilledLongFileStopsAtTheBuffer) {
    write(1000);
    EXPECT_EQ(1000u, readNoiseVolume(path.string().c_str(), buffer.data(), buffer.size()));
    EXPECT_EQ(0x5A, buffer[999]);
    EXPECT_EQ(0, buffer[1000]);
    EXPECT_EQ(0, buffer[NOISE_VOLUME_BYTES - 1]);
    write(buffer.size() + 100);
    std::vector<uint8_t> guarded(buffer.size() + 16, 0xAB);
    EXPECT_EQ(buffer.size(), readNoiseVolume(path.string().c_str(), guarded.data(), buffer.size()));
    EXPECT_EQ(0xAB, guarded[buffer.size()]);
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
