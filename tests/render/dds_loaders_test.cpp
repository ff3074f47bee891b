// The three DDS loaders against fixture files, seen through the
// uploadTextureLayer slot; refusals must upload nothing and nothing may come
// from stale scratch bytes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>

#include "render/dds_loaders.h"
#include "texture_test_support.h"

namespace vesk {
namespace {

using test::allBlocks;
using test::HostFake;
using test::readFixture;

// The solid block of level `level` in a BC7 fixture of side `side`.
std::vector<uint8_t> levelBlock(const std::vector<uint8_t>& file, uint32_t side, int level) {
    uint64_t at = 0;
    for (int l = 0; l < level; ++l) at += ddsLevelBytes(DdsVariant::DX10_BC7, side >> l, side >> l);
    return test::fixtureBlock(file, at / 16);
}

// A copy of a fixture with other sides in its header.
std::vector<uint8_t> withSize(std::vector<uint8_t> f, uint32_t w, uint32_t h) {
    // Width goes at byte 16 and height at byte 12, counting the 4-byte magic, in host byte order.
    // The texel data is left as it was, so its length may no longer match the new sides.
    std::memcpy(f.data() + 16, &w, 4);
    std::memcpy(f.data() + 12, &h, 4);
    return f;
}

// The file laid into the scratch buffer as a read would leave it, and parsed.
DdsImage parsedInScratch(const std::vector<uint8_t>& file) {
    // Parsing the scratch copy leaves the image's data pointer inside HostFake::scratch, as a real
    // load would. Bytes past file.size() keep whatever earlier tests wrote there. EXPECT rather
    // than ASSERT lets the function still return, giving a value-initialized image when parsing
    // fails.
    std::copy(file.begin(), file.end(), HostFake::scratch.begin());
    DdsImage image{};
    EXPECT_TRUE(parseDds(HostFake::scratch.data(), file.size(), image));
    return image;
}

// Restores slot 4's size after tests that change it.
struct HdSlotSize {
    // The whole descriptor is copied at construction. The destructor writes it back even when an
    // ASSERT ends the test early, so sizeHdPageSlot calls in one test do not reach later ones.
    TextureSlotDesc saved = textureSlotTable[HD_PAGE_SLOT];
    ~HdSlotSize() { textureSlotTable[HD_PAGE_SLOT] = saved; }
};

// BC7 stores one byte per texel, so level n of a 512 side is (512 >> n)² bytes. Comparing every
// block with the fixture's solid block for that level proves each level was copied from the file
// and not generated.
TEST(LoadDdsIntoSlot, Bc7UploadsEveryLevelFromTheFile) {
    HostFake h;
    std::vector<uint8_t> file = readFixture("1\\TEX\\8123.DDS");
    loadDdsIntoSlot(h.c, "1\\TEX\\8123.DDS", 3, 5);
    // ASSERT stops the test before the loop could index past the end of uploads.
    ASSERT_EQ(6u, HostFake::uploads.size());
    for (int level = 0; level < 6; ++level) {
        const test::Upload& u = HostFake::uploads[level];
        EXPECT_EQ(3, u.slot);
        EXPECT_EQ(5, u.layer);
        EXPECT_EQ(level, u.level);
        EXPECT_EQ(size_t(512 >> level) * (512 >> level), u.bytes.size());
        EXPECT_TRUE(allBlocks(u.bytes, levelBlock(file, 512, level))) << level;
    }
}

// The 8126 fixture holds level 0 only. The slot still gets all six uploads in order, and levels
// 1..5 must be all zero bytes rather than leftover scratch contents.
TEST(LoadDdsIntoSlot, Bc7WithOnlyLevel0UploadsZerosForTheRest) {
    HostFake h;
    std::vector<uint8_t> file = readFixture("1\\TEX\\8126.DDS");
    loadDdsIntoSlot(h.c, "1\\TEX\\8126.DDS", 3, 1);
    ASSERT_EQ(6u, HostFake::uploads.size());
    EXPECT_TRUE(allBlocks(HostFake::uploads[0].bytes, levelBlock(file, 512, 0)));
    for (int level = 1; level < 6; ++level)
        EXPECT_TRUE(std::all_of(HostFake::uploads[level].bytes.begin(), HostFake::uploads[level].bytes.end(),
                                [](uint8_t b) { return b == 0; }))
            << level;
}

// A single upload means this slot takes one level. Its bytes must equal everything after the
// 128-byte plain header, with no conversion.
TEST(LoadDdsIntoSlot, ThirtyTwoBitFileGoesToAFourByteSlotAsItIs) {
    HostFake h;
    std::vector<uint8_t> file = readFixture("2\\TEX\\FONT_CN3_OG.DDS");
    loadDdsIntoSlot(h.c, "2\\TEX\\FONT_CN3_OG.DDS", 5, 18);
    ASSERT_EQ(1u, HostFake::uploads.size());
    EXPECT_EQ(18, HostFake::uploads[0].layer);
    EXPECT_EQ(std::vector<uint8_t>(file.begin() + 128, file.end()), HostFake::uploads[0].bytes);
}

TEST(LoadDdsIntoSlot, RefusesWrongSizeWrongVariantMissingAndOversizedFiles) {
    const std::filesystem::path big = "1/TEX/BIG.DDS";
    {
        // Larger than the scratch buffer: refused before reading (a sparse file).
        std::vector<uint8_t> head = readFixture("1\\TEX\\8123.DDS");
        // The first 4096 bytes are a real header, so size is the only reason left to refuse.
        // resize_file extends the file to one byte past SCRATCH_BUFFER_BYTES without writing that
        // much data.
        std::ofstream(big, std::ios::binary).write(reinterpret_cast<const char*>(head.data()), 4096);
        std::filesystem::resize_file(big, SCRATCH_BUFFER_BYTES + 1);
    }
    struct Case {
        const char* path;
        int32_t slot;
    } cases[] = {
        {"1\\TEX\\8124_1024.DDS", 3},    // 1024 into the 512 slot
        {"1\\TEX\\PLAIN512.DDS", 3},     // 32-bit into a BC7 slot of its size
        {"1\\TEX\\8125_2048.DDS", 5},    // BC7 into a 4-byte slot of its size
        {"1\\PIX\\OG\\TITLE.DDS", 12},  // 4-byte file into the one-byte luma slot
        {"1\\TEX\\NONE.DDS", 3},
        {"1\\TEX\\BIG.DDS", 3},
        {"1\\PIX\\OG\\BC1.DDS", 7},
    };
    // Every case must produce no upload at all; a partial upload of some levels would also fail.
    for (const Case& k : cases) {
        HostFake h;
        loadDdsIntoSlot(h.c, k.path, k.slot, 1);
        EXPECT_TRUE(HostFake::uploads.empty()) << k.path;
    }
    // EXPECT failures do not return early, so the large file is removed even when a case fails.
    std::filesystem::remove(big);
}

TEST(LoadDdsIntoSlot, MipLevelsOfA32BitFileAreBoxFiltered) {
    // No row of the table has a 4-byte format with levels; a test row does.
    TextureSlotDesc saved = textureSlotTable[1];
    // This temporary row makes slot 1 a 4-byte format with three levels, so the loader has to
    // build levels 1 and 2 itself.
    textureSlotTable[1] = {512, 512, 1, 3, 2, TEXTURE_KIND_ARRAY, 0};
    HostFake h;
    std::vector<uint8_t> file = readFixture("1\\TEX\\PLAIN512.DDS");
    loadDdsIntoSlot(h.c, "1\\TEX\\PLAIN512.DDS", 1, 0);
    // The row is restored right after the load and before the first ASSERT, so a failing assertion
    // cannot leave the altered row for later tests.
    textureSlotTable[1] = saved;
    ASSERT_EQ(3u, HostFake::uploads.size());
    // The fixture's texel (x, y) is x, y, x ^ y, 255; level 1 texel (x, y) averages
    // (2x..2x+1, 2y..2y+1): red 2x + 0.5 -> 2x, and level 2 red (4x + 1 + 4x + 3) / 2 / 2 -> 4x + 1.
    const std::vector<uint8_t>& l1 = HostFake::uploads[1].bytes;
    const std::vector<uint8_t>& l2 = HostFake::uploads[2].bytes;
    ASSERT_EQ(256u * 256 * 4, l1.size());
    // Level 0 is the file's first 512 × 512 × 4 bytes exactly as stored.
    EXPECT_EQ(std::vector<uint8_t>(file.begin() + 128, file.begin() + 128 + 512 * 512 * 4), HostFake::uploads[0].bytes);
    // Level 1 texel (x, 3) starts at byte 4 × (3 × 256 + x). Its green averages rows 6 and 7: (6 +
    // 6 + 7 + 7) / 4 = 6.5, truncated to 6. For x = 100 the source reds 400..403 are stored as the
    // bytes 144..147, giving 145 at level 2, which equals uint8_t(401).
    for (uint32_t x : {0u, 7u, 100u}) {
        EXPECT_EQ(uint8_t(2 * x), l1[4 * (3 * 256 + x)]);
        EXPECT_EQ(6, l1[4 * (3 * 256 + x) + 1]);
        EXPECT_EQ(uint8_t(4 * x + 1), l2[4 * (5 * 128 + x)]);
    }
}

// OG pictures go to slot 7 as 4-byte data behind 128- or 148-byte headers. HD pictures go to slot
// 8 as BC7. The TALL files are 856 × 481, one row more than the slot, yet they are accepted.
TEST(LoadDdsPicture, LoadsAtTheSlotSizeAndTakesTheTopRowsOfATallerPicture) {
    struct Case {
        const char* path;
        int32_t slot;
        size_t dataOffset;
    } cases[] = {
        {"1\\PIX\\OG\\TITLE.DDS", 7, 128},
        {"1\\PIX\\OG\\TALL.DDS", 7, 128},
        {"1\\PIX\\OG\\DX10.DDS", 7, 148},
        {"1\\PIX\\HD\\TITLE.DDS", 8, 148},
        {"1\\PIX\\HD\\TALL.DDS", 8, 148},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.path);
        HostFake h;
        std::vector<uint8_t> file = readFixture(k.path);
        EXPECT_EQ(1, loadDdsPicture(h.c, k.path, k.slot));
        ASSERT_EQ(1u, HostFake::uploads.size());
        const test::Upload& u = HostFake::uploads[0];
        EXPECT_EQ(k.slot, u.slot);
        EXPECT_EQ(0, u.layer);
        EXPECT_EQ(0, u.level);
        // Only the upload's length is compared against the file from its data offset. For a taller
        // picture this means the first rows in memory are taken and the extra row at the end is
        // dropped.
        EXPECT_TRUE(std::equal(u.bytes.begin(), u.bytes.end(), file.begin() + k.dataOffset));
    }
}

TEST(LoadDdsPicture, RefusesNarrowerWiderShorterAndMismatchedPictures) {
    std::vector<uint8_t> title = readFixture("1\\PIX\\OG\\TALL.DDS");  // 856 x 481
    struct Case {
        const char* what;
        std::vector<uint8_t> file;
    } cases[] = {
        {"narrower", withSize(title, 855, 480)},
        {"wider", withSize(title, 857, 480)},
        {"shorter", withSize(title, 856, 479)},
        {"BC7 into the 4-byte slot", readFixture("1\\PIX\\HD\\TITLE.DDS")},
    };
    for (const Case& k : cases) {
        HostFake h;
        // uploadDdsPicture is handed an already parsed image, so the headers altered by withSize
        // can be tried without writing files. Width must equal the slot's exactly, and height must
        // be at least the slot's.
        EXPECT_FALSE(uploadDdsPicture(h.c, parsedInScratch(k.file), 7)) << k.what;
        EXPECT_TRUE(HostFake::uploads.empty()) << k.what;
    }
    HostFake h;
    EXPECT_EQ(0, loadDdsPicture(h.c, "1\\PIX\\OG\\MISSING.DDS", 7));
    // 8123.DDS is 512 wide, narrower than slot 8, while FONT0 is wider. Both are refused, as is
    // the missing file, and none uploads anything.
    EXPECT_EQ(0, loadDdsPicture(h.c, "1\\TEX\\8123.DDS", 8));  // narrower BC7
    EXPECT_EQ(0, loadDdsPicture(h.c, "3\\TEX\\FONT0.DDS", 8));  // wider BC7
    EXPECT_TRUE(HostFake::uploads.empty());
}

TEST(LoadDdsUpscaled, EnlargesBlocksAndFillsEveryLevelFromTheFile) {
    // The guard is created before sizeHdPageSlot, so its saved copy is the unaltered slot.
    HdSlotSize restore;
    sizeHdPageSlot(2);
    HostFake h;
    std::vector<uint8_t> file = readFixture("1\\TEX\\8123.DDS");
    // Resolution 2 gives a 2048 side with six levels. k = 2048 / 512 = 4, so each file block is
    // repeated 4 × 4 times at level 0.
    loadDdsUpscaled(h.c, "1\\TEX\\8123.DDS", 7);  // 512 -> 2048, k = 4
    ASSERT_EQ(6u, HostFake::uploads.size());
    // Levels 0..2 repeat file level 0 (k = 4, 2, 1); levels 3..5 are file levels 1..3.
    const int fileLevel[6] = {0, 0, 0, 1, 2, 3};
    for (int level = 0; level < 6; ++level) {
        const test::Upload& u = HostFake::uploads[level];
        EXPECT_EQ(HD_PAGE_SLOT, u.slot);
        EXPECT_EQ(7, u.layer);
        EXPECT_EQ(level, u.level);
        EXPECT_EQ(size_t(2048 >> level) * (2048 >> level), u.bytes.size());
        EXPECT_TRUE(allBlocks(u.bytes, levelBlock(file, 512, fileLevel[level]))) << level;
    }
}

TEST(LoadDdsUpscaled, LevelsTheFileLacksAreZero) {
    HdSlotSize restore;
    sizeHdPageSlot(2);
    HostFake h;
    loadDdsUpscaled(h.c, "1\\TEX\\8126.DDS", 1);
    ASSERT_EQ(6u, HostFake::uploads.size());
    // Slot levels 3..5 would need file levels 1..3, which 8126 lacks, so they must be zeros.
    // Levels 0..2 all come from its level 0.
    for (int level = 3; level < 6; ++level) {
        const std::vector<uint8_t>& b = HostFake::uploads[level].bytes;
        EXPECT_TRUE(std::all_of(b.begin(), b.end(), [](uint8_t v) { return v == 0; })) << level;
    }
}

TEST(LoadDdsUpscaled, RefusesFactorsThatAreNotExactPowersOfTwo) {
    HdSlotSize restore;
    std::vector<uint8_t> page = readFixture("1\\TEX\\8123.DDS");
    struct Case {
        const char* what;
        int32_t resolution;
        std::vector<uint8_t> file;
    } cases[] = {
        {"384 into 2048: k = 5", 2, withSize(page, 384, 384)},
        {"512 into 512: not smaller", 0, page},
        {"512 x 256 into 2048: height does not reach", 2, withSize(page, 512, 256)},
        {"300 into 2048: k = 6", 2, withSize(page, 300, 300)},
        {"250 x 256 into 512: 250 x 2 != 512", 0, withSize(page, 250, 256)},
        {"2 x 2 BC7 into 512: a partial block repeated is no 512 picture", 0, withSize(page, 2, 2)},
        {"32-bit into the BC7 slot", 2, readFixture("2\\TEX\\FONT_CN3_OG.DDS")},
    };
    for (const Case& k : cases) {
        // Resolution 0 makes the slot 512 and resolution 2 makes it 2048, as the case names read.
        // The factor must be a whole power of two, the same for both sides, and greater than one.
        sizeHdPageSlot(k.resolution);
        HostFake h;
        EXPECT_FALSE(uploadDdsEnlarged(h.c, parsedInScratch(k.file), 1)) << k.what;
        EXPECT_TRUE(HostFake::uploads.empty()) << k.what;
    }
}

}  // namespace
}  // namespace vesk
