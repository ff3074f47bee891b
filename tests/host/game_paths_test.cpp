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

// tried logs every path recordingProbe is asked about, in call order, and existing is the single
// path it answers true for; the tests compare that log with the candidate sequence they expect, so
// both the order and the stopping point of a lookup are checked.
std::vector<std::string> tried;
std::string existing;
bool recordingProbe(const char* path) {
    tried.push_back(path);
    return existing == path;
}

// Every test starts and ends with nextGame at 0 and an empty probe log, so a setNextGame in one
// test cannot change the prefix another test expects.
class GamePaths : public ::testing::Test {
protected:
    void SetUp() override {
        setNextGame(0);
        tried.clear();
        existing.clear();
    }
    void TearDown() override { setNextGame(0); }
};

// The folder is the game index plus one: nextGame 2 gives "3\", and an explicit game 0 gives "1\".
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
    // "3\ABCDE" is 7 characters plus the terminator, exactly the 8 bytes given; "ABCDEF" would
    // need 9, so the build fails and out is left holding an empty string rather than a cut-off
    // path.
    EXPECT_STREQ("3\\ABCDE", out);
    EXPECT_FALSE(buildGamePath("ABCDEF", out, 8));
    EXPECT_STREQ("", out);
    // Only games 0 to 2 have folders, so index 3 and any negative index are refused.
    EXPECT_FALSE(buildGamePathFor(3, "A", out, sizeof out));
    EXPECT_FALSE(buildGamePathFor(-1, "A", out, sizeof out));
}

// Candidates are the language folder, then the plain directory, then the English folder, and the
// lookup stops at the first one found. For English the language folder already is the English
// folder, so only two probes happen; a language outside 0..19 reads as English. Example "English
// fallback": language 1 and game 2 try "3\TEXT\DE\X.TXT", "3\TEXT\X.TXT", then "3\TEXT\EN\X.TXT".
TEST_F(GamePaths, LocalizedLookupOrder) {
    struct Case {
        const char* what;
        int32_t language;
        int32_t game;
        const char* present;  // "" none
        std::vector<std::string> tried;
        const char* found;    // null: not found
    } cases[] = {
        {"language folder", 2, 0, "1\\TEXT\\FR\\X.TXT", {"1\\TEXT\\FR\\X.TXT"}, "1\\TEXT\\FR\\X.TXT"},
        {"plain directory", 1, 0, "1\\TEXT\\X.TXT", {"1\\TEXT\\DE\\X.TXT", "1\\TEXT\\X.TXT"}, "1\\TEXT\\X.TXT"},
        {"English fallback", 1, 2, "3\\TEXT\\EN\\X.TXT", {"3\\TEXT\\DE\\X.TXT", "3\\TEXT\\X.TXT", "3\\TEXT\\EN\\X.TXT"},
         "3\\TEXT\\EN\\X.TXT"},
        {"missing everywhere", 1, 0, "", {"1\\TEXT\\DE\\X.TXT", "1\\TEXT\\X.TXT", "1\\TEXT\\EN\\X.TXT"}, nullptr},
        {"English: no fallback", 0, 0, "", {"1\\TEXT\\EN\\X.TXT", "1\\TEXT\\X.TXT"}, nullptr},
        {"last language", 19, 1, "2\\TEXT\\CN\\X.TXT", {"2\\TEXT\\CN\\X.TXT"}, "2\\TEXT\\CN\\X.TXT"},
        {"outside the table: English", 20, 0, "", {"1\\TEXT\\EN\\X.TXT", "1\\TEXT\\X.TXT"}, nullptr},
        {"negative: English", -1, 0, "", {"1\\TEXT\\EN\\X.TXT", "1\\TEXT\\X.TXT"}, nullptr},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        tried.clear();
        existing = k.present;
        // Game 0 sets nextGame 1 and game 2 sets nextGame 0, so a lookup that used nextGame
        // instead of its game argument would probe under the wrong folder and fail the log check.
        setNextGame((k.game + 1) % 3);  // the folder is the caller's, not nextGame's
        char out[LOCALIZED_PATH_SIZE];
        char* result = findLocalizedFile(k.game, k.language, "TEXT", "X", "TXT", out, sizeof out, recordingProbe);
        EXPECT_EQ(k.tried, tried);
        if (k.found) {
            // On success the result is the caller's buffer itself, holding the path that was
            // found.
            EXPECT_EQ(out, result);
            EXPECT_STREQ(k.found, out);
        } else {
            EXPECT_EQ(nullptr, result);
        }
    }
}

// The answer is "1\" + the relative path: a relative path of 125 characters
// fills the 128-byte buffer exactly; 126 and 127 would not fit.
TEST_F(GamePaths, AnswerNeverPassesTheCallersBuffer) {
    for (size_t relLength : {125u, 126u, 127u}) {
        SCOPED_TRACE(relLength);
        // The name length is relLength minus the 9 characters of "TEXT\" and ".TXT": 125 gives a
        // 116-character name and a 127-character answer, which with its terminator fills 128
        // bytes.
        const std::string name(relLength - std::strlen("TEXT\\.TXT"), 'n');
        existing = "1\\TEXT\\" + name + ".TXT";
        tried.clear();
        // The buffer is 16 bytes larger than the size passed and filled with 'z', so the check
        // below sees any byte written past the declared size.
        char out[LOCALIZED_PATH_SIZE + 16];
        std::memset(out, 'z', sizeof out);
        char* result = findLocalizedFile(0, 1, "TEXT", name.c_str(), "TXT", out, LOCALIZED_PATH_SIZE, recordingProbe);
        if (relLength == 125) {
            EXPECT_EQ(out, result);
            EXPECT_EQ(existing, out);
            // The folder candidates are three characters longer and skipped.
            EXPECT_EQ(std::vector<std::string>{existing}, tried);
        } else {
            EXPECT_EQ(nullptr, result);
            // At 126 and 127 even the plain-directory candidate is too long, so the lookup gives
            // up without probing anything.
            EXPECT_TRUE(tried.empty());
        }
        EXPECT_EQ(std::string(16, 'z'), std::string(out + LOCALIZED_PATH_SIZE, 16));
    }
    // A buffer too small for the game path itself.
    char out[8];
    tried.clear();
    // Eight bytes cannot hold "1\TEXT\EN\X.TXT", so the lookup fails before any probe.
    EXPECT_EQ(nullptr, findLocalizedFile(0, 0, "TEXT", "X", "TXT", out, sizeof out, recordingProbe));
    EXPECT_TRUE(tried.empty());
}

// Indices 0 to 19 are in the table; every other value, INT32_MIN included, reads as English and
// its "EN" folder.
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

// Each block must read zero at its first and last byte, accept a write at its last byte, and not
// start inside any other block; checking every ordered pair covers overlap in both directions.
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
        // The byte is set back to 0 so the block stays zeroed for later users in the same process.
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
    // allocOnce hands back the first block for every later call, whatever size is asked for, 0 and
    // 1,000,000 included; the memset above proves the first 100 bytes are writable.
    EXPECT_EQ(first, allocOnce(1'000'000));
    EXPECT_EQ(first, allocOnce(0));
}

}  // namespace
