// The fast MDEC decoder held sample for sample against the plain one
// (mdec_plain_decoder.h) on frames that use every AC code, every escape
// level at every position, DC extremes and quantiser scales from 0 to the
// largest the 16-bit header field holds, in both versions.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "audio/movie/mdec_decoder.h"
#include "mdec_plain_decoder.h"
#include "mdec_test_support.h"

using namespace vesk;

namespace {

std::string binary(uint32_t value, int bits) {
    std::string out;
    for (int b = bits - 1; b >= 0; --b) out += ((value >> b) & 1) ? '1' : '0';
    return out;
}

std::string escape(int run, int level) { return "000001" + binary(uint32_t(run), 6) + binary(uint32_t(level), 10); }

// Every code of the AC table with its sign bit (not the escape, not the end
// of block), found by reading every 17-bit pattern with the one-code reader.
struct TableCode {
    std::string bits;
    int run;
};
const std::vector<TableCode>& everyTableCode() {
    static const std::vector<TableCode> codes = [] {
        std::set<std::string> seen;
        std::vector<TableCode> out;
        for (uint32_t v = 0; v < (1u << 17); ++v) {
            const uint32_t top = v << 15;  // two 16-bit words, little-endian
            const uint8_t data[4] = {uint8_t(top >> 16), uint8_t(top >> 24), uint8_t(top), uint8_t(top >> 8)};
            MdecBitReader reader;
            initMdecBitReader(&reader, data, sizeof data);
            int32_t run = 0, level = 0;
            if (!readAcCode(&reader, &run, &level) || reader.pos > 17) continue;
            const std::string bits = binary(v, 17).substr(0, reader.pos);
            if (seen.insert(bits).second) out.push_back({bits, run});
        }
        return out;
    }();
    return codes;
}

// A frame's bits, block by block; DC values are written as the version
// codes them (version 3: the differential from the component's last DC).
struct FrameWriter {
    int version;
    std::string bits;
    int blocks = 0;

