// The sound services on a game thread against mixBuffer on an audio thread,
// as the host runs them: real threads, the real frame clock.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "audio/audio_lock.h"
#include "audio/mixer.h"
#include "fake_music_files.h"
#include "host/clock.h"
#include "host/game_index.h"
#include "host/host_context.h"
#include "wav_builder.h"

namespace vesk {
namespace {

using test::constant;
using test::FakeFiles;
using test::FakeTrack;

// The game thread reads a line with a newer tick between the moment the audio
// thread starts a buffer and the mix itself: the mix must not see an older
// tick than the one the subtitle hold has already counted.
namespace late_tick {

std::atomic<uint32_t> tick{1000};
std::atomic<bool> raceArmed{false};
Mixer* mixer;
std::thread game;
std::atomic<bool> gameDone{false};

uint32_t readTick() { return tick.load(); }

// The audio thread's read of the clock. When armed, the game thread gets its
// turn right after the read: its clock moves on and it fetches the line.
uint32_t audioTick() {
    const uint32_t now = tick.load();
    if (raceArmed.exchange(false)) {
        gameDone = false;
        game = std::thread([] {
            tick = tick + 1;
            mixer->music().getSubtitle(0, readTick);
            gameDone = true;
        });
        // Read under the lock, the game thread waits for the mix; read
        // before it, the game thread is done long before this bound.
        for (int i = 0; i < 100 && !gameDone; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return now;
}

}  // namespace late_tick

TEST(SubtitleHold, AGameThreadReadingBetweenTickAndMixDoesNotCutTheHold) {
    using namespace late_tick;
    setCurrentGame(0);
    setNextGame(0);
    FakeFiles files;
    files.tracks["A"] = constant(MIX_FRAMES * 100, 100);
    files.text("A", "[0]Held\n");
    auto m = std::make_unique<Mixer>();
    mixer = m.get();
    m->music().setFiles(&files);
    m->music().play("A", 0);
    std::vector<int16_t> out(MIX_FRAMES * 2);
    m->mixBuffer(out.data(), false, audioTick);  // "Held" is current, the list has ended
    tick = tick + 2;
    m->mixBuffer(out.data(), false, audioTick);
    ASSERT_STREQ("Held", m->music().getSubtitle(0, readTick));

    raceArmed = true;
    m->mixBuffer(out.data(), false, audioTick);
    game.join();
    EXPECT_STREQ("Held", m->music().getSubtitle(0, readTick)) << "held for 90 ticks, only 3 have passed";
    setCurrentGame(-1);
}

// Sample images whose data chunk ends the allocation (AddressSanitizer sees
// a read past it) or is followed by a chunk of loud bytes (the mix shows a
// read past it). Their own samples are quiet, so the loud bytes stand out.
constexpr int32_t QUIET = 8;
// Every voice at its loudest gain (4/3 of unity) plus the music at unity.
constexpr int32_t QUIET_BOUND = VOICE_COUNT * QUIET * 4 / 3 + QUIET + 2;

std::vector<std::vector<uint8_t>> sampleImages() {
    std::vector<std::vector<uint8_t>> images;
    std::mt19937 rng(7);
    for (int k = 0; k < 8; ++k) {
        const size_t count = 1 + rng() % (k < 4 ? 40 : 5000);
        std::vector<int16_t> samples(count);
        for (auto& s : samples) s = int16_t(int(rng() % (2 * QUIET + 1)) - QUIET);
        test::WavBuilder b;
        b.fmt(k % 3 ? 44100 : 22050, 16).data16(samples);
        if (k & 1) b.chunk("junk", std::vector<uint8_t>(64, 0x7F));
        images.push_back(b.build());
    }
    // 8-bit silence (byte 128), followed by bytes that read as loud.
    images.push_back(test::WavBuilder()
                         .fmt(11025, 8)
                         .data8(std::vector<uint8_t>(300, 128))
                         .chunk("junk", std::vector<uint8_t>(64, 0xFF))
                         .build());
    return images;
}

// The real frame clock on the steady clock, at a developer tick rate fast
// enough for subtitle holds to run out within the test.
namespace real_clock {
int64_t counter() { return std::chrono::steady_clock::now().time_since_epoch().count(); }
int64_t frequency() { return std::chrono::steady_clock::period::den / std::chrono::steady_clock::period::num; }
void sleepMs(uint32_t ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }
FrameClock clock{{counter, frequency, sleepMs}};
uint32_t ticks() { return clock.tickCount(); }
}  // namespace real_clock

// What the game saw of a subtitle line: the track's letter and its number.
struct Line {
    char track = 0;
    int number = 0;
};

bool parseLine(const char* s, Line& line) {
    if ((s[0] != 'A' && s[0] != 'B') || !s[1]) return false;
    line.track = s[0];
    line.number = 0;
    for (const char* p = s + 1; *p; ++p) {
        if (*p < '0' || *p > '9') return false;
        line.number = line.number * 10 + (*p - '0');
    }
    return true;
}

std::string numberedText(char track, int lines) {
    std::string text;
    for (int i = 1; i <= lines; ++i) text += "[" + std::to_string(i * 40) + "]" + track + std::to_string(i) + "\n";
    return text;
}

TEST(AudioThreads, EveryServiceAgainstTheMixer) {
    setCurrentGame(0);
    setNextGame(0);
    HostContext host{};
    host.devMode = 1;
    host.devTickRate = 3000;  // a 90-tick hold lasts 30 ms
    real_clock::clock.start();
    real_clock::clock.getTicks(host, nullptr);

    FakeFiles files;
    FakeTrack quiet = constant(MIX_FRAMES * 3 + 500, QUIET);
    for (size_t i = 0; i < quiet.samples.size(); ++i) quiet.samples[i] = int16_t(i % 2 ? -QUIET : QUIET);
    files.tracks["A"] = quiet;
    files.tracks["B"] = constant(MIX_FRAMES / 2, -QUIET);  // ends within a buffer
    files.tracks["C"] = quiet;                              // no subtitles
    files.text("A", numberedText('A', 40));
    files.text("B", numberedText('B', 3));
    const auto images = sampleImages();
    auto mixer = std::make_unique<Mixer>();
    mixer->music().setFiles(&files);

    std::atomic<bool> running{true};
    std::atomic<int> mixes{0};
    std::atomic<int32_t> loudest{0};
    std::thread audio([&] {
        std::vector<int16_t> out(MIX_FRAMES * 2);
        while (running.load()) {
            mixer->mixBuffer(out.data(), true, real_clock::ticks, mixes % 3 == 0);
            int32_t peak = 0;
            for (int16_t s : out) peak = std::max(peak, std::abs(int32_t(s)));
            if (peak > loudest.load()) loudest = peak;
            ++mixes;
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
    });

    std::mt19937 rng(12345);
    auto pick = [&](int n) { return int(rng() % unsigned(n)); };
    const char* names[] = {"A", "B", "C", "", "missing"};
    int stoppedAt = -1;  // mix count when the music was last stopped, -1 once played again
    int quietUntil = 0;  // no track is requested before this mix count
    int stopViolations = 0, orderViolations = 0, badLines = 0, checks = 0, lineChecks = 0, stopsWhilePlaying = 0;
    int lastTexts = -1;
    Line last;
    // At least 1.5 s and 100 buffers, and on until both checks have had their
    // cases (a loaded machine mixes fewer buffers in that time); the last
    // bound ends the run, and the checks below then fail.
    const auto start = std::chrono::steady_clock::now();
    const auto deadline = start + std::chrono::milliseconds(1500);
    const auto lastDeadline = start + std::chrono::seconds(60);
    auto goOn = [&] {
        const auto now = std::chrono::steady_clock::now();
        return now < lastDeadline && (now < deadline || mixes < 100 || checks == 0 || lineChecks == 0);
    };
    for (int op = 0; goOn(); ++op) {
        real_clock::clock.getTicks(host, nullptr);
        switch (pick(15)) {
        case 0:
        case 1:
            mixer->playSample(images[pick(int(images.size()))].data(), 16384 + pick(16384),
                              pick(4) ? 65536 * (1 + pick(3)) : int32_t(rng()), int32_t(rng()), pick(2));
            break;
        case 2: mixer->stopSample(pick(4) ? pick(VOICE_COUNT) : -1); break;
        case 3: mixer->setSamplePanVolume(pick(VOICE_COUNT), int32_t(rng()), 16384 + pick(16384)); break;
        case 4: mixer->setSamplePitch(pick(VOICE_COUNT), pick(4) ? 65536 * (1 + pick(3)) : int32_t(rng())); break;
        case 5: mixer->isSamplePlaying(pick(VOICE_COUNT)); break;
        case 6: mixer->setSoundVolume(128 + pick(128)); break;
        case 7: {
            if (mixes < quietUntil) break;
            const char* name = names[pick(5)];
            mixer->music().play(name, pick(2));
            if (name[0]) stoppedAt = -1;
            break;
        }
        case 8: {
            std::lock_guard guard(audioLock());
            if (mixer->music().streamOpen()) ++stopsWhilePlaying;
            mixer->music().stop(real_clock::ticks());
            stoppedAt = mixes;
            quietUntil = mixes + pick(5);  // a game may leave the music off for a while
            if (pick(2)) mixer->music().play("", 0);  // as games stop: names nothing, stops nothing more
            break;
        }
        case 9: mixer->music().setVolume(pick(257) - 1); break;
        case 10: mixer->music().resetSubtitles(pick(2), real_clock::ticks); break;
        case 11: mixer->setAudioFilter(pick(2)); break;
        case 12:
            if (pick(20) == 0) {
                mixer->reset();
                stoppedAt = mixes;
            }
            break;
        default: {
            std::lock_guard guard(audioLock());
            // One mix begun after the stop has consumed it; from then on no
            // stream may play until a track is requested again.
            if (stoppedAt >= 0 && mixes >= stoppedAt + 2) {
                ++checks;
                if (mixer->music().streamOpen()) ++stopViolations;
            }
            const char* s = mixer->music().getSubtitle(pick(4000), real_clock::ticks);
            const int texts = files.textsFound;
            Line line;
            if (s && s[0]) {
                if (!parseLine(s, line)) {
                    ++badLines;
                } else {
                    // With no text loaded in between, the lines of one text
                    // come in file order.
                    if (texts == lastTexts && last.track) {
                        ++lineChecks;
                        if (line.track != last.track || line.number < last.number) ++orderViolations;
                    }
                    last = line;
                }
            }
            if (texts != lastTexts && !(s && s[0])) last = Line{};
            lastTexts = texts;
            break;
        }
        }
        // Some tens of calls per buffer, as a game makes them in its frames.
        if (op % 4 == 0) std::this_thread::sleep_for(std::chrono::microseconds(100));
    }
    running = false;
    audio.join();
    std::printf("%d buffers mixed; %d checks after a stop (%d with a track open before it), %d lines in order; "
                "loudest frame %d\n",
                mixes.load(), checks, stopsWhilePlaying, lineChecks, loudest.load());

    EXPECT_EQ(0, stopViolations) << "of " << checks << " checks after a stop";
    EXPECT_EQ(0, orderViolations) << "of " << lineChecks << " lines";
    EXPECT_EQ(0, badLines);
    EXPECT_LE(loudest.load(), QUIET_BOUND) << "a voice read past its data";
    // The run did meet the cases it checks.
    EXPECT_GT(checks, 0);
    EXPECT_GT(lineChecks, 0);
    mixer->reset();
    setCurrentGame(-1);
}

}  // namespace
}  // namespace vesk
