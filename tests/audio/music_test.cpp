// Music requests, ramps, fades, loops and the subtitle report, against a
// scripted stream of known samples.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>

#include "audio/mixer.h"
#include "fake_music_files.h"
#include "host/game_index.h"

namespace vesk {
namespace {

using test::constant;
using test::FakeFiles;
using test::FakeTrack;
using test::ramp;

constexpr int FULL_RAMP_BUFFERS = 6;  // 32768 at one unit per sample: 0.37 s

// Fixture shared by every music test: a fresh Mixer whose player reads from the scripted
// FakeFiles, plus a fake host clock that only mix() moves on. The clock lives in a static so
// ticks() can be handed to mixBuffer as a plain function with no object.
class MusicTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The static clock outlives each test, so it must be set back here; otherwise tick values
        // would depend on which tests ran before.
        tick = 1000;
        // Both game settings are global, and the volume curve and the folder a track is read from
        // depend on them, so each test starts from game 0.
        setCurrentGame(0);
        setNextGame(0);
        // The player must know the fake files before any play() call, or no request could open a
        // track.
        mixer->music().setFiles(&files);
    }
    // Puts the global game back to -1 so the game-0 setting does not leak into other suites.
    void TearDown() override { setCurrentGame(-1); }

    // Each buffer moves the host clock on by 2 ticks (1/15 s at 30 a second).
    std::vector<int16_t> mix(bool pauseMuted = false) {
        // Interleaved stereo: two samples per frame, left at even indexes and right at odd ones.
        std::vector<int16_t> out(MIX_FRAMES * 2);
        // The second argument stays off here; the last test sets it on to show the music comes out
        // the same.
        mixer->mixBuffer(out.data(), false, ticks, pauseMuted);
        // The tick moves on only after the mix, so the buffer just mixed saw the old tick.
        tick += 2;
        return out;
    }
    static uint32_t ticks() { return tick; }
    static inline uint32_t tick = 0;
    void mixN(int n) {
        for (int i = 0; i < n; ++i) mix();
    }
    MusicPlayer& music() { return mixer->music(); }

    // Subtitle lookup against the fake clock as it stands after the last mix.
    const char* line(int32_t timeMs = 0) { return music().subtitles().get(timeMs, tick); }

    FakeFiles files;
    // Held by pointer so a test can swap in a fresh Mixer that points at the same files.
    std::unique_ptr<Mixer> mixer = std::make_unique<Mixer>();
};

TEST_F(MusicTest, TrackRampsUpThenPlaysAtFullGainWithin1Lsb) {
    // Left samples count up from 1 by frame and right samples are their negatives, so each output
    // reveals both the frame and the gain.
    files.tracks["A"] = ramp(MIX_FRAMES * 20, 1);
    music().play("A", 0);
    auto first = mix();
    EXPECT_TRUE(music().streamOpen());
    EXPECT_STREQ("A", music().currentTrack());
    // The gain is 0 on the first sample, so the ramp track's first value 1 comes out as 0.
    EXPECT_EQ(0, first[0]) << "the ramp starts from silence";
    // Two samples per frame, so one buffer adds MIX_FRAMES * 2 gain units.
    EXPECT_EQ(MIX_FRAMES * 2, music().ramp()) << "one gain unit per sample";
    // After 5 buffers the ramp stands at 10 * MIX_FRAMES, still short of full gain; the sixth
    // buffer reaches it and it is held at 32768.
    mixN(FULL_RAMP_BUFFERS - 2);
    EXPECT_LT(music().ramp(), 32768);
    auto out = mix();
    EXPECT_EQ(32768, music().ramp());
    out = mix();
    for (int i = 0; i < MIX_FRAMES; ++i) {
        // After 6 buffers the frame index is 6 * MIX_FRAMES + i, and the ramp track's value at
        // frame f is f + 1.
        int32_t left = 1 + FULL_RAMP_BUFFERS * MIX_FRAMES + i;
        ASSERT_EQ(left, out[2 * i]) << i;
        // The right channel is allowed 1 off, so its rounding on negative values need not match
        // the left.
        ASSERT_NEAR(-left, out[2 * i + 1], 1) << i;
    }
    // Position counts frames, not samples: 7 buffers have been mixed.
    EXPECT_EQ((FULL_RAMP_BUFFERS + 1) * MIX_FRAMES, music().position());
}

