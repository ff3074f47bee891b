// Timed subtitle lines that come with a music track: the text is parsed in
// place, one entry ahead, and the entries advance with the track's play time.
//
// Format: "[" time "]", blanks, then the line up to CR or LF. time is
// milliseconds, or "min:s:ms" fields counted from the right. Text before the
// first "[" is the initial line. The list ends at the end of the text, at a
// "[" holding anything but digits and ":", or at invalid UTF-8.
//
// Not locked here: every caller holds the audio lock.
#pragma once

#include <cstddef>
#include <cstdint>

namespace vesk {

constexpr size_t SUBTITLE_TEXT_BYTES = 16384;
constexpr size_t SUBTITLE_LOAD_BYTES = SUBTITLE_TEXT_BYTES - 2;  // what a load takes of a file
constexpr uint32_t SUBTITLE_HOLD_TICKS = 90;

class Subtitles {
public:
    // A new text, cut to SUBTITLE_LOAD_BYTES. It goes into the buffer not in
    // use, so a line handed out before stays readable until the next load.
    void load(const char* text, size_t size, uint32_t now);
    // Advances by at most one entry to track time timeMs; the line to show, or null.
    const char* get(int32_t timeMs, uint32_t now);
    // Drops the pending entry and restarts the hold; returns now + 90.
    uint32_t reset(bool clearAll, uint32_t now);

private:
    void start(char* text, uint32_t now);
    void parseNext(uint32_t now);
    void endList(uint32_t now);
    bool holdOver(uint32_t now);

    char text_[2][SUBTITLE_TEXT_BYTES] = {};
    int active_ = 0;
    char* cursor_ = nullptr;
    char* pending_ = nullptr;
    int32_t pendingStart_ = 0;
    char* current_ = nullptr;
    // The hold counts ticks as they pass, so a clock restarted meanwhile (the
    // window restored from minimised) neither stretches nor cuts it.
    uint32_t holdSeen_ = 0;
    uint32_t holdElapsed_ = 0;
};

}  // namespace vesk
