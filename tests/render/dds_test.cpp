// DDS classification on buffers (fixtures from make_texture_fixtures.py and
// altered copies of them), and the two picture operations the loaders build on.
#include <gtest/gtest.h>

#include <cstring>

#include "render/dds.h"
#include "render/texture_slots.h"
#include "texture_test_support.h"

namespace vesk {
namespace {

using test::readFixture;

// Writes a host-order 32-bit value at a byte offset of a copied fixture; the cases use it to alter
// single header fields.
void putU32(std::vector<uint8_t>& f, size_t at, uint32_t v) { std::memcpy(f.data() + at, &v, 4); }

struct Classified {
    bool ok;
    DdsImage image;
};

Classified classify(const std::vector<uint8_t>& f) {
    // The value-initialized result means any image fields a failed parse leaves untouched read as
    // zero.
    Classified r{};
    r.ok = parseDds(f.data(), f.size(), r.image);
    return r;
}

TEST(DdsClassification, AcceptsTheThreeVariantsWithTheirDataOffsets) {
    struct Case {
        const char* file;
        DdsVariant variant;
        uint32_t width, height, offset;
    } cases[] = {
        {"1\\TEX\\8123.DDS", DdsVariant::DX10_BC7, 512, 512, 148},
        {"1\\PIX\\OG\\TITLE.DDS", DdsVariant::PLAIN_32, 856, 480, 128},
        {"1\\PIX\\OG\\DX10.DDS", DdsVariant::DX10_RGBA8, 856, 480, 148},
        {"1\\PIX\\HD\\TALL.DDS", DdsVariant::DX10_BC7, 1920, 1088, 148},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.file);
        std::vector<uint8_t> f = readFixture(k.file);
        ASSERT_FALSE(f.empty());
        Classified c = classify(f);
        ASSERT_TRUE(c.ok);
        EXPECT_EQ(k.variant, c.image.variant);
        EXPECT_EQ(k.width, c.image.width);
        EXPECT_EQ(k.height, c.image.height);
        // Pointer equality shows that the image points into the caller's buffer and nothing is
        // copied. The offset is 128 for the plain header and 148 with the 20-byte DX10 extension.
        // dataBytes covers everything to the end of the file, including all levels.
        EXPECT_EQ(f.data() + k.offset, c.image.data);
        EXPECT_EQ(f.size() - k.offset, c.image.dataBytes);
    }
}

TEST(DdsClassification, RefusesOtherKindsAndShortOrOddFiles) {
    std::vector<uint8_t> bc7 = readFixture("1\\TEX\\8123.DDS");
    std::vector<uint8_t> plain = readFixture("1\\PIX\\OG\\TITLE.DDS");
    // The sizes are 148 + 262144 = 262292 and 128 + 856 × 480 × 4 = 1643648. The parser needs
    // level 0 complete but not the further levels.
    const size_t bc7Level0 = 148 + 512 * 512;
    const size_t plainLevel0 = 128 + 856 * 480 * 4;
    struct Case {
        const char* what;
        std::vector<uint8_t> file;
        bool ok;
    };
    std::vector<Case> cases = {
        {"DX10 BC1", readFixture("1\\PIX\\OG\\BC1.DDS"), false},
        {"plain 24-bit", readFixture("1\\PIX\\OG\\RGB24.DDS"), false},
        {"shorter than the header", {plain.begin(), plain.begin() + 127}, false},
        {"DX10 shorter than its extension", {bc7.begin(), bc7.begin() + 147}, false},
        {"BC7 level 0 one byte short", {bc7.begin(), bc7.begin() + bc7Level0 - 1}, false},
        {"BC7 level 0 exactly", {bc7.begin(), bc7.begin() + bc7Level0}, true},
        {"plain level 0 one byte short", {plain.begin(), plain.begin() + plainLevel0 - 1}, false},
        {"empty", {}, false},
    };
    auto altered = [](std::vector<uint8_t> f, size_t at, uint32_t v) {
        putU32(f, at, v);
        return f;
    };
    // Byte 84 is the pixel format's FourCC.
    cases.push_back({"FourCC other than DX10", altered(bc7, 84, 0x35545844), false});
    // Byte 128 is the DXGI format field of the DX10 extension.
    cases.push_back({"DXGI 99 (BC7 sRGB)", altered(bc7, 128, 99), false});
    cases.push_back({"width 0", altered(bc7, 16, 0), false});
    cases.push_back({"height 0", altered(plain, 12, 0), false});
    // 0x80000000 is large enough that width × height × 4 overflows 32 bits, and the header must
    // still be refused.
    cases.push_back({"width beyond any texture", altered(plain, 16, 0x80000000u), false});
    // Header fields the host does not read may hold anything.
    std::vector<uint8_t> noMagic = altered(plain, 0, 0);
    putU32(noMagic, 28, 99);  // mip count
    cases.push_back({"no magic, odd mip count", noMagic, true});
    // Writing FourCC bytes while the plain file's FourCC flag stays clear changes nothing. The
    // parser follows the flag, not the bytes.
    cases.push_back({"FourCC bytes with the flag clear", altered(plain, 84, 0x30315844), true});
    for (const Case& k : cases) EXPECT_EQ(k.ok, classify(k.file).ok) << k.what;
}

TEST(DdsClassification, VariantMustSuitTheSlotFormat) {
    for (int32_t format = 0; format < PIXEL_FORMAT_COUNT; ++format) {
        // Formats 2..5 are the four-byte formats, and both 32-bit variants fit exactly these. BC7
        // fits PIXEL_FORMAT_BC7 only.
        bool fourByte = format >= 2 && format <= 5;
        EXPECT_EQ(format == PIXEL_FORMAT_BC7, ddsFitsPixelFormat(DdsVariant::DX10_BC7, format)) << format;
        EXPECT_EQ(fourByte, ddsFitsPixelFormat(DdsVariant::PLAIN_32, format)) << format;
        EXPECT_EQ(fourByte, ddsFitsPixelFormat(DdsVariant::DX10_RGBA8, format)) << format;
    }
    // At one byte per texel, 262144 + 65536 + 16384 + 4096 + 1024 + 256 = 349440.
    EXPECT_EQ(349440u, ddsLevelBytes(DdsVariant::DX10_BC7, 512, 512) + ddsLevelBytes(DdsVariant::DX10_BC7, 256, 256) +
                           ddsLevelBytes(DdsVariant::DX10_BC7, 128, 128) + ddsLevelBytes(DdsVariant::DX10_BC7, 64, 64) +
                           ddsLevelBytes(DdsVariant::DX10_BC7, 32, 32) + ddsLevelBytes(DdsVariant::DX10_BC7, 16, 16));
    // 5 × 1 texels round up to 2 × 1 blocks, and 2 × 16 bytes = 32.
    EXPECT_EQ(32u, ddsLevelBytes(DdsVariant::DX10_BC7, 5, 1));  // partial blocks round up
}

TEST(BoxFilter, AveragesFourTexelsTruncatingAndWorksInPlace) {
    // 4 x 2 texels; output texel 0 from red 0, 1, 2, 3 -> 1, texel 1 from 255 x 3 + 254 -> 254.
    uint8_t t[4 * 2 * 4] = {};
    const uint8_t red[8] = {0, 1, 255, 255, 2, 3, 255, 254};
    for (int i = 0; i < 8; ++i) {
        t[4 * i] = red[i];
        t[4 * i + 1] = uint8_t(10 * i);
        t[4 * i + 3] = 255;
    }
    // Source and destination are the same array. Output texel 1 is written to bytes 4..7, which
    // are input texel 1's bytes, so it must be written only after its inputs are read.
    halveTexels(t, 4, 2, t);
    EXPECT_EQ(1, t[0]);
    // Output texel 0 averages input texels 0, 1, 4 and 5, whose greens are 0, 10, 40 and 50.
    EXPECT_EQ(uint8_t((0 + 10 + 40 + 50) / 4), t[1]);
    EXPECT_EQ(255, t[3]);
    EXPECT_EQ(254, t[4]);
    EXPECT_EQ(uint8_t((20 + 30 + 60 + 70) / 4), t[5]);
}

TEST(Enlarge, RepeatsEachCellAsASquare) {
    // 2 x 2 cells of 2 bytes, k = 2: rows of 4 cells.
    const uint8_t src[] = {1, 1, 2, 2, 3, 3, 4, 4};
    uint8_t dst[32];
    // Four source cells of 2 bytes become 4 × 4 output cells, filling all 32 bytes of dst.
    enlargeCells(src, 2, 2, 2, 2, dst);
    const uint8_t want[] = {1, 1, 1, 1, 2, 2, 2, 2, 1, 1, 1, 1, 2, 2, 2, 2,
                            3, 3, 3, 3, 4, 4, 4, 4, 3, 3, 3, 3, 4, 4, 4, 4};
    EXPECT_EQ(0, std::memcmp(want, dst, sizeof want));
}

}  // namespace
}  // namespace vesk