TEST_F(MusicTest, VolumeCurveFadeAndInstantSilence) {
    // Game 0 curve: 32768 * (1 - sqrt(1 - (v/255)^2)). For v = 128: 128/255 is about 0.502, its
    // square is about 0.252, sqrt(0.748) is about 0.865, so the gain is about 0.135 * 32768, or
    // 4427.
    EXPECT_EQ(int32_t(32768 * (1 - std::sqrt(1 - std::pow(128 / 255.0, 2)))), music().setVolume(128));
    setCurrentGame(2);
    double c = 1 - std::sqrt(1 - std::pow(128 / 255.0, 2));
    // Game 2 averages that curve with the linear v/255: (0.135 + 0.502) / 2 * 32768 is about
    // 10438, within 1.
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
    // Volume 0 starts a fade rather than cutting the sound: still above 0 after 89 buffers,
    // exactly 0 after the 90th.
    music().setVolume(0);
    mixN(89);
    EXPECT_GT(music().ramp(), 0);
    mix();
    EXPECT_EQ(0, music().ramp()) << "full gain to silence in 90 buffers";

    music().setVolume(255);
    mixN(FULL_RAMP_BUFFERS);
    // A negative volume returns 0 and silences at once: the very next buffer is all zeros.
    EXPECT_EQ(0, music().setVolume(-1));
    for (int16_t s : mix()) ASSERT_EQ(0, s);
    music().setVolume(255);
    mix();
    // After an instant silence, raising the volume ramps again from 0, as a new track would.
    EXPECT_EQ(MIX_FRAMES * 2, music().ramp()) << "ramps up again from silence";
}

TEST_F(MusicTest, SameNameDoesNothingAndDropsARequestStillPending) {
    files.tracks["A"] = constant(MIX_FRAMES * 50, 100);
    files.tracks["B"] = constant(MIX_FRAMES * 50, 200);
    music().play("A", 1);
    mix();
    // A request for the track already playing neither reopens nor restarts it.
    music().play("A", 0);
    mix();
    EXPECT_EQ(1, files.tracks["A"].opens);
    music().play("B", 0);
    // Both calls are made before the mixer runs, so B never reaches the audio thread and is never
    // opened.
    music().play("A", 1);  // the last call wins: A goes on
    mix();
    EXPECT_EQ(0, files.tracks["B"].opens);
    EXPECT_STREQ("A", music().currentTrack());
}

TEST_F(MusicTest, OneShotInterruptsTheLoopWhichRestartsFromItsBeginning) {
    files.tracks["A"] = ramp(MIX_FRAMES * 50, 1000);
    // B is one buffer plus 100 frames long, so it ends during its second buffer.
    files.tracks["B"] = constant(MIX_FRAMES + 100, 50);
    music().play("A", 1);
    mixN(3);
    music().play("B", 0);
    mixN(2);  // B ends in the second buffer and requests A
    EXPECT_STREQ("B", music().currentTrack());
    // The gain is not reset when the loop takes over from the ended one-shot.
    const int32_t gain = music().ramp();  // carried on from B
    auto out = mix();
    EXPECT_STREQ("A", music().currentTrack());
    // The loop is reopened from its beginning, not resumed where B cut in: a second open.
    EXPECT_EQ(2, files.tracks["A"].opens);
    // The ramp track A starts at 1000, scaled by the gain carried over from B.
    EXPECT_NEAR(1000.0 * gain / 32768, out[0], 2) << "A's first sample";
    // A played one whole buffer from frame 0, so its position is exactly MIX_FRAMES.
    EXPECT_EQ(MIX_FRAMES, music().position());
}

TEST_F(MusicTest, AfterStopAnEndingOneShotResumesNothing) {
    files.tracks["A"] = constant(MIX_FRAMES * 50, 100);
    files.tracks["B"] = constant(100, 50);
    music().play("A", 1);
    mix();
    // stop() returns its argument plus 90.
    EXPECT_EQ(90u + 7, music().stop(7));
    mix();
    EXPECT_FALSE(music().streamOpen());
    music().play("B", 0);
    // B is 100 frames long and ends in the first of these buffers; since the stop cleared the
    // loop, nothing is resumed.
    mixN(3);
    EXPECT_FALSE(music().streamOpen());
    EXPECT_STREQ("", music().currentTrack());
    EXPECT_EQ(1, files.tracks["A"].opens);
}