    // v: version 2 the DC (-512..511), version 3 the differential (its size
    // at most 24 bits).
    void block(int32_t v, const std::string& ac) {
        const bool luma = blocks % 6 >= 2;
        if (version == 2) {
            bits += binary(uint32_t(v), 10);
        } else {
            int size = 0;
            while (size < 24 && (int64_t{1} << size) <= std::abs(int64_t{v})) ++size;
            if (luma) bits += size == 0 ? "100" : size == 1 ? "00" : size == 2 ? "01" : size == 3 ? "101" : std::string(size - 2, '1') + "0";
            else bits += size == 0 ? "00" : size == 1 ? "01" : std::string(size - 1, '1') + "0";
            if (size) bits += binary(uint32_t(v > 0 ? v : v + (1 << size) - 1), size);
        }
        bits += ac + "10";
        ++blocks;
    }
    // Whole macroblocks of DC-only blocks to the end of a width x height picture.
    void fill(int width, int height) {
        while (blocks < width / 16 * (height / 16) * 6) block(0, "");
    }
};

constexpr int WIDTH = 256, HEIGHT = 176;  // 176 macroblocks: 1,056 blocks
const int32_t SCALES[] = {0, 1, 2, 63, 5906, 5907, 40000, 65535};

void expectSameFrame(const std::vector<uint8_t>& data, int version, int32_t scale, const std::string& name) {
    // Made once: each frame overwrites the picture alone, in both.
    static TestPlanes fast(0x5A), plain(0x5A);
    decodeTestFrame(data.data(), data.size(), version, WIDTH, HEIGHT, scale, fast.view());
    plain_mdec::decodeFrame(data.data(), data.size(), version, WIDTH, HEIGHT, scale, plain.view());
    if (fast.luma != plain.luma) {
        for (int row = 0; row < HEIGHT; ++row)
            for (int x = 0; x < WIDTH; ++x)
                ASSERT_EQ(fast.y(x, row), plain.y(x, row))
                    << name << ", version " << version << ", scale " << scale << ": luma (" << x << ", " << row << ")";
    }
    ASSERT_TRUE(fast.chroma == plain.chroma) << name << ", version " << version << ", scale " << scale << ": chroma";
    ASSERT_TRUE(fast.luma == plain.luma) << name << ", version " << version << ", scale " << scale
                                         << ": outside the picture";
}

// Frames for one version: each kind of content, as (name, bits).
std::vector<std::pair<std::string, std::vector<uint8_t>>> frames(int version) {
    std::vector<std::pair<std::string, std::vector<uint8_t>>> out;
    std::mt19937 rng(4109 + version);
    const int32_t dcExtremes[] = {version == 2 ? -512 : -(1 << 24) + 1, version == 2 ? 511 : (1 << 24) - 1};

    // Every table code, both signs, in table order, blocks filled to 63;
    // DC values run through their extremes.
    {
        FrameWriter w{version};
        std::string ac;
        int pos = 0, dc = 0;
        for (const TableCode& code : everyTableCode()) {
            if (pos + code.run + 1 > 63) {
                w.block(dcExtremes[dc++ % 2], ac);
                ac.clear();
                pos = 0;
            }
            ac += code.bits;
            pos += code.run + 1;
        }
        w.block(0, ac);
        w.fill(WIDTH, HEIGHT);
        out.push_back({"every table code", packBits(w.bits)});
    }
    // Every escape level at every position: block j holds level
    // ((j + p) mod 1024) - 512 at position p, for p from 1 to 63.
    {
        FrameWriter w{version};
        for (int j = 0; j < 1024; ++j) {
            std::string ac;
            for (int p = 1; p <= 63; ++p) ac += escape(0, (j + p) % 1024 - 512);
            w.block(j % 3 == 0 ? dcExtremes[j % 2] : 0, ac);
        }
        w.fill(WIDTH, HEIGHT);
        out.push_back({"every escape level", packBits(w.bits)});
    }
    // Sparse blocks: one to four escapes of any level at random positions,
    // some with table codes between them; most stay inside the 32-bit lanes.
    {
        FrameWriter w{version};
        const std::vector<TableCode>& codes = everyTableCode();
        while (w.blocks < WIDTH / 16 * (HEIGHT / 16) * 6) {
            std::string ac;
            int pos = 0;
            for (int n = int(rng() % 5); n > 0; --n) {
                const int run = int(rng() % 20);
                if (pos + run + 1 > 63) break;
                pos += run + 1;
                ac += escape(run, int(rng() % 1024) - 512);
                const TableCode& code = codes[rng() % codes.size()];
                if (pos + code.run + 1 > 63) break;
                pos += code.run + 1;
                ac += code.bits;
            }
            const int32_t dc = version == 2 ? int32_t(rng() % 1024) - 512 : int32_t(rng() % 2001) - 1000;
            w.block(dc, ac);
        }
        out.push_back({"sparse escapes", packBits(w.bits)});
    }
    return out;
}

TEST(MdecDifferential, FastDecoderMatchesThePlainOne) {
    for (int version : {2, 3}) {
        for (const auto& [name, data] : frames(version)) {
            for (int32_t scale : SCALES) {
                expectSameFrame(data, version, scale, name);
                if (HasFatalFailure()) return;
            }
        }
    }
}

TEST(MdecDifferential, LoneEscapeAtTheLastPositionAroundTheExactBound) {
    // Run 62 puts an escape at position 63, coefficient (7,7), the one that
    // weighs most in the transform: level -512 or 511 at scales near 1,642
    // takes it across the point where 32-bit sums stop holding the
    // transform (about 84,967,473), and far past it at 1,931 and 7,727. The
    // first macroblock holds each level with DC 0 (Cr, Cb), 5 and -512 (luma).
    FrameWriter w{2};
    for (int32_t dc : {0, 5, -512}) {
        w.block(dc, escape(62, -512));
        w.block(dc, escape(62, 511));
    }
    w.fill(WIDTH, 16);
    const std::vector<uint8_t> data = packBits(w.bits);
    std::vector<int32_t> scales = {1931, 7727};
    for (int32_t scale = 1620; scale <= 1650; ++scale) scales.push_back(scale);
    TestPlanes fast(0x5A), plain(0x5A);  // each frame overwrites the same picture
    for (int32_t scale : scales) {
        decodeTestFrame(data.data(), data.size(), 2, WIDTH, 16, scale, fast.view());
        plain_mdec::decodeFrame(data.data(), data.size(), 2, WIDTH, 16, scale, plain.view());
        for (int row = 0; row < 16; ++row)
            for (int x = 0; x < 32; ++x)
                ASSERT_EQ(fast.y(x, row), plain.y(x, row)) << "scale " << scale << ": luma (" << x << ", " << row << ")";
        ASSERT_TRUE(fast.luma == plain.luma && fast.chroma == plain.chroma) << "scale " << scale;
    }
}

TEST(MdecDifferential, HighContrastBlockSaturatesSmoothly) {
    // A version-2 frame at scale 1 whose first luma block carries run 6
    // level 100, then run 3 level 511: its coefficients pass what 32-bit
    // products hold. Row 0 as exact arithmetic gives it (ffmpeg agrees, in
    // its own rounding), not rows of 0 and 255.
    FrameWriter w{2};
    w.block(0, "");
    w.block(0, "");
    w.block(0, escape(6, 100) + escape(3, 511));
    w.fill(16, 16);
    std::vector<uint8_t> data = packBits(w.bits);
    TestPlanes planes(0);
    decodeTestFrame(data.data(), data.size(), 2, 16, 16, 1, planes.view());
    const uint8_t row0[8] = {255, 255, 255, 123, 9, 0, 0, 0};
    for (int x = 0; x < 8; ++x) EXPECT_EQ(planes.y(x, 0), row0[x]) << x;
    TestPlanes plain(0);
    plain_mdec::decodeFrame(data.data(), data.size(), 2, 16, 16, 1, plain.view());
    EXPECT_TRUE(planes.luma == plain.luma);
}

}  // namespace
