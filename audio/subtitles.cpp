/*
 * Parses subtitle text in place. load copies a text into the idle one of two buffers, and start
 * skips a UTF-8 byte-order mark and takes the text before the first entry as the current line.
 * parseNext cuts out the next entry by writing NULs over its brackets and its line end. get moves
 * that pending entry to current once the track time reaches it, and after the list ends it keeps
 * the last line until a 90-tick hold runs out.
 */
#include "audio/subtitles.h"

#include <algorithm>
#include <cstring>

#include "audio/utf8.h"

namespace vesk {

// Decimal digits of one time field, saturating instead of overflowing.
static int64_t fieldValue(const char* s) {
    int64_t v = 0;
    for (; *s >= '0' && *s <= '9'; ++s) v = std::min<int64_t>(v * 10 + (*s - '0'), INT32_MAX);
    return v;
}

// Fields counted from the right: ms, s, min; further ones are ignored.
static int32_t timeValue(char* time) {
    char* colon = std::strrchr(time, ':');
    if (!colon) return int32_t(fieldValue(time));
    static constexpr int64_t SCALE[3] = {1, 1000, 60000};
    int64_t total = 0;
    int field = 0;
    // Each pass reads the digits after the last colon, then cuts the string there: "1:02:500"
    // gives 500 + 2 * 1000 + 1 * 60000 = 62500.
    for (;; ++field) {
        colon = std::strrchr(time, ':');
        const char* digits = colon ? colon + 1 : time;
        if (field < 3) total += fieldValue(digits) * SCALE[field];
        if (!colon) break;
        *colon = '\0';
    }
    return int32_t(std::min<int64_t>(total, INT32_MAX));
}

void Subtitles::load(const char* text, size_t size, uint32_t now) {
    active_ ^= 1;
    // At most 16382 bytes are taken, so the NUL always fits in the 16384-byte buffer.
    const size_t n = std::min(size, SUBTITLE_LOAD_BYTES);
    std::memcpy(text_[active_], text, n);
    text_[active_][n] = '\0';
    start(text_[active_], now);
}

void Subtitles::start(char* text, uint32_t now) {
    cursor_ = std::memcmp(text, "\xEF\xBB\xBF", 3) == 0 ? text + 3 : text;
    current_ = cursor_;
    parseNext(now);
}

void Subtitles::endList(uint32_t now) {
    pending_ = nullptr;
    holdSeen_ = now;
    holdElapsed_ = 0;
}

void Subtitles::parseNext(uint32_t now) {
    if (!cursor_ || !*cursor_) return endList(now);
    char* p = cursor_;
    int32_t c;
    for (int32_t n; (n = decodeUtf8(&c, p)) != 0 && c != '['; p += n) {
        if (c < 0) return endList(now);
    }
    if (!*p) return endList(now);
    *p++ = '\0';
    char* time = p;
    for (int32_t n; (n = decodeUtf8(&c, p)) != 0 && c != ']'; p += n) {
        if (c != ':' && (c < '0' || c > '9')) return endList(now);
    }
    if (!*p) return endList(now);
    *p++ = '\0';
    pendingStart_ = timeValue(time);
    while (*p == ' ' || *p == '\t') ++p;
    pending_ = p;
    // The CR of a CRLF pair ends the line; the LF is then skipped as text before the next "[".
    for (int32_t n; (n = decodeUtf8(&c, p)) != 0 && c >= 0; p += n) {
        if (c == '\r' || c == '\n') {
            *p = '\0';
            cursor_ = p + 1;
            return;
        }
    }
    cursor_ = p;  // end of text or invalid bytes: the line is not cut
}

bool Subtitles::holdOver(uint32_t now) {
    // Ticks since the last look; after a restart the count began again at 0.
    holdElapsed_ += now >= holdSeen_ ? now - holdSeen_ : now;
    holdSeen_ = now;
    return holdElapsed_ > SUBTITLE_HOLD_TICKS;
}

const char* Subtitles::get(int32_t timeMs, uint32_t now) {
    if (!current_) return nullptr;
    if (pending_) {
        if (timeMs < pendingStart_) return current_;
        current_ = pending_;
        parseNext(now);
        return current_;
    }
    // Once the hold passes, current_ becomes null and the check above keeps returning null until
    // the next load.
    if (holdOver(now)) current_ = nullptr;
    return current_;
}

uint32_t Subtitles::reset(bool clearAll, uint32_t now) {
    endList(now);
    if (clearAll) current_ = nullptr;
    return now + SUBTITLE_HOLD_TICKS;
}

}  // namespace vesk
