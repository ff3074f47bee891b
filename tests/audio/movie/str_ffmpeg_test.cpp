// The movie written by str_fixture.py, read and decoded here and compared
// with ffmpeg's own decode of the same file: frame by frame through the
// reader, and played by the movie player on the tick clock.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "audio/movie/movie_player.h"
#include "audio/movie/str_source.h"
#include "audio/movie/theora_source.h"
#include "host/clock.h"
#include "host/host_context.h"
#include "mdec_test_support.h"
#include "../stepping_clock.h"
#include "render/draw_mode.h"

using namespace vesk;

namespace {

// What str_fixture.py writes.
constexpr int WIDTH = 160, HEIGHT = 112;
constexpr int FRAME_TICKS[] = {1, 2, 1, 1};  // 4, 9, 5 and 7 sectors
constexpr int VERSIONS[] = {2, 2, 3, 3};

// ffmpeg's inverse DCT rounds differently from the AAN one: measured, at most
// 2 levels apart and under 0.18 on average per frame.
constexpr int MAX_SAMPLE_DIFF = 2;
constexpr double MAX_MEAN_DIFF = 0.25;

struct Diff {
    int max = 0;
    double sum = 0;
    int count = 0;
    void add(int a, int b) {
        int d = std::abs(a - b);
        max = std::max(max, d);
        sum += d;
        ++count;
    }
    double mean() const { return count ? sum / count : 0; }
};

// Compares the picture in planes with ffmpeg's frame f.
void expectFfmpegFrame(const std::vector<uint8_t>& reference, int f, const MoviePlanes& planes,
                       int maxDiff = MAX_SAMPLE_DIFF, double maxMean = MAX_MEAN_DIFF) {
    const size_t frameSize = WIDTH * HEIGHT * 3 / 2;
    ASSERT_GE(reference.size(), (f + 1) * frameSize);
    auto at = [](const uint8_t* plane, int x, int row) { return plane[size_t(row) * MOVIE_PLANE_WIDTH + size_t(x)]; };
    const uint8_t* y = reference.data() + f * frameSize;
    const uint8_t* u = y + WIDTH * HEIGHT;
    const uint8_t* v = u + WIDTH * HEIGHT / 4;
    Diff luma, chroma;
    for (int row = 0; row < HEIGHT; ++row)
        for (int x = 0; x < WIDTH; ++x) luma.add(at(planes.luma, x, row), y[row * WIDTH + x]);
    for (int row = 0; row < HEIGHT / 2; ++row)
        for (int x = 0; x < WIDTH / 2; ++x) {
            chroma.add(at(planes.chroma, 2 * x, row), u[row * WIDTH / 2 + x]);
            chroma.add(at(planes.chroma, 2 * x + 1, row), v[row * WIDTH / 2 + x]);
        }
    EXPECT_LE(luma.max, maxDiff) << "frame " << f;
    EXPECT_LE(chroma.max, maxDiff) << "frame " << f;
    EXPECT_LT(luma.mean(), maxMean) << "frame " << f;
    EXPECT_LT(chroma.mean(), maxMean) << "frame " << f;
    std::printf("frame %d: luma max %d mean %.3f, chroma max %d mean %.3f\n", f, luma.max, luma.mean(), chroma.max,
                chroma.mean());
}

TEST(StrFfmpeg, FramesMatchFfmpegDecode) {
    const std::string dir = VESK_STR_FIXTURES;
    std::vector<uint8_t> reference = readWhole(dir + "/movie.yuv");
    ASSERT_EQ(reference.size(), size_t(WIDTH * HEIGHT * 3 / 2 * 4));

    auto movie = std::make_unique<StrMovie>();
    *movie = {};
    ASSERT_TRUE(strOpenFile(movie.get(), (dir + "/movie.str").c_str()));
    TestPlanes planes(0);
    for (int f = 0; f < 4; ++f) {
        ASSERT_TRUE(readStrFrame(movie.get(), true)) << f;
        EXPECT_EQ(movie->ticksPerFrame, FRAME_TICKS[f]) << f;
        EXPECT_EQ(movie->version, VERSIONS[f]) << f;
        ASSERT_EQ(movie->width, WIDTH);
        ASSERT_EQ(movie->height, HEIGHT);
        ASSERT_TRUE(strDecodeFrame(movie.get(), planes.view()));

        expectFfmpegFrame(reference, f, planes.view());
    }
    EXPECT_FALSE(readStrFrame(movie.get(), true));
    strClose(movie.get());
}

TEST(StrFfmpeg, EveryAcCodeAndSaturatingBlocksMatchFfmpegDecode) {
    const struct {
        const char* name;
        int frames;
        int maxDiff;
        double maxMean;
    } cases[] = {
        // Two frames (versions 2 and 3) whose blocks run through the whole
        // AC table with both signs; ffmpeg's decoder has a table of its own.
        // A code read wrongly misplaces coefficients and throws the rest of
        // the frame out of step: tens of levels off. Blocks this full of high
        // frequencies differ from ffmpeg's rounding by a level more often
        // (measured: mean 0.47), never by more.
        {"codes", 2, 1, 0.6},
        // Three frames (versions 2, 3, 2) of blocks with large escape levels,
        // whose samples run far past 0 and 255: a smooth saturated edge, as
        // ffmpeg gives, where a transform that wraps gives rows of 0 and 255.
        // Measured: at most a level apart, 0.07 on average.
        {"saturate", 3, 1, 0.15},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string dir = VESK_STR_FIXTURES;
        std::vector<uint8_t> reference = readWhole(dir + "/" + c.name + ".yuv");
        ASSERT_EQ(reference.size(), size_t(WIDTH * HEIGHT * 3 / 2 * c.frames));
        auto movie = std::make_unique<StrMovie>();
        *movie = {};
        ASSERT_TRUE(strOpenFile(movie.get(), (dir + "/" + c.name + ".str").c_str()));
        TestPlanes planes(0);
        for (int f = 0; f < c.frames; ++f) {
            ASSERT_TRUE(readStrFrame(movie.get(), true)) << f;
            EXPECT_EQ(movie->version, f % 2 ? 3 : 2);
            ASSERT_TRUE(strDecodeFrame(movie.get(), planes.view()));
            expectFfmpegFrame(reference, f, planes.view(), c.maxDiff, c.maxMean);
        }
        strClose(movie.get());
    }
}

// The movie player with the classic source alone: the real clock on a
// counter that moves 1 ms per read, or scripted tick counts.
std::vector<uint32_t> scriptedTicks;
uint32_t nextScriptedTicks(int32_t*) {
    if (scriptedTicks.empty()) return 1;
    uint32_t t = scriptedTicks.front();
    scriptedTicks.erase(scriptedTicks.begin());
    return t;
}

struct ClassicPlayback {
    std::unique_ptr<StrMovie> movie = std::make_unique<StrMovie>();
    std::unique_ptr<TheoraMovie> hd = std::make_unique<TheoraMovie>();  // never opened
    HostContext c{};
    TheoraSource enhanced{*hd};
    StrSource classic{*movie};
    MoviePlayer player{c, enhanced, classic, nullptr};
    std::vector<uint8_t> reference = readWhole(std::string(VESK_STR_FIXTURES) + "/movie.yuv");

