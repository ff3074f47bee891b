// The texture services against a real OpenGL (Mesa through Wine): pictures,
// pages and the white texture read back from the slots, render targets
// complete, and the average colour of a cleared target, on the renderer's
// context and GL table over a hidden window.
#include <windows.h>

#include <gtest/gtest.h>

#include <array>

#include "render/dds_loaders.h"
#include "render/gl_api.h"
#include "render/gl_context_win.h"
#include "render/page_services.h"
#include "render/render_size.h"
#include "render/renderer_context.h"
#include "render/texture_services.h"
#include "texture_test_support.h"

namespace vesk {
namespace {

using test::HostFake;

// The renderer's own context on a hidden window, so the services run on the
// GL table as the program fills it.
struct Context {
    HWND window = nullptr;
    bool ready = false;
    // Test only: reading a slot back and the error flag.
    PFNGLGETTEXTURESUBIMAGEPROC getTextureSubImage = nullptr;
    PFNGLGETERRORPROC getError = nullptr;
    PFNGLISENABLEDPROC isEnabled = nullptr;

    bool open() {
        window = CreateWindowA("STATIC", "", WS_POPUP, 0, 0, 64, 64, nullptr, nullptr, nullptr, nullptr);
        const char* error = nullptr;
        ready = createGlContext(window, error);
        if (!ready) return false;
        getTextureSubImage = reinterpret_cast<PFNGLGETTEXTURESUBIMAGEPROC>(
            reinterpret_cast<void*>(wglGetProcAddress("glGetTextureSubImage")));
        getError = reinterpret_cast<PFNGLGETERRORPROC>(
            reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("opengl32.dll"), "glGetError")));
        isEnabled = reinterpret_cast<PFNGLISENABLEDPROC>(
            reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("opengl32.dll"), "glIsEnabled")));
        gl.genFramebuffers(1, &rendererContext.framebufferObject);
        return getTextureSubImage && getError && isEnabled;
    }

    ~Context() {
        if (ready) gl.deleteFramebuffers(1, &rendererContext.framebufferObject);
        destroyGlContext();
        if (window) DestroyWindow(window);
    }
};

struct RealGl : ::testing::Test {
    static inline Context* context;
    HostFake host;
    test::TextureLinks links;

    static void SetUpTestSuite() {
        context = new Context;
        if (!context->open()) {
            delete context;
            context = nullptr;
        }
    }
    static void TearDownTestSuite() { delete context; }

    void SetUp() override {
        ASSERT_NE(nullptr, context) << "no GL 3.2 core context with the texture entry points";
        test::TextureLinks::clientWidth = test::TextureLinks::clientHeight = 64;
        links.link(&host.c);
        // The real services behind the slots the loaders call.
        host.c.uploadTextureLayer = uploadTextureLayer;
        host.c.uploadVolumeTexture = uploadVolumeTexture;
        host.c.createTextureSlot = createTextureSlot;
        host.c.getRenderWidth = [] { return int32_t(64); };
        host.c.getRenderHeight = [] { return int32_t(64); };
    }
    void TearDown() override {
        for (int32_t slot = 0; slot < TEXTURE_SLOT_COUNT; ++slot) deleteTextureSlot(slot);
        links.link(nullptr);
    }

    // One texel of a slot's layer as R, G, B, A, decoded by the driver. Read by
    // whole 4 x 4 blocks, as compressed textures must be.
    static std::array<uint8_t, 4> texel(int32_t slot, int32_t layer, int32_t level, int x, int y) {
        uint8_t block[4 * 4 * 4] = {};
        context->getTextureSubImage(textureNames[slot], level, x & ~3, y & ~3, layer, 4, 4, 1, GL_RGBA,
                                    GL_UNSIGNED_BYTE, sizeof block, block);
        const uint8_t* p = block + 4 * (4 * (y & 3) + (x & 3));
        return {p[0], p[1], p[2], p[3]};
    }
};

using Rgba = std::array<uint8_t, 4>;

TEST_F(RealGl, StartupTexturesPageAndPictureReadBack) {
    createStartupTextures(host.c);
    EXPECT_EQ(GLenum(GL_NO_ERROR), context->getError());
    EXPECT_EQ((Rgba{255, 255, 255, 255}), texel(1, 0, 0, 17, 200));  // white page
    EXPECT_EQ((Rgba{254, 254, 254, 254}), texel(3, 0, 0, 100, 3));   // TEX\WHITE.DDS, as Pillow decodes it
    EXPECT_EQ((Rgba{254, 254, 254, 254}), texel(3, 0, 5, 15, 15));

    loadDdsIntoSlot(host.c, "1\\TEX\\8123.DDS", 3, 1);
    EXPECT_EQ((Rgba{200, 40, 10, 254}), texel(3, 1, 0, 511, 0));  // level colours of the fixture
    EXPECT_EQ((Rgba{40, 10, 200, 254}), texel(3, 1, 2, 5, 100));

    // The classic picture's bytes are B, G, R, A: texel (x, y) holds x, y, x ^ y, 255.
    EXPECT_EQ(1, loadScreenPicture(host.c, "TITLE"));
    EXPECT_EQ((Rgba{uint8_t(300 ^ 77), 77, uint8_t(300), 255}), texel(7, 0, 0, 300, 77));
    EXPECT_EQ((Rgba{255 ^ 0, 0, 255, 255}), texel(7, 0, 0, 255, 0));
    EXPECT_EQ(GLenum(GL_NO_ERROR), context->getError());
}

TEST_F(RealGl, TargetsAreCompleteAndTheirAverageColourIsLinear) {
    createTextureSlot(9);
    createTextureSlot(15);
    setRenderTarget(0, 15, 0, 0);
    EXPECT_EQ(GLenum(GL_FRAMEBUFFER_COMPLETE), gl.checkFramebufferStatus(GL_FRAMEBUFFER));
    setRenderTarget(9, 0, 0, 0);
    EXPECT_EQ(GLenum(GL_FRAMEBUFFER_COMPLETE), gl.checkFramebufferStatus(GL_FRAMEBUFFER));
    // Slot 9 is sRGB; with sRGB writes off the stored bytes are the clear colour's.
    gl.disable(GL_FRAMEBUFFER_SRGB);
    gl.disable(GL_SCISSOR_TEST);
    gl.clearColor(1.0f, 0.0f, 128.0f / 255.0f, 1.0f);
    gl.clear(GL_COLOR_BUFFER_BIT);
    // Read back as the program runs: framebuffer sRGB on from start-up.
    gl.enable(GL_FRAMEBUFFER_SRGB);
    // 128 stored: (128/255)^2.2 averaged over one value and back gives 128.
    EXPECT_EQ(0xFF80'00FFu, averageTargetColor(9));
    EXPECT_TRUE(context->isEnabled(GL_FRAMEBUFFER_SRGB)) << "left as the program keeps it";
    setRenderTarget(0, 0, 0, 0);
    EXPECT_EQ(64, renderTargetWidth);
    EXPECT_EQ(GLenum(GL_NO_ERROR), context->getError());
}

}  // namespace
}  // namespace vesk
