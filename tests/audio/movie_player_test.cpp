// The movie player on fake sources and a fake host record, and once end to
// end: a real Theora file timed by the real clock on a fake counter.
#include "audio/movie/movie_player.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "audio/movie/movie_planes.h"
#include "audio/movie/theora_source.h"
#include "host/clock.h"
#include "host/host_context.h"
#include "movie_fixtures.h"
#include "stepping_clock.h"
#include "render/draw_mode.h"

using namespace vesk;

namespace {

// A source of `frames` frames that records how it is driven.
class FakeSource final : public MovieSource {
public:
    bool opens = true;
    int32_t perFrame = 1, startAccumulator = 0, frames = 100, width = 0, height = 0;
    bool closesAtEnd = false;  // as the Theora source does
    std::string openedPath;
    int32_t accumulator = 0, position = 0;
    // When set: each frame read makes its own cost the one spent next, as
    // the classic source's frame sizes do; costs[0] is known at open.
    std::vector<int32_t> costs;
    int32_t ticks = 0, lowest = 0;  // ticks added in all; lowest accumulator
    std::vector<int32_t> copied;    // the frames copied, in order
    std::vector<int32_t> copiedAt;  // and the tick each was copied at
    bool isOpen_ = false;
    int closes = 0;

    bool open(const char* p) override {
        openedPath = p;
        isOpen_ = opens;
        accumulator = startAccumulator;
        if (!costs.empty()) perFrame = costs[0];
        return opens;
    }
    bool isOpen() const override { return isOpen_; }
    void close() override {
        isOpen_ = false;
        ++closes;
    }
    int32_t ticksPerFrame() const override { return perFrame; }
    int32_t tickAccumulator() const override { return accumulator; }
    void addTicks(int32_t t) override {
        accumulator += t;
        ticks += t;
    }
    bool advanceFrame(bool copyWanted) override {
        accumulator -= perFrame;
        lowest = std::min(lowest, accumulator);
        if (position == frames) {
            if (closesAtEnd) isOpen_ = false;
            return false;
        }
        // A frame's own cost is known once it is read, and decides whether
        // another is due after it.
        if (!costs.empty()) perFrame = costs[size_t(position) % costs.size()];
        if (copyWanted && accumulator < perFrame) {
            copied.push_back(position);
            copiedAt.push_back(ticks);
        }
        ++position;
        return true;
    }
    int32_t pictureWidth() const override { return width; }
    int32_t pictureHeight() const override { return height; }
};

// What the player asked of the host record.
struct Calls {
    std::vector<uint32_t> ticks;  // getTicks answers, consumed in order, then 1
    size_t tickCalls = 0;
    std::string music;
    int musicCalls = 0, resets = 0, draws = 0;
    int32_t game = 1, renderWidth = 1280, renderHeight = 720;
    float ortho[6] = {};
    int32_t scissor[4] = {};
    std::vector<int32_t> uploads;
    MovieVertex vertices[4] = {};
    int32_t drawType = -1;
};
Calls calls;

uint32_t fakeTicks(int32_t*) {
    return calls.tickCalls < calls.ticks.size() ? calls.ticks[calls.tickCalls++] : (++calls.tickCalls, 1);
}
void fakePlayMusic(const char* track, int32_t loop) {
    calls.music = track;
    calls.musicCalls += loop == 0;
}
void fakeResetAudio() { ++calls.resets; }
int32_t fakeGame() { return calls.game; }
int32_t fakeRenderWidth() { return calls.renderWidth; }
int32_t fakeRenderHeight() { return calls.renderHeight; }
void fakeOrtho(float l, float r, float b, float t, float n, float f) {
    float v[6] = {l, r, b, t, n, f};
    std::memcpy(calls.ortho, v, sizeof v);
}
void fakeScissor(int32_t x, int32_t y, int32_t w, int32_t h) {
    int32_t v[4] = {x, y, w, h};
    std::memcpy(calls.scissor, v, sizeof v);
}
void fakeUpload(int32_t slot, int32_t layer, int32_t level, const void* data) {
    bool planeData = (slot == 12 && data == movieLumaPlane) || (slot == 13 && data == movieChromaPlane);
    calls.uploads.push_back(layer == 0 && level == 0 && planeData ? slot : -1);
}
void fakeSelect(int32_t type, const float* params, int32_t blend) {
    calls.drawType = params == nullptr && blend == 0 ? type : -1;
}
void fakeGeometry(const uint32_t* indices, uint32_t indexCount, const void* vertices, uint32_t vertexCount) {
    const uint32_t want[6] = {0, 1, 2, 0, 2, 3};
    if (indexCount == 6 && vertexCount == 4 && std::memcmp(indices, want, sizeof want) == 0)
        std::memcpy(calls.vertices, vertices, sizeof calls.vertices);
}
void fakeDraw(MeshBuffers* mesh, uint32_t first, uint32_t count) { calls.draws += !mesh && first == 0 && count == 6; }

class MoviePlayerTest : public ::testing::Test {
protected:
    void SetUp() override {
        calls = Calls{};
        c.getTicks = fakeTicks;
        c.playMusic = fakePlayMusic;
        c.getCurrentGame = fakeGame;
        c.getRenderWidth = fakeRenderWidth;
        c.getRenderHeight = fakeRenderHeight;
        c.setOrtho = fakeOrtho;
        c.setScissor = fakeScissor;
        c.uploadTextureLayer = fakeUpload;
        c.selectDrawMode = fakeSelect;
        c.uploadDynamicGeometry = fakeGeometry;
        c.drawIndexed = fakeDraw;
        enhanced.perFrame = 1;
        enhanced.startAccumulator = 1;  // as the Theora source opens
        enhanced.closesAtEnd = true;
        classic.perFrame = 2;
    }
    void setHd(bool on) { c.settings.flags = on ? FLAG_HD_MODE : 0; }

