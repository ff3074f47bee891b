/*
 * Decodes one UTF-8 sequence: the lead byte gives the length and its payload bits, and each
 * continuation byte adds six more bits.
 */
#include "audio/utf8.h"

namespace vesk {

int32_t decodeUtf8(int32_t* codePoint, const char* s) {
    if (codePoint) *codePoint = -1;
    if (!s || !*s) return 0;
    const auto* p = reinterpret_cast<const unsigned char*>(s);
    const unsigned b = p[0];
    if (b < 0x80) {
        if (codePoint) *codePoint = int32_t(b);
        return 1;
    }
    int32_t length;
    int32_t value;
    if ((b & 0xE0) == 0xC0) {
        length = 2, value = int32_t(b & 0x1F);
    } else if ((b & 0xF0) == 0xE0) {
        length = 3, value = int32_t(b & 0x0F);
    } else if ((b & 0xF8) == 0xF0) {
        length = 4, value = int32_t(b & 0x07);
    } else {
        return 1;  // a continuation byte or 11111xxx cannot start a sequence
    }
    for (int32_t i = 1; i < length; ++i) {
        // A missing continuation byte returns its index, so the caller resumes there with -1 as
        // the code point; 0xC3 0xA9 instead gives 3 * 64 + 41 = 233.
        if ((p[i] & 0xC0) != 0x80) return i;
        value = value * 64 + int32_t(p[i] & 0x3F);
    }
    if (codePoint) *codePoint = value;
    return length;
}

}  // namespace vesk
