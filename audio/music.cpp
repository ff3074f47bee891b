#include "audio/music.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <mutex>

#include "audio/audio_lock.h"
#include "host/game_index.h"

namespace vesk {

static constexpr int32_t THIRD_GAME = 2;
static constexpr int MUSIC_BUFFER_BYTES = MUSIC_FRAMES * 4;

void MusicPlayer::play(const char* track, int32_t loop) {
    if (strnlen(track, TRACK_NAME_BYTES) == TRACK_NAME_BYTES) return;
    std::lock_guard guard(audioLock());
    if (std::strcmp(track, current_) == 0) {
        // The track already plays: a request of the game's still pending
        // would replace it, but this later call asks for the playing one.
        if (current_[0] && undo_.valid) dropRequest();
        return;
    }
    if (!undo_.valid) {
        undo_.valid = true;
        std::memcpy(undo_.request, request_, sizeof request_);
        undo_.requestGame = requestGame_;
        std::memcpy(undo_.loopTrack, loopTrack_, sizeof loopTrack_);
        undo_.loopGame = loopGame_;
        undo_.loop = loop_;
        undo_.ramp = ramp_.load(std::memory_order_relaxed);
    }
    std::strcpy(request_, track);
    requestGame_ = nextGameIndex();
    ramp_.store(0, std::memory_order_relaxed);
    loop_ = loop;
    if (loop) {
        std::strcpy(loopTrack_, track);
        loopGame_ = requestGame_;
    }
}

void MusicPlayer::dropRequest() {
    std::memcpy(request_, undo_.request, sizeof request_);
    requestGame_ = undo_.requestGame;
    std::memcpy(loopTrack_, undo_.loopTrack, sizeof loopTrack_);
    loopGame_ = undo_.loopGame;
    loop_ = undo_.loop;
    ramp_.store(undo_.ramp, std::memory_order_relaxed);
    undo_.valid = false;
}

uint32_t MusicPlayer::stop(uint32_t now) {
    std::lock_guard guard(audioLock());
    undo_.valid = false;
    request_[0] = STOP_MARKER;
    loopTrack_[0] = STOP_MARKER;
    std::memset(current_, 0, sizeof current_);
    return subtitles_.reset(false, now);
}

int32_t MusicPlayer::setVolume(int32_t v) {
    if (v < 0) {
        std::lock_guard guard(audioLock());
        ramp_.store(0, std::memory_order_relaxed);
        undo_.ramp = 0;  // the silence stays even if a pending request is dropped
        volume_.store(0, std::memory_order_relaxed);
        return 0;
    }
    // The range is 0..255; above it the third game's curve would pass unity
    // and the gain would no longer fit the mix arithmetic.
    const float b = float(std::min(v, 255)) / 255.0f;
    const float c = std::clamp(1.0f - b * b, 0.0f, 1.0f);
    float g = 1.0f - std::sqrt(c);
    if (getCurrentGame() == THIRD_GAME) g = (b + g) * 0.5f;
    const int32_t volume = int32_t(g * 32768.0f);
    volume_.store(volume, std::memory_order_relaxed);
    return volume;
}

static uint32_t tickOf(TickSource ticks) { return ticks ? ticks() : 0; }

const char* MusicPlayer::getSubtitle(int32_t timeMs, TickSource ticks) {
    std::lock_guard guard(audioLock());
    return subtitles_.get(timeMs, tickOf(ticks));
}

uint32_t MusicPlayer::resetSubtitles(bool clearAll, TickSource ticks) {
    std::lock_guard guard(audioLock());
    return subtitles_.reset(clearAll, tickOf(ticks));
}

void MusicPlayer::loadSubtitleText(const char* path, uint32_t now) {
    FILE* f = std::fopen(path, "rb");
    if (!f) return;
    long size = long(SUBTITLE_LOAD_BYTES);
    if (std::fseek(f, 0, SEEK_END) == 0) {
        long end = std::ftell(f);
        if (end >= 0) size = end;
    }
    std::fseek(f, 0, SEEK_SET);
    size_t got = std::fread(text_, 1, std::min<size_t>(size_t(size), SUBTITLE_LOAD_BYTES), f);
    std::fclose(f);
    subtitles_.load(text_, got, now);
}

void MusicPlayer::handleRequest(uint32_t now) {
    // A request that has had its buffer can no longer be dropped, also one
    // that named nothing (an empty name posts no track but zeroes the ramp).
    undo_.valid = false;
    if (!request_[0]) return;
    atEnd_ = false;
    position_ = 0;
    subtitles_.reset(false, now);
    std::memcpy(current_, request_, sizeof current_);
    const int32_t game = requestGame_;
    request_[0] = '\0';
    if (current_[0] & 0x80) current_[0] = '\0';
    stream_.reset();
    if (!current_[0] || !files_) return;
    char path[128];
    if (!files_->find(game, "TRACKS", current_, "OGG", path)) return;
    bool fileOpened = false;
    stream_ = files_->open(path, fileOpened);
    if (!fileOpened) return;  // found but unreadable: its subtitles are not loaded either
    // Mixed one to one: any other rate or channel layout cannot play.
    if (stream_ && (stream_->rate() != MUSIC_RATE || stream_->channels() < 1 || stream_->channels() > 2))
        stream_.reset();
    subtitles_.reset(false, now);
    char textPath[128];
    if (files_->find(game, "TEXT", current_, "TXT", textPath)) loadSubtitleText(textPath, now);
}

// Reads stereo bytes; a mono stream is read at half the size and spread.
long MusicPlayer::readInto(char* dst, int bytes) {
    if (stream_->channels() == 2) return stream_->read(dst, bytes);
    char* half = dst + bytes / 2;
    long n = stream_->read(half, bytes / 2);
    if (n <= 0) return n;
    n &= ~1L;
    for (long i = 0; i < n; i += 2) {
        std::memcpy(dst + 2 * i, half + i, 2);
        std::memcpy(dst + 2 * i + 2, half + i, 2);
    }
    return 2 * n;
}

void MusicPlayer::mix(int32_t (*frames)[2], bool fadeLoop, bool pauseMuted, uint32_t now) {
    if (!stream_) {
        ramp_.store(0, std::memory_order_relaxed);
        return;
    }
    int32_t target = volume_.load(std::memory_order_relaxed);
    if (fadeLoop && current_[0] && std::strcmp(current_, loopTrack_) == 0) target = 0;
    int32_t level = ramp_.load(std::memory_order_relaxed) * 16;
    const int32_t t = target * 16;
    if (!(level == 0 && t == 0 && pauseMuted)) {
        char* bytes = reinterpret_cast<char*>(pcm_);
        int filled = 0;
        bool rewound = false;
        bool unplayable = false;
        while (filled < MUSIC_BUFFER_BYTES) {
            const long n = readInto(bytes + filled, MUSIC_BUFFER_BYTES - filled);
            if (n > 0) {
                filled += int(n);
                rewound = false;
                continue;
            }
            position_ = 0;
            // A one-shot track at its end comes here at every buffer: the hold
            // starts at the first, so that the last line runs out.
            if (!atEnd_) subtitles_.reset(false, now);
            if (loop_ && !rewound) {
                // An ended one-shot may have been made a loop (an empty name
                // with the loop flag): from here on each pass's end renews the hold.
                atEnd_ = false;
                stream_->rewind();
                rewound = true;
                continue;
            }
            if (loop_) {
                unplayable = true;  // a rewind that yields nothing: do not spin
            } else {
                atEnd_ = true;
                if (!request_[0]) {
                    std::memcpy(request_, loopTrack_, sizeof request_);
                    requestGame_ = loopGame_;
                    // The background track goes on looping as before the interruption.
                    if (request_[0] && !(request_[0] & 0x80)) loop_ = 1;
                }
            }
            std::memset(bytes + filled, 0, size_t(MUSIC_BUFFER_BYTES - filled));
            break;
        }
        for (int i = 0; i < MUSIC_FRAMES * 2; ++i) {
            const int32_t d = t - level;
            if (d < -1) {
                level -= 1;
            } else if (d > 1) {
                level += 16;
            } else {
                level = t;
            }
            if (level != 0) frames[i / 2][i & 1] += (int32_t(pcm_[i]) * ((level >> 4) + 1)) >> 15;
        }
        position_ += MUSIC_FRAMES;
        ramp_.store(level >> 4, std::memory_order_relaxed);
        if (unplayable) {
            subtitles_.get(int32_t(int64_t(position_) * 1000 / MUSIC_RATE), now);
            stream_.reset();
            current_[0] = '\0';
            return;
        }
    }
    // The report moves the subtitle entries on with the play time.
    subtitles_.get(int32_t(int64_t(position_) * 1000 / MUSIC_RATE), now);
}

void MusicPlayer::reset() {
    request_[0] = current_[0] = loopTrack_[0] = '\0';
    stream_.reset();
    loop_ = 0;
    undo_.valid = false;
}

}  // namespace vesk
