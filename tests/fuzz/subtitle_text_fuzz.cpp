// Arbitrary subtitle texts through the parser as the mixer and a module would
// drive it, and through decodeUtf8 code point by code point.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "audio/subtitles.h"
#include "audio/utf8.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<char> text(data, data + size);
    text.push_back('\0');
    for (const char* p = text.data(); *p;) {
        int32_t c;
        int32_t n = vesk::decodeUtf8(&c, p);
        p += n ? n : 1;
    }
    static auto subs = std::make_unique<vesk::Subtitles>();
    subs->load(text.data(), size, 0);
    // Track time in uneven steps, ticks past the hold: every state is visited.
    for (int32_t tick = 0, ms = 0; tick < 300; ++tick, ms += 997) subs->get(ms, uint32_t(tick));
    subs->reset(size & 1, 300);
    return 0;
}
