/*
 * Tests the MDEC decoder from its bit reader up: AC and DC code reading, the dequantiser table,
 * the inverse transform held against the plain decoder's 64-bit one, then whole frames decoded by
 * decodeTestFrame into TestPlanes. Codes are written as bit strings, spaced only to group their
 * fields, and packed by packBits. Frame tests build version-2 blocks with v2Block and check where
 * samples land, how version-3 DC predictors carry across macroblocks, where damaged data stops
 * drawing, and how pictures larger than the planes are clipped.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <string>
#include <vector>

#include "audio/movie/mdec_decoder.h"
#include "mdec_plain_decoder.h"
#include "mdec_test_support.h"

using namespace vesk;

namespace {

// One AC code as bits, with the run and level readAcCode must return; more is false only for the
// end-of-block code.
struct AcCase {
    const char* bits;
    bool more;  // false: end of block
    int32_t run, level;
};

TEST(MdecCodes, AcCodesDecodeWithTheirSign) {
    const AcCase cases[] = {
        {"10", false, 0, 0},
        {"11 0", true, 0, 1},
        {"11 1", true, 0, -1},
        {"011 1", true, 1, -1},
        {"0100 0", true, 0, 2},
        {"00100110 1", true, 0, -5},      // 2 zeros, long suffix
        {"00101 0", true, 0, 3},          // 2 zeros, short suffix
        {"0000001000 0", true, 16, 1},
        {"000000011111 0", true, 17, 1},
        {"0000000010001 1", true, 9, -2},
        {"00000000010000 0", true, 0, 31},
        {"000000000011001 0", true, 1, 14},
        {"0000000000011011 1", true, 31, -1},
        {"000001 000011 1111111111", true, 3, -1},  // escape: 6-bit run, 10-bit level
        {"000001 111111 0111111111", true, 63, 511},
        {"000001 000000 1000000000", true, 0, -512},
        {"000001 000010 0000000000", true, 2, 0},
    };
    for (const AcCase& c : cases) {
        // Each code is followed by "11 0" (run 0, level 1), so reading that next code proves the
        // first one used exactly its own bits.
        std::vector<uint8_t> data = packBits(std::string(c.bits) + " 11 0");
        MdecBitReader reader;
        initMdecBitReader(&reader, data.data(), data.size());
        int32_t run = 0, level = 0;
        ASSERT_EQ(readAcCode(&reader, &run, &level), c.more) << c.bits;
        if (c.more) {
            EXPECT_EQ(run, c.run) << c.bits;
            EXPECT_EQ(level, c.level) << c.bits;
        } else {
            // run -1 is what an invalid code leaves, as the twelve-zeros test shows, so an end of
            // block must leave something else.
            EXPECT_NE(run, -1) << c.bits << ": the end of a block is told apart from an invalid code";
        }
        // The code was consumed exactly: the next one follows.
        ASSERT_TRUE(readAcCode(&reader, &run, &level)) << c.bits;
        EXPECT_EQ(run, 0) << c.bits;
        EXPECT_EQ(level, 1) << c.bits;
    }
}

TEST(MdecCodes, TwelveLeadingZerosAreInvalid) {
    std::vector<uint8_t> data = packBits("000000000000 1111");
    MdecBitReader reader;
    initMdecBitReader(&reader, data.data(), data.size());
    int32_t run = 0, level = 0;
    EXPECT_FALSE(readAcCode(&reader, &run, &level));
    EXPECT_EQ(run, -1);
}

// A leading 1 makes the value the bits themselves; a leading 0 subtracts 2^size - 1: "011" gives 3
// - 7 = -4, and eleven zeros give 0 - 2047 = -2047.
TEST(MdecCodes, DcDifferentialsFollowTheMpegRule) {
    struct Case {
        const char* bits;
        int32_t size, value;
    } cases[] = {
        {"1", 1, 1}, {"0", 1, -1}, {"100", 3, 4}, {"111", 3, 7}, {"011", 3, -4}, {"000", 3, -7},
        {"10000000000", 11, 1024}, {"00000000000", 11, -2047},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> data = packBits(c.bits);
        MdecBitReader reader;
        initMdecBitReader(&reader, data.data(), data.size());
        EXPECT_EQ(readDcDifferential(&reader, c.size), c.value) << c.bits;
        // Exactly size bits are read: no size prefix sits in these strings.
        EXPECT_EQ(reader.pos, size_t(c.size));
    }
}

TEST(MdecCodes, ReaderStopsAtTheEndOfItsData) {
    // The reader takes whole 16-bit words, so three bytes give only 16 bits; the read past them
    // returns 0 and sets overrun.
    const uint8_t data[3] = {0xFF, 0xFF, 0xFF};  // one whole word: the odd byte is not data
    MdecBitReader reader;
    initMdecBitReader(&reader, data, sizeof data);
    EXPECT_EQ(readMdecBits(&reader, 16), 0xFFFFu);
    EXPECT_FALSE(reader.overrun);
    EXPECT_EQ(readMdecBits(&reader, 4), 0u);
    EXPECT_TRUE(reader.overrun);
}

TEST(MdecTables, DequantiserHoldsTheAanPrescale) {
    const uint32_t* dq = mdecDequant();
    EXPECT_EQ(dq[0], 131072u);
    EXPECT_EQ(dq[1], 1454416u);
    EXPECT_EQ(dq[2], 1454416u);
    EXPECT_EQ(dq[63], 414087u);
    // Natural (1,5) sits at zigzag 26 and (5,1) at 22: both use 71,421.
    EXPECT_EQ(mdecZigzag[26], 13);
    EXPECT_EQ(dq[26], 29u * 71421u);
    EXPECT_EQ(dq[22], 27u * 71421u);
}

TEST(MdecIdct, ShortCutsMatchTheFullTransform) {
    // Sparse blocks that take each short cut, and random blocks of every
    // density and size, some past what 32-bit products or sums hold, each
    // with the column mask the decoder would give it; against the plain
    // decoder's transform, results held at the i32 range.
    struct Case {
        std::string name;
        std::vector<std::pair<int, int32_t>> values;
    };
    std::vector<Case> cases = {
        {"dc only", {{0, 1000}}},
        {"row 0 only", {{0, 300}, {3, -2000}, {7, 555}}},
        {"column 0 only", {{0, 100}, {8, 4000}, {40, -700}}},
        {"rows 0 to 3", {{0, 50}, {9, 800}, {26, -1500}, {31, 77}}},
        {"mixed", {{0, 50}, {2, 900}, {17, -1200}, {63, 333}}},
    };
    uint32_t seed = 12345;
    // A fixed linear congruential step, so the random blocks are the same on every run; the shift
    // drops the weakest low bits.
    auto next = [&seed] { return seed = seed * 1103515245u + 12345u, seed >> 8; };
    for (int b = 0; b < 300; ++b) {
        Case c{"random " + std::to_string(b), {{0, int32_t(next() % 262144) - 131072}}};
        // Every third block takes at most 3 AC values, the others up to 39, so both sparse and
        // dense blocks are drawn.
        int count = int(next() % (b % 3 == 0 ? 4 : 40));
        // Odd blocks keep levels within plus or minus 30,000; even ones reach plus or minus
        // 3,000,000, large enough to test the i32 clamping.
        for (int i = 0; i < count; ++i) c.values.push_back({1 + int(next() % 63), int32_t(next() % (b % 2 ? 60000 : 6000000)) - (b % 2 ? 30000 : 3000000)});
        cases.push_back(c);
    }
    cases.push_back({"i32 extremes", {{0, INT32_MIN}, {9, INT32_MAX}, {27, INT32_MIN}, {63, INT32_MAX}}});
    for (const Case& c : cases) {
        int32_t fast[64] = {};
        int64_t full[64] = {};
        int32_t mask = 0;
        for (auto [n, v] : c.values) {
            fast[n] = v;
            full[n] = v;
            // A coefficient outside row 0 sets the bit of its column: n = 26 is row 3, column 2,
            // so bit 2.
            if (n >= 8) mask |= 1 << (n & 7);
        }
        // Only a block holding just its DC has one value here; it gets mask -1 rather than 0.
        if (c.values.size() == 1) mask = -1;
        inverseDct8x8(fast, mask);
        plain_mdec::transform(full);
        // The plain transform works in 64 bits, so its results are held to the i32 range before
        // comparing.
        for (int i = 0; i < 64; ++i) ASSERT_EQ(fast[i], std::clamp<int64_t>(full[i], INT32_MIN, INT32_MAX)) << c.name << " at " << i;
    }
}

TEST(MdecIdct, ExactAtTheBoundOfThe32BitLanes) {
    // Coefficient (7,7) weighs most in the transform's sums: from about
    // 84,967,473 on, alone, it takes a 32-bit lane past the i32 range. Blocks
    // on both sides of that point, and past it by far, against the plain
    // transform; the DC and a second coefficient move the sums' roundings.
    const int32_t magnitudes[] = {84'000'000, 84'000'001, 84'960'000, 84'967'470, 84'967'473,
                                  84'967'474, 84'967'480, 85'000'000, 99'999'999, 399'999'999};
    const std::pair<int, int32_t> companions[] = {{0, 0}, {0, 7}, {0, -1024}, {54, 3}};
    for (int32_t m : magnitudes) {
        for (int32_t sign : {1, -1}) {
            for (auto [n, v] : companions) {
                int32_t fast[64] = {};
                int64_t full[64] = {};
                fast[63] = sign * m;
                full[63] = sign * m;
                fast[n] += v;
                full[n] += v;
                // (7,7) sits in column 7, bit 0x80; the companion at 54 is (6,6) and adds column
                // 6, bit 0x40.
                inverseDct8x8(fast, n == 54 ? 0xC0 : 0x80);
                plain_mdec::transform(full);
                for (int i = 0; i < 64; ++i)
                    ASSERT_EQ(fast[i], std::clamp<int64_t>(full[i], INT32_MIN, INT32_MAX))
                        << "(7,7) = " << sign * m << ", " << v << " at " << n << ": element " << i;
            }
        }
    }
}

// A version-2 block: 10-bit DC, the given AC codes, end of block.
std::string v2Block(int dc, const std::string& ac = "") {
    std::string bits;
    // The DC as 10 bits of two's complement, most significant first: -512 gives 1000000000.
    for (int b = 9; b >= 0; --b) bits += ((dc >> b) & 1) ? '1' : '0';
    return bits + ac + "10";
}

// A count of zero or less gives an empty string.
std::string repeat(const std::string& s, int n) {
    std::string out;
    while (n-- > 0) out += s;
    return out;
}

TEST(MdecFrame, Version2DcOnlyLevels) {
    const struct {
        int dc;
        uint8_t sample;
    } cases[] = {{0, 128}, {511, 255}, {-512, 0}, {100, 153}};
    for (auto c : cases) {
        // The planes start at 7, so any write outside the 16 x 16 macroblock shows up in the
        // checks after the loops.
        TestPlanes planes(7);
        std::vector<uint8_t> data = packBits(repeat(v2Block(c.dc), 6));
        decodeTestFrame(data.data(), data.size(), 2, 16, 16, 1, planes.view());
        for (int row = 0; row < 16; ++row)
            for (int x = 0; x < 16; ++x) ASSERT_EQ(planes.y(x, row), c.sample) << c.dc;
        for (int row = 0; row < 8; ++row)
            for (int x = 0; x < 8; ++x) {
                ASSERT_EQ(planes.cb(x, row), c.sample);
                ASSERT_EQ(planes.cr(x, row), c.sample);
            }
        EXPECT_EQ(planes.y(16, 0), 7);
        EXPECT_EQ(planes.y(0, 16), 7);
        EXPECT_EQ(planes.cb(8, 0), 7);
        EXPECT_EQ(planes.cb(0, 8), 7);
    }
}

TEST(MdecFrame, BlocksLandInTheirQuarters) {
    // Cr, Cb, then luma top-left, top-right, bottom-left, bottom-right.
    TestPlanes planes(0);
    std::vector<uint8_t> data =
        packBits(v2Block(-40) + v2Block(40) + v2Block(4) + v2Block(8) + v2Block(12) + v2Block(16));
    decodeTestFrame(data.data(), data.size(), 2, 16, 16, 1, planes.view());
    // Each value is 128 + DC / 4: Cr -40 gives 118, Cb 40 gives 138, luma 4, 8, 12, 16 give 129 to
    // 132.
    EXPECT_EQ(planes.cr(3, 3), 118);
    EXPECT_EQ(planes.cb(3, 3), 138);
    EXPECT_EQ(planes.y(0, 0), 129);
    EXPECT_EQ(planes.y(15, 0), 130);
    EXPECT_EQ(planes.y(0, 15), 131);
    EXPECT_EQ(planes.y(15, 15), 132);
}

TEST(MdecFrame, Version3DcPredictorsRunAcrossMacroblocks) {
    // 16 x 32: one column of two macroblocks. Luma differentials 5, -2, 0, 3 then
    // 1, 1, 1, 1; Cr +2 then +2; Cb -3 then 0. Samples are 128 + running sums.
    auto lumaDc = [](int diff) {
        // Luma size codes then value bits: "101 101" is size 3, value 5; "01 01" is size 2 with a
        // leading 0, so 1 - 3 = -2.
        if (diff == 0) return std::string("100");
        if (diff == 1) return std::string("00 1");
        if (diff == 3) return std::string("01 11");
        if (diff == 5) return std::string("101 101");
        return std::string("01 01");  // -2
    };
    auto chromaDc = [](int diff) {
        if (diff == 0) return std::string("00");
        // Chroma "10" is one 1 and a zero, size 2: "10 10" is 2 and "10 00" is 0 - 3 = -3.
        if (diff == 2) return std::string("10 10");
        return std::string("10 00");  // -3
    };
    std::string bits;
    // Each block is its DC code then "10", the end of block, with no AC codes.
    bits += chromaDc(2) + "10" + chromaDc(-3) + "10";
    for (int d : {5, -2, 0, 3}) bits += lumaDc(d) + "10";
    bits += chromaDc(2) + "10" + chromaDc(0) + "10";
    for (int d : {1, 1, 1, 1}) bits += lumaDc(d) + "10";
    TestPlanes planes(0);
    std::vector<uint8_t> data = packBits(bits);
    decodeTestFrame(data.data(), data.size(), 3, 16, 32, 1, planes.view());
    // Version 3 adds four times each differential to its component's predictor: Cr 2 * 4 = 8 gives
    // 130, and luma runs 5, 3, 3, 6 then 7, 8, 9, 10, so 133 up to 138 at the last block.
    EXPECT_EQ(planes.cr(0, 0), 130);
    EXPECT_EQ(planes.cb(0, 0), 125);
    EXPECT_EQ(planes.y(0, 0), 133);
    EXPECT_EQ(planes.y(8, 0), 131);
    EXPECT_EQ(planes.y(0, 8), 131);
    EXPECT_EQ(planes.y(8, 8), 134);
    EXPECT_EQ(planes.cr(0, 8), 132);
    EXPECT_EQ(planes.cb(0, 8), 125);
    EXPECT_EQ(planes.y(0, 16), 135);
    EXPECT_EQ(planes.y(8, 31), 138);
}

TEST(MdecFrame, PartialGridLeavesTheRestOfThePlanes) {
    // 24 x 20: one macroblock; columns 16.. and rows 16.. stay as they were.
    TestPlanes planes(9);
    std::vector<uint8_t> data = packBits(repeat(v2Block(0), 6));
    // 24 / 16 and 20 / 16 each round down to 1, so only one macroblock is decoded.
    decodeTestFrame(data.data(), data.size(), 2, 24, 20, 1, planes.view());
    EXPECT_EQ(planes.y(15, 15), 128);
    EXPECT_EQ(planes.y(16, 0), 9);
    EXPECT_EQ(planes.y(0, 16), 9);
    EXPECT_EQ(planes.cr(8, 0), 9);
}

TEST(MdecFrame, DamagedFramesStopAtTheFaultyMacroblock) {
    // One column of two macroblocks: the first is sound, the second breaks.
    const std::string goodV2 = repeat(v2Block(100), 6);
    const std::string goodV3 = repeat("10 10 10", 2) + repeat("00 1 10", 4);  // chroma +2, luma +1 each
    const struct {
        const char* name;
        int32_t version;
        std::string bits;
        uint8_t first;
    } cases[] = {
        {"data runs out", 2, goodV2 + v2Block(0) + "11", 153},
        {"twelve zeros", 2, goodV2 + v2Block(0, "000000000000 1") + repeat(v2Block(0), 5), 153},
        {"position past 63", 2, goodV2 + v2Block(0, "000001 111111 0000000001") + repeat(v2Block(0), 5), 153},
        {"endless dc size", 3, goodV3 + std::string(200, '1'), 129},
    };
    for (const auto& c : cases) {
        TestPlanes planes(9);
        std::vector<uint8_t> data = packBits(c.bits);
        decodeTestFrame(data.data(), data.size(), c.version, 16, 32, 1, planes.view());
        EXPECT_EQ(planes.y(0, 0), c.first) << c.name;
        // The second macroblock never reaches the planes, which keep their 9.
        EXPECT_EQ(planes.y(0, 16), 9) << c.name;
        EXPECT_EQ(planes.cb(0, 8), 9) << c.name;
    }
}

TEST(MdecFrame, OversizedPictureIsClippedToThePlanes) {
    // 1936 x 976: 121 columns of 61 macroblocks, all DC 0. The planes take 120 x 60.
    TestPlanes planes(9);
    // 1936 / 16 = 121 columns and 976 / 16 = 61 rows, one more of each than the planes hold, so
    // the extra macroblocks are decoded but not drawn.
    std::vector<uint8_t> data = packBits(repeat(v2Block(0), 6 * 121 * 61));
    decodeTestFrame(data.data(), data.size(), 2, 1936, 976, 1, planes.view());
    EXPECT_EQ(planes.y(MOVIE_PLANE_WIDTH - 1, MOVIE_PLANE_HEIGHT - 1), 128);
    EXPECT_EQ(planes.cr(MOVIE_PLANE_WIDTH / 2 - 1, MOVIE_PLANE_HEIGHT / 2 - 1), 128);
}

}  // namespace
