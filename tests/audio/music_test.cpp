// Music requests, ramps, fades, loops and the subtitle report, against a
// scripted stream of known samples.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>

#include "audio/mixer.h"
#include "host/game_index.h"

namespace vesk {
namespace {

struct FakeTrack {
    std::vector<int16_t> samples;  // interleaved as the channel count says
    int32_t channels = 2;
    int32_t rate = 44100;
    int opens = 0;
};

class FakeStream final : public MusicStream {
public:
    explicit FakeStream(const FakeTrack& t) : track_(t) {}
    int32_t channels() const override { return track_.channels; }
    int32_t rate() const override { return track_.rate; }
    long read(char* buffer, int bytes) override {
        // Uneven pieces, as a decoder gives them.
        size_t n = std::min<size_t>({size_t(bytes) / 2, track_.samples.size() - at_, 777});
        if (n) std::memcpy(buffer, track_.samples.data() + at_, n * 2);
        at_ += n;
        return long(n * 2);
    }
    void rewind() override { at_ = 0; }

private:
    const FakeTrack& track_;
    size_t at_ = 0;
};

class FakeFiles final : public MusicFiles {
public:
    bool find(int32_t game, const char* dir, const char* name, const char* ext, char* out) override {
        lastGame = game;
        if (std::string(dir) == "TEXT") {
            if (!texts.count(name)) return false;
            std::snprintf(out, 128, "%s", texts[name].c_str());
            return true;
        }
        if (!tracks.count(name)) return false;
        std::snprintf(out, 128, "%s.%s", name, ext);
        return true;
    }
    std::unique_ptr<MusicStream> open(const char* path) override {
        std::string name(path);
        FakeTrack& t = tracks.at(name.substr(0, name.size() - 4));
        ++t.opens;
        return std::make_unique<FakeStream>(t);
    }
    std::map<std::string, FakeTrack> tracks;
    std::map<std::string, std::string> texts;
    int32_t lastGame = -1;
};

// A stereo track whose left samples count up from `first` and right ones down.
FakeTrack ramp(size_t frames, int16_t first = 1) {
    FakeTrack t;
    for (size_t i = 0; i < frames; ++i) {
        t.samples.push_back(int16_t(first + i));
        t.samples.push_back(int16_t(-first - int(i)));
    }
    return t;
}

FakeTrack constant(size_t frames, int16_t value) {
    FakeTrack t;
    t.samples.assign(frames * 2, value);
    return t;
}

constexpr int FULL_RAMP_BUFFERS = 6;  // 32768 at one unit per sample: 0.37 s

class MusicTest : public ::testing::Test {
protected:
    void SetUp() override {
        setCurrentGame(0);
        setNextGame(0);
        mixer->music().setFiles(&files);
    }
    void TearDown() override { setCurrentGame(-1); }

    std::vector<int16_t> mix(bool pauseMuted = false, uint32_t now = 0) {
        std::vector<int16_t> out(MIX_FRAMES * 2);
        mixer->mixBuffer(out.data(), false, now, pauseMuted);
        return out;
    }
    void mixN(int n) {
        for (int i = 0; i < n; ++i) mix();
    }
    MusicPlayer& music() { return mixer->music(); }

