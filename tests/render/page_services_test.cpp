// Texture pages and screen pictures: conversion against the fixture script's
// numpy expectation, page lists and game folders, the high-resolution path,
// pictures and the start-up textures.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>

#include "render/page_services.h"
#include "render/texture_pages.h"
#include "texture_test_support.h"

namespace vesk {
namespace {

using test::allBlocks;
using test::HostFake;
using test::readFixture;

// Reads a fixture and takes its block 0; allBlocks then checks that an upload holds nothing but
// that block, which tells which file filled it.
std::vector<uint8_t> bc7Level0Block(const char* path) { return test::fixtureBlock(readFixture(path), 0); }

// Saves the HD_PAGE_SLOT entry of the global slot table and restores it on scope exit, because
// sizeHdPageSlot and createStartupTextures resize that entry and the change would reach later
// tests.
struct HdSlotSize {
    TextureSlotDesc saved = textureSlotTable[HD_PAGE_SLOT];
    ~HdSlotSize() { textureSlotTable[HD_PAGE_SLOT] = saved; }
};

// One indexed page with two palettes and their expected RGBA results, plus one 16-bit page and its
// expected RGBA, all read from fixtures.
struct Pages {
    std::vector<uint8_t> idx = readFixture("pages\\page8.idx");
    std::vector<uint8_t> palA = readFixture("pages\\page8.pal_a");
    std::vector<uint8_t> palB = readFixture("pages\\page8.pal_b");
    std::vector<uint8_t> rgbaA = readFixture("pages\\page8.rgba_a");
    std::vector<uint8_t> rgbaB = readFixture("pages\\page8.rgba_b");
    std::vector<uint8_t> c16 = readFixture("pages\\page16.raw");
    std::vector<uint8_t> rgba16 = readFixture("pages\\page16.rgba");
};

TEST(PageConversion, MatchesTheIndependentConversion) {
    Pages p;
    ASSERT_EQ(PAGE_RGBA_BYTES, p.rgbaA.size());
    std::vector<uint8_t> out(PAGE_RGBA_BYTES);
    convertPage8(p.idx.data(), p.palA.data(), out.data());
    EXPECT_EQ(p.rgbaA, out);
    convertPage16(p.c16.data() + 0, out.data());
    EXPECT_EQ(p.rgba16, out);
    // The script puts 0x0000, 0x7FFF, 0x8000 and 0x8421 first.
    const uint8_t head[16] = {0, 0, 0, 0, 248, 248, 248, 255, 0, 0, 0, 255, 8, 8, 8, 255};
    // Each 5-bit channel is scaled by 8, so 31 gives 248 and 1 gives 8. 0x0000 comes out fully
    // transparent, while 0x7FFF and 0x8000 are opaque.
    EXPECT_EQ(0, std::memcmp(head, out.data(), 16));
    // Without a palette the whole page converts to zeros.
    convertPage8(p.idx.data(), nullptr, out.data());
    EXPECT_TRUE(std::all_of(out.begin(), out.end(), [](uint8_t b) { return b == 0; }));
}

// The callback receives only a page number, so the fixture reaches it through this global.
Pages* pagesForCallback;
// Gives palette B for page 1 and null for every other page.
const uint8_t* paletteForPage(uint16_t page) { return page == 1 ? pagesForCallback->palB.data() : nullptr; }

TEST(UploadTexturePages, EightBitPagesKeepTheLastPaletteTheCallbackGave) {
    Pages p;
    pagesForCallback = &p;
    HostFake h;
    const uint8_t* pages[3] = {p.idx.data(), p.idx.data(), p.idx.data()};
    // A null from the callback keeps the palette in force: page 0 stays on A, page 1 switches to
    // B, and page 2 keeps B.
    uploadTexturePages(h.c, pages, 3, p.palA.data(), 8, paletteForPage);
    ASSERT_EQ(6u, HostFake::uploads.size());
    const std::vector<uint8_t>* want[3] = {&p.rgbaA, &p.rgbaB, &p.rgbaB};
    for (int i = 0; i < 6; ++i) {
        const test::Upload& u = HostFake::uploads[i];
        // Two uploads per page, to slots 1 and 2 in turn, on layer index + 1 at level 0.
        EXPECT_EQ(i % 2 ? 2 : 1, u.slot);
        EXPECT_EQ(i / 2 + 1, u.layer);
        EXPECT_EQ(0, u.level);
        EXPECT_EQ(*want[i / 2], u.bytes) << i;
    }
}

TEST(UploadTexturePages, NullCallbackKeepsThePaletteAndOtherDepthsUploadTheScratchBufferAsItIs) {
    Pages p;
    HostFake h;
    const uint8_t* pages8[2] = {p.idx.data(), p.idx.data()};
    // With no callback, palette A holds for every page; uploads[3] is the second page's slot-2
    // copy.
    uploadTexturePages(h.c, pages8, 2, p.palA.data(), 8, nullptr);
    ASSERT_EQ(4u, HostFake::uploads.size());
    EXPECT_EQ(p.rgbaA, HostFake::uploads[3].bytes);

    // The module's own RGBA page in the scratch buffer, left untouched.
    for (int32_t depth : {32, 0, 4}) {
        HostFake h2;
        // Each new HostFake starts an empty upload list, as the count of four per pass shows.
        // Depths 32, 0 and 4 convert nothing, so both slots receive the scratch contents.
        std::copy(p.rgbaB.begin(), p.rgbaB.end(), HostFake::scratch.begin());
        uploadTexturePages(h2.c, pages8, 2, p.palA.data(), depth, nullptr);
        ASSERT_EQ(4u, HostFake::uploads.size()) << depth;
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(i % 2 ? 2 : 1, HostFake::uploads[i].slot);
            EXPECT_EQ(i / 2 + 1, HostFake::uploads[i].layer);
            EXPECT_EQ(p.rgbaB, HostFake::uploads[i].bytes) << depth;
        }
    }
}

TEST(UploadTexturePages, PagesAndPaletteInsideTheScratchBufferSurvive) {
    Pages p;
    HostFake h;
    // Where a conversion into the scratch buffer would overwrite them.
    uint8_t* s = HostFake::scratch.data();
    // The 16-bit page sits at offset 1000, the indexed page at 200000 and palette B at 8, all
    // inside the buffer the conversions write. The second page of each call must still convert to
    // the expected bytes.
    std::copy(p.c16.begin(), p.c16.end(), s + 1000);
    std::copy(p.idx.begin(), p.idx.end(), s + 200000);
    std::copy(p.palB.begin(), p.palB.end(), s + 8);
    const uint8_t* pages16[2] = {s + 1000, s + 1000};
    uploadTexturePages(h.c, pages16, 2, nullptr, 16, nullptr);
    const uint8_t* pages8[2] = {s + 200000, s + 200000};
    uploadTexturePages(h.c, pages8, 2, s + 8, 8, nullptr);
    ASSERT_EQ(8u, HostFake::uploads.size());
    // uploads[3] and uploads[7] are the second page of each call, converted after the first page's
    // output filled the buffer.
    EXPECT_EQ(p.rgba16, HostFake::uploads[3].bytes);
    EXPECT_EQ(p.rgbaB, HostFake::uploads[7].bytes);
}

TEST(LoadTexturePages, PagesFromTheRunningGameAndFirstGamePagesFromGameOne) {
    HostFake h;
    // Game index 1 reads folder 2, while page 8123 still comes from folder 1.
    HostFake::currentGame = HostFake::nextGame = 1;  // the second game runs
    const uint16_t list[2] = {8123, 42};
    loadTexturePages(h.c, list, 2);
    // Six uploads and one pump per page, with layers counted from 1, so the second page starts at
    // uploads[6] on layer 2.
    ASSERT_EQ(12u, HostFake::uploads.size());
    EXPECT_EQ(2, HostFake::pumps);
    EXPECT_TRUE(HostFake::nextGameCalls.empty());  // never through nextGame
    EXPECT_EQ(1, HostFake::uploads[0].layer);
    EXPECT_TRUE(allBlocks(HostFake::uploads[0].bytes, bc7Level0Block("1\\TEX\\8123.DDS")));
    EXPECT_EQ(2, HostFake::uploads[6].layer);
    EXPECT_TRUE(allBlocks(HostFake::uploads[6].bytes, bc7Level0Block("2\\TEX\\42.DDS")));
    EXPECT_FALSE(allBlocks(HostFake::uploads[6].bytes, bc7Level0Block("1\\TEX\\42.DDS")));
}

// A module that asked for another game and then loads pages: the switch must
// stand, or the main loop would see no switch and end the program. Every
// page outside 8000..8999 comes from the pending game's folder, before and
// after a first-game page.
TEST(LoadTexturePages, APendingGameSwitchSurvivesTheLoad) {
    HostFake h;
    HostFake::currentGame = 0;
    HostFake::nextGame = 1;
    const uint16_t list[3] = {42, 8123, 42};
    // Folder 2 here comes from the pending nextGame, not from currentGame.
    loadTexturePages(h.c, list, 3);
    ASSERT_EQ(18u, HostFake::uploads.size());
    EXPECT_TRUE(allBlocks(HostFake::uploads[0].bytes, bc7Level0Block("2\\TEX\\42.DDS")));
    EXPECT_TRUE(allBlocks(HostFake::uploads[6].bytes, bc7Level0Block("1\\TEX\\8123.DDS")));
    EXPECT_TRUE(allBlocks(HostFake::uploads[12].bytes, bc7Level0Block("2\\TEX\\42.DDS")))
        << "the page after a first-game page must still come from the pending game";
    EXPECT_EQ(1, HostFake::nextGame) << "the requested switch was cancelled";
}

TEST(LoadTexturePages, CountIsCappedAt383AndTheListMayLieInTheScratchBuffer) {
    HostFake h;
    // The checks below read only counts and layers.
    HostFake::keepBytes = false;
    // The list sits where each file read lands.
    uint16_t* list = reinterpret_cast<uint16_t*>(HostFake::scratch.data() + 64);
    // 500 entries alternating 8126 and 8123; only the first 383 load, into layers 1 to 383, with
    // one pump each.
    for (int i = 0; i < 500; ++i) list[i] = i % 2 ? 8123 : 8126;
    loadTexturePages(h.c, list, 500);
    EXPECT_EQ(383, HostFake::pumps);
    ASSERT_EQ(383u * 6, HostFake::uploads.size());
    EXPECT_EQ(383, HostFake::uploads.back().layer);
    EXPECT_EQ(1, HostFake::uploads.front().layer);
}

TEST(LoadTexturePageRange, LoadsPositionsFirstOnIntoTheFollowingLayers) {
    HostFake h;
    uint16_t list[16] = {};
    for (int i = 10; i < 15; ++i) list[i] = 8123;
    // Positions 10 to 14 go to layers 11 to 15, the layer being position + 1 as in
    // loadTexturePages.
    loadTexturePageRange(h.c, list, 10, 5);
    EXPECT_EQ(5, HostFake::pumps);
    ASSERT_EQ(30u, HostFake::uploads.size());
    for (int i = 0; i < 5; ++i) EXPECT_EQ(11 + i, HostFake::uploads[6 * i].layer);
}

TEST(LoadTexturePages, HighResolutionReplacements) {
    HdSlotSize restore;
    sizeHdPageSlot(1);  // slot 4 at 1024
    struct Case {
        const char* what;
        int32_t resolution;
        uint16_t page;
        const char* source;  // whose level 0 block fills level 0; null: nothing loaded
    } cases[] = {
        {"variant of the slot's size", 1, 8124, "1\\TEX\\8124_1024.DDS"},
        {"variant missing: base page enlarged", 1, 8123, "1\\TEX\\8123.DDS"},
        {"smaller variant enlarged", 2, 8125, "1\\TEX\\8125_2048.DDS"},
        {"variant that cannot be enlarged: base page enlarged", 1, 8127, "1\\TEX\\8127.DDS"},
        {"base page of another size enlarged", 0, 8123, "1\\TEX\\8123.DDS"},
        {"outside the replacement range", 1, 8600, nullptr},
        {"not a first-game page", 1, 42, nullptr},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        HostFake h;
        // A later game is pending, yet the replacements still come from folder 1 and nextGame is
        // never called.
        HostFake::nextGame = 2;
        h.c.hdTextures = 1;
        h.c.textureResolution = k.resolution;
        const uint16_t list[3] = {0, 0, k.page};
        // Position 2 puts the page on layer 3.
        loadTexturePageRange(h.c, list, 2, 1);
        // Pages the replacement path refuses produce no upload at all, not even the base page.
        if (!k.source) {
            EXPECT_TRUE(HostFake::uploads.empty());
            continue;
        }
        ASSERT_EQ(6u, HostFake::uploads.size());
        EXPECT_EQ(HD_PAGE_SLOT, HostFake::uploads[0].slot);
        EXPECT_EQ(3, HostFake::uploads[0].layer);
        // Every loaded case fills level 0 of the HD slot with 1024 * 1024 bytes, the size
        // sizeHdPageSlot(1) gave it.
        EXPECT_EQ(1024u * 1024, HostFake::uploads[0].bytes.size());
        EXPECT_TRUE(allBlocks(HostFake::uploads[0].bytes, bc7Level0Block(k.source)));
        EXPECT_TRUE(HostFake::nextGameCalls.empty());
    }
}

TEST(LoadScreenPicture, ClassicAndEnhancedBothTried) {
    HostFake h;
    // TITLE has both a classic and an enhanced picture: slot 7 takes the first and slot 8 the
    // second.
    EXPECT_EQ(1, loadScreenPicture(h.c, "TITLE"));
    ASSERT_EQ(2u, HostFake::uploads.size());
    EXPECT_EQ(7, HostFake::uploads[0].slot);
    EXPECT_EQ(8, HostFake::uploads[1].slot);

    HostFake h2;
    HostFake::nextGame = 1;
    // Across these cases the result is 1 exactly when slot 8 received a picture.
    EXPECT_EQ(0, loadScreenPicture(h2.c, "ONLY"));  // no enhanced file
    ASSERT_EQ(1u, HostFake::uploads.size());
    EXPECT_EQ(7, HostFake::uploads[0].slot);
}

TEST(LoadScreenPicture, LegalPicturesComeFromTheFirstGameWithoutTouchingNextGame) {
    HostFake h;
    HostFake::nextGame = 1;  // e.g. a switch the module asked for
    // A legal picture goes only to slot 8 and is read from folder 1.
    EXPECT_EQ(1, loadScreenPicture(h.c, "LEGAL_1"));
    ASSERT_EQ(1u, HostFake::uploads.size());
    EXPECT_EQ(8, HostFake::uploads[0].slot);
    EXPECT_TRUE(allBlocks(HostFake::uploads[0].bytes, bc7Level0Block("1\\PIX\\LEGAL_1.DDS")));
    EXPECT_TRUE(HostFake::nextGameCalls.empty());
    EXPECT_EQ(1, HostFake::nextGame);
}

TEST(LoadScreenPicture, OverlongNamesAreRefusedBeforeAnyLoad) {
    // Pictures wait at the names a cut-off 32-byte path would give, so a
    // refusal that let the name through would load them.
    const auto home = std::filesystem::current_path();
    // Inside this build's fixture folder: full runs side by side each have their own.
    const auto dir = home / "scratch_long_pictures";
    // The longest fitting names give 31-character relative paths: 'PIX/OG/' + 20 + '.DDS' and
    // 'PIX/' + 23 + '.DDS'. One more character makes 32.
    struct Case {
        std::string name;
        bool fits;
    } cases[] = {
        {std::string(20, 'A'), true}, {std::string(21, 'A'), false},
        {"LEGAL_" + std::string(17, 'A'), true}, {"LEGAL_" + std::string(18, 'A'), false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        const bool legal = isLegalPicture(k.name.c_str());
        std::vector<std::pair<std::string, std::string>> files;  // folder, fixture
        // Legal names are looked up in PIX only and other names in PIX/OG and PIX/HD, so those are
        // the files planted.
        if (legal) files = {{"PIX/", "1/PIX/LEGAL_1.DDS"}};
        else files = {{"PIX/OG/", "1/PIX/OG/TITLE.DDS"}, {"PIX/HD/", "1/PIX/HD/TITLE.DDS"}};
        std::filesystem::remove_all(dir);
        for (const auto& [folder, fixture] : files) {
            const std::string whole = folder + k.name + ".DDS";
            // Each file is planted under its path cut to PAGE_NAME_BYTES - 1 characters, so an
            // overlong name that slipped through would find it.
            const std::string rel = "1/" + whole.substr(0, std::min(whole.size(), PAGE_NAME_BYTES - 1));
            std::filesystem::create_directories((dir / rel).parent_path());
            std::filesystem::copy_file(home / fixture, dir / rel);
        }
        // The loader resolves its paths against the working directory, which is restored before
        // the checks.
        std::filesystem::current_path(dir);
        HostFake h;
        const int32_t loaded = loadScreenPicture(h.c, k.name.c_str());
        std::filesystem::current_path(home);
        EXPECT_EQ(k.fits ? 1 : 0, loaded);
        // A fitting name loads every planted file; an overlong one loads none.
        EXPECT_EQ(k.fits ? files.size() : 0u, HostFake::uploads.size());
    }
    std::filesystem::remove_all(dir);
}

TEST(StartupTextures, CreatesSlotsAndFillsWhitePagesNoiseAndFontsFromEachGame) {
    HdSlotSize restore;
    HostFake h;
    // Even with a later game pending, each font comes from its own game's folder without any call
    // to nextGame.
    HostFake::nextGame = 2;
    h.c.textureResolution = 1;
    createStartupTextures(h.c);
    // textureResolution 1 sizes the HD slot to 1024 wide, as sizeHdPageSlot(1) does.
    EXPECT_EQ(1024, textureSlotTable[HD_PAGE_SLOT].width);
    std::vector<int32_t> first16(16);
    for (int i = 0; i < 16; ++i) first16[i] = i;
    EXPECT_EQ(first16, HostFake::created);
    ASSERT_GE(HostFake::uploads.size(), 2u);
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(i + 1, HostFake::uploads[i].slot);
        EXPECT_EQ(0, HostFake::uploads[i].layer);
        // Each white page is 262144 bytes of 0xFF on layer 0 of slots 1 and 2.
        EXPECT_EQ(262144u, HostFake::uploads[i].bytes.size());
        EXPECT_TRUE(std::all_of(HostFake::uploads[i].bytes.begin(), HostFake::uploads[i].bytes.end(),
                                [](uint8_t b) { return b == 0xFF; }));
    }
    // The noise volume goes to slot 14 in a single volume upload.
    EXPECT_EQ(std::vector<int32_t>{14}, HostFake::volumeUploads);
    std::vector<std::tuple<int, int, int>> loaded;  // slot, layer, level
    for (const test::Upload& u : HostFake::uploads) loaded.emplace_back(u.slot, u.layer, u.level);
    std::vector<std::tuple<int, int, int>> want = {{1, 0, 0}, {2, 0, 0}};
    for (int level = 0; level < 6; ++level) want.emplace_back(3, 0, level);  // TEX\WHITE.DDS
    want.emplace_back(5, 18, 0);  // second game's last Chinese classic font
    for (int level = 0; level < 6; ++level) want.emplace_back(6, 19, level);  // third game's first enhanced font
    // The whole sequence in order: the white pages, six levels of the white texture, then the two
    // font uploads.
    EXPECT_EQ(want, loaded);
    EXPECT_TRUE(HostFake::nextGameCalls.empty());
}

TEST(StartupTextures, MissingOrShortNoiseFileGivesAZeroVolume) {
    const auto home = std::filesystem::current_path();
    const auto dir = home / "scratch_short_noise";
    const size_t volume = 128 * 128 * 128;
    // Sizes just under, zero, exactly at and over the 128^3 volume.
    for (size_t size : {volume - 1, size_t(0), volume, volume + 5}) {
        SCOPED_TRACE(size);
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir / "1" / "DATA");
        if (size) std::ofstream(dir / "1" / "DATA" / "NOISE.RAW", std::ios::binary) << std::string(size, 'n');
        std::filesystem::current_path(dir);
        HostFake h;
        createStartupTextures(h.c);
        std::filesystem::current_path(home);
        EXPECT_EQ(std::vector<int32_t>{14}, HostFake::volumeUploads);
        // The upload is always the full volume; a short or absent file gives zeros, and bytes past
        // the volume are ignored.
        ASSERT_EQ(volume, HostFake::volumeBytes.size());
        const char want = size >= volume ? 'n' : 0;  // size 0: no file at all
        EXPECT_TRUE(std::all_of(HostFake::volumeBytes.begin(), HostFake::volumeBytes.end(),
                                [&](uint8_t b) { return b == uint8_t(want); }));
        EXPECT_EQ(2u, HostFake::uploads.size());  // only the white pages: no other file there
    }
    std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace vesk
