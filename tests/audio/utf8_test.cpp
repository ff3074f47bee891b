// decodeUtf8 against a reference written from the decoding rules, over every
// one-, two- and three-byte sequence.
#include <gtest/gtest.h>

#include "audio/utf8.h"

namespace vesk {
namespace {

struct Decoded {
    int32_t length, codePoint;
    bool operator==(const Decoded&) const = default;
};

// Leading ones of the first byte give the length: 0 is one byte, 2..4 a
// sequence, 1 or 5+ a lone byte that decodes to nothing.
Decoded reference(const unsigned char* s) {
    if (s[0] == 0) return {0, -1};
    int ones = 0;
    while (ones < 8 && (s[0] & (0x80 >> ones))) ++ones;
    if (ones == 0) return {1, s[0]};
    if (ones == 1 || ones > 4) return {1, -1};
    int32_t value = s[0] & ((1 << (7 - ones)) - 1);
    for (int i = 1; i < ones; ++i) {
        if (s[i] < 0x80 || s[i] > 0xBF) return {i, -1};
        value = (value << 6) | (s[i] - 0x80);
    }
    return {ones, value};
}

Decoded decode(const unsigned char* s) {
    Decoded d{0, 12345};
    d.length = decodeUtf8(&d.codePoint, reinterpret_cast<const char*>(s));
    return d;
}

TEST(Utf8, Examples) {
    struct {
        const char* bytes;
        Decoded want;
    } cases[] = {{"A", {1, 65}},          {"\xC3\xA9", {2, 233}},        {"\xE2\x82\xAC", {3, 8364}},
                 {"\xF0\x9F\x98\x80", {4, 128512}}, {"\x80", {1, -1}}, {"\xC3" "A", {1, -1}},
                 {"\xE2\x82", {2, -1}},   {"", {0, -1}},                 {"\xF8\x80", {1, -1}}};
    for (auto c : cases) EXPECT_EQ(c.want, decode(reinterpret_cast<const unsigned char*>(c.bytes))) << c.bytes;
    int32_t cp = 7;
    EXPECT_EQ(0, decodeUtf8(&cp, nullptr));
    EXPECT_EQ(-1, cp);
    EXPECT_EQ(0, decodeUtf8(nullptr, nullptr));
    EXPECT_EQ(3, decodeUtf8(nullptr, "\xE2\x82\xAC"));
}

TEST(Utf8, EveryShortSequenceMatchesTheReference) {
    // Each sequence is followed by NUL, which also ends any longer sequence.
    unsigned char s[5] = {};
    for (uint32_t n = 1; n < (1u << 24); ++n) {
        s[0] = uint8_t(n >> 16), s[1] = uint8_t(n >> 8), s[2] = uint8_t(n);
        const unsigned char* at = s;
        while (*at == 0 && at < s + 2) ++at;  // shorter sequences: drop leading zero bytes
        ASSERT_EQ(reference(at), decode(at)) << std::hex << n;
    }
}

TEST(Utf8, FourByteSequencesMatchTheReference) {
    // Every lead byte of a four-byte form with followers from each byte class.
    const unsigned char classes[] = {0x00, 0x01, 0x41, 0x7F, 0x80, 0x9F, 0xA5, 0xBF, 0xC0, 0xE0, 0xF0, 0xFF};
    unsigned char s[5] = {};
    for (unsigned lead = 0xF0; lead <= 0xF7; ++lead)
        for (unsigned char a : classes)
            for (unsigned char b : classes)
                for (unsigned char c : classes) {
                    s[0] = uint8_t(lead), s[1] = a, s[2] = b, s[3] = c;
                    ASSERT_EQ(reference(s), decode(s)) << std::hex << lead << " " << +a << " " << +b << " " << +c;
                }
}

}  // namespace
}  // namespace vesk
