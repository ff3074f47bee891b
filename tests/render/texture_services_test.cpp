// The texture-slot services against a recording GL table: the calls issued,
// and the render-state fields they keep true.
#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdio>
#include <string>
#include <vector>

#include "render/gl_enums.h"
#include "render/texture_services.h"
#include "texture_test_support.h"

namespace vesk {
namespace {

std::vector<std::string> calls;
unsigned nextName = 100;
uint8_t readPixel[4];  // every pixel glReadPixels returns
int readPixelsHalfBlack = 0;

void record(const char* fmt, ...) {
    char line[200];
    va_list ap;
    va_start(ap, fmt);
    std::vsnprintf(line, sizeof line, fmt, ap);
    va_end(ap);
    calls.push_back(line);
}

const TextureGl recordingGl = {
    [](unsigned t) { record("ActiveTexture %x", t); },
    [](unsigned target, unsigned name) { record("BindTexture %x %u", target, name); },
    [](int n, unsigned* names) {
        for (int i = 0; i < n; ++i) names[i] = nextName++;
        record("GenTextures %d", n);
    },
    [](int n, const unsigned* names) { record("DeleteTextures %d %u", n, names[0]); },
    [](unsigned target, unsigned pname, int v) { record("TexParameteri %x %x %x", target, pname, v); },
    [](unsigned target, int level, int internal, int w, int h, int d, int border, unsigned format, unsigned type,
       const void* px) {
        record("TexImage3D %x %d %x %dx%dx%d %d %x %x %s", target, level, internal, w, h, d, border, format, type,
               px ? "data" : "null");
    },
    [](unsigned target, int level, int x, int y, int z, int w, int h, int d, unsigned format, unsigned type,
       const void*) { record("TexSubImage3D %x %d %d,%d,%d %dx%dx%d %x %x", target, level, x, y, z, w, h, d, format, type); },
    [](unsigned target, int level, unsigned internal, int w, int h, int d, int border, int size, const void* px) {
        record("CompressedTexImage3D %x %d %x %dx%dx%d %d %d %s", target, level, internal, w, h, d, border, size,
               px ? "data" : "null");
    },
    [](unsigned target, int level, int x, int y, int z, int w, int h, int d, unsigned format, int size,
       const void*) {
        record("CompressedTexSubImage3D %x %d %d,%d,%d %dx%dx%d %x %d", target, level, x, y, z, w, h, d, format, size);
    },
    [](unsigned target, unsigned fb) { record("BindFramebuffer %x %u", target, fb); },
    [](unsigned target, unsigned att, unsigned tex, int level, int layer) {
        record("FramebufferTextureLayer %x %x %u %d %d", target, att, tex, level, layer);
    },
    [](unsigned b) { record("DrawBuffer %x", b); },
    [](unsigned b) { record("ReadBuffer %x", b); },
    [](unsigned target) {
        record("CheckFramebufferStatus %x", target);
        return 0x8CD5u;
    },
    [](int x, int y, int w, int h, unsigned format, unsigned type, void* px) {
        record("ReadPixels %d %d %dx%d %x %x", x, y, w, h, format, type);
        uint8_t* p = static_cast<uint8_t*>(px);
        for (long i = 0; i < long(w) * h; ++i)
            for (int c = 0; c < 4; ++c)
                p[4 * i + c] = (readPixelsHalfBlack && i % 2) ? (c == 3 ? 255 : 0) : readPixel[c];
    },
};

struct GlFixture : ::testing::Test {
    test::HostFake host;
    test::TextureLinks links;
    int32_t* appliedSlots = links.appliedSlots;
    uint32_t& dirty = links.dirty;
    int32_t& rtWidth = links.rtWidth;
    int32_t& rtHeight = links.rtHeight;