TEST_F(MusicTest, LoopingTrackIsGaplessAndAnEmptyOneClosesAtItsFirstRewind) {
    // A 1000-frame loop: passes that do not fill a whole buffer must join with no gap or repeat.
    files.tracks["A"] = ramp(1000, 1);
    music().play("A", 1);
    mixN(FULL_RAMP_BUFFERS + 1);
    auto out = mix();
    for (int i = 0; i < MIX_FRAMES; ++i) {
        int frame = (FULL_RAMP_BUFFERS + 1) * MIX_FRAMES + i;
        // Frame f of the looped output holds 1 + f % 1000, so any gap or repeat at a rewind would
        // shift the values.
        ASSERT_EQ(1 + frame % 1000, out[2 * i]) << i;
    }
    // A track with no samples and the loop flag set: it closes rather than rewinding forever.
    files.tracks["E"] = FakeTrack{};
    music().play("E", 1);
    mixN(2);
    EXPECT_FALSE(music().streamOpen());
    EXPECT_STREQ("", music().currentTrack());
}

TEST_F(MusicTest, MonoPlaysOnBothChannelsAndOtherFormatsAreRefused) {
    FakeTrack mono;
    mono.channels = 1;
    // The modulo keeps values within int16_t range.
    for (int i = 0; i < MIX_FRAMES * 20; ++i) mono.samples.push_back(int16_t(i % 20000));
    files.tracks["M"] = mono;
    music().play("M", 0);
    mixN(FULL_RAMP_BUFFERS + 1);
    auto out = mix();
    for (int i = 0; i < MIX_FRAMES; ++i) {
        // Each mono sample goes unchanged to both channels, at the frame the position reached
        // after 7 buffers.
        int16_t want = int16_t(((FULL_RAMP_BUFFERS + 1) * MIX_FRAMES + i) % 20000);
        ASSERT_EQ(want, out[2 * i]) << i;
        ASSERT_EQ(want, out[2 * i + 1]) << i;
    }
    FakeTrack wrongRate = constant(MIX_FRAMES * 5, 100), surround = constant(MIX_FRAMES * 5, 100);
    // A 48000 rate or 6 channels is refused: nothing opens, yet the request still names the track.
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
    // The 32-character name is refused; one character shorter is accepted.
    files.tracks[std::string(32, 'x')] = constant(MIX_FRAMES, 1);
    files.tracks[std::string(31, 'x')] = constant(MIX_FRAMES, 1);
    music().play(std::string(32, 'x').c_str(), 0);
    mix();
    EXPECT_FALSE(music().streamOpen());
    setNextGame(1);
    music().play(std::string(31, 'x').c_str(), 0);
    // The folder is fixed when play() is called: files.lastGame shows game 1, not the later 2.
    setNextGame(2);  // a load moved nextGame on before the audio thread looked
    mix();
    EXPECT_TRUE(music().streamOpen());
    EXPECT_EQ(1, files.lastGame);
}

TEST_F(MusicTest, MutedTrackPausesWhenAskedAndResumesWhereItStopped) {
    files.tracks["A"] = ramp(MIX_FRAMES * 50, 1);
    music().play("A", 0);
    mixN(2);
    // Silence the track at once; the true argument to mix() then holds its position.
    music().setVolume(-1);
    const int32_t at = music().position();
    for (int i = 0; i < 5; ++i) mix(true);
    EXPECT_EQ(at, music().position());
    mix(false);
    // Without the pause flag a silenced track keeps running, so its position moves on by one
    // buffer.
    EXPECT_EQ(at + MIX_FRAMES, music().position()) << "runs on silently without the pause";
    music().setVolume(255);
    mixN(FULL_RAMP_BUFFERS);
    auto out = mix();
    // One more unpaused buffer and then 7 with sound move the position on to at + 7 * MIX_FRAMES,
    // whose ramp value is 1 more.
    EXPECT_EQ(1 + at + (FULL_RAMP_BUFFERS + 1) * MIX_FRAMES, out[0]);
}

