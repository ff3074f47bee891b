#include "audio/movie/mdec_decoder.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

namespace vesk {

namespace {

// Run/level codes of the MPEG-1 dct_coeff_next table, without their sign bit
// (and without "1s" for run 0 level 1, the end of block "10" and the escape).
struct AcCode {
    const char* bits;
    uint8_t run;
    uint8_t level;
};

constexpr AcCode AC_CODES[] = {
    {"011", 1, 1},           {"0100", 0, 2},          {"0101", 2, 1},
    {"00101", 0, 3},         {"00111", 3, 1},         {"00110", 4, 1},
    {"000110", 1, 2},        {"000111", 5, 1},        {"000101", 6, 1},
    {"000100", 7, 1},        {"0000110", 0, 4},       {"0000100", 2, 2},
    {"0000111", 8, 1},       {"0000101", 9, 1},       {"00100110", 0, 5},
    {"00100001", 0, 6},      {"00100101", 1, 3},      {"00100100", 3, 2},
    {"00100111", 10, 1},     {"00100011", 11, 1},     {"00100010", 12, 1},
    {"00100000", 13, 1},     {"0000001010", 0, 7},    {"0000001100", 1, 4},
    {"0000001011", 2, 3},    {"0000001111", 4, 2},    {"0000001001", 5, 2},
    {"0000001110", 14, 1},   {"0000001101", 15, 1},   {"0000001000", 16, 1},
    {"000000011101", 0, 8},  {"000000011000", 0, 9},  {"000000010011", 0, 10},
    {"000000010000", 0, 11}, {"000000011011", 1, 5},  {"000000010100", 2, 4},
    {"000000011100", 3, 3},  {"000000010010", 4, 3},  {"000000011110", 6, 2},
    {"000000010101", 7, 2},  {"000000010001", 8, 2},  {"000000011111", 17, 1},
    {"000000011010", 18, 1}, {"000000011001", 19, 1}, {"000000010111", 20, 1},
    {"000000010110", 21, 1},
    {"0000000011010", 0, 12},  {"0000000011001", 0, 13},  {"0000000011000", 0, 14},
    {"0000000010111", 0, 15},  {"0000000010110", 1, 6},   {"0000000010101", 1, 7},
    {"0000000010100", 2, 5},   {"0000000010011", 3, 4},   {"0000000010010", 5, 3},
    {"0000000010001", 9, 2},   {"0000000010000", 10, 2},  {"0000000011111", 22, 1},
    {"0000000011110", 23, 1},  {"0000000011101", 24, 1},  {"0000000011100", 25, 1},
    {"0000000011011", 26, 1},
    {"00000000011111", 0, 16}, {"00000000011110", 0, 17}, {"00000000011101", 0, 18},
    {"00000000011100", 0, 19}, {"00000000011011", 0, 20}, {"00000000011010", 0, 21},
    {"00000000011001", 0, 22}, {"00000000011000", 0, 23}, {"00000000010111", 0, 24},
    {"00000000010110", 0, 25}, {"00000000010101", 0, 26}, {"00000000010100", 0, 27},
    {"00000000010011", 0, 28}, {"00000000010010", 0, 29}, {"00000000010001", 0, 30},
    {"00000000010000", 0, 31},
    {"000000000011000", 0, 32}, {"000000000010111", 0, 33}, {"000000000010110", 0, 34},
    {"000000000010101", 0, 35}, {"000000000010100", 0, 36}, {"000000000010011", 0, 37},
    {"000000000010010", 0, 38}, {"000000000010001", 0, 39}, {"000000000010000", 0, 40},
    {"000000000011111", 1, 8},  {"000000000011110", 1, 9},  {"000000000011101", 1, 10},
    {"000000000011100", 1, 11}, {"000000000011011", 1, 12}, {"000000000011010", 1, 13},
    {"000000000011001", 1, 14},
    {"0000000000010011", 1, 15}, {"0000000000010010", 1, 16}, {"0000000000010001", 1, 17},
    {"0000000000010000", 1, 18}, {"0000000000010100", 6, 3},  {"0000000000011010", 11, 2},
    {"0000000000011001", 12, 2}, {"0000000000011000", 13, 2}, {"0000000000010111", 14, 2},
    {"0000000000010110", 15, 2}, {"0000000000010101", 16, 2}, {"0000000000011111", 27, 1},
    {"0000000000011110", 28, 1}, {"0000000000011101", 29, 1}, {"0000000000011100", 30, 1},
    {"0000000000011011", 31, 1},
};

constexpr int32_t MAX_ZEROS = 11;
constexpr int32_t ESCAPE_ZEROS = 5;

// For each count of leading zeros, the codes indexed by the bits after the
// first 1, padded to that group's longest suffix.
struct AcEntry {
    uint8_t run;
    uint8_t level;
    uint8_t length;  // of the whole code with its zeros and sign; 0: no code here
};

struct AcTables {
    int32_t suffixBits[MAX_ZEROS + 1] = {};
    AcEntry entries[MAX_ZEROS + 1][32] = {};

