/*
 * Tests the geometry module against the fake GL: uploads to the dynamic buffers, mesh creation
 * from a blob, vertex layouts and indexed draws. The fixture installs the fake and resets
 * renderState and every shader program. It also fixes the default vertex array and the dynamic
 * index and vertex buffers at names 1, 2 and 3, so expected call strings can name them. Each test
 * drives the module and then reads fake.take(), which also empties the record, so every
 * expectation sees only the calls made since the last take.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "fake_gl.h"
#include "render/geometry.h"
#include "render/render_state.h"
#include "render/renderer_context.h"
#include "render/shader_program.h"
#include "render/vertex_format.h"

namespace vesk {
namespace {

using Calls = std::vector<std::string>;

class Geometry : public ::testing::Test {
protected:
    // Mesh names start at 40, so a mesh's vertex array is 40, which cannot be confused with the
    // fixed names 1 to 3. Each program is usable and every uniform location is −1.
    void SetUp() override {
        installFakeGl();
        setRenderStateCache(true);
        renderState = RenderState{};
        renderState.appliedProgram = SHADER_PROGRAM_COUNT;
        rendererContext.defaultVertexArray = 1;
        rendererContext.dynamicIndexBuffer = 2;
        rendererContext.dynamicVertexBuffer = 3;
        for (ShaderProgram& p : shaderPrograms) {
            p = ShaderProgram{};
            p.usable = true;
            p.programId = 500;
            for (int32_t& l : p.uniformLocations) l = -1;
        }
        renderState.program = 0;
        fake.nextName = 40;
    }
    // Builds a blob with the index count and vertex count as the first eight bytes, followed by
    // zeroed room for indices and vertices. The 4 extra bytes leave space for padding after the
    // indices.
    static std::vector<uint8_t> blob(int32_t indexCount, int32_t vertexCount, int indexSize, int stride) {
        std::vector<uint8_t> b(8 + indexCount * indexSize + 4 + vertexCount * stride);
        std::memcpy(b.data(), &indexCount, 4);
        std::memcpy(b.data() + 4, &vertexCount, 4);
        return b;
    }
    static bool has(const Calls& c, const std::string& s) { return std::find(c.begin(), c.end(), s) != c.end(); }
    // The first or last recorded call. A draw that regressed may record
    // nothing: that fails here, and the caller's comparison fails with it,
    // where reading an end of the empty record would crash the test program.
    enum End { FIRST, LAST };
    static std::string callAt(End end, const Calls& c) {
        if (c.empty()) {
            ADD_FAILURE() << "no GL call was recorded";
            return "(no call)";
        }
        return end == FIRST ? c.front() : c.back();
    }
};

// 6 indices of 4 bytes make 24 bytes, and 4 vertices of 40 bytes make 160. Both are written at
// offset 0.
TEST_F(Geometry, UploadWritesTheStartOfTheDynamicBuffers) {
    std::vector<uint8_t> v(160 * 1000);
    uploadDynamicGeometry(reinterpret_cast<const uint32_t*>(v.data()), 6, v.data(), 4);
    EXPECT_EQ((Calls{"bindVertexArray 1", "bindBuffer 0x8893 2", "bindBuffer 0x8892 3", "bufferSubData 0x8893 0 24",
                     "bufferSubData 0x8892 0 160"}),
              fake.take());
    // 131073 is one more than 131072 vertices.
    uploadDynamicGeometry(nullptr, 6, nullptr, 131073);
    // 196609 indices is one past the 196608 that the skip test below shows still draw. Neither
    // upload records a bufferSubData.
    uploadDynamicGeometry(nullptr, 196609, nullptr, 4);
    for (const std::string& c : fake.take()) EXPECT_EQ(std::string::npos, c.find("bufferSubData")) << c;
}

TEST_F(Geometry, BlobOffsetsAndFormats) {
    // The vertices start after the 8 header bytes plus the index bytes, rounded up to a multiple
    // of 4. Three 2-byte indices end at 14, so vertices start at 16; four end at 16; three 4-byte
    // indices end at 20.
    struct Case {
        int indexCount, indexSize, format;
        std::string vertexOffset;  // where the vertices start in the blob
    } cases[] = {{3, 2, 0, "16"}, {4, 2, 1, "16"}, {3, 4, 2, "20"}};
    for (const Case& k : cases) {
        // The blob always holds two 40-byte vertices, which is room enough for every format's
        // stride.
        std::vector<uint8_t> b = blob(k.indexCount, 2, k.indexSize, 40);
        b[8] = 0x11;                                  // first index byte
        b[std::stoi(k.vertexOffset)] = 0x77;           // first vertex byte
        MeshBuffers* m = createMesh(b.data(), k.format, k.indexSize);
        Calls c = fake.take();
        EXPECT_EQ(k.indexSize, m->indexSize);
        EXPECT_EQ(k.format, m->vertexFormat);
        EXPECT_TRUE(has(c, "bufferData 0x8893 " + std::to_string(k.indexCount * k.indexSize) + " data:17 0x88E4"));
        const int strides[] = {40, 20, 28};
        // The vertex upload is 2 × the format's stride (40, 20 or 28 bytes), so the stride comes
        // from the format argument.
        EXPECT_TRUE(has(c, "bufferData 0x8892 " + std::to_string(2 * strides[k.format]) + " data:119 0x88E8"));
        EXPECT_EQ(nullptr, renderState.currentMesh) << "default buffers bound again";
        destroyMesh(m);
    }
}

TEST_F(Geometry, RefusedBlobsGiveEmptyMeshes) {
    // The cases are zero or negative counts, formats 5 and −1, and index size 3. The blob has room
    // for all three counts, so a refusal cannot come from a short blob.
    struct Case {
        int indexCount, vertexCount, format, indexSize;
    } cases[] = {{0, 3, 0, 2}, {3, 0, 0, 2}, {-3, 3, 0, 2}, {3, -1, 0, 4}, {3, 3, 5, 2}, {3, 3, -1, 2}, {3, 3, 0, 3}};
    for (const Case& k : cases) {
        std::vector<uint8_t> b = blob(3, 3, 4, 40);
        std::memcpy(b.data(), &k.indexCount, 4);
        std::memcpy(b.data() + 4, &k.vertexCount, 4);
        MeshBuffers* m = createMesh(b.data(), k.format, k.indexSize);
        ASSERT_NE(nullptr, m);
        EXPECT_EQ(0, m->indexSize);
        // Drawing and destroying an empty mesh must record nothing either.
        drawIndexed(m, 0, 3, 0);
        destroyMesh(m);
        EXPECT_EQ(Calls{}, fake.take()) << "nothing reaches GL";
    }
}

TEST_F(Geometry, DrawOffsetsAndIndexTypes) {
    // A null mesh draws from the dynamic buffers, whose 4-byte indices put the offset at 6 × 4 =
    // 24.
    drawIndexed(nullptr, 6, 3, 0);
    EXPECT_EQ("drawElements 0x4 3 0x1405 24", callAt(LAST, fake.take()));
    std::vector<uint8_t> b = blob(40, 3, 2, 20);
    MeshBuffers* m = createMesh(b.data(), 1, 2);
    fake.take();
    // 2-byte indices give an offset of 10 × 2 = 20. The first draw binds the mesh's vertex array,
    // 40.
    drawIndexed(m, 10, 30, 0);
    Calls c = fake.take();
    EXPECT_EQ("bindVertexArray 40", callAt(FIRST, c));
    EXPECT_EQ("drawElements 0x4 30 0x1403 20", callAt(LAST, c));
    drawIndexed(m, 10, 30, 0);
    EXPECT_EQ((Calls{"drawElements 0x4 30 0x1403 20"}), fake.take()) << "same mesh: bound once";
    // Uploading dynamic geometry binds the default array, so the next mesh draw must bind 40
    // again.
    uploadDynamicGeometry(nullptr, 0, nullptr, 0);
    fake.take();
    drawIndexed(m, 0, 3, 0);
    EXPECT_EQ("bindVertexArray 40", callAt(FIRST, fake.take()));
    destroyMesh(m);
}

TEST_F(Geometry, DrawsPastTheIndexBufferAreSkipped) {
    // 196605 + 3 ends exactly at 196608 and still draws; one index further does not.
    drawIndexed(nullptr, 196608 - 3, 3, 0);
    EXPECT_FALSE(fake.take().empty());
    drawIndexed(nullptr, 196608 - 2, 3, 0);
    // 0xFFFFFFFF + 2 wraps to 1 in 32 bits, yet the draw is still skipped.
    drawIndexed(nullptr, 0xFFFFFFFFu, 2, 0);
    EXPECT_EQ(Calls{}, fake.take());

    // A mesh of 30 16-bit indices: ranges within it draw, ranges past it do not.
    std::vector<uint8_t> b = blob(30, 3, 2, 20);
    MeshBuffers* m = createMesh(b.data(), 1, 2);
    fake.take();
    // Ranges that end exactly at 30 draw, including the empty range at 30; ranges that end at 31
    // or wrap do not.
    const struct {
        uint32_t first, count;
        bool drawn;
    } cases[] = {{0, 30, true}, {27, 3, true}, {28, 3, false}, {0, 31, false}, {30, 0, true}, {0xFFFFFFFFu, 2, false}};
    for (const auto& k : cases) {
        drawIndexed(m, k.first, k.count, 0);
        Calls c = fake.take();
        EXPECT_EQ(k.drawn, !c.empty() && c.back().rfind("drawElements", 0) == 0) << k.first << "+" << k.count;
    }
    destroyMesh(m);
}

TEST_F(Geometry, RefusedUploadDrawsNothingUntilTheNextAcceptedOne) {
    std::vector<uint8_t> v(40 * 4);
    const uint32_t indices[6] = {0, 1, 2, 0, 2, 3};
    uploadDynamicGeometry(indices, 6, v.data(), 4);
    drawIndexed(nullptr, 0, 6, 0);
    EXPECT_EQ("drawElements 0x4 6 0x1405 0", callAt(LAST, fake.take()));
    // The pairs are the two refused sizes from the upload test. After either, drawing the dynamic
    // buffers records nothing until an accepted upload is made.
    for (auto [indexCount, vertexCount] : {std::pair<uint32_t, uint32_t>{6, 131073}, {196609, 4}}) {
        uploadDynamicGeometry(indices, indexCount, v.data(), vertexCount);
        fake.take();
        drawIndexed(nullptr, 0, 6, 0);
        EXPECT_EQ(Calls{}, fake.take()) << "the refused geometry's predecessor must not show";
        // Meshes are not the dynamic buffers: they still draw.
        std::vector<uint8_t> b = blob(3, 3, 4, 40);
        MeshBuffers* m = createMesh(b.data(), 0, 4);
        drawIndexed(m, 0, 3, 0);
        EXPECT_EQ("drawElements 0x4 3 0x1405 0", callAt(LAST, fake.take()));
        destroyMesh(m);
        uploadDynamicGeometry(indices, 6, v.data(), 4);
        fake.take();
        drawIndexed(nullptr, 0, 6, 0);
        EXPECT_EQ("drawElements 0x4 6 0x1405 0", callAt(LAST, fake.take()));
    }
}

TEST_F(Geometry, DestroyedMeshIsNeverAssumedBound) {
    std::vector<uint8_t> b = blob(3, 3, 4, 40);
    MeshBuffers* m = createMesh(b.data(), 0, 4);
    drawIndexed(m, 0, 3, 0);
    // The vertex array is 40, the first name after the fixture's nextName.
    EXPECT_EQ(40u, fake.vertexArray);
    destroyMesh(m);
    EXPECT_EQ(0u, fake.vertexArray) << "deleting the bound array unbinds it";
    // A new mesh at any address, even the old one, must bind before drawing.
    MeshBuffers* again = createMesh(b.data(), 0, 4);
    drawIndexed(again, 0, 3, 0);
    EXPECT_EQ(again->vertexArray, fake.vertexArray);
    destroyMesh(again);
    drawIndexed(nullptr, 0, 3, 0);
    // A null mesh binds the default array again.
    EXPECT_EQ(1u, fake.vertexArray);
}

}  // namespace
}  // namespace vesk

namespace vesk {
namespace {

// The five layouts as the modules build their vertices: location, components,
// type, normalised, offset; the stride follows from the format.
TEST(VertexFormats, LayoutsMatchTheSharedTable) {
    const char* F = "0x1406", *UB = "0x1401", *S = "0x1402";
    struct Attr {
        int location, components;
        const char* type;
        int normalised, offset;
    };
    const std::vector<std::pair<int, std::vector<Attr>>> formats = {
        {40, {{0, 3, F, 0, 0}, {1, 4, UB, 1, 12}, {2, 4, S, 0, 16}, {3, 4, S, 0, 24}, {4, 4, UB, 1, 32}, {5, 4, UB, 1, 36}}},
        {20, {{0, 4, S, 0, 0}, {2, 4, UB, 0, 8}, {4, 4, UB, 1, 12}, {5, 4, UB, 1, 16}}},
        {28, {{0, 3, F, 0, 0}, {2, 4, S, 0, 12}, {4, 4, UB, 0, 20}, {5, 4, UB, 1, 24}}},
        {40, {{0, 3, F, 0, 0}, {3, 4, S, 0, 12}, {1, 4, UB, 1, 20}, {2, 4, UB, 1, 24}, {4, 4, UB, 1, 28},
              {5, 4, UB, 1, 32}, {6, 4, UB, 1, 36}}},
        {36, {{0, 3, F, 0, 0}, {2, 4, S, 0, 12}, {4, 4, UB, 0, 20}, {5, 4, UB, 1, 24}, {7, 2, F, 0, 28}}},
    };
    // Covers format −1 and format 5 as well, both outside the five table rows.
    for (int format = -1; format <= 5; ++format) {
        // Reinstalling for each format keeps each take limited to one format's calls.
        installFakeGl();
        setVertexLayout(format);
        int row = format >= 1 && format <= 4 ? format : 0;  // anything else is format 0
        std::vector<std::string> want;
        for (const Attr& a : formats[row].second) {
            want.push_back("enableVertexAttribArray " + std::to_string(a.location));
            want.push_back("vertexAttribPointer " + std::to_string(a.location) + " " + std::to_string(a.components) +
                           " " + a.type + " " + std::to_string(a.normalised) + " " +
                           std::to_string(formats[row].first) + " " + std::to_string(a.offset));
        }
        EXPECT_EQ(want, fake.take()) << "format " << format;
    }
}

}  // namespace
}  // namespace vesk
