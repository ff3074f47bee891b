// Game paths, the localized-file lookup, the language table and the lent memory.
#include "host/game_paths.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "host/game_index.h"
#include "host/languages.h"
#include "host/memory_blocks.h"

using namespace vesk;

namespace {

std::vector<std::string> tried;
std::string existing;
bool recordingProbe(const char* path) {
    tried.push_back(path);
    return existing == path;
}

class GamePaths : public ::testing::Test {
protected:
    void SetUp() override {
        setNextGame(0);
        tried.clear();
        existing.clear();
    }
    void TearDown() override { setNextGame(0); }
};

TEST_F(GamePaths, PrefixIsTheFolderOfNextGame) {
    char out[64];
    setNextGame(2);
    makeGamePath("TEX\\FONT1.DDS", out);
    EXPECT_STREQ("3\\TEX\\FONT1.DDS", out);

    ASSERT_TRUE(buildGamePathFor(0, "PIX\\LEGAL_1.DDS", out, sizeof out));
    EXPECT_STREQ("1\\PIX\\LEGAL_1.DDS", out);
    EXPECT_EQ(2, nextGameIndex()) << "a path for another game leaves nextGame alone";

    // Exactly fitting, one byte short, and a game outside the table.
    ASSERT_TRUE(buildGamePath("ABCDE", out, 8));
    EXPECT_STREQ("3\\ABCDE", out);
    EXPECT_FALSE(buildGamePath("ABCDEF", out, 8));
    EXPECT_STREQ("", out);
    EXPECT_FALSE(buildGamePathFor(3, "A", out, sizeof out));
    EXPECT_FALSE(buildGamePathFor(-1, "A", out, sizeof out));
}

TEST_F(GamePaths, LocalizedLookupOrder) {
    struct Case {
        int32_t language;
        int32_t game;
        const char* present;  // "" none
        std::vector<std::string> tried;
        const char* found;    // null: not found
    } cases[] = {
        {1, 0, "", {"1\\TEXT\\DE\\X.TXT", "1\\TEXT\\X.TXT", "1\\TEXT\\EN\\X.TXT"}, nullptr},
        {1, 0, "1\\TEXT\\X.TXT", {"1\\TEXT\\DE\\X.TXT", "1\\TEXT\\X.TXT"}, "1\\TEXT\\X.TXT"},
        {1, 2, "3\\TEXT\\EN\\X.TXT", {"3\\TEXT\\DE\\X.TXT", "3\\TEXT\\X.TXT", "3\\TEXT\\EN\\X.TXT"}, "3\\TEXT\\EN\\X.TXT"},
        {0, 0, "", {"1\\TEXT\\EN\\X.TXT", "1\\TEXT\\X.TXT"}, nullptr},
        {19, 1, "2\\TEXT\\CN\\X.TXT", {"2\\TEXT\\CN\\X.TXT"}, "2\\TEXT\\CN\\X.TXT"},
        {20, 0, "", {"1\\TEXT\\EN\\X.TXT", "1\\TEXT\\X.TXT"}, nullptr},  // outside the table: English
        {-1, 0, "", {"1\\TEXT\\EN\\X.TXT", "1\\TEXT\\X.TXT"}, nullptr},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.language);
        tried.clear();
        existing = k.present;
        setNextGame(k.game);
        char out[GAME_PATH_SIZE];
        char* result = findLocalizedFile(k.language, "TEXT", "X", "TXT", out, sizeof out, recordingProbe);
        EXPECT_EQ(k.tried, tried);
        if (k.found) {
            EXPECT_EQ(out, result);
            EXPECT_STREQ(k.found, out);
        } else {
            EXPECT_EQ(nullptr, result);
        }
    }
}

TEST_F(GamePaths, CandidatesThatDoNotFitAreNotFound) {
    char out[GAME_PATH_SIZE + 16];
    std::memset(out, 'z', sizeof out);
    // "TEXT\DE\" + name + ".TXT" is 126 bytes with the terminator when the name is 113 long.
    std::string name(113, 'n');
    existing = "1\\TEXT\\" + name + ".TXT";
    EXPECT_EQ(out, findLocalizedFile(1, "TEXT", name.c_str(), "TXT", out, GAME_PATH_SIZE, recordingProbe));
    EXPECT_EQ(2u, tried.size());
    // Three more: the two folder candidates no longer fit and are skipped;
    // nothing is written past the buffer.
    name += "nnn";
    tried.clear();
    std::memset(out, 'z', sizeof out);
    EXPECT_EQ(nullptr, findLocalizedFile(1, "TEXT", name.c_str(), "TXT", out, GAME_PATH_SIZE, recordingProbe));
    EXPECT_EQ(std::vector<std::string>{"1\\TEXT\\" + name + ".TXT"}, tried);
    EXPECT_EQ('z', out[GAME_PATH_SIZE]);
    // A buffer too small for the game path itself.
    tried.clear();
    EXPECT_EQ(nullptr, findLocalizedFile(0, "TEXT", "X", "TXT", out, 8, recordingProbe));
    EXPECT_TRUE(tried.empty());
}

TEST(Languages, TableAndOutOfRangeIndex) {
    EXPECT_STREQ("English", languageNativeName(0));
    EXPECT_STREQ("Français", languageNativeName(2));
    EXPECT_STREQ("简体中文", languageNativeName(19));
    EXPECT_STREQ("TR", languageFolderCode(16));
    EXPECT_STREQ("CN", languageFolderCode(19));
    for (int32_t bad : {20, -1, 1000, INT32_MIN}) {
        EXPECT_STREQ("English", languageNativeName(bad));
        EXPECT_STREQ("EN", languageFolderCode(bad));
    }
}

TEST(MemoryBlocks, DistinctZeroedBlocksAndOneOnceBlock) {
    struct Block {
        void* at;
        size_t size;
    } blocks[] = {{getMemoryBlock32M(), MEMORY_BLOCK_32M_SIZE},
                  {getScratchBuffer(), SCRATCH_BUFFER_SIZE},
                  {getMemoryBlock64M(), MEMORY_BLOCK_64M_SIZE},
                  {getMemoryBlock34M(), MEMORY_BLOCK_34M_SIZE}};
    for (const Block& a : blocks) {
        auto* bytes = static_cast<uint8_t*>(a.at);
        EXPECT_EQ(0, bytes[0] | bytes[a.size - 1]);
        bytes[a.size - 1] = 1;  // the whole size is writable
        bytes[a.size - 1] = 0;
        for (const Block& b : blocks) {
            if (&a == &b) continue;
            auto lo = reinterpret_cast<uintptr_t>(a.at), hi = lo + a.size, other = reinterpret_cast<uintptr_t>(b.at);
            EXPECT_FALSE(other >= lo && other < hi) << "blocks overlap";
        }
    }
    void* first = allocOnce(100);
    ASSERT_NE(nullptr, first);
    std::memset(first, 0xAB, 100);
    EXPECT_EQ(first, allocOnce(1'000'000));
    EXPECT_EQ(first, allocOnce(0));
}

}  // namespace