    AcTables() {
        for (const AcCode& code : AC_CODES) {
            int32_t zeros = int32_t(std::strchr(code.bits, '1') - code.bits);
            int32_t length = int32_t(std::strlen(code.bits)) - zeros - 1;
            if (length > suffixBits[zeros]) suffixBits[zeros] = length;
        }
        for (const AcCode& code : AC_CODES) {
            int32_t zeros = int32_t(std::strchr(code.bits, '1') - code.bits);
            const char* suffix = code.bits + zeros + 1;
            int32_t length = int32_t(std::strlen(suffix));
            uint32_t value = 0;
            for (int32_t i = 0; i < length; ++i) value = value << 1 | uint32_t(suffix[i] - '0');
            int32_t pad = suffixBits[zeros] - length;
            for (uint32_t tail = 0; tail < (1u << pad); ++tail) {
                entries[zeros][value << pad | tail] = {code.run, code.level, uint8_t(zeros + 1 + length + 1)};
            }
        }
    }
};

const AcTables AC_TABLES;

// The codes of at most 12 bits with their sign (the end of block among
// them), and the escape's 6-bit prefix, resolved from the next 12 bits in one
// look-up: nearly every code in a frame.
constexpr int32_t SHORT_CODE_BITS = 12;
constexpr uint8_t ESCAPE_RUN = 255;

struct ShortAcCode {
    int8_t level;    // signed; 0 for the end of block and the escape
    uint8_t run;     // ESCAPE_RUN for the escape's prefix
    uint8_t length;  // 0: longer code, or none
};

struct ShortAcTable {
    ShortAcCode entries[1 << SHORT_CODE_BITS] = {};

    void put(uint32_t bits, int32_t length, uint8_t run, int8_t level) {
        for (uint32_t tail = 0; tail < (1u << (SHORT_CODE_BITS - length)); ++tail)
            entries[bits << (SHORT_CODE_BITS - length) | tail] = {level, run, uint8_t(length)};
    }

