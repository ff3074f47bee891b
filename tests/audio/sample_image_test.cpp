// The RIFF walk over sample images in module memory. Images are built to
// their exact length, so the sanitizer build catches any read past the end.
#include <gtest/gtest.h>

#include "audio/sample_image.h"
#include "wav_builder.h"

namespace vesk {
namespace {

using test::WavBuilder;

struct Walk {
    bool found;
    int32_t rate, bits;
    SampleData data;
};

// The first n bytes of an image, with the RIFF size saying so.
std::vector<uint8_t> cut(std::vector<uint8_t> image, size_t n) {
    image.resize(n);
    uint32_t size = uint32_t(n - 8);
    std::memcpy(image.data() + 4, &size, 4);
    return image;
}

Walk walk(const std::vector<uint8_t>& image, int32_t rate = 0, int32_t bits = 0) {
    Walk w{false, rate, bits, {nullptr, 0}};
    w.found = findSampleData(image.data(), w.rate, w.bits, w.data);
    return w;
}

TEST(SampleImage, ReadsRateBitsAndDataOfWellFormedImages) {
    auto image16 = WavBuilder().fmt(22050, 16).chunk("LIST", {1, 2, 3}).data16({1, 2, 3, 4}).build();
    Walk w = walk(image16);
    ASSERT_TRUE(w.found);
    EXPECT_EQ(22050, w.rate);
    EXPECT_EQ(16, w.bits);
    EXPECT_EQ(4u, w.data.sampleCount);
    // fmt (8 + 16) + LIST (8 + 3, no pad byte) + data header after the 12-byte head
    EXPECT_EQ(image16.data() + 12 + 24 + 11 + 8, w.data.data);

    Walk w8 = walk(WavBuilder().fmt(11025, 8).data8({0, 128, 255}).build());
    ASSERT_TRUE(w8.found);
    EXPECT_EQ(8, w8.bits);
    EXPECT_EQ(3u, w8.data.sampleCount);
}

TEST(SampleImage, WithoutFmtKeepsTheCallersRateAndBits) {
    Walk w = walk(WavBuilder().data16({5, 6}).build(), 32000, 16);
    ASSERT_TRUE(w.found);
    EXPECT_EQ(32000, w.rate);
    EXPECT_EQ(2u, w.data.sampleCount);
    // A voice zeroed by a reset has no bit depth: nothing plays.
    EXPECT_FALSE(walk(WavBuilder().data16({5, 6}).build()).found);
}

TEST(SampleImage, RefusesWhatCannotBePlayedSafely) {
    const std::vector<int16_t> two = {1, 2};
    struct Case {
        const char* name;
        std::vector<uint8_t> image;
    } cases[] = {
        {"not RIFF", [&] { auto i = test::wav16(two); i[0] = 'X'; return i; }()},
        {"no data chunk", WavBuilder().fmt(44100, 16).build()},
        {"data beyond RIFF size", cut(test::wav16(two), 12 + 24)},
        {"data header cut by RIFF size", cut(test::wav16(two), 12 + 24 + 6)},
        {"4-bit", WavBuilder().fmt(44100, 4).data8({1, 2}).build()},
        {"24-bit", WavBuilder().fmt(44100, 24).data8({1, 2, 3, 4, 5, 6}).build()},
        {"0-bit", WavBuilder().fmt(44100, 0).data8({1, 2}).build()},
        {"short fmt", WavBuilder().fmt(44100, 16, 14).data16(two).build()},
        {"fmt cut by RIFF size", cut(test::wav16(two), 12 + 8 + 12)},
        {"no whole sample", WavBuilder().fmt(44100, 16).data8({7}).build()},
        {"huge chunk size skips past the end", WavBuilder().chunk("junk", {}, 0xFFFFFFF8).data16(two).build()},
    };
    for (const auto& c : cases) {
        EXPECT_FALSE(walk(c.image, 44100, 16).found) << c.name;
    }
}

TEST(SampleImage, DataSizeIsClippedToTheRiffEnd) {
    // The data chunk claims 100 bytes, but the image ends after 6.
    auto image = WavBuilder().fmt(44100, 16).chunk("data", {1, 0, 2, 0, 3, 0}, 100).build();
    Walk w = walk(image);
    ASSERT_TRUE(w.found);
    EXPECT_EQ(3u, w.data.sampleCount);
    // An odd remainder holds no whole 16-bit sample.
    image = WavBuilder().fmt(44100, 16).chunk("data", {1, 0, 2, 0, 3}, 100).build();
    EXPECT_EQ(2u, walk(image).data.sampleCount);
}

TEST(SampleImage, CountIsLimitedToWhatA24Dot8PositionHolds) {
    // Sizes near 4 GiB, only the headers present: neither the offsets nor the
    // sample count may wrap, and the walk reads nothing of the data.
    auto image = WavBuilder().fmt(44100, 8).chunk("data", {}, 0xFFFFFFF0).build(0xFFFFFFF0);
    Walk w = walk(image);
    ASSERT_TRUE(w.found);
    EXPECT_EQ(MAX_SAMPLE_COUNT, w.data.sampleCount);
    EXPECT_EQ(int64_t(INT32_MAX) & ~0xFF, int64_t(w.data.sampleCount) << 8);
}

}  // namespace
}  // namespace vesk
