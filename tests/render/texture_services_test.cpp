// The texture-slot services against a recording GL table: the calls issued,
// and the render-state fields they keep true.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "fake_gl.h"
#include "render/render_size.h"
#include "render/renderer_context.h"
#include "render/texture_services.h"
#include "texture_test_support.h"

namespace vesk {
namespace {

// Each test starts from the fake GL table with texture names handed out from 100, units 0 to 3
// holding slots 3, 0, 15 and 14, the target size set to -5 so a missed write shows, framebuffer
// object 7, and a 1600 x 900 client and render size.
struct GlFixture : ::testing::Test {
    test::HostFake host;
    test::TextureLinks links;
    // These alias the global renderState, which link() assigns over rather than replaces, so they
    // stay valid after SetUp relinks.
    int32_t* appliedSlots = renderState.appliedSlots;
    uint32_t& dirty = renderState.dirty;

    void SetUp() override {
        installFakeGl();
        fake.nextName = 100;
        links.link(&host.c);
        // Unit 1 holds slot 0, which the depth-only target test expects to be left unbound.
        const int32_t applied[4] = {3, 0, 15, 14};
        std::copy(applied, applied + 4, appliedSlots);
        renderTargetWidth = renderTargetHeight = -5;
        test::TextureLinks::clientWidth = 1600;
        test::TextureLinks::clientHeight = 900;
        rendererContext.framebufferObject = 7;
        rendererContext.windowFramebuffer = 0;
        host.c.getRenderWidth = [] { return int32_t(1600); };
        host.c.getRenderHeight = [] { return int32_t(900); };
    }
    void TearDown() override { links.link(nullptr); }
    std::vector<std::string>& calls = fake.calls;
    // The last call recorded; a failure (not a read past the end) when there is none.
    std::string lastCall() const {
        if (calls.empty()) {
            ADD_FAILURE() << "no GL call was recorded";
            return {};
        }
        return calls.back();
    }
};

using TextureSlots = GlFixture;
using RenderTargets = GlFixture;

// Expects the parameters first, then one image per level with 384 layers and s * s bytes per
// layer, as BC7 stores one byte per texel.
TEST_F(TextureSlots, CreatingTheBc7PageSlotDefinesSixCompressedLevelsOnUnit0) {
    createTextureSlot(3);
    std::vector<std::string> want = {
        "genTextures 1", "activeTexture 0", "bindTexture 0x8C1A 100",
        "texParameteri 0x8C1A 0x2801 0x2600", "texParameteri 0x8C1A 0x2800 0x2600", "texParameteri 0x8C1A 0x2802 0x812F",
        "texParameteri 0x8C1A 0x2803 0x812F", "texParameteri 0x8C1A 0x8072 0x812F", "texParameteri 0x8C1A 0x813D 0x5",
    };
    // s runs 512, 256, 128, 64, 32, 16; level 5 is then 16x16x384 with 98304 bytes.
    for (int level = 0, s = 512; level < 6; ++level, s /= 2)
        want.push_back("compressedTexImage3D 0x8C1A " + std::to_string(level) + " 0x8E8C " + std::to_string(s) + "x" +
                       std::to_string(s) + "x384 0 " + std::to_string(s * s * 384) + " null");
    EXPECT_EQ(want, calls);
    EXPECT_EQ(100u, textureNames[3]);
    EXPECT_EQ(APPLIED_UNKNOWN, appliedSlots[0]);  // unit 0 now holds the new texture
}

// Slot 14 is a 128-cube volume; its bind is the third call, after genTextures and activeTexture.
TEST_F(TextureSlots, VolumeAndWindowSizedSlots) {
    createTextureSlot(14);
    ASSERT_GT(calls.size(), 2u);
    EXPECT_EQ("bindTexture 0x806F 100", calls[2]);
    EXPECT_EQ("texImage3D 0x806F 0 0x8229 128x128x128 0 0x1903 0x1401 null", lastCall());
    calls.clear();
    createTextureSlot(16);  // takes the render size of the moment
    EXPECT_EQ("texImage3D 0x8C1A 0 0x8C43 1600x900x1 0 0x1908 0x1401 null", lastCall());
}

// Recreation has to free name 100 before taking 101, and has to clear any unit that still claims
// the slot.
TEST_F(TextureSlots, RecreatingDeletesTheOldTextureAndDeletingForgetsItsBindings) {
    createTextureSlot(15);
    appliedSlots[0] = 3;
    calls.clear();
    createTextureSlot(15);
    EXPECT_EQ("deleteTextures 1 100", calls[0]);
    EXPECT_EQ("genTextures 1", calls[1]);
    EXPECT_EQ(101u, textureNames[15]);
    EXPECT_EQ(APPLIED_UNKNOWN, appliedSlots[2]);  // unit 2 had slot 15

    // Units 0 and 2 should be forgotten while unit 3, holding another slot, should keep its entry.
    appliedSlots[0] = 3;
    appliedSlots[2] = 15;
    appliedSlots[3] = 14;
    calls.clear();
    deleteTextureSlot(15);
    EXPECT_EQ(std::vector<std::string>{"deleteTextures 1 101"}, calls);
    EXPECT_EQ(0u, textureNames[15]);
    EXPECT_EQ(APPLIED_UNKNOWN, appliedSlots[2]);
    EXPECT_EQ(APPLIED_UNKNOWN, appliedSlots[0]);  // units 4 and 5 follow unit 0
    EXPECT_EQ(14, appliedSlots[3]);
    calls.clear();
    // Slot 15's name is 0 by now, so a second delete should issue no GL call.
    deleteTextureSlot(15);  // already gone
    EXPECT_TRUE(calls.empty());
}

// Level 2 of the 512 BC7 page is 128 x 128, and 128 * 128 = 16384 bytes; slot 5 is uncompressed,
// so it goes through texSubImage3D with no size.
TEST_F(TextureSlots, UploadsUseTheTableSizeAtTheLevelAndForgetUnit0) {
    textureNames[3] = 33;
    textureNames[5] = 55;
    textureNames[14] = 44;
    const uint8_t data[4] = {};
    uploadTextureLayer(3, 5, 2, data);
    EXPECT_EQ((std::vector<std::string>{"activeTexture 0", "bindTexture 0x8C1A 33",
                                        "compressedTexSubImage3D 0x8C1A 2 0,0,5 128x128x1 0x8E8C 16384"}),
              calls);
    EXPECT_EQ(APPLIED_UNKNOWN, appliedSlots[0]);
    calls.clear();
    uploadTextureLayer(5, 28, 0, data);
    EXPECT_EQ("texSubImage3D 0x8C1A 0 0,0,28 256x256x1 0x80E1 0x8367", lastCall());
    calls.clear();
    uploadTextureLayer(16, 0, 0, data);  // no table size: nothing
    EXPECT_TRUE(calls.empty());
    // Set again so the volume upload's bind on unit 0 has to be seen clearing it.
    appliedSlots[0] = 3;
    uploadVolumeTexture(14, data);
    EXPECT_EQ((std::vector<std::string>{"activeTexture 0", "bindTexture 0x806F 44",
                                        "texImage3D 0x806F 0 0x8229 128x128x128 0 0x1903 0x1401 data"}),
              calls);
    EXPECT_EQ(APPLIED_UNKNOWN, appliedSlots[0]);
}

// Every unit holding a nonzero slot is unbound before the framebuffer changes; with no colour
// texture the colour attachment is detached and both buffers set to none.
TEST_F(RenderTargets, DepthOnlyTargetHasNeitherDrawNorReadBuffer) {
    textureNames[15] = 150;
    setRenderTarget(0, 15, 0, 0);
    std::vector<std::string> want = {
        // units 0, 2 and 3 held textures; unit 1 did not
        "activeTexture 0", "bindTexture 0x8C1A 0", "activeTexture 2", "bindTexture 0x8C1A 0",
        "activeTexture 3", "bindTexture 0x8C1A 0",
        "bindFramebuffer 0x8D40 7", "framebufferTextureLayer 0x8D40 0x8CE0 0 0 0", "drawBuffer 0x0", "readBuffer 0x0",
        "framebufferTextureLayer 0x8D40 0x8D00 150 0 0", "checkFramebufferStatus 0x8D40",
    };
    EXPECT_EQ(want, calls);
    EXPECT_EQ((std::vector<int32_t>{0, 0, 0, 0}), std::vector<int32_t>(appliedSlots, appliedSlots + 4));
    // The 1024 x 1024 size comes from slot 15's table entry, not from the client size.
    EXPECT_EQ(1024, renderTargetWidth);
    EXPECT_EQ(1024, renderTargetHeight);
    EXPECT_EQ(0u, dirty);
}

// With units 0, 2 and 3 already empty, no unbinding calls should come before the framebuffer bind.
TEST_F(RenderTargets, ColourTargetReadsFromItsAttachmentAndWindowTargetsTakeTheClientSize) {
    textureNames[9] = 90;
    textureNames[11] = 110;
    appliedSlots[0] = appliedSlots[2] = appliedSlots[3] = 0;
    setRenderTarget(9, 11, 0, 0);
    std::vector<std::string> want = {
        "bindFramebuffer 0x8D40 7", "framebufferTextureLayer 0x8D40 0x8CE0 90 0 0", "drawBuffer 0x8CE0", "readBuffer 0x8CE0",
        "framebufferTextureLayer 0x8D40 0x8D00 110 0 0", "checkFramebufferStatus 0x8D40",
    };
    EXPECT_EQ(want, calls);
    // 1280 x 720 is slot 9's size from the table.
    EXPECT_EQ(1280, renderTargetWidth);
    EXPECT_EQ(720, renderTargetHeight);

    setRenderTarget(16, 18, 0, 0);  // window-sized: getRenderWidth answers the client size
    EXPECT_EQ(0, renderTargetWidth);
    EXPECT_EQ(0, renderTargetHeight);

    calls.clear();
    // Going back to the window binds windowFramebuffer (0 here) and takes the client size.
    setRenderTarget(0, 0, 0, 0);
    EXPECT_EQ(std::vector<std::string>{"bindFramebuffer 0x8D40 0"}, calls);
    EXPECT_EQ(1u << 2, dirty);  // the shadow matrix goes up again
    EXPECT_EQ(1600, renderTargetWidth);
    EXPECT_EQ(900, renderTargetHeight);
}

// Each case reads the whole 1280 x 720 target once; the alpha of the result is 0xFF whatever the
// pixels hold.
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
        std::copy(k.pixel, k.pixel + 4, fake.readPixel);
        fake.readPixelsHalfBlack = k.halfBlack;
        calls.clear();
        EXPECT_EQ(k.want, averageTargetColor(9));
        EXPECT_EQ(1u, std::count(calls.begin(), calls.end(), "readPixels 0 0 1280x720 0x1908 0x1401"));
    }
    calls.clear();
    EXPECT_EQ(0xFF000000u, averageTargetColor(17));  // no table size: nothing read, nothing divided
    EXPECT_TRUE(calls.empty());
}

// The program runs with framebuffer sRGB on; a driver that then decodes an
// sRGB target on read must not get the curve applied twice, and the state is
// left as it was.
TEST_F(RenderTargets, AverageColourReadsTheStoredBytesWhateverTheDriver) {
    // Without sRGB decoding on read, each channel of the average must come back within 1 of its
    // stored byte.
    const uint8_t stored[4] = {128, 64, 200, 255};
    std::copy(stored, stored + 4, fake.readPixel);
    const uint32_t plain = averageTargetColor(9);
    for (int ch = 0; ch < 3; ++ch) EXPECT_NEAR(stored[ch], (plain >> (8 * ch)) & 0xFF, 1) << ch;
    // A driver that decodes on read while framebuffer sRGB is on must still yield the same
    // average, and the enable flag must survive the call.
    fake.readDecodesSrgb = true;
    gl.enable(GL_FRAMEBUFFER_SRGB);
    EXPECT_EQ(plain, averageTargetColor(9));
    EXPECT_TRUE(fake.enabled.count(GL_FRAMEBUFFER_SRGB));
}

}  // namespace
}  // namespace vesk
