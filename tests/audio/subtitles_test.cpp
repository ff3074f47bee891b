// Timed subtitles: parsing in place, advancing with track time, holding the
// last line for 90 ticks.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "audio/subtitles.h"

namespace vesk {
namespace {

// Each test gets a fresh Subtitles. Both helpers default `now` to tick 100, and `get` turns a null
// result into "(null)". That keeps "no line" apart from the empty preamble "".
class SubtitlesTest : public ::testing::Test {
protected:
    void load(const std::string& text, uint32_t now = 100) { subs->load(text.data(), text.size(), now); }
    std::string get(int32_t timeMs, uint32_t now = 100) {
        const char* line = subs->get(timeMs, now);
        return line ? line : "(null)";
    }
    std::unique_ptr<Subtitles> subs = std::make_unique<Subtitles>();
};

TEST_F(SubtitlesTest, LinesFollowTrackTimeAndTheLastIsHeldFor90Ticks) {
    // The same two lines are written three ways: with LF, with CRLF and a tab after ']', and with
    // a UTF-8 BOM and no final newline. Each must yield exactly "Hello" and "World".
    for (const char* text : {"[0]Hello\n[1500] World\n", "[0]Hello\r\n[1500]\t World\r\n", "\xEF\xBB\xBF[0]Hello\n[1500] World"}) {
        subs = std::make_unique<Subtitles>();
        EXPECT_EQ("(null)", get(0));
        load(text);
        EXPECT_EQ("", get(-1)) << "the preamble, empty";
        EXPECT_EQ("Hello", get(0));
        EXPECT_EQ("Hello", get(1499));
        // World is first returned at tick 200, so it is held through 200 + 90 = 290 and gone at
        // 291, whatever the track time.
        EXPECT_EQ("World", get(1500, 200));
        EXPECT_EQ("World", get(99999, 290));
        EXPECT_EQ("(null)", get(99999, 291)) << text;
    }
}

TEST_F(SubtitlesTest, TimeFieldsCountFromTheRight) {
    struct {
        const char* time;
        int32_t ms;
    } cases[] = {{"2500", 2500},          {"3:250", 3250}, {"1:05:300", 65300}, {"2:1:05:300", 65300},
                 {":500", 500},           {"", 0},         {"1::", 60000},      {"99999999999999", INT32_MAX},
                 {"99999999:99999:999999", INT32_MAX}};
    // Fields are read from the right as ms, seconds and minutes, so "1:05:300" is 65300 and a
    // fourth field is ignored. Overflowing values clamp to INT32_MAX.
    for (auto c : cases) {
        subs = std::make_unique<Subtitles>();
        load(std::string("[") + c.time + "]A\n");
        // Just before an entry's time, the empty preamble is still what is returned.
        if (c.ms > 0) {
            EXPECT_EQ("", get(c.ms - 1)) << c.time;
        }
        EXPECT_EQ("A", get(c.ms)) << c.time;
    }
}

TEST_F(SubtitlesTest, MalformedEntryEndsTheListAndTheLineBeforeIsHeld) {
    // "[12a]" stops parsing, so B and C never appear. A, last returned at tick 10, is held until
    // 100.
    load("[0]A\n[12a]B\n[20]C\n");
    EXPECT_EQ("A", get(0, 10));
    EXPECT_EQ("A", get(100000, 100));
    EXPECT_EQ("(null)", get(100000, 101));
}

TEST_F(SubtitlesTest, PreambleAndEntriesDueTogether) {
    load("Title\n[100]A\n[100]B\n");
    // Unlike an entry, the preamble keeps its newline. Two entries due at once come out one per
    // call, in file order.
    EXPECT_EQ("Title\n", get(50));
    EXPECT_EQ("A", get(200));
    EXPECT_EQ("B", get(200));
}

TEST_F(SubtitlesTest, InvalidBytesEndTheListWithoutCuttingTheLine) {
    // The 0xFF byte ends parsing, yet A's text is not cut at its newline. It runs to the end of
    // the input, "[10]C" included.
    load("[0]A\xFF" "B\n[10]C");
    EXPECT_EQ("A\xFF" "B\n[10]C", get(0));
    EXPECT_EQ("A\xFF" "B\n[10]C", get(100));
    load("[0]\xFF" "A\n");
    EXPECT_EQ("\xFF" "A\n", get(0));
}

TEST_F(SubtitlesTest, ResetDropsThePendingEntryAndOptionallyTheLine) {
    load("[0]A\n[10]B\n");
    EXPECT_EQ("A", get(0));
    // reset returns now + 90, here 240, the tick the current line's hold ends.
    EXPECT_EQ(150u + 90, subs->reset(false, 150));
    EXPECT_EQ("A", get(10, 240)) << "B is no longer pending";
    EXPECT_EQ("(null)", get(10, 241));
    load("[0]A\n[10]B\n");
    EXPECT_EQ("A", get(0));
    subs->reset(true, 150);
    EXPECT_EQ("(null)", get(10, 150));
}

TEST_F(SubtitlesTest, HoldCountsTicksAcrossAClockRestart) {
    load("[0]A\n", 5000);
    EXPECT_EQ("A", get(0, 5000));
    // The clock restarts at 0 (window restored): 40 ticks were seen before,
    // so 50 more after the restart end the hold, not 5000 more.
    EXPECT_EQ("A", get(0, 5040));
    EXPECT_EQ("A", get(0, 10));
    EXPECT_EQ("A", get(0, 50));
    EXPECT_EQ("(null)", get(0, 51));
}

TEST_F(SubtitlesTest, LongTextIsCutAndAnEarlierLineSurvivesTheNextLoad) {
    std::string big(20000, 'x');
    load(big + "[0]A\n");
    const char* preamble = subs->get(0, 100);
    // Input past SUBTITLE_LOAD_BYTES is dropped, so the 'x' preamble fills exactly that length and
    // "[0]A" is lost.
    EXPECT_EQ(SUBTITLE_LOAD_BYTES, std::strlen(preamble));

    load("[0]First\n");
    const char* first = subs->get(0, 100);
    load("[0]Second\n");
    // A line returned before a later load still reads correctly afterwards.
    EXPECT_STREQ("First", first);
    EXPECT_EQ("Second", get(0));
}

}  // namespace
}  // namespace vesk
