// The GL functions the texture-slot services call, as one table of pointers so
// that a recording fake can stand in for OpenGL. Member names are the GL
// names; the types are those of the GL prototypes (GLenum and GLuint are
// unsigned int, GLint and GLsizei int).
#pragma once

namespace vesk {

struct TextureGl {
    void (*glActiveTexture)(unsigned texture);
    void (*glBindTexture)(unsigned target, unsigned texture);
    void (*glGenTextures)(int n, unsigned* textures);
    void (*glDeleteTextures)(int n, const unsigned* textures);
    void (*glTexParameteri)(unsigned target, unsigned pname, int param);
    void (*glTexImage3D)(unsigned target, int level, int internalFormat, int width, int height, int depth,
                         int border, unsigned format, unsigned type, const void* pixels);
    void (*glTexSubImage3D)(unsigned target, int level, int xoffset, int yoffset, int zoffset, int width,
                            int height, int depth, unsigned format, unsigned type, const void* pixels);
    void (*glCompressedTexImage3D)(unsigned target, int level, unsigned internalFormat, int width, int height,
                                   int depth, int border, int imageSize, const void* data);
    void (*glCompressedTexSubImage3D)(unsigned target, int level, int xoffset, int yoffset, int zoffset,
                                      int width, int height, int depth, unsigned format, int imageSize,
                                      const void* data);
    void (*glBindFramebuffer)(unsigned target, unsigned framebuffer);
    void (*glFramebufferTextureLayer)(unsigned target, unsigned attachment, unsigned texture, int level,
                                      int layer);
    void (*glDrawBuffer)(unsigned buf);
    void (*glReadBuffer)(unsigned src);
    unsigned (*glCheckFramebufferStatus)(unsigned target);
    void (*glReadPixels)(int x, int y, int width, int height, unsigned format, unsigned type, void* pixels);
};

}  // namespace vesk