TEST_F(MusicTest, FilterRequestFadesOnlyTheLoopingTrack) {
    files.tracks["A"] = constant(MIX_FRAMES * 200, 1000);
    files.tracks["B"] = constant(MIX_FRAMES * 200, 1000);
    music().play("A", 1);
    mixN(FULL_RAMP_BUFFERS);
    // The filter fades the looping A to 0 over the same 90 buffers as a volume fade.
    mixer->setAudioFilter(1);
    mixN(90);
    EXPECT_EQ(0, music().ramp());
    music().play("B", 0);
    mixN(FULL_RAMP_BUFFERS + 1);
    // The one-shot B started after the filter is not faded: it ramps up to full gain.
    EXPECT_EQ(32768, music().ramp()) << "a one-shot track plays on";
}

TEST_F(MusicTest, ResetClosesTheTrackAndForgetsTheLoop) {
    files.tracks["A"] = constant(MIX_FRAMES * 50, 100);
    files.tracks["B"] = constant(100, 50);
    music().play("A", 1);
    mix();
    // Reset drops the open stream and the remembered loop, so the next buffer is all zeros.
    mixer->reset();
    EXPECT_FALSE(music().streamOpen());
    for (int16_t s : mix()) ASSERT_EQ(0, s);
    music().play("B", 0);
    mixN(4);
    // With the loop forgotten, B ends with nothing to resume and stays open as the current track.
    EXPECT_TRUE(music().streamOpen()) << "an ended one-shot stays open with nothing to resume";
    EXPECT_STREQ("B", music().currentTrack());
}

TEST_F(MusicTest, SubtitlesAdvanceWithThePlayPosition) {
    files.text("A", "\xEF\xBB\xBF[0]One\n[200]Two\n");
    files.tracks["A"] = constant(MIX_FRAMES * 50, 100);
    music().play("A", 0);
    // Each buffer is 1/15 s of play: after 3 buffers the position reaches 200 ms, the second cue.
    mix();
    EXPECT_STREQ("One", music().subtitles().get(-1, 0));
    mix();  // 133 ms
    EXPECT_STREQ("One", music().subtitles().get(-1, 0));
    mix();  // 200 ms
    EXPECT_STREQ("Two", music().subtitles().get(-1, 0));
}

TEST_F(MusicTest, StopThenAnEmptyNameStillStops) {
    files.tracks["A"] = constant(MIX_FRAMES * 50, 100);
    music().play("A", 1);
    mix();
    music().stop(tick);
    // An empty name leaves the stop in place and keeps the output silent.
    music().play("", 0);  // names nothing that plays: the stop stands
    mix();
    EXPECT_FALSE(music().streamOpen());
    EXPECT_STREQ("", music().currentTrack());
    for (int16_t s : mix()) ASSERT_EQ(0, s);
}