    FakeFiles files;
    std::unique_ptr<Mixer> mixer = std::make_unique<Mixer>();
};

TEST_F(MusicTest, TrackRampsUpThenPlaysAtFullGainWithin1Lsb) {
    files.tracks["A"] = ramp(MIX_FRAMES * 20, 1);
    music().play("A", 0);
    auto first = mix();
    EXPECT_TRUE(music().streamOpen());
    EXPECT_STREQ("A", music().currentTrack());
    EXPECT_EQ(0, first[0]) << "the ramp starts from silence";
    EXPECT_EQ(MIX_FRAMES * 2, music().ramp()) << "one gain unit per sample";
    mixN(FULL_RAMP_BUFFERS - 2);
    EXPECT_LT(music().ramp(), 32768);
    auto out = mix();
    EXPECT_EQ(32768, music().ramp());
    out = mix();
    for (int i = 0; i < MIX_FRAMES; ++i) {
        int32_t left = 1 + FULL_RAMP_BUFFERS * MIX_FRAMES + i;
        ASSERT_EQ(left, out[2 * i]) << i;
        ASSERT_NEAR(-left, out[2 * i + 1], 1) << i;
    }
    EXPECT_EQ((FULL_RAMP_BUFFERS + 1) * MIX_FRAMES, music().position());
}

TEST_F(MusicTest, VolumeCurveFadeAndInstantSilence) {
    EXPECT_EQ(int32_t(32768 * (1 - std::sqrt(1 - std::pow(128 / 255.0, 2)))), music().setVolume(128));
    setCurrentGame(2);
    double c = 1 - std::sqrt(1 - std::pow(128 / 255.0, 2));
    EXPECT_NEAR(32768 * (c + 128 / 255.0) / 2, music().setVolume(128), 1);
    // Above the range reads as 255 in every game: never more than unity.
    EXPECT_EQ(32768, music().setVolume(1000));
    EXPECT_EQ(32768, music().setVolume(INT32_MAX));
    setCurrentGame(0);
    EXPECT_EQ(32768, music().setVolume(255));
    EXPECT_EQ(32768, music().setVolume(INT32_MAX));

    files.tracks["A"] = constant(MIX_FRAMES * 200, 10000);
    music().play("A", 1);
    mixN(FULL_RAMP_BUFFERS);
    ASSERT_EQ(32768, music().ramp());
    music().setVolume(0);
    mixN(89);
    EXPECT_GT(music().ramp(), 0);
    mix();
    EXPECT_EQ(0, music().ramp()) << "full gain to silence in 90 buffers";

    music().setVolume(255);
    mixN(FULL_RAMP_BUFFERS);
    EXPECT_EQ(0, music().setVolume(-1));
    for (int16_t s : mix()) ASSERT_EQ(0, s);
    music().setVolume(255);
    mix();
    EXPECT_EQ(MIX_FRAMES * 2, music().ramp()) << "ramps up again from silence";
}

TEST_F(MusicTest, SameNameDoesNothingAndDropsARequestStillPending) {
    files.tracks["A"] = constant(MIX_FRAMES * 50, 100);
    files.tracks["B"] = constant(MIX_FRAMES * 50, 200);
    music().play("A", 1);
    mix();
    music().play("A", 0);
    mix();
    EXPECT_EQ(1, files.tracks["A"].opens);
    music().play("B", 0);
    music().play("A", 1);  // the last call wins: A goes on
    mix();
    EXPECT_EQ(0, files.tracks["B"].opens);
    EXPECT_STREQ("A", music().currentTrack());
}

TEST_F(MusicTest, OneShotInterruptsTheLoopWhichRestartsFromItsBeginning) {
    files.tracks["A"] = ramp(MIX_FRAMES * 50, 1000);
    files.tracks["B"] = constant(MIX_FRAMES + 100, 50);
    music().play("A", 1);
    mixN(3);
    music().play("B", 0);
    mixN(2);  // B ends in the second buffer and requests A
    EXPECT_STREQ("B", music().currentTrack());
    const int32_t gain = music().ramp();  // carried on from B
    auto out = mix();
    EXPECT_STREQ("A", music().currentTrack());
    EXPECT_EQ(2, files.tracks["A"].opens);
    EXPECT_NEAR(1000.0 * gain / 32768, out[0], 2) << "A's first sample";
    EXPECT_EQ(MIX_FRAMES, music().position());
}

TEST_F(MusicTest, AfterStopAnEndingOneShotResumesNothing) {
    files.tracks["A"] = constant(MIX_FRAMES * 50, 100);
    files.tracks["B"] = constant(100, 50);
    music().play("A", 1);
    mix();
    EXPECT_EQ(90u + 7, music().stop(7));
    mix();
    EXPECT_FALSE(music().streamOpen());
    music().play("B", 0);
    mixN(3);
    EXPECT_FALSE(music().streamOpen());
    EXPECT_STREQ("", music().currentTrack());
    EXPECT_EQ(1, files.tracks["A"].opens);
}

TEST_F(MusicTest, LoopingTrackIsGaplessAndAnEmptyOneClosesAtItsFirstRewind) {
    files.tracks["A"] = ramp(1000, 1);
    music().play("A", 1);
    mixN(FULL_RAMP_BUFFERS + 1);
    auto out = mix();
    for (int i = 0; i < MIX_FRAMES; ++i) {
        int frame = (FULL_RAMP_BUFFERS + 1) * MIX_FRAMES + i;
        ASSERT_EQ(1 + frame % 1000, out[2 * i]) << i;
    }
    files.tracks["E"] = FakeTrack{};
    music().play("E", 1);
    mixN(2);
    EXPECT_FALSE(music().streamOpen());
    EXPECT_STREQ("", music().currentTrack());
}

TEST_F(MusicTest, MonoPlaysOnBothChannelsAndOtherFormatsAreRefused) {
    FakeTrack mono;
    mono.channels = 1;
    for (int i = 0; i < MIX_FRAMES * 20; ++i) mono.samples.push_back(int16_t(i % 20000));
    files.tracks["M"] = mono;
    music().play("M", 0);
    mixN(FULL_RAMP_BUFFERS + 1);
    auto out = mix();
    for (int i = 0; i < MIX_FRAMES; ++i) {
        int16_t want = int16_t(((FULL_RAMP_BUFFERS + 1) * MIX_FRAMES + i) % 20000);
        ASSERT_EQ(want, out[2 * i]) << i;
        ASSERT_EQ(want, out[2 * i + 1]) << i;
    }
    FakeTrack wrongRate = constant(MIX_FRAMES * 5, 100), surround = constant(MIX_FRAMES * 5, 100);
    wrongRate.rate = 48000;
    surround.channels = 6;
    files.tracks["R"] = wrongRate;
    files.tracks["S"] = surround;
    for (const char* name : {"R", "S"}) {
        music().play(name, 0);
        mix();
        EXPECT_FALSE(music().streamOpen()) << name;
        EXPECT_STREQ(name, music().currentTrack());
    }
}

TEST_F(MusicTest, LongNamesAreRefusedAndTheGameFolderIsTheOneOfTheRequest) {
    files.tracks[std::string(32, 'x')] = constant(MIX_FRAMES, 1);
    files.tracks[std::string(31, 'x')] = constant(MIX_FRAMES, 1);
    music().play(std::string(32, 'x').c_str(), 0);
    mix();
    EXPECT_FALSE(music().streamOpen());
    setNextGame(1);
    music().play(std::string(31, 'x').c_str(), 0);
    setNextGame(2);  // a load moved nextGame on before the audio thread looked
    mix();
    EXPECT_TRUE(music().streamOpen());
    EXPECT_EQ(1, files.lastGame);
}

TEST_F(MusicTest, MutedTrackPausesWhenAskedAndResumesWhereItStopped) {
    files.tracks["A"] = ramp(MIX_FRAMES * 50, 1);
    music().play("A", 0);
    mixN(2);
    music().setVolume(-1);
    const int32_t at = music().position();
    for (int i = 0; i < 5; ++i) mix(true);
    EXPECT_EQ(at, music().position());
    mix(false);
    EXPECT_EQ(at + MIX_FRAMES, music().position()) << "runs on silently without the pause";
    music().setVolume(255);
    mixN(FULL_RAMP_BUFFERS);
    auto out = mix();
    EXPECT_EQ(1 + at + (FULL_RAMP_BUFFERS + 1) * MIX_FRAMES, out[0]);
}

TEST_F(MusicTest, FilterRequestFadesOnlyTheLoopingTrack) {
    files.tracks["A"] = constant(MIX_FRAMES * 200, 1000);
    files.tracks["B"] = constant(MIX_FRAMES * 200, 1000);
    music().play("A", 1);
    mixN(FULL_RAMP_BUFFERS);
    mixer->setAudioFilter(1);
    mixN(90);
    EXPECT_EQ(0, music().ramp());
    music().play("B", 0);
    mixN(FULL_RAMP_BUFFERS + 1);
    EXPECT_EQ(32768, music().ramp()) << "a one-shot track plays on";
}

TEST_F(MusicTest, ResetClosesTheTrackAndForgetsTheLoop) {
    files.tracks["A"] = constant(MIX_FRAMES * 50, 100);
    files.tracks["B"] = constant(100, 50);
    music().play("A", 1);
    mix();
    mixer->reset();
    EXPECT_FALSE(music().streamOpen());
    for (int16_t s : mix()) ASSERT_EQ(0, s);
    music().play("B", 0);
    mixN(4);
    EXPECT_TRUE(music().streamOpen()) << "an ended one-shot stays open with nothing to resume";
    EXPECT_STREQ("B", music().currentTrack());
}

TEST_F(MusicTest, SubtitlesAdvanceWithThePlayPosition) {
    auto path = std::filesystem::temp_directory_path() / "vesk_music_test_subtitles.txt";
    std::ofstream(path) << "\xEF\xBB\xBF[0]One\n[200]Two\n";
    files.texts["A"] = path.string();
    files.tracks["A"] = constant(MIX_FRAMES * 50, 100);
    music().play("A", 0);
    mix();
    EXPECT_STREQ("One", music().subtitles().get(-1, 0));
    mix();  // 133 ms
    EXPECT_STREQ("One", music().subtitles().get(-1, 0));
    mix();  // 200 ms
    EXPECT_STREQ("Two", music().subtitles().get(-1, 0));
    std::filesystem::remove(path);
}

}  // namespace
}  // namespace vesk