    ClassicPlayback() {
        *movie = {};
        *hd = {};
        // Tests open by the real path; the player finds the source open.
        EXPECT_TRUE(strOpenFile(movie.get(), VESK_STR_FIXTURES "/movie.str"));
        c.devTickRate = 30;
        c.settings.flags = FLAG_HD_MODE;  // no enhanced file: the classic one shows all the same
    }
};

TEST(StrPlayback, EachFrameShowsOnItsTickAsFfmpegDecodesIt) {
    ClassicPlayback p;
    FrameClock& clock = stepping_clock::attach(p.c);

    // The first frame comes after the first frame's ticks; every later one
    // after those of the frame read before it.
    uint32_t due = 0;
    for (int f = 0; f < 4; ++f) {
        due += uint32_t(FRAME_TICKS[f == 0 ? 0 : f - 1]);
        ASSERT_EQ(1, p.player.update()) << "frame " << f;
        EXPECT_EQ(due, clock.tickCount()) << "frame " << f;
        expectFfmpegFrame(p.reference, f, stagingMoviePlanes());
    }
    EXPECT_EQ(0, p.player.update());
    EXPECT_EQ(due + uint32_t(FRAME_TICKS[3]), clock.tickCount());
    EXPECT_TRUE(p.classic.isOpen()) << "an ended classic source stays open until closeMovie";

    p.player.draw();
    EXPECT_EQ(WIDTH, movieDrawWidth);
    EXPECT_EQ(HEIGHT, movieDrawHeight);
    p.player.close();
    EXPECT_FALSE(p.classic.isOpen());
}

TEST(StrPlayback, ASlowCallerSeesOnlyTheLastFrameDue) {
    ClassicPlayback p;
    p.c.getTicks = nextScriptedTicks;
    // 4 ticks at once: frames 0 and 1 (1 tick each) pass, frame 2 is due
    // after frame 1's 2 ticks and is the one shown; frame 3 a tick later.
    scriptedTicks = {4, 1, 1};
    std::memset(movieLumaPlane, 0, sizeof movieLumaPlane);
    ASSERT_EQ(1, p.player.update());
    expectFfmpegFrame(p.reference, 2, stagingMoviePlanes());
    ASSERT_EQ(1, p.player.update());
    expectFfmpegFrame(p.reference, 3, stagingMoviePlanes());
    EXPECT_EQ(0, p.player.update());
    EXPECT_TRUE(scriptedTicks.empty());
}

}  // namespace