TEST_F(MusicTest, ADroppedRequestGivesBackWhatItChanged) {
    files.tracks["A"] = ramp(1000, 1);
    files.tracks["B"] = constant(MIX_FRAMES * 50, 200);
    files.tracks["C"] = constant(100, 50);
    music().play("A", 1);
    mixN(FULL_RAMP_BUFFERS + 1);
    // Counts frames of A already played, to predict each later sample of the loop.
    int frames = (FULL_RAMP_BUFFERS + 1) * MIX_FRAMES;
    // Then a call for the playing track: B goes, with its changes. Each loop
    // flag of B must be given back, whatever the later call asks for.
    const struct {
        int32_t loopB, loopA;
    } drops[] = {{1, 0}, {0, 1}};
    for (const auto& d : drops) {
        SCOPED_TRACE(::testing::Message() << "play(B, " << d.loopB << "); play(A, " << d.loopA << ")");
        music().play("B", d.loopB);
        music().play("A", d.loopA);
        for (int b = 0; b < 3; ++b, frames += MIX_FRAMES) {
            auto out = mix();
            // A dropped request leaves the gain untouched: no ramp starts from silence.
            EXPECT_EQ(32768, music().ramp()) << "no dip to silence";
            // Still looping without a gap, at full gain.
            for (int i = 0; i < MIX_FRAMES; ++i) ASSERT_EQ(1 + (frames + i) % 1000, out[2 * i]) << b << " " << i;
        }
    }
    // A stayed open across both rounds and B was never opened.
    EXPECT_EQ(1, files.tracks["A"].opens);
    EXPECT_EQ(0, files.tracks["B"].opens);
    // C is a 100-frame one-shot; when it ends, the loop to resume is still A, since B's loop flag
    // was given back on each drop.
    music().play("C", 0);  // a one-shot resumes A, not the dropped B
    mixN(2);
    EXPECT_STREQ("A", music().currentTrack());
    EXPECT_EQ(0, files.tracks["B"].opens);

    // An instant silence made while a request waits stays when it is dropped.
    mixN(FULL_RAMP_BUFFERS);
    music().play("B", 0);
    // The silence is taken while B waits; dropping B by asking for A does not undo it.
    music().setVolume(-1);
    music().play("A", 0);
    music().setVolume(255);
    auto out = mix();
    // The first sample is 0 because the ramp restarted from 0.
    EXPECT_EQ(0, out[0]);
    EXPECT_EQ(MIX_FRAMES * 2, music().ramp()) << "ramps up from silence";
}

// An empty name asks for nothing, so a buffer later nothing is pending that a
// call for the playing track could drop: that call does nothing at all.
TEST_F(MusicTest, PlayingTrackAskedForAgainAfterAnEmptyNameChangesNothing) {
    // A 12-buffer-plus-100-frame track: with its loop flag at 0 it ends during the 13th buffer
    // mixed in this test.
    files.tracks["A"] = constant(MIX_FRAMES * 12 + 100, 100);
    music().play("A", 1);
    mixN(FULL_RAMP_BUFFERS + 1);
    ASSERT_EQ(32768, music().ramp());
    music().play("", 0);  // the ramp starts again from silence, the loop flag is 0
    mixN(3);
    const int32_t gain = music().ramp();
    ASSERT_GT(gain, 0);
    ASSERT_LT(gain, 32768);
    music().play("A", 1);
    EXPECT_EQ(gain, music().ramp()) << "right after play(A, 1)";
    // The comma operator mixes one buffer before reading the ramp; the ramp keeps climbing by one
    // buffer of gain units.
    EXPECT_EQ(std::min(32768, gain + MIX_FRAMES * 2), (mix(), music().ramp())) << "still ramping up";
    // With loop flag 0, A ends as a one-shot and is asked for anew.
    mixN(4);
    EXPECT_STREQ("A", music().currentTrack());
    // Because the loop flag stayed 0, the end reopens A rather than rewinding it.
    EXPECT_EQ(2, files.tracks["A"].opens) << "opened again, not rewound";
}

TEST_F(MusicTest, ResumedBackgroundTrackLoopsWithoutAGap) {
    files.tracks["A"] = ramp(1000, 1);
    files.tracks["B"] = constant(MIX_FRAMES + 100, 50);
    music().play("A", 1);
    mixN(2);
    music().play("B", 0);
    mixN(2);  // B ends and requests A
    mix();
    ASSERT_STREQ("A", music().currentTrack());
    ASSERT_EQ(2, files.tracks["A"].opens);
    int frames = MIX_FRAMES;
    mixN(FULL_RAMP_BUFFERS);
    frames += FULL_RAMP_BUFFERS * MIX_FRAMES;
    for (int b = 0; b < 3; ++b, frames += MIX_FRAMES) {
        auto out = mix();
        // Each frame f of the loop must hold 1 + f % 1000 across its rewinds.
        for (int i = 0; i < MIX_FRAMES; ++i) ASSERT_EQ(1 + (frames + i) % 1000, out[2 * i]) << b << " " << i;
    }
    EXPECT_EQ(2, files.tracks["A"].opens) << "passes are rewound, not re-opened";
}

