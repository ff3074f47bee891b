// The texture services against a real OpenGL (Mesa through Wine): pictures,
// pages and the white texture read back from the slots, render targets
// complete, and the average colour of a cleared target. The test makes its own
// hidden window and context; the product's context is the renderer's business.
#include <windows.h>
// Before the system's GL headers, to show the two agree on every value.
#include "render/gl_enums.h"
#include <GL/gl.h>
#include <GL/glext.h>
#include <GL/wglext.h>
#include <gtest/gtest.h>

#include <array>

#include "render/dds_loaders.h"
#include "render/page_services.h"
#include "render/texture_services.h"
#include "texture_test_support.h"

namespace vesk {
namespace {

using test::HostFake;

struct Context {
    HWND window = nullptr;
    HDC dc = nullptr;
    HGLRC gl = nullptr;
    TextureGl table{};
    PFNGLGETTEXTURESUBIMAGEPROC getTextureSubImage = nullptr;
    PFNGLCHECKFRAMEBUFFERSTATUSPROC checkStatus = nullptr;
    PFNGLGENFRAMEBUFFERSPROC genFramebuffers = nullptr;

    template <typename T>
    static void look(T& slot, const char* name) {
        slot = reinterpret_cast<T>(reinterpret_cast<void*>(wglGetProcAddress(name)));
    }

    bool open() {
        window = CreateWindowA("STATIC", "", WS_POPUP, 0, 0, 64, 64, nullptr, nullptr, nullptr, nullptr);
        dc = GetDC(window);
        PIXELFORMATDESCRIPTOR pfd = {sizeof pfd, 1, PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL | PFD_DOUBLEBUFFER,
                                     PFD_TYPE_RGBA, 32};
        pfd.cDepthBits = 24;
        SetPixelFormat(dc, ChoosePixelFormat(dc, &pfd), &pfd);
        HGLRC legacy = wglCreateContext(dc);
        wglMakeCurrent(dc, legacy);
        PFNWGLCREATECONTEXTATTRIBSARBPROC createAttribs;
        look(createAttribs, "wglCreateContextAttribsARB");
        const int attribs[] = {WGL_CONTEXT_MAJOR_VERSION_ARB, 3, WGL_CONTEXT_MINOR_VERSION_ARB, 2,
                               WGL_CONTEXT_PROFILE_MASK_ARB, WGL_CONTEXT_CORE_PROFILE_BIT_ARB, 0};
        gl = createAttribs ? createAttribs(dc, nullptr, attribs) : nullptr;
        wglMakeCurrent(nullptr, nullptr);
        wglDeleteContext(legacy);
        if (!gl || !wglMakeCurrent(dc, gl)) return false;
        TextureGl& t = table;
        look(t.glActiveTexture, "glActiveTexture");
        t.glBindTexture = glBindTexture;
        t.glGenTextures = glGenTextures;
        t.glDeleteTextures = glDeleteTextures;
        t.glTexParameteri = glTexParameteri;
        look(t.glTexImage3D, "glTexImage3D");
        look(t.glTexSubImage3D, "glTexSubImage3D");
        look(t.glCompressedTexImage3D, "glCompressedTexImage3D");
        look(t.glCompressedTexSubImage3D, "glCompressedTexSubImage3D");
        look(t.glBindFramebuffer, "glBindFramebuffer");
        look(t.glFramebufferTextureLayer, "glFramebufferTextureLayer");
        t.glDrawBuffer = glDrawBuffer;
        t.glReadBuffer = glReadBuffer;
        look(t.glCheckFramebufferStatus, "glCheckFramebufferStatus");
        t.glReadPixels = glReadPixels;
        look(getTextureSubImage, "glGetTextureSubImage");
        look(checkStatus, "glCheckFramebufferStatus");
        look(genFramebuffers, "glGenFramebuffers");
        return t.glActiveTexture && t.glTexImage3D && t.glCompressedTexSubImage3D && t.glFramebufferTextureLayer &&
               getTextureSubImage && genFramebuffers;
    }

    ~Context() {
        wglMakeCurrent(nullptr, nullptr);
        if (gl) wglDeleteContext(gl);
        if (dc) ReleaseDC(window, dc);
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
        links.clientWidth = links.clientHeight = 64;
        links.link(&context->table, &host.c);
        context->genFramebuffers(1, &textureContext.framebufferObject);
        // The real services behind the slots the loaders call.
        host.c.uploadTextureLayer = uploadTextureLayer;
        host.c.uploadVolumeTexture = uploadVolumeTexture;
        host.c.createTextureSlot = createTextureSlot;
        host.c.getRenderWidth = [] { return int32_t(64); };
        host.c.getRenderHeight = [] { return int32_t(64); };
    }
    void TearDown() override {
        for (int32_t slot = 0; slot < TEXTURE_SLOT_COUNT; ++slot) deleteTextureSlot(slot);
        textureContext = TextureContext{};
    }

    // One texel of a slot's layer as R, G, B, A, decoded by the driver. Read by
    // whole 4 x 4 blocks, as compressed textures must be.
    static std::array<uint8_t, 4> texel(int32_t slot, int32_t layer, int32_t level, int x, int y) {
        uint8_t block[4 * 4 * 4] = {};
        context->getTextureSubImage(textureContext.names[slot], level, x & ~3, y & ~3, layer, 4, 4, 1, GL_RGBA,
                                    GL_UNSIGNED_BYTE, sizeof block, block);
        const uint8_t* p = block + 4 * (4 * (y & 3) + (x & 3));
        return {p[0], p[1], p[2], p[3]};
    }
};

using Rgba = std::array<uint8_t, 4>;

TEST_F(RealGl, StartupTexturesPageAndPictureReadBack) {
    createStartupTextures(host.c);
    EXPECT_EQ(GLenum(GL_NO_ERROR), glGetError());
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
    EXPECT_EQ(GLenum(GL_NO_ERROR), glGetError());
}

TEST_F(RealGl, TargetsAreCompleteAndTheirAverageColourIsLinear) {
    createTextureSlot(9);
    createTextureSlot(15);
    setRenderTarget(0, 15, 0, 0);
    EXPECT_EQ(GLenum(GL_FRAMEBUFFER_COMPLETE), context->checkStatus(GL_FRAMEBUFFER));
    setRenderTarget(9, 0, 0, 0);
    EXPECT_EQ(GLenum(GL_FRAMEBUFFER_COMPLETE), context->checkStatus(GL_FRAMEBUFFER));
    // Slot 9 is sRGB; with sRGB writes off the stored bytes are the clear colour's.
    glDisable(GL_FRAMEBUFFER_SRGB);
    glDisable(GL_SCISSOR_TEST);
    glClearColor(1.0f, 0.0f, 128.0f / 255.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    // 128 stored: (128/255)^2.2 averaged over one value and back gives 128.
    EXPECT_EQ(0xFF80'00FFu, averageTargetColor(9));
    setRenderTarget(0, 0, 0, 0);
    EXPECT_EQ(64, links.rtWidth);
    EXPECT_EQ(GLenum(GL_NO_ERROR), glGetError());
}

}  // namespace
}  // namespace vesk
