// The movie written by str_fixture.py, read and decoded here and compared
// with ffmpeg's own decode of the same file.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "audio/movie/str_source.h"
#include "mdec_test_support.h"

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

std::vector<uint8_t> readWhole(const std::string& path) {
    std::vector<uint8_t> out;
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return out;
    uint8_t buf[65536];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) out.insert(out.end(), buf, buf + n);
    std::fclose(f);
    return out;
}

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

TEST(StrFfmpeg, FramesMatchFfmpegDecode) {
    const std::string dir = VESK_STR_FIXTURES;
    std::vector<uint8_t> reference = readWhole(dir + "/movie.yuv");
    const size_t frameSize = WIDTH * HEIGHT * 3 / 2;
    ASSERT_EQ(reference.size(), frameSize * 4);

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

        const uint8_t* y = reference.data() + f * frameSize;
        const uint8_t* u = y + WIDTH * HEIGHT;
        const uint8_t* v = u + WIDTH * HEIGHT / 4;
        Diff luma, chroma;
        for (int row = 0; row < HEIGHT; ++row)
            for (int x = 0; x < WIDTH; ++x) luma.add(planes.y(x, row), y[row * WIDTH + x]);
        for (int row = 0; row < HEIGHT / 2; ++row)
            for (int x = 0; x < WIDTH / 2; ++x) {
                chroma.add(planes.cb(x, row), u[row * WIDTH / 2 + x]);
                chroma.add(planes.cr(x, row), v[row * WIDTH / 2 + x]);
            }
        EXPECT_LE(luma.max, MAX_SAMPLE_DIFF) << "frame " << f;
        EXPECT_LE(chroma.max, MAX_SAMPLE_DIFF) << "frame " << f;
        EXPECT_LT(luma.mean(), MAX_MEAN_DIFF) << "frame " << f;
        EXPECT_LT(chroma.mean(), MAX_MEAN_DIFF) << "frame " << f;
        std::printf("frame %d: luma max %d mean %.3f, chroma max %d mean %.3f\n", f, luma.max, luma.mean(),
                    chroma.max, chroma.mean());
    }
    EXPECT_FALSE(readStrFrame(movie.get(), true));
    strClose(movie.get());
}

}  // namespace