TEST_F(MusicTest, AnEndedOneShotWithNothingToResumeLetsItsLastLineRunOut) {
    // B is two buffers plus 100 frames long, so it ends during the third buffer.
    files.tracks["B"] = constant(2 * MIX_FRAMES + 100, 50);
    files.text("B", "[0]Last\n");
    music().play("B", 0);
    mix();
    EXPECT_STREQ("Last", line());
    mixN(2);  // the end: the hold starts
    // The buffer that ended the track was mixed at tick - 2, since mix() advanced the clock
    // afterwards.
    const uint32_t end = tick - 2;
    // The line is kept on every tick up to SUBTITLE_HOLD_TICKS after that end.
    while (tick <= end + SUBTITLE_HOLD_TICKS) {
        ASSERT_STREQ("Last", line()) << "tick " << tick - end;
        mix();
    }
    mixN(2);
    // Two buffers past the hold the lookup returns nullptr, not an empty string.
    EXPECT_EQ(nullptr, line());
    EXPECT_TRUE(music().streamOpen()) << "the ended track stays open";
}

// An empty name with the loop flag turns an ended one-shot into a loop: every
// later end of a pass starts the hold again, so its line stays while it loops.
TEST_F(MusicTest, AnEndedOneShotLoopedByAnEmptyNameRenewsTheHoldAtEachPass) {
    // 10 buffers plus 100 frames fill 11 buffers, 22 ticks, so mixN(12) passes the end.
    files.tracks["B"] = constant(10 * MIX_FRAMES + 100, 50);  // a pass: 11 buffers, 22 ticks
    files.text("B", "[0]Last\n");
    music().play("B", 0);
    mixN(12);  // the end: the hold starts
    ASSERT_STREQ("Last", line());
    music().play("", 1);
    const uint32_t end = tick;
    bool sound = false;
    // Runs three hold lengths; with a pass far shorter than that, each new end renews the hold
    // before it runs out.
    while (tick <= end + 3 * SUBTITLE_HOLD_TICKS) {
        ASSERT_STREQ("Last", line()) << "tick " << tick - end << " after the end";
        for (int16_t s : mix()) sound |= s != 0;
    }
    EXPECT_TRUE(sound) << "the track plays again";
    EXPECT_EQ(1, files.tracks["B"].opens) << "rewound, not opened again";
}

TEST_F(MusicTest, AFoundTrackThatDoesNotOpenLoadsNoSubtitles) {
    // A file that does not open stops there; one that opens but is no stream
    // still brings its text.
    for (bool opens : {false, true}) {
        // A fresh Mixer per round, so no state from the first round reaches the second.
        auto m = std::make_unique<Mixer>();
        mixer.swap(m);
        mixer->music().setFiles(&files);
        files.tracks["A"] = constant(MIX_FRAMES * 50, 100);
        files.text("A", "[0]First\n");
        files.text("X", "[0]Second\n");
        files.tracks["X"] = constant(MIX_FRAMES, 1);
        files.unreadable.clear();
        files.notAStream.clear();
        (opens ? files.notAStream : files.unreadable).insert("X");
        music().play("A", 0);
        mix();
        ASSERT_STREQ("First", line());
        music().play("X", 0);
        mix();
        EXPECT_FALSE(music().streamOpen());
        // Only a file that opens replaces the subtitles, here with X's own text.
        EXPECT_STREQ(opens ? "Second" : "First", line()) << "file opens: " << opens;
    }
}

TEST_F(MusicTest, MusicIsAddedAfterTheReverbAndTheFilter) {
    files.tracks["B"] = ramp(MIX_FRAMES * 20, 1);
    music().play("B", 0);
    // A second mixer with a reverb and the filter on, playing the same one-shot, must give the
    // same samples as the plain one.
    auto effects = std::make_unique<Mixer>();
    effects->music().setFiles(&files);
    effects->setReverbPreset(5);
    effects->setAudioFilter(1);  // fades only a looping track; B is a one-shot
    effects->music().play("B", 0);
    for (int b = 0; b < 4; ++b) {
        auto plain = mix();
        std::vector<int16_t> out(MIX_FRAMES * 2);
        // The true argument makes the reverb audible, so equal output shows the music never passes
        // through it.
        effects->mixBuffer(out.data(), true, ticks);
        for (int i = 0; i < MIX_FRAMES * 2; ++i) ASSERT_EQ(plain[i], out[i]) << b << " " << i;
    }
}

}  // namespace
}  // namespace vesk
