/*
 * Implements the fake GL entry points that installFakeGl places in the global gl table. Each
 * function appends one text line to fake.calls, built with hex for enums and masks and num for
 * numbers. State-changing calls also update the model in fake, and query functions answer from
 * fields a test set beforehand. The gen* functions, createProgram and createShader all take names
 * from one counter, fake.nextName, so names are unique across every kind of object. A test must
 * call installFakeGl before it adds any settings to fake, because the call resets fake.
 */
#include "fake_gl.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "render/shader_program.h"

namespace vesk {

// The one shared instance. The fake functions write it, and tests both configure it and read it
// back.
FakeGl fake;

namespace {

// Prints in uppercase with a 0x prefix, so 255 becomes "0xFF". Expected call strings in tests must
// use this same spelling.
std::string hex(unsigned v) {
    char b[16];
    std::snprintf(b, sizeof b, "0x%X", v);
    return b;
}
// %g keeps six significant digits: 1 prints "1", 0.5 prints "0.5" and 196608 prints "196608". A
// value above 999999, such as 1234567, prints as "1.23457e+06", so large sizes would not show
// exactly.
std::string num(double v) {
    char b[32];
    std::snprintf(b, sizeof b, "%g", v);
    return b;
}
void rec(std::string s) { fake.calls.push_back(std::move(s)); }

// Because enabled is a set, enabling a capability twice leaves one entry, and disabling a
// capability that was never enabled does nothing. readPixels reads this set.
void APIENTRY enable(GLenum cap) { rec("enable " + hex(cap)); fake.enabled.insert(cap); }
void APIENTRY disable(GLenum cap) { rec("disable " + hex(cap)); fake.enabled.erase(cap); }
void APIENTRY clear(GLbitfield mask) { rec("clear " + hex(mask)); }
void APIENTRY clearColor(GLfloat r, GLfloat g, GLfloat b, GLfloat a) {
    rec("clearColor " + num(r) + " " + num(g) + " " + num(b) + " " + num(a));
    const float c[4] = {r, g, b, a};
    std::memcpy(fake.clearColor, c, sizeof c);
}
void APIENTRY depthFunc(GLenum f) { rec("depthFunc " + hex(f)); }
// num prints the GLboolean as 0 or 1.
void APIENTRY depthMask(GLboolean m) { rec("depthMask " + num(m)); fake.depthMask = m; }
void APIENTRY cullFace(GLenum m) { rec("cullFace " + hex(m)); }
void APIENTRY frontFace(GLenum m) { rec("frontFace " + hex(m)); }
void APIENTRY polygonOffset(GLfloat f, GLfloat u) {
    rec("polygonOffset " + num(f) + " " + num(u));
    fake.offsetFactor = f;
    fake.offsetUnits = u;
}
void APIENTRY blendFunc(GLenum s, GLenum d) { rec("blendFunc " + hex(s) + " " + hex(d)); fake.blendSrc = s; fake.blendDst = d; }
void APIENTRY blendEquation(GLenum e) { rec("blendEquation " + hex(e)); fake.blendEquation = e; }
// Stores the unit as an offset from GL_TEXTURE0, so GL_TEXTURE0 + 3 records "activeTexture 3".
// bindTexture uses this stored unit as part of its key.
void APIENTRY activeTexture(GLenum t) { rec("activeTexture " + num(t - GL_TEXTURE0)); fake.activeUnit = t - GL_TEXTURE0; }
void APIENTRY bindTexture(GLenum target, GLuint name) {
    rec("bindTexture " + hex(target) + " " + num(name));
    // The key is (active unit, target), so binding the same target on another unit adds a new
    // entry and leaves the earlier one in place.
    fake.textures[{fake.activeUnit, target}] = name;
}
void APIENTRY bindSampler(GLuint unit, GLuint s) { rec("bindSampler " + num(unit) + " " + num(s)); fake.samplers[unit] = s; }
void APIENTRY useProgram(GLuint p) { rec("useProgram " + num(p)); fake.program = p; }
// Copies 4 × count floats, keyed by the program last set with useProgram. useProgram must
// therefore come first, or the data is filed under program 0. A later upload to the same location
// replaces the earlier one.
void APIENTRY uniform4fv(GLint loc, GLsizei count, const GLfloat* v) {
    rec("uniform4fv " + num(loc) + " " + num(count));
    fake.uniforms[{fake.program, loc}] = std::vector<float>(v, v + 4 * count);
}
void APIENTRY uniformMatrix4fv(GLint loc, GLsizei count, GLboolean transpose, const GLfloat* v) {
    rec("uniformMatrix4fv " + num(loc) + " " + num(count) + " " + num(transpose));
    // Copies 16 floats per matrix. The transpose flag is only recorded; the stored data is never
    // transposed.
    fake.uniforms[{fake.program, loc}] = std::vector<float>(v, v + 16 * count);
}
// Records only the first value and stores nothing in the model.
void APIENTRY uniform1iv(GLint loc, GLsizei, const GLint* v) { rec("uniform1iv " + num(loc) + " " + num(*v)); }
// Names listed in missingUniforms answer -1. A name equal to uniformNames[u] answers 10 + u, so
// uniformNames[2] gives 12. Any other name answers 100.
GLint APIENTRY getUniformLocation(GLuint, const GLchar* name) {
    if (fake.missingUniforms.count(name)) return -1;
    for (int u = 0; u < UNIFORM_COUNT; ++u)
        if (std::strcmp(uniformNames[u], name) == 0) return 10 + u;
    return 100;  // a sampler
}
void APIENTRY bindVertexArray(GLuint a) { rec("bindVertexArray " + num(a)); fake.vertexArray = a; }
// GL_ELEMENT_ARRAY_BUFFER updates elementBuffer, and every other target updates arrayBuffer.
void APIENTRY bindBuffer(GLenum target, GLuint b) {
    rec("bindBuffer " + hex(target) + " " + num(b));
    (target == GL_ELEMENT_ARRAY_BUFFER ? fake.elementBuffer : fake.arrayBuffer) = b;
}
// Hands out consecutive names. With nextName at 40, genBuffers(2) yields 40 and 41 and leaves
// nextName at 42.
void genNames(const char* what, GLsizei n, GLuint* out) {
    rec(std::string(what) + " " + num(n));
    for (GLsizei i = 0; i < n; ++i) out[i] = fake.nextName++;
}
void APIENTRY genVertexArrays(GLsizei n, GLuint* out) { genNames("genVertexArrays", n, out); }
void APIENTRY genBuffers(GLsizei n, GLuint* out) { genNames("genBuffers", n, out); }
void APIENTRY genSamplers(GLsizei n, GLuint* out) { genNames("genSamplers", n, out); }
void APIENTRY genFramebuffers(GLsizei n, GLuint* out) { genNames("genFramebuffers", n, out); }
void APIENTRY genTextures(GLsizei n, GLuint* out) { genNames("genTextures", n, out); }
void APIENTRY texParameteri(GLenum target, GLenum p, GLint v) { rec("texParameteri " + hex(target) + " " + hex(p) + " " + hex(v)); }
std::string extent(GLsizei w, GLsizei h, GLsizei d) { return num(w) + "x" + num(h) + "x" + num(d); }
std::string offsets(GLint x, GLint y, GLint z) { return num(x) + "," + num(y) + "," + num(z); }
// The pixel pointer is recorded only as "data" or "null"; its contents are never read.
void APIENTRY texImage3D(GLenum target, GLint level, GLint internal, GLsizei w, GLsizei h, GLsizei d, GLint border,
                         GLenum format, GLenum type, const void* px) {
    rec("texImage3D " + hex(target) + " " + num(level) + " " + hex(internal) + " " + extent(w, h, d) + " " +
        num(border) + " " + hex(format) + " " + hex(type) + " " + (px ? "data" : "null"));
}
void APIENTRY texSubImage3D(GLenum target, GLint level, GLint x, GLint y, GLint z, GLsizei w, GLsizei h, GLsizei d,
                            GLenum format, GLenum type, const void*) {
    rec("texSubImage3D " + hex(target) + " " + num(level) + " " + offsets(x, y, z) + " " + extent(w, h, d) + " " +
        hex(format) + " " + hex(type));
}
void APIENTRY compressedTexImage3D(GLenum target, GLint level, GLenum internal, GLsizei w, GLsizei h, GLsizei d,
                                   GLint border, GLsizei size, const void* px) {
    rec("compressedTexImage3D " + hex(target) + " " + num(level) + " " + hex(internal) + " " + extent(w, h, d) + " " +
        num(border) + " " + std::to_string(size) + " " + (px ? "data" : "null"));
}
void APIENTRY compressedTexSubImage3D(GLenum target, GLint level, GLint x, GLint y, GLint z, GLsizei w, GLsizei h,
                                      GLsizei d, GLenum format, GLsizei size, const void*) {
    rec("compressedTexSubImage3D " + hex(target) + " " + num(level) + " " + offsets(x, y, z) + " " +
        extent(w, h, d) + " " + hex(format) + " " + std::to_string(size));
}
void APIENTRY bindFramebuffer(GLenum target, GLuint fb) { rec("bindFramebuffer " + hex(target) + " " + num(fb)); }
void APIENTRY framebufferTextureLayer(GLenum target, GLenum attachment, GLuint tex, GLint level, GLint layer) {
    rec("framebufferTextureLayer " + hex(target) + " " + hex(attachment) + " " + num(tex) + " " + num(level) + " " +
        num(layer));
}
void APIENTRY drawBuffer(GLenum b) { rec("drawBuffer " + hex(b)); }
void APIENTRY readBuffer(GLenum b) { rec("readBuffer " + hex(b)); }
// Always reports a complete framebuffer.
GLenum APIENTRY checkFramebufferStatus(GLenum target) {
    rec("checkFramebufferStatus " + hex(target));
    return GL_FRAMEBUFFER_COMPLETE;
}
// Writes w × h pixels of 4 bytes each into px whatever the format and type arguments say; those
// two are only recorded.
void APIENTRY readPixels(GLint x, GLint y, GLsizei w, GLsizei h, GLenum format, GLenum type, void* px) {
    rec("readPixels " + num(x) + " " + num(y) + " " + num(w) + "x" + num(h) + " " + hex(format) + " " + hex(type));
    uint8_t* p = static_cast<uint8_t*>(px);
    // Decodes only when both readDecodesSrgb is set and GL_FRAMEBUFFER_SRGB is in the enabled set.
    const bool decode = fake.readDecodesSrgb && fake.enabled.count(GL_FRAMEBUFFER_SRGB);
    for (long i = 0; i < long(w) * h; ++i)
        for (int c = 0; c < 4; ++c) {
            // With readPixelsHalfBlack, pixels at odd indices come out as 0, 0, 0, 255. All other
            // pixels copy readPixel.
            uint8_t v = (fake.readPixelsHalfBlack && i % 2) ? (c == 3 ? 255 : 0) : fake.readPixel[c];
            if (decode && c < 3) {
                const double s = v / 255.0;
                // Applies the sRGB-to-linear curve to the three colour channels and leaves alpha
                // unchanged. For example, 128 gives s ≈ 0.502, then ((0.502 + 0.055) / 1.055)^2.4
                // ≈ 0.216, which rounds to 55. For 10, s ≈ 0.039 is at or below 0.04045, so the
                // result is 255 × s / 12.92 ≈ 0.77, which rounds to 1.
                v = uint8_t(std::lround(255.0 * (s <= 0.04045 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4))));
            }
            p[4 * i + c] = v;
        }
}
void APIENTRY bufferData(GLenum target, GLsizeiptr size, const void* data, GLenum usage) {
    // Data shows as its first byte, so a test can tell where it was taken from.
    std::string what = data ? "data:" + num(*static_cast<const uint8_t*>(data)) : "null";
    rec("bufferData " + hex(target) + " " + num(double(size)) + " " + what + " " + hex(usage));
}
void APIENTRY enableVertexAttribArray(GLuint i) { rec("enableVertexAttribArray " + num(i)); }
void APIENTRY vertexAttribPointer(GLuint i, GLint n, GLenum type, GLboolean norm, GLsizei stride, const void* p) {
    // The pointer argument carries a byte offset into the bound buffer, so it is printed as a
    // number.
    rec("vertexAttribPointer " + num(i) + " " + num(n) + " " + hex(type) + " " + num(norm) + " " + num(stride) + " " +
        num(double(reinterpret_cast<uintptr_t>(p))));
}
void APIENTRY samplerParameteri(GLuint s, GLenum p, GLint v) { rec("samplerParameteri " + num(s) + " " + hex(p) + " " + hex(v)); }
void APIENTRY samplerParameterfv(GLuint s, GLenum p, const GLfloat* v) {
    rec("samplerParameterfv " + num(s) + " " + hex(p) + " " + num(v[0]) + " " + num(v[1]) + " " + num(v[2]) + " " + num(v[3]));
}
// For a name in unknownQueries the function returns without writing *v, so the caller's earlier
// value survives.
void APIENTRY getIntegerv(GLenum p, GLint* v) {
    rec("getIntegerv " + hex(p));
    if (fake.unknownQueries.count(p)) return;
    // A name in integers answers its stored value; any other name answers 7.
    auto it = fake.integers.find(p);
    *v = it != fake.integers.end() ? it->second : 7;
}
// Shares the nextName counter with the gen* functions, so program, shader and buffer names never
// collide.
GLuint APIENTRY createProgram() { rec("createProgram"); return fake.nextName++; }
GLuint APIENTRY createShader(GLenum type) { rec("createShader " + hex(type)); return fake.nextName++; }
void APIENTRY shaderSource(GLuint s, GLsizei n, const GLchar* const*, const GLint* len) {
    rec("shaderSource " + num(s) + " " + num(n) + " " + (len ? "lengths" : "null"));
}
void APIENTRY compileShader(GLuint s) { rec("compileShader " + num(s)); }
void APIENTRY attachShader(GLuint p, GLuint s) { rec("attachShader " + num(p) + " " + num(s)); }
void APIENTRY bindAttribLocation(GLuint p, GLuint i, const GLchar* name) { rec("bindAttribLocation " + num(p) + " " + num(i) + " " + name); }
void APIENTRY linkProgram(GLuint p) { rec("linkProgram " + num(p)); }
void copyLog(const std::string& log, GLsizei size, GLchar* out) {
    // snprintf writes at most size − 1 characters plus a terminator, so a log longer than the
    // buffer is cut short.
    std::snprintf(out, size, "%s", log.c_str());
}
void APIENTRY getShaderInfoLog(GLuint s, GLsizei size, GLsizei*, GLchar* out) { rec("getShaderInfoLog " + num(s)); copyLog(fake.shaderLog, size, out); }
void APIENTRY getProgramInfoLog(GLuint p, GLsizei size, GLsizei*, GLchar* out) { rec("getProgramInfoLog " + num(p)); copyLog(fake.programLog, size, out); }
// Answers compileOk as 0 or 1 whatever parameter is asked for. getProgramiv does the same with
// linkOk.
void APIENTRY getShaderiv(GLuint s, GLenum, GLint* v) { rec("getShaderiv " + num(s)); *v = fake.compileOk; }
void APIENTRY getProgramiv(GLuint p, GLenum, GLint* v) { rec("getProgramiv " + num(p)); *v = fake.linkOk; }
void APIENTRY deleteShader(GLuint s) { rec("deleteShader " + num(s)); }
void APIENTRY deleteProgram(GLuint p) { rec("deleteProgram " + num(p)); }
void APIENTRY deleteTextures(GLsizei n, const GLuint* t) {
    rec("deleteTextures " + num(n) + " " + num(*t));
    // Deleting a texture unbinds it from every unit that holds it.
    for (auto& [unitTarget, name] : fake.textures)
        for (GLsizei i = 0; i < n; ++i)
            if (name == t[i]) name = 0;
}
void APIENTRY deleteFramebuffers(GLsizei n, const GLuint* f) { rec("deleteFramebuffers " + num(n) + " " + num(*f)); }
void APIENTRY deleteSamplers(GLsizei n, const GLuint* s) { rec("deleteSamplers " + num(n) + " " + num(*s)); }
void APIENTRY bufferSubData(GLenum target, GLintptr offset, GLsizeiptr size, const void*) {
    rec("bufferSubData " + hex(target) + " " + num(double(offset)) + " " + num(double(size)));
}
void APIENTRY drawElements(GLenum mode, GLsizei count, GLenum type, const void* offset) {
    rec("drawElements " + hex(mode) + " " + num(count) + " " + hex(type) + " " +
        num(double(reinterpret_cast<uintptr_t>(offset))));
}
void APIENTRY deleteVertexArrays(GLsizei n, const GLuint* a) {
    rec("deleteVertexArrays " + num(n) + " " + num(*a));
    for (GLsizei i = 0; i < n; ++i)
        if (fake.vertexArray == a[i]) fake.vertexArray = 0;  // deleting the bound array unbinds it
}
// Clears whichever binding slot holds a deleted name. The element and array slots are checked
// separately, so one name can clear both.
void APIENTRY deleteBuffers(GLsizei n, const GLuint* b) {
    rec("deleteBuffers " + num(n) + " " + num(b[0]) + " " + num(b[1]));
    for (GLsizei i = 0; i < n; ++i) {
        if (fake.elementBuffer == b[i]) fake.elementBuffer = 0;
        if (fake.arrayBuffer == b[i]) fake.arrayBuffer = 0;
    }
}
void APIENTRY scissor(GLint x, GLint y, GLsizei w, GLsizei h) { rec("scissor " + num(x) + " " + num(y) + " " + num(w) + " " + num(h)); }
void APIENTRY viewport(GLint x, GLint y, GLsizei w, GLsizei h) { rec("viewport " + num(x) + " " + num(y) + " " + num(w) + " " + num(h)); }
// Always reports success.
int APIENTRY swapIntervalEXT(int i) { rec("swapIntervalEXT " + num(i)); return 1; }
// Returns fake.swapResult so a test can script a failed swap.
int swapBuffers() { rec("swapBuffers"); return fake.swapResult; }

}  // namespace

