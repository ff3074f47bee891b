// The Theora source against ffmpeg's decode of files ffmpeg made.
#include "audio/movie/theora_source.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <vector>

#include "movie_fixtures.h"

using namespace vesk;
using namespace movie_fixtures;

namespace {

constexpr uint8_t SENTINEL = 0xA5;

void fillPlanes() {
    std::memset(movieLumaPlane, SENTINEL, sizeof movieLumaPlane);
    std::memset(movieChromaPlane, SENTINEL, sizeof movieChromaPlane);
}

bool planesUntouched() {
    auto luma = reinterpret_cast<const uint8_t*>(movieLumaPlane);
    auto chroma = reinterpret_cast<const uint8_t*>(movieChromaPlane);
    auto isSentinel = [](uint8_t b) { return b == SENTINEL; };
    return std::all_of(luma, luma + sizeof movieLumaPlane, isSentinel) &&
           std::all_of(chroma, chroma + sizeof movieChromaPlane, isSentinel);
}

int32_t openFixture(TheoraMovie& m, const char* name) {
    FILE* f = std::fopen(path(name).c_str(), "rb");
    if (!f) return -1;
    return openTheoraFile(&m, f);
}

class TheoraSourceTest : public ::testing::Test {
protected:
    void TearDown() override { closeTheoraMovie(&movie); }
    TheoraMovie movie{};
};

TEST_F(TheoraSourceTest, EveryFrameMatchesFfmpegByteForByte) {
    // 4:2:2 and 4:4:4 chroma is compared with the mean of ffmpeg's samples
    // under each 4:2:0 pair; a picture placed inside its frame with ffmpeg's
    // crop of it.
    struct Case {
        const char* name;
        int32_t width, height;   // the stream's picture
        int32_t sx, sy;          // its chroma subsampling
        uint32_t shownWidth;     // cut to the planes
        int32_t ticksPerFrame, unitsPerTick;
    } cases[] = {
        {"odd", 200, 120, 1, 1, 200, 2, 1},
        {"vorbis_first", 320, 240, 1, 1, 320, 1, 1},
        {"two_streams", 160, 96, 1, 1, 160, 3, 1},
        {"wide", 2048, 64, 1, 1, 1920, 5, 4},
        {"chroma422", 160, 96, 1, 0, 160, 2, 1},
        {"chroma444", 160, 96, 0, 0, 160, 2, 1},
        {"centred", 176, 112, 1, 1, 176, 2, 1},
        {"centred444", 170, 110, 0, 0, 170, 2, 1},
        {"rate60", 64, 48, 1, 1, 64, 1, 2},
        {"rate24", 64, 48, 1, 1, 64, 5, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Reference ref{c.width, c.height, readAll(path((std::string(c.name) + ".yuv").c_str())), c.sx, c.sy};
        ASSERT_GT(ref.frames(), 2u);
        fillPlanes();
        ASSERT_EQ(1, openFixture(movie, (std::string(c.name) + ".ogv").c_str()));
        EXPECT_EQ(c.shownWidth, movie.frameWidth);
        EXPECT_EQ(uint32_t(c.height), movie.frameHeight);
        EXPECT_EQ(c.ticksPerFrame, movie.ticksPerFrame);
        EXPECT_EQ(c.unitsPerTick, movie.unitsPerTick);
        EXPECT_EQ(c.ticksPerFrame, movie.tickAccumulator);  // first frame due at once
        for (size_t i = 0; i < ref.frames(); ++i) {
            movie.tickAccumulator = movie.ticksPerFrame;
            ASSERT_EQ(1, decodeTheoraFrame(&movie, 1)) << "frame " << i;
            ASSERT_EQ(0, planeMismatches(ref, i)) << "frame " << i;
        }
        // Rows and columns past the picture keep what was there.
        EXPECT_EQ(SENTINEL, movieLumaPlane[c.height][0]);
        EXPECT_EQ(SENTINEL, movieLumaPlane[MOVIE_PLANE_HEIGHT - 1][MOVIE_PLANE_WIDTH - 1]);
        EXPECT_EQ(0xA5A5, movieChromaPlane[c.height / 2][0]);
        if (c.shownWidth < uint32_t(MOVIE_PLANE_WIDTH)) {
            EXPECT_EQ(SENTINEL, movieLumaPlane[0][c.shownWidth]);
        }
        // The end of the stream closes the source.
        movie.tickAccumulator = movie.ticksPerFrame;
        EXPECT_EQ(0, decodeTheoraFrame(&movie, 1));
        EXPECT_EQ(nullptr, movie.file);
    }
}

TEST_F(TheoraSourceTest, OnlyTheLastFrameDueIsCopied) {
    Reference ref{200, 120, readAll(path("odd.yuv"))};
    ASSERT_EQ(1, openFixture(movie, "odd.ogv"));
    fillPlanes();
    ASSERT_EQ(1, decodeTheoraFrame(&movie, 0));  // frame 0, not wanted
    EXPECT_TRUE(planesUntouched());
    movie.tickAccumulator = 3 * movie.ticksPerFrame;
    ASSERT_EQ(1, decodeTheoraFrame(&movie, 1));  // frame 1: two more due
    ASSERT_EQ(1, decodeTheoraFrame(&movie, 1));  // frame 2: one more due
    EXPECT_TRUE(planesUntouched());
    ASSERT_EQ(1, decodeTheoraFrame(&movie, 1));  // frame 3: the last one due
    EXPECT_EQ(0, planeMismatches(ref, 3));
    EXPECT_EQ(0, movie.tickAccumulator);
}

TEST(TheoraFrameTiming, FramesDueAreTicksTimesTheRateOverThirty) {
    struct Case {
        uint32_t numerator, denominator;
        int32_t ticksPerFrame, unitsPerTick;
    } cases[] = {
        // Whole ticks per frame: the accumulator counts plain ticks.
        {30, 1, 1, 1}, {15, 1, 2, 1}, {10, 1, 3, 1}, {30, 2, 2, 1},
        // Others as an exact fraction of a tick.
        {60, 1, 1, 2}, {24, 1, 5, 4}, {25, 1, 6, 5}, {30000, 1001, 1001, 1000}, {24000, 1001, 1001, 800},
        // No rate: a frame per tick. Absurdly slow: held to a minute.
        {0, 1, 1, 1}, {1, 0, 1, 1}, {1, 0x80000000u, 1800, 1}, {1, 0xFFFFFFFFu, 1800, 1},
    };
    for (const Case& c : cases) {
        TheoraFrameTiming t = theoraFrameTiming(c.numerator, c.denominator);
        EXPECT_EQ(c.ticksPerFrame, t.ticksPerFrame) << c.numerator << "/" << c.denominator;
        EXPECT_EQ(c.unitsPerTick, t.unitsPerTick) << c.numerator << "/" << c.denominator;
    }
    // Terms too large for the accumulator keep the rate to a part in 2^15.
    TheoraFrameTiming t = theoraFrameTiming(0xFFFFFFFFu, 0xFFFFFFFEu);
    EXPECT_LE(t.ticksPerFrame, 1 << 20);
    EXPECT_LE(t.unitsPerTick, 1 << 20);
    double framesPerTick = double(t.unitsPerTick) / t.ticksPerFrame;
    EXPECT_NEAR(framesPerTick, 0xFFFFFFFFp0 / 0xFFFFFFFEp0 / 30, framesPerTick / (1 << 15));
}

TEST_F(TheoraSourceTest, FilesWithoutATheoraStreamAreRefused) {
    EXPECT_EQ(0, openTheoraMovie(&movie, "FMV\\HD\\NOSUCHMOVIE.OGV"));
    EXPECT_EQ(0, openFixture(movie, "sound_only.ogv"));
    EXPECT_EQ(nullptr, movie.file);

    std::vector<uint8_t> notOgg(100000, 'x');
    for (const std::vector<uint8_t>& bytes : {std::vector<uint8_t>{}, notOgg}) {
        FILE* f = std::tmpfile();
        ASSERT_NE(nullptr, f);
        std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::rewind(f);
        EXPECT_EQ(0, openTheoraFile(&movie, f));
        EXPECT_EQ(nullptr, movie.file);
    }
}

TEST_F(TheoraSourceTest, MissingHeadersLeaveTheSourceClosed) {
    std::vector<uint8_t> bytes = readAll(path("odd.ogv"));
    ASSERT_GT(bytes.size(), 27u);
    // Only the first page: the identification header.
    size_t segments = bytes[26], length = 27 + segments;
    for (size_t i = 0; i < segments; ++i) length += bytes[27 + i];
    ASSERT_LT(length, bytes.size());

    // A previous movie's picture size and timing stay.
    ASSERT_EQ(1, openFixture(movie, "vorbis_first.ogv"));
    FILE* f = std::tmpfile();
    ASSERT_NE(nullptr, f);
    std::fwrite(bytes.data(), 1, length, f);
    std::rewind(f);
    EXPECT_EQ(0, openTheoraFile(&movie, f));
    EXPECT_EQ(nullptr, movie.file);
    EXPECT_EQ(320u, movie.frameWidth);
    EXPECT_EQ(1, movie.ticksPerFrame);
    fillPlanes();
    EXPECT_EQ(0, decodeTheoraFrame(&movie, 1));
    EXPECT_TRUE(planesUntouched());
}

}  // namespace

namespace {

TEST(TheoraChroma, StraightCopyEqualsTheMean) {
    // Random chroma planes of each layout, at even and odd offsets and
    // widths that leave tails of every length: the copy must give exactly
    // the pairs the mean gives.
    std::mt19937 rng(106);
    struct Layout {
        const char* name;
        int32_t sx, sy;
    } layouts[] = {{"4:2:0", 1, 1}, {"4:2:2", 1, 0}, {"4:4:4", 0, 0}};
    for (const Layout& layout : layouts) {
        for (int trial = 0; trial < 60; ++trial) {
            const int32_t frameW = trial == 0 ? 1280 : 16 * int32_t(1 + rng() % 8);
            const int32_t frameH = trial == 0 ? 720 : 16 * int32_t(1 + rng() % 6);
            const TheoraPictureRect picture{int32_t(rng() % 5), int32_t(rng() % 5), 0, 0};
            const TheoraPictureRect rect{picture.x, picture.y,
                                         trial == 0 ? frameW : int32_t(rng() % uint32_t(frameW - picture.x + 1)),
                                         trial == 0 ? frameH : int32_t(rng() % uint32_t(frameH - picture.y + 1))};
            const int32_t uvW = frameW >> layout.sx, uvH = frameH >> layout.sy, stride = uvW + 8;
            std::vector<unsigned char> u(size_t(stride) * uvH), v(size_t(stride) * uvH);
            for (auto& b : u) b = uint8_t(rng());
            for (auto& b : v) b = uint8_t(rng());
            yuv_buffer frame{};
            frame.y_width = frameW;
            frame.y_height = frameH;
            frame.uv_width = uvW;
            frame.uv_height = uvH;
            frame.uv_stride = stride;
            frame.u = u.data();
            frame.v = v.data();
            std::vector<uint16_t> copied(size_t(MOVIE_CHROMA_WIDTH) * MOVIE_CHROMA_HEIGHT, 0xA5A5);
            std::vector<uint16_t> mean(copied);
            copyTheoraChroma(frame, rect, copied.data());
            averageTheoraChroma(frame, rect, mean.data());
            ASSERT_TRUE(copied == mean) << layout.name << " " << frameW << "x" << frameH << " picture at (" << rect.x
                                        << ", " << rect.y << ") " << rect.width << "x" << rect.height;
        }
    }
}

}  // namespace