    ShortAcTable() {
        put(0b10, 2, 0, 0);
        put(0b110, 3, 0, 1);
        put(0b111, 3, 0, -1);
        put(0b000001, 6, ESCAPE_RUN, 0);
        for (const AcCode& code : AC_CODES) {
            int32_t length = int32_t(std::strlen(code.bits));
            if (length + 1 > SHORT_CODE_BITS) continue;
            uint32_t value = 0;
            for (int32_t i = 0; i < length; ++i) value = value << 1 | uint32_t(code.bits[i] - '0');
            put(value << 1, length + 1, code.run, int8_t(code.level));
            put(value << 1 | 1, length + 1, code.run, int8_t(-int32_t(code.level)));
        }
    }
};

const ShortAcTable SHORT_AC_CODES;

constexpr uint8_t MDEC_QUANT_MATRIX[64] = {
    2,  16, 19, 22, 26, 27, 29, 34,  //
    16, 16, 22, 24, 27, 29, 34, 37,  //
    19, 22, 26, 27, 29, 34, 34, 38,  //
    22, 22, 26, 27, 29, 34, 37, 40,  //
    22, 26, 27, 29, 32, 35, 40, 48,  //
    26, 27, 29, 32, 35, 40, 48, 58,  //
    26, 27, 29, 34, 38, 46, 56, 69,  //
    27, 29, 35, 38, 46, 56, 69, 83,
};

struct DequantTable {
    uint32_t values[64];
    DequantTable() {
        const double pi = std::acos(-1.0);
        auto a = [pi](int k) { return k == 0 ? 1.0 : std::sqrt(2.0) * std::cos(k * pi / 16); };
        for (int p = 0; p < 64; ++p) {
            int n = mdecZigzag[p];
            int r = n / 8, c = n % 8;
            uint32_t s = uint32_t(std::lround(65536.0 * a(r) * a(c)));
            if ((r == 1 && c == 5) || (r == 5 && c == 1)) s = 71421;
            values[p] = MDEC_QUANT_MATRIX[n] * s;
        }
    }
};

[[gnu::always_inline]] inline void refill(MdecBitReader* r) {
    const size_t words = r->sizeBits / 16;
    while (r->cacheBits <= 48) {
        uint64_t word = 0;
        if (r->nextWord < words) word = uint64_t(r->data[2 * r->nextWord]) | uint64_t(r->data[2 * r->nextWord + 1]) << 8;
        r->cache |= word << (48 - r->cacheBits);
        r->cacheBits += 16;
        ++r->nextWord;
    }
}

// The next 32 bits, not consumed.
inline uint32_t peek32(MdecBitReader* r) {
    if (r->cacheBits < 32) refill(r);
    return uint32_t(r->cache >> 32);
}

// n <= 32, after a peek. pos and overrun follow from the words loaded and
// the bits left (see syncPosition), so the hot path keeps only the cache.
inline void skipBits(MdecBitReader* r, int32_t n) {
    r->cache <<= n;
    r->cacheBits -= n;
}

inline size_t consumedBits(const MdecBitReader* r) { return r->nextWord * 16 - size_t(r->cacheBits); }

inline void syncPosition(MdecBitReader* r) {
    r->pos = consumedBits(r);
    if (r->pos > r->sizeBits) r->overrun = true;
}

// 1 <= n <= 32.
inline uint32_t takeBits(MdecBitReader* r, int32_t n) {
    uint32_t v = peek32(r) >> (32 - n);
    skipBits(r, n);
    return v;
}

inline int32_t dcDifferential(MdecBitReader* r, int32_t size) {
    uint32_t bits = takeBits(r, size);
    uint32_t v = bits & ((1u << (size - 1)) - 1);
    if (bits >> (size - 1)) return int32_t((1u << (size - 1)) + v);
    return int32_t(v - (1u << size) + 1);
}

inline bool acCode(MdecBitReader* r, int32_t* run, int32_t* level) {
    uint32_t v = peek32(r);
    const ShortAcCode& quick = SHORT_AC_CODES.entries[v >> (32 - SHORT_CODE_BITS)];
    if (quick.length) {
        if (quick.level != 0) {
            skipBits(r, quick.length);
            *run = quick.run;
            *level = quick.level;
            return true;
        }
        if (quick.run != ESCAPE_RUN) {  // 10: end of block
            skipBits(r, 2);
            return false;
        }
        uint32_t bits = (v >> (32 - 22)) & 0xFFFF;
        skipBits(r, 22);
        *run = int32_t(bits >> 10);
        *level = int32_t(bits << 22) >> 22;
        return true;
    }
    const int32_t zeros = std::countl_zero(v);
    if (zeros > MAX_ZEROS) {
        skipBits(r, MAX_ZEROS + 1);
        *run = -1;
        return false;
    }
    if (zeros == ESCAPE_ZEROS) {
        uint32_t bits = (v >> (32 - 22)) & 0xFFFF;
        skipBits(r, 22);
        *run = int32_t(bits >> 10);
        *level = int32_t(bits << 22) >> 22;
        return true;
    }
    const AcEntry& entry = AC_TABLES.entries[zeros][(v << (zeros + 1)) >> (32 - AC_TABLES.suffixBits[zeros])];
    if (entry.length == 0) {  // no such code
        *run = -1;
        return false;
    }
    *run = entry.run;
    *level = (v >> (32 - entry.length)) & 1 ? -int32_t(entry.level) : int32_t(entry.level);
    skipBits(r, entry.length);
    return true;
}

// Reads a DC size code: the luma table when luma, else the chroma one. -1 when
// the run of ones would need a size no DC can have.
int32_t readDcSize(MdecBitReader* r, bool luma) {
    const uint32_t v = peek32(r);
    const int32_t ones = std::countl_one(v);
    if (ones == 0) {  // 00, 01
        skipBits(r, 2);
        return luma ? ((v >> 30) & 1 ? 2 : 1) : ((v >> 30) & 1 ? 1 : 0);
    }
    if (ones == 1) {
        if (!luma) {  // 10
            skipBits(r, 2);
            return 2;
        }
        skipBits(r, 3);  // 100, 101
        return (v >> 29) & 1 ? 3 : 0;
    }
    if (ones > 24) {
        skipBits(r, 25);
        return -1;
    }
    skipBits(r, ones + 1);
    return luma ? ones + 2 : ones + 1;
}

inline uint8_t sampleOf(int32_t v) {
    // (v + 512) >> 10 without overflow: v = 1024q + r.
    int32_t s = (v >> 10) + (((v & 1023) + 512) >> 10) + 128;
    return uint8_t(s < 0 ? 0 : s > 255 ? 255 : s);
}

inline uint32_t asr12(uint32_t v) { return uint32_t(int32_t(v) >> 12); }

// One 1-D AAN pass over eight vectors of eight lanes: element k of lane l is
// in[k * 8 + l], and so in out. Unsigned arithmetic is the 32-bit two's
// complement arithmetic of the transform, wrapping included.
void idctPass(const int32_t* __restrict in, int32_t* __restrict out) {
    for (int32_t l = 0; l < 8; ++l) {
        uint32_t x0 = uint32_t(in[l]), x1 = uint32_t(in[8 + l]), x2 = uint32_t(in[16 + l]), x3 = uint32_t(in[24 + l]);
        uint32_t x4 = uint32_t(in[32 + l]), x5 = uint32_t(in[40 + l]), x6 = uint32_t(in[48 + l]), x7 = uint32_t(in[56 + l]);
        uint32_t t10 = x0 + x4, t11 = x0 - x4, t13 = x2 + x6;
        uint32_t t12 = asr12((x2 - x6) * 5793u) - t13;
        uint32_t e0 = t10 + t13, e3 = t10 - t13, e1 = t11 + t12, e2 = t11 - t12;
        uint32_t z13 = x5 + x3, z10 = x5 - x3, z11 = x1 + x7, z12 = x1 - x7;
        uint32_t o7 = z11 + z13;
        uint32_t z5 = (z10 + z12) * 7568u;
        uint32_t o6 = asr12(z5 - z10 * 10703u) - o7;
        uint32_t o5 = asr12((z11 - z13) * 5793u) - o6;
        uint32_t o4 = asr12(z12 * 4433u - z5) + o5;
        out[l] = int32_t(e0 + o7);
        out[56 + l] = int32_t(e0 - o7);
        out[8 + l] = int32_t(e1 + o6);
        out[48 + l] = int32_t(e1 - o6);
        out[16 + l] = int32_t(e2 + o5);
        out[40 + l] = int32_t(e2 - o5);
        out[32 + l] = int32_t(e3 + o4);
        out[24 + l] = int32_t(e3 - o4);
    }
}

// The pass over one row of eight contiguous elements.
inline void idctRow(const int32_t* in, int32_t* out) {
    uint32_t x0 = uint32_t(in[0]), x1 = uint32_t(in[1]), x2 = uint32_t(in[2]), x3 = uint32_t(in[3]);
    uint32_t x4 = uint32_t(in[4]), x5 = uint32_t(in[5]), x6 = uint32_t(in[6]), x7 = uint32_t(in[7]);
    uint32_t t10 = x0 + x4, t11 = x0 - x4, t13 = x2 + x6;
    uint32_t t12 = asr12((x2 - x6) * 5793u) - t13;
    uint32_t e0 = t10 + t13, e3 = t10 - t13, e1 = t11 + t12, e2 = t11 - t12;
    uint32_t z13 = x5 + x3, z10 = x5 - x3, z11 = x1 + x7, z12 = x1 - x7;
    uint32_t o7 = z11 + z13;
    uint32_t z5 = (z10 + z12) * 7568u;
    uint32_t o6 = asr12(z5 - z10 * 10703u) - o7;
    uint32_t o5 = asr12((z11 - z13) * 5793u) - o6;
    uint32_t o4 = asr12(z12 * 4433u - z5) + o5;
    out[0] = int32_t(e0 + o7);
    out[7] = int32_t(e0 - o7);
    out[1] = int32_t(e1 + o6);
    out[6] = int32_t(e1 - o6);
    out[2] = int32_t(e2 + o5);
    out[5] = int32_t(e2 - o5);
    out[4] = int32_t(e3 + o4);
    out[3] = int32_t(e3 - o4);
}

// The same pass when elements 4..7 of every lane are zero, as they are in
// most blocks' columns: the terms they feed drop out.
void idctPassTop4(const int32_t* __restrict in, int32_t* __restrict out) {
    for (int32_t l = 0; l < 8; ++l) {
        uint32_t x0 = uint32_t(in[l]), x1 = uint32_t(in[8 + l]), x2 = uint32_t(in[16 + l]), x3 = uint32_t(in[24 + l]);
        uint32_t t12 = asr12(x2 * 5793u) - x2;
        uint32_t e0 = x0 + x2, e3 = x0 - x2, e1 = x0 + t12, e2 = x0 - t12;
        uint32_t z10 = 0u - x3;
        uint32_t o7 = x1 + x3;
        uint32_t z5 = (z10 + x1) * 7568u;
        uint32_t o6 = asr12(z5 - z10 * 10703u) - o7;
        uint32_t o5 = asr12((x1 - x3) * 5793u) - o6;
        uint32_t o4 = asr12(x1 * 4433u - z5) + o5;
        out[l] = int32_t(e0 + o7);
        out[56 + l] = int32_t(e0 - o7);
        out[8 + l] = int32_t(e1 + o6);
        out[48 + l] = int32_t(e1 - o6);
        out[16 + l] = int32_t(e2 + o5);
        out[40 + l] = int32_t(e2 - o5);
        out[32 + l] = int32_t(e3 + o4);
        out[24 + l] = int32_t(e3 - o4);
    }
}

// The first pass, over all eight columns at once; rows: how many leading
// coefficient rows may be non-zero.
inline void columnPass(const int32_t* block, int32_t rows, int32_t* __restrict columns) {
    if (rows <= 1) {
        for (int32_t r = 0; r < 8; ++r) std::memcpy(columns + r * 8, block, 8 * sizeof(int32_t));
    } else if (rows <= 4) {
        idctPassTop4(block, columns);
    } else {
        idctPass(block, columns);
    }
}

// One row of the second pass, straight into its eight samples.
inline void rowSamples(const int32_t* row, uint8_t* samples) {
    int32_t y[8];
    idctRow(row, y);
    for (int32_t c = 0; c < 8; ++c) samples[c] = sampleOf(y[c]);
}

// One block's samples, row by row, from its coefficients. rows: how many
// leading coefficient rows may be non-zero.
void blockSamples(const int32_t* block, bool dcOnly, int32_t rows, uint8_t* samples) {
    if (dcOnly) {
        std::memset(samples, sampleOf(block[0]), 64);
        return;
    }
    if (rows <= 1) {
        // Row 0 alone: the column pass leaves every row equal to it.
        rowSamples(block, samples);
        for (int32_t r = 1; r < 8; ++r) std::memcpy(samples + r * 8, samples, 8);
        return;
    }
    alignas(32) int32_t columns[64];
    columnPass(block, rows, columns);
    for (int32_t r = 0; r < 8; ++r) rowSamples(columns + r * 8, samples + r * 8);
}

void writeMacroblock(const uint8_t samples[6][64], int32_t column, int32_t row, const MoviePlanes& planes) {
    for (int32_t k = 0; k < 4; ++k) {
        int32_t top = row * 16 + (k >> 1) * 8;
        int32_t left = column * 16 + (k & 1) * 8;
        for (int32_t j = 0; j < 8; ++j) std::memcpy(planes.luma + (top + j) * MOVIE_PLANE_WIDTH + left, samples[2 + k] + j * 8, 8);
    }
    for (int32_t j = 0; j < 8; ++j) {
        uint8_t* out = planes.chroma + (row * 8 + j) * MOVIE_PLANE_WIDTH + column * 16;
        for (int32_t i = 0; i < 8; ++i) {
            out[2 * i] = samples[1][j * 8 + i];
            out[2 * i + 1] = samples[0][j * 8 + i];
        }
    }
}

}  // namespace

const uint8_t mdecZigzag[64] = {
    0,  1,  8,  16, 9,  2,  3,  10, 17, 24, 32, 25, 18, 11, 4,  5,
    12, 19, 26, 33, 40, 48, 41, 34, 27, 20, 13, 6,  7,  14, 21, 28,
    35, 42, 49, 56, 57, 50, 43, 36, 29, 22, 15, 23, 30, 37, 44, 51,
    58, 59, 52, 45, 38, 31, 39, 46, 53, 60, 61, 54, 47, 55, 62, 63,
};

const uint32_t* mdecDequant() {
    static const DequantTable table;
    return table.values;
}

void initMdecBitReader(MdecBitReader* reader, const uint8_t* data, size_t size) {
    *reader = {data, size / 2 * 16, 0, false, 0, 0, 0};
}

uint32_t readMdecBits(MdecBitReader* reader, int32_t count) {
    uint32_t value = 0;
    while (count > 0) {
        int32_t n = count < 16 ? count : 16;
        value = value << n | takeBits(reader, n);
        count -= n;
    }
    syncPosition(reader);
    return value;
}

int32_t readDcDifferential(MdecBitReader* reader, int32_t size) {
    int32_t value = dcDifferential(reader, size);
    syncPosition(reader);
    return value;
}

bool readAcCode(MdecBitReader* reader, int32_t* run, int32_t* level) {
    bool more = acCode(reader, run, level);
    syncPosition(reader);
    return more;
}

void inverseDct8x8(int32_t block[64], int32_t columnMask) {
    if (columnMask == -1) {
        for (int32_t i = 1; i < 64; ++i) block[i] = block[0];
        return;
    }
    // The decoder's own passes: the rows below the last non-zero one (the
    // mask tells only the columns) are left out of the first.
    int32_t rows = 1;
    if (columnMask != 0) {
        for (int32_t i = 8; i < 64; ++i)
            if (block[i] != 0) rows = i / 8 + 1;
    }
    alignas(32) int32_t columns[64];
    columnPass(block, rows, columns);
    for (int32_t r = 0; r < 8; ++r) idctRow(columns + r * 8, block + r * 8);
}

void decodeMdecFrame(const uint8_t* data, size_t size, int32_t version, int32_t width, int32_t height,
                     int32_t quantScale, const MoviePlanes& planes) {
    MdecBitReader reader;
    initMdecBitReader(&reader, data, size);
    // 64-bit: large levels at high scales would wrap in 32 bits and flip the sample.
    int64_t scaled[64];
    const uint32_t* dequant = mdecDequant();
    for (int32_t p = 0; p < 64; ++p) scaled[p] = int64_t(dequant[p]) * quantScale;
    uint32_t predictor[3] = {0, 0, 0};  // Cr, Cb, luma; wrapping like the 32-bit registers they model
    alignas(32) int32_t block[64];
    alignas(16) uint8_t samples[6][64];
    const int32_t columns = width / 16, rows = height / 16;
    for (int32_t c = 0; c < columns; ++c) {
        for (int32_t r = 0; r < rows; ++r) {
            for (int32_t k = 0; k < 6; ++k) {
                std::memset(block, 0, sizeof block);
                uint32_t dc;
                if (version == 2) {
                    dc = uint32_t(int32_t(takeBits(&reader, 10) << 22) >> 22);
                } else {
                    int32_t dcSize = readDcSize(&reader, k >= 2);
                    if (dcSize < 0) return;
                    int32_t diff = dcSize ? dcDifferential(&reader, dcSize) : 0;
                    uint32_t& p = predictor[k < 2 ? k : 2];
                    p += uint32_t(diff) * 4;
                    dc = p;
                }
                block[0] = int32_t(dc << 17) >> 9;
                int32_t p = 0, run = 0, level = 0, lastRow = 0;
                while (acCode(&reader, &run, &level)) {
                    p += run + 1;
                    if (p > 63) return;
                    const int32_t n = mdecZigzag[p];
                    block[n] = int32_t((level * scaled[p] + 2048) >> 12);
                    lastRow = std::max(lastRow, n >> 3);
                }
                if (run < 0 || consumedBits(&reader) > reader.sizeBits) return;
                blockSamples(block, p == 0, lastRow + 1, samples[k]);
            }
            if (c < MOVIE_PLANE_WIDTH / 16 && r < MOVIE_PLANE_HEIGHT / 16) writeMacroblock(samples, c, r, planes);
        }
    }
}

}  // namespace vesk