// Resets fake first, so nextName goes back to 1 and the call record is emptied. Geometry::SetUp
// therefore sets nextName only after calling this function.
void installFakeGl() {
    fake = FakeGl{};
    gl = GlApi{};
    gl.enable = enable;
    gl.disable = disable;
    gl.clear = clear;
    gl.clearColor = clearColor;
    gl.depthFunc = depthFunc;
    gl.depthMask = depthMask;
    gl.cullFace = cullFace;
    gl.frontFace = frontFace;
    gl.polygonOffset = polygonOffset;
    gl.blendFunc = blendFunc;
    gl.blendEquation = blendEquation;
    gl.activeTexture = activeTexture;
    gl.bindTexture = bindTexture;
    gl.bindSampler = bindSampler;
    gl.useProgram = useProgram;
    gl.uniform4fv = uniform4fv;
    gl.uniformMatrix4fv = uniformMatrix4fv;
    gl.uniform1iv = uniform1iv;
    gl.getUniformLocation = getUniformLocation;
    gl.bindVertexArray = bindVertexArray;
    gl.bindBuffer = bindBuffer;
    gl.genVertexArrays = genVertexArrays;
    gl.genBuffers = genBuffers;
    gl.genSamplers = genSamplers;
    gl.genFramebuffers = genFramebuffers;
    gl.genTextures = genTextures;
    gl.texParameteri = texParameteri;
    gl.texImage3D = texImage3D;
    gl.texSubImage3D = texSubImage3D;
    gl.compressedTexImage3D = compressedTexImage3D;
    gl.compressedTexSubImage3D = compressedTexSubImage3D;
    gl.bindFramebuffer = bindFramebuffer;
    gl.framebufferTextureLayer = framebufferTextureLayer;
    gl.drawBuffer = drawBuffer;
    gl.readBuffer = readBuffer;
    gl.checkFramebufferStatus = checkFramebufferStatus;
    gl.readPixels = readPixels;
    gl.bufferData = bufferData;
    gl.enableVertexAttribArray = enableVertexAttribArray;
    gl.vertexAttribPointer = vertexAttribPointer;
    gl.samplerParameteri = samplerParameteri;
    gl.samplerParameterfv = samplerParameterfv;
    gl.getIntegerv = getIntegerv;
    gl.createProgram = createProgram;
    gl.createShader = createShader;
    gl.shaderSource = shaderSource;
    gl.compileShader = compileShader;
    gl.attachShader = attachShader;
    gl.bindAttribLocation = bindAttribLocation;
    gl.linkProgram = linkProgram;
    gl.getShaderInfoLog = getShaderInfoLog;
    gl.getProgramInfoLog = getProgramInfoLog;
    gl.getShaderiv = getShaderiv;
    gl.getProgramiv = getProgramiv;
    gl.deleteShader = deleteShader;
    gl.deleteProgram = deleteProgram;
    gl.deleteTextures = deleteTextures;
    gl.deleteFramebuffers = deleteFramebuffers;
    gl.deleteSamplers = deleteSamplers;
    gl.bufferSubData = bufferSubData;
    gl.drawElements = drawElements;
    gl.deleteVertexArrays = deleteVertexArrays;
    gl.deleteBuffers = deleteBuffers;
    gl.scissor = scissor;
    gl.viewport = viewport;
    gl.swapIntervalEXT = swapIntervalEXT;
    gl.swapBuffers = swapBuffers;
}

}  // namespace vesk