    HostContext c{};
    FakeSource enhanced, classic;
    MoviePlayer player{c, enhanced, classic, fakeResetAudio};
};

TEST_F(MoviePlayerTest, NamesGiveBaseNamePathsAndTrack) {
    const std::string longest(31, 'L');
    struct Case {
        std::string name;
        int32_t result;
        const char* base;
    } cases[] = {
        {"FMV\\CUT3.FMV", 1, "CUT3"},
        {"CUT3.XYZ", 1, "CUT3"},
        {"a/b\\c/CUT3.FMV", 1, "CUT3"},
        {".FMV", 1, ""},
        {longest + ".FMV", 1, longest.c_str()},
        {"ABC", 0, nullptr},
        {"FMV\\ABC", 0, nullptr},
        {"FMV\\" + longest + "X.FMV", 0, nullptr},  // 36 characters
        {"CUT3.FMV\\", 0, nullptr},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        calls = Calls{};
        enhanced.openedPath = classic.openedPath = "";
        EXPECT_EQ(k.result, player.open(k.name.c_str()));
        if (!k.base) {
            EXPECT_EQ("", enhanced.openedPath + classic.openedPath);
            EXPECT_EQ(0, calls.musicCalls);
            continue;
        }
        EXPECT_EQ(std::string("FMV\\HD\\") + k.base + ".OGV", enhanced.openedPath);
        EXPECT_EQ(std::string("FMV\\OG\\") + k.base + ".FMV", classic.openedPath);
        EXPECT_EQ(k.base, calls.music);
        EXPECT_EQ(1, calls.musicCalls);
    }
}

TEST_F(MoviePlayerTest, EitherVersionAloneIsEnoughAndNeitherStartsNoSound) {
    enhanced.opens = classic.opens = false;
    EXPECT_EQ(0, player.open("CUT3.FMV"));
    EXPECT_EQ(0, calls.musicCalls);
    EXPECT_EQ(0, player.update());
    EXPECT_EQ(0u, calls.tickCalls);

    classic.opens = true;
    EXPECT_EQ(1, player.open("CUT3.FMV"));
    EXPECT_EQ(1, calls.musicCalls);
    // Classic only: shown even with the enhanced bit set; its first frame
    // needs its ticksPerFrame ticks.
    setHd(true);
    calls.ticks = {0, 1, 0, 1};
    EXPECT_EQ(1, player.update());
    EXPECT_EQ(4u, calls.tickCalls);
    EXPECT_EQ(std::vector<int32_t>{0}, classic.copied);

    enhanced.opens = true;
    classic.opens = false;
    setHd(false);
    EXPECT_EQ(1, player.open("CUT3.FMV"));
    // Enhanced only: shown with the bit clear, its first frame at once.
    calls.tickCalls = 0;
    calls.ticks = {0};
    EXPECT_EQ(1, player.update());
    EXPECT_EQ(1u, calls.tickCalls);
    EXPECT_EQ(std::vector<int32_t>{0}, enhanced.copied);
}

TEST_F(MoviePlayerTest, BothAdvanceInStepAndOnlyTheActiveOneCopies) {
    ASSERT_EQ(1, player.open("CUT3.FMV"));
    setHd(false);  // classic shown
    calls.ticks = {1, 1};
    EXPECT_EQ(1, player.update());  // enhanced frames 0 to 2, classic frame 0
    EXPECT_EQ(3, enhanced.position);
    EXPECT_EQ(std::vector<int32_t>{0}, classic.copied);
    EXPECT_TRUE(enhanced.copied.empty());

    // A slow caller: six ticks at once make three classic frames due, of
    // which only the last is copied.
    calls.ticks.push_back(6);
    EXPECT_EQ(1, player.update());
    EXPECT_EQ((std::vector<int32_t>{0, 3}), classic.copied);
    EXPECT_EQ(9, enhanced.position);

    // The switch shows at the newly active source's next due frame.
    setHd(true);
    calls.ticks.push_back(1);
    EXPECT_EQ(1, player.update());
    EXPECT_EQ(std::vector<int32_t>{9}, enhanced.copied);
    EXPECT_EQ(4, classic.position);
}

TEST_F(MoviePlayerTest, FramesWhoseCostChangesAreNeverShownEarly) {
    // Alternating 7- and 8-sector classic frames: 1 and 2 ticks. Frame k is
    // due once the ticks of the frame before it have passed (frame 0 once
    // its own have): ticks 1, 2, 4, 5, 7, 8. Two ticks at once after frame 0
    // (tick 3) show frame 1, and frame 2 still waits for tick 4.
    enhanced.opens = false;
    classic.costs = {1, 2};
    ASSERT_EQ(1, player.open("CUT3.FMV"));
    calls.ticks = {1, 2, 1, 1, 1, 1, 1, 1, 1};
    for (int i = 0; i < 6; ++i) ASSERT_EQ(1, player.update());
    EXPECT_EQ((std::vector<int32_t>{0, 1, 2, 3, 4, 5}), classic.copied);
    EXPECT_EQ((std::vector<int32_t>{1, 3, 4, 5, 7, 8}), classic.copiedAt);
    EXPECT_EQ(0, classic.lowest);
}

int audioServices = 0;
void countAudioService() { ++audioServices; }

TEST_F(MoviePlayerTest, WaitingForTheNextFrameKeepsTheSoundServed) {
    // Every turn of the wait that brings no frame answers the sound device;
    // the turn that brings one returns at once.
    MoviePlayer served(c, enhanced, classic, fakeResetAudio, countAudioService);
    enhanced.opens = false;
    ASSERT_EQ(1, served.open("CUT3.FMV"));
    audioServices = 0;
    calls.ticks = {0, 0, 1, 0, 1};  // the classic frames cost 2 ticks
    EXPECT_EQ(1, served.update());
    EXPECT_EQ(5u, calls.tickCalls);
    EXPECT_EQ(4, audioServices);
}

TEST_F(MoviePlayerTest, EitherSourceEndingEndsTheMovie) {
    ASSERT_EQ(1, player.open("CUT3.FMV"));
    setHd(true);
    classic.frames = 1;
    calls.ticks = {1, 1, 1, 1};
    EXPECT_EQ(1, player.update());  // enhanced frame 0 at once
    EXPECT_EQ(1, player.update());  // classic frame 0 read alongside enhanced frame 1
    EXPECT_EQ(1, player.update());
    EXPECT_EQ(0, player.update());  // the classic one ran out, though not shown
    EXPECT_TRUE(classic.isOpen());

    // The enhanced one ends: it closes itself and the classic one plays on
    // until it too fails.
    enhanced.frames = enhanced.position;
    classic.frames = 100;
    calls.ticks = {1, 1, 1, 1};
    EXPECT_EQ(0, player.update());
    EXPECT_FALSE(enhanced.isOpen());
    EXPECT_EQ(1, player.update());
    EXPECT_FALSE(classic.copied.empty());

    player.close();
    EXPECT_FALSE(classic.isOpen());
    EXPECT_EQ(1, calls.resets);
    EXPECT_EQ(0, player.update());
}

TEST_F(MoviePlayerTest, DrawSpansTheRenderWidthAndCutsTheFirstGamesBands) {
    struct Case {
        bool hd;
        int32_t game, renderWidth, renderHeight;
        int32_t drawWidth, drawHeight, top;
        float orthoBottom, orthoTop;
        int32_t classicWidth = 320, classicHeight = 240;
    } cases[] = {
        {false, 0, 1280, 720, 320, 152, 44, 210, 30},
        {false, 1, 1280, 720, 320, 240, 0, 210, 30},
        {false, 2, 1024, 1024, 320, 240, 0, 280, -40},
        {true, 0, 1920, 1080, 1280, 720, 0, 210, 30},
        // No render size yet: no division by zero.
        {true, 0, 0, 0, 1280, 720, 0, 240, 0},
        // Shorter than the first game's two bands: no rows, not upside down.
        {false, 0, 1280, 720, 320, 0, 44, 210, 30, 320, 80},
        // Past the planes, and past what 16-bit coordinates hold: the planes.
        {false, 1, 1280, 720, 1920, 960, 0, 210, 30, 40000, 65535},
        {false, 0, 1280, 720, 1920, 916, 44, 210, 30, 40000, 65535},
    };
    ASSERT_EQ(1, player.open("CUT3.FMV"));
    enhanced.width = 1280;
    enhanced.height = 720;
    for (const Case& k : cases) {
        SCOPED_TRACE(::testing::Message() << k.game << " " << k.renderWidth << "x" << k.renderHeight << " "
                                          << k.classicWidth << "x" << k.classicHeight);
        classic.width = k.classicWidth;
        classic.height = k.classicHeight;
        int draws = calls.draws;
        calls.uploads.clear();
        setHd(k.hd);
        calls.game = k.game;
        calls.renderWidth = k.renderWidth;
        calls.renderHeight = k.renderHeight;
        player.draw();
        EXPECT_EQ(k.drawWidth, movieDrawWidth);
        EXPECT_EQ(k.drawHeight, movieDrawHeight);
        EXPECT_EQ((std::vector<int32_t>{12, 13}), calls.uploads);
        const float ortho[6] = {0, 320, k.orthoBottom, k.orthoTop, 0, 1};
        for (int i = 0; i < 6; ++i) EXPECT_EQ(ortho[i], calls.ortho[i]) << i;
        EXPECT_EQ(k.renderWidth, calls.scissor[2]);
        EXPECT_EQ(k.renderHeight, calls.scissor[3]);
        EXPECT_EQ(73, calls.drawType);
        EXPECT_EQ(draws + 1, calls.draws);
        const int16_t corner[4][4] = {{0, int16_t(k.top), 0, 0},
                                      {int16_t(k.drawWidth), int16_t(k.top), 1, 0},
                                      {int16_t(k.drawWidth), int16_t(k.top + k.drawHeight), 1, 1},
                                      {0, int16_t(k.top + k.drawHeight), 0, 1}};
        for (int i = 0; i < 4; ++i) {
            const MovieVertex& v = calls.vertices[i];
            EXPECT_EQ(0, std::memcmp(corner[i], v.texCoord, sizeof corner[i])) << "vertex " << i;
            EXPECT_EQ(160.0f, v.position[0]);
            EXPECT_EQ(120.0f, v.position[1]);
            EXPECT_EQ(1920, v.normal[0]);
            EXPECT_EQ(960, v.normal[1]);
            EXPECT_EQ(255, v.color[0]);
            EXPECT_EQ(128, v.light[0]);
        }
    }

    // No picture size known yet: nothing drawn, nothing uploaded.
    classic.width = 0;
    setHd(false);
    int draws = calls.draws;
    calls.uploads.clear();
    player.draw();
    EXPECT_EQ(0, movieDrawWidth);
    EXPECT_EQ(draws, calls.draws);
    EXPECT_TRUE(calls.uploads.empty());
}

TEST(MoviePlaybackTest, EachTickShowsTheFrameItsSoundIsAt) {
    // After T ticks the sound track has played T / 30 s, and the picture
    // must be the frame presented then: frame floor(T x rate / 30), the ones
    // before it skipped. Each update returns at the first tick with a new frame.
    using namespace movie_fixtures;
    struct Case {
        const char* name;
        int32_t width, height, rate;
        size_t frames;
    } cases[] = {
        {"odd", 200, 120, 15, 12},
        {"rate60", 64, 48, 60, 60},
        {"rate24", 64, 48, 24, 24},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        Reference ref{k.width, k.height, readAll(path((std::string(k.name) + ".yuv").c_str()))};
        ASSERT_EQ(k.frames, ref.frames());
        // Tests open files by their real path; the player's relative path is
        // resolved by the source, so open first and let the player find it open.
        static TheoraMovie movie{};
        FILE* f = std::fopen(path((std::string(k.name) + ".ogv").c_str()).c_str(), "rb");
        ASSERT_NE(nullptr, f);
        ASSERT_EQ(1, openTheoraFile(&movie, f));

        HostContext c{};
        c.devTickRate = 30;
        c.settings.flags = FLAG_HD_MODE;
        FrameClock& clock = stepping_clock::attach(c);
        TheoraSource enhanced(movie);
        FakeSource classic;
        classic.opens = false;
        MoviePlayer player(c, enhanced, classic, nullptr);

        const uint32_t start = clock.tickCount();  // the clock runs on from the previous case
        auto frameAt = [&](uint32_t ticks) { return size_t(ticks) * size_t(k.rate) / 30; };
        uint32_t due = 0;  // the tick of the next new frame
        while (frameAt(due) < k.frames) {
            ASSERT_EQ(1, player.update()) << "tick " << due;
            EXPECT_EQ(due, clock.tickCount() - start);
            ASSERT_EQ(0, planeMismatches(ref, frameAt(due))) << "tick " << due;
            uint32_t next = due + 1;
            while (frameAt(next) == frameAt(due)) ++next;
            due = next;
        }
        EXPECT_EQ(0, player.update());
        EXPECT_FALSE(enhanced.isOpen());
        // The movie ends with its sound: after frames / rate seconds.
        EXPECT_EQ((k.frames * 30 + k.rate - 1) / k.rate, clock.tickCount() - start);
    }
}

}  // namespace