    void SetUp() override {
        calls.clear();
        nextName = 100;
        readPixelsHalfBlack = 0;
        links = {{3, 0, 15, 14}, 0, -5, -5, 1600, 900};
        links.link(&recordingGl, &host.c);
        textureContext.framebufferObject = 7;
        host.c.getRenderWidth = [] { return int32_t(1600); };
        host.c.getRenderHeight = [] { return int32_t(900); };
    }
    void TearDown() override { textureContext = TextureContext{}; }
};

using TextureSlots = GlFixture;
using RenderTargets = GlFixture;

TEST_F(TextureSlots, CreatingTheBc7PageSlotDefinesSixCompressedLevelsOnUnit0) {
    createTextureSlot(3);
    std::vector<std::string> want = {
        "GenTextures 1", "ActiveTexture 84c0", "BindTexture 8c1a 100",
        "TexParameteri 8c1a 2801 2600", "TexParameteri 8c1a 2800 2600", "TexParameteri 8c1a 2802 812f",
        "TexParameteri 8c1a 2803 812f", "TexParameteri 8c1a 8072 812f", "TexParameteri 8c1a 813d 5",
    };
    for (int level = 0, s = 512; level < 6; ++level, s /= 2)
        want.push_back("CompressedTexImage3D 8c1a " + std::to_string(level) + " 8e8c " + std::to_string(s) + "x" +
                       std::to_string(s) + "x384 0 " + std::to_string(s * s * 384) + " null");
    EXPECT_EQ(want, calls);
    EXPECT_EQ(100u, textureContext.names[3]);
    EXPECT_EQ(APPLIED_SLOT_UNKNOWN, appliedSlots[0]);  // unit 0 now holds the new texture
}

TEST_F(TextureSlots, VolumeAndWindowSizedSlots) {
    createTextureSlot(14);
    EXPECT_EQ("BindTexture 806f 100", calls[2]);
    EXPECT_EQ("TexImage3D 806f 0 8229 128x128x128 0 1903 1401 null", calls.back());
    calls.clear();
    createTextureSlot(16);  // takes the render size of the moment
    EXPECT_EQ("TexImage3D 8c1a 0 8c43 1600x900x1 0 1908 1401 null", calls.back());
}

TEST_F(TextureSlots, RecreatingDeletesTheOldTextureAndDeletingForgetsItsBindings) {
    createTextureSlot(15);
    appliedSlots[0] = 3;
    calls.clear();
    createTextureSlot(15);
    EXPECT_EQ("DeleteTextures 1 100", calls[0]);
    EXPECT_EQ("GenTextures 1", calls[1]);
    EXPECT_EQ(101u, textureContext.names[15]);
    EXPECT_EQ(APPLIED_SLOT_UNKNOWN, appliedSlots[2]);  // unit 2 had slot 15

    appliedSlots[0] = 3;
    appliedSlots[2] = 15;
    appliedSlots[3] = 14;
    calls.clear();
    deleteTextureSlot(15);
    EXPECT_EQ(std::vector<std::string>{"DeleteTextures 1 101"}, calls);
    EXPECT_EQ(0u, textureContext.names[15]);
    EXPECT_EQ(APPLIED_SLOT_UNKNOWN, appliedSlots[2]);
    EXPECT_EQ(APPLIED_SLOT_UNKNOWN, appliedSlots[0]);  // units 4 and 5 follow unit 0
    EXPECT_EQ(14, appliedSlots[3]);
    calls.clear();
    deleteTextureSlot(15);  // already gone
    EXPECT_TRUE(calls.empty());
}

TEST_F(TextureSlots, UploadsUseTheTableSizeAtTheLevelAndForgetUnit0) {
    textureContext.names[3] = 33;
    textureContext.names[5] = 55;
    textureContext.names[14] = 44;
    const uint8_t data[4] = {};
    uploadTextureLayer(3, 5, 2, data);
    EXPECT_EQ((std::vector<std::string>{"ActiveTexture 84c0", "BindTexture 8c1a 33",
                                        "CompressedTexSubImage3D 8c1a 2 0,0,5 128x128x1 8e8c 16384"}),
              calls);
    EXPECT_EQ(APPLIED_SLOT_UNKNOWN, appliedSlots[0]);
    calls.clear();
    uploadTextureLayer(5, 28, 0, data);
    EXPECT_EQ("TexSubImage3D 8c1a 0 0,0,28 256x256x1 80e1 8367", calls.back());
    calls.clear();
    uploadTextureLayer(16, 0, 0, data);  // no table size: nothing
    EXPECT_TRUE(calls.empty());
    appliedSlots[0] = 3;
    uploadVolumeTexture(14, data);
    EXPECT_EQ((std::vector<std::string>{"ActiveTexture 84c0", "BindTexture 806f 44",
                                        "TexImage3D 806f 0 8229 128x128x128 0 1903 1401 data"}),
              calls);
    EXPECT_EQ(APPLIED_SLOT_UNKNOWN, appliedSlots[0]);
}

TEST_F(RenderTargets, DepthOnlyTargetHasNeitherDrawNorReadBuffer) {
    textureContext.names[15] = 150;
    setRenderTarget(0, 15, 0, 0);
    std::vector<std::string> want = {
        // units 0, 2 and 3 held textures; unit 1 did not
        "ActiveTexture 84c0", "BindTexture 8c1a 0", "ActiveTexture 84c2", "BindTexture 8c1a 0",
        "ActiveTexture 84c3", "BindTexture 8c1a 0",
        "BindFramebuffer 8d40 7", "FramebufferTextureLayer 8d40 8ce0 0 0 0", "DrawBuffer 0", "ReadBuffer 0",
        "FramebufferTextureLayer 8d40 8d00 150 0 0", "CheckFramebufferStatus 8d40",
    };
    EXPECT_EQ(want, calls);
    EXPECT_EQ((std::vector<int32_t>{0, 0, 0, 0}), std::vector<int32_t>(appliedSlots, appliedSlots + 4));
    EXPECT_EQ(1024, rtWidth);
    EXPECT_EQ(1024, rtHeight);
    EXPECT_EQ(0u, dirty);
}

TEST_F(RenderTargets, ColourTargetReadsFromItsAttachmentAndWindowTargetsTakeTheClientSize) {
    textureContext.names[9] = 90;
    textureContext.names[11] = 110;
    appliedSlots[0] = appliedSlots[2] = appliedSlots[3] = 0;
    setRenderTarget(9, 11, 0, 0);
    std::vector<std::string> want = {
        "BindFramebuffer 8d40 7", "FramebufferTextureLayer 8d40 8ce0 90 0 0", "DrawBuffer 8ce0", "ReadBuffer 8ce0",
        "FramebufferTextureLayer 8d40 8d00 110 0 0", "CheckFramebufferStatus 8d40",
    };
    EXPECT_EQ(want, calls);
    EXPECT_EQ(1280, rtWidth);
    EXPECT_EQ(720, rtHeight);

    setRenderTarget(16, 18, 0, 0);  // window-sized: getRenderWidth answers the client size
    EXPECT_EQ(0, rtWidth);
    EXPECT_EQ(0, rtHeight);

    calls.clear();
    setRenderTarget(0, 0, 0, 0);
    EXPECT_EQ(std::vector<std::string>{"BindFramebuffer 8d40 0"}, calls);
    EXPECT_EQ(1u << 2, dirty);  // the shadow matrix goes up again
    EXPECT_EQ(1600, rtWidth);
    EXPECT_EQ(900, rtHeight);
}

TEST_F(RenderTargets, AverageColourIsTakenInLinearLight) {
    struct Case {
        uint8_t pixel[4];
        int halfBlack;
        uint32_t want;
    } cases[] = {
        {{255, 255, 255, 0}, 1, 0xFFBABABAu},  // two white, two black of every four: 186
        {{255, 255, 255, 7}, 0, 0xFFFFFFFFu},
        {{0, 0, 0, 0}, 0, 0xFF000000u},
        {{255, 0, 0, 0}, 0, 0xFF0000FFu},  // bytes R, G, B, 255 in memory
    };
    for (const Case& k : cases) {
        std::copy(k.pixel, k.pixel + 4, readPixel);
        readPixelsHalfBlack = k.halfBlack;
        calls.clear();
        EXPECT_EQ(k.want, averageTargetColor(9));
        EXPECT_EQ(std::vector<std::string>{"ReadPixels 0 0 1280x720 1908 1401"}, calls);
    }
    calls.clear();
    EXPECT_EQ(0xFF000000u, averageTargetColor(17));  // no table size: nothing read, nothing divided
    EXPECT_TRUE(calls.empty());
}

}  // namespace
}  // namespace vesk
