// Music streaming: one track at a time, opened, read, looped and closed on the
// audio thread inside mixBuffer; the services only post requests. A one-shot
// track interrupts the looping background track, which restarts when it ends.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

#include "audio/subtitles.h"

namespace vesk {

constexpr int TRACK_NAME_BYTES = 32;
constexpr int MUSIC_FRAMES = 2940;  // one output buffer
constexpr int32_t MUSIC_RATE = 44100;

// A decoded stream of 16-bit little-endian PCM, interleaved.
class MusicStream {
public:
    virtual ~MusicStream() = default;
    virtual int32_t channels() const = 0;
    virtual int32_t rate() const = 0;
    // Up to `bytes` bytes; 0 at the end, negative on an error.
    virtual long read(char* buffer, int bytes) = 0;
    virtual void rewind() = 0;
};

// Where tracks come from: the one boundary to the files and the decoder.
class MusicFiles {
public:
    virtual ~MusicFiles() = default;
    // Path of dir\name.ext for the selected language in game folder `game`
    // (0..2) into out (128 bytes); false when there is none.
    virtual bool find(int32_t game, const char* dir, const char* name, const char* ext, char* out) = 0;
    // Null when the file does not open or is no stream of the codec;
    // fileOpened tells the two apart.
    virtual std::unique_ptr<MusicStream> open(const char* path, bool& fileOpened) = 0;
};

// Reads the host's tick count; null reads as tick 0. Read under the audio
// lock: a tick read before it can be older than one a thread that held the
// lock meanwhile has used, and the subtitle hold takes that for a restart.
using TickSource = uint32_t (*)();

class MusicPlayer {
public:
    void setFiles(MusicFiles* files) { files_ = files; }

    // Under the audio lock. Names of 32 characters or more are refused.
    void play(const char* track, int32_t loop);
    uint32_t stop(uint32_t now);
    // No lock except for v < 0, so that a mix in progress cannot ramp back up.
    int32_t setVolume(int32_t v);

    // mixBuffer step 3: a pending request opens its track.
    void handleRequest(uint32_t now);
    // mixBuffer step 7: adds one buffer of music to the frames. fadeLoop is
    // the low-pass request, which fades the looping background track out.
    void mix(int32_t (*frames)[2], bool fadeLoop, bool pauseMuted, uint32_t now);
    // Between runs: no request, no track, nothing to resume.
    void reset();
    void closeStream() { stream_.reset(); }

    // The getSubtitle and resetSubtitles services: under the audio lock.
    const char* getSubtitle(int32_t timeMs, TickSource ticks);
    uint32_t resetSubtitles(bool clearAll, TickSource ticks);

    Subtitles& subtitles() { return subtitles_; }
    bool streamOpen() const { return stream_ != nullptr; }
    const char* currentTrack() const { return current_; }
    int32_t volume() const { return volume_.load(std::memory_order_relaxed); }
    int32_t ramp() const { return ramp_.load(std::memory_order_relaxed); }
    int32_t position() const { return position_; }

private:
    static constexpr char STOP_MARKER = char(0xFF);

    long readInto(char* dst, int bytes);
    void loadSubtitleText(const char* path, uint32_t now);
    void dropRequest();

    // What the game's pending request changed, so that dropping it (the game
    // asked for the playing track again) gives it all back.
    struct RequestUndo {
        bool valid;
        char request[TRACK_NAME_BYTES];
        int32_t requestGame;
        char loopTrack[TRACK_NAME_BYTES];
        int32_t loopGame;
        int32_t loop;
        int32_t ramp;
    };

    MusicFiles* files_ = nullptr;
    char request_[TRACK_NAME_BYTES] = {};
    int32_t requestGame_ = 0;  // the game folder at the time of the request
    char current_[TRACK_NAME_BYTES] = {};
    char loopTrack_[TRACK_NAME_BYTES] = {};
    int32_t loopGame_ = 0;
    int32_t loop_ = 0;
    RequestUndo undo_ = {};
    bool atEnd_ = false;  // a one-shot track has read to its end
    std::unique_ptr<MusicStream> stream_;
    std::atomic<int32_t> volume_{32768};
    std::atomic<int32_t> ramp_{0};
    int32_t position_ = 0;
    int16_t pcm_[MUSIC_FRAMES * 2] = {};
    char text_[SUBTITLE_LOAD_BYTES] = {};
    Subtitles subtitles_;
};

}  // namespace vesk
