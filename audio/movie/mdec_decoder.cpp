#include "audio/movie/mdec_decoder.h"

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
    uint8_t codeBits;  // bits after the first 1, plus one; 0: no code here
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
                entries[zeros][value << pad | tail] = {code.run, code.level, uint8_t(length + 1)};
            }
        }
    }
};

const AcTables& acTables() {
    static const AcTables tables;
    return tables;
}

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

bool peekBit(const MdecBitReader* r, size_t pos) {
    if (pos >= r->sizeBits) return false;
    uint32_t word = uint32_t(r->data[pos / 16 * 2]) | uint32_t(r->data[pos / 16 * 2 + 1]) << 8;
    return (word >> (15 - pos % 16)) & 1;
}

uint32_t readBit(MdecBitReader* r) {
    if (r->pos >= r->sizeBits) {
        r->overrun = true;
        return 0;
    }
    return peekBit(r, r->pos++);
}

int32_t sampleOf(int32_t v) {
    int64_t s = ((int64_t(v) + 512) >> 10) + 128;
    return s < 0 ? 0 : s > 255 ? 255 : int32_t(s);
}

// Reads a DC size code: the luma table when luma, else the chroma one. -1 when
// the run of ones would need a size no DC can have.
int32_t readDcSize(MdecBitReader* r, bool luma) {
    uint32_t first = readBit(r);
    uint32_t second = readBit(r);
    if (luma) {
        if (!first) return second ? 2 : 1;                   // 00, 01
        if (!second) return readBit(r) ? 3 : 0;              // 101, 100
    } else {
        if (!first) return second ? 1 : 0;                   // 00, 01
        if (!second) return 2;                               // 10
    }
    int32_t ones = 2;  // 11 so far
    while (readBit(r)) {
        if (++ones > 24 || r->overrun) return -1;
    }
    return luma ? ones + 2 : ones + 1;
}

void writeMacroblock(const int32_t blocks[6][64], int32_t column, int32_t row, const MoviePlanes& planes) {
    for (int32_t k = 0; k < 4; ++k) {
        int32_t top = row * 16 + (k >> 1) * 8;
        int32_t left = column * 16 + (k & 1) * 8;
        for (int32_t j = 0; j < 8; ++j) {
            uint8_t* out = planes.luma + (top + j) * MOVIE_PLANE_WIDTH + left;
            for (int32_t i = 0; i < 8; ++i) out[i] = uint8_t(sampleOf(blocks[2 + k][j * 8 + i]));
        }
    }
    for (int32_t j = 0; j < 8; ++j) {
        uint8_t* out = planes.chroma + (row * 8 + j) * MOVIE_PLANE_WIDTH + column * 16;
        for (int32_t i = 0; i < 8; ++i) {
            out[2 * i] = uint8_t(sampleOf(blocks[1][j * 8 + i]));
            out[2 * i + 1] = uint8_t(sampleOf(blocks[0][j * 8 + i]));
        }
    }
}

// One 1-D AAN pass over 8 elements spaced by stride. 64-bit intermediates
// keep damaged input free of overflow; sound input never comes near it.
void idct1d(int32_t* x, int32_t stride) {
    int64_t x0 = x[0], x1 = x[stride], x2 = x[2 * stride], x3 = x[3 * stride];
    int64_t x4 = x[4 * stride], x5 = x[5 * stride], x6 = x[6 * stride], x7 = x[7 * stride];
    int64_t t10 = x0 + x4, t11 = x0 - x4, t13 = x2 + x6;
    int64_t t12 = (((x2 - x6) * 5793) >> 12) - t13;
    int64_t e0 = t10 + t13, e3 = t10 - t13, e1 = t11 + t12, e2 = t11 - t12;
    int64_t z13 = x5 + x3, z10 = x5 - x3, z11 = x1 + x7, z12 = x1 - x7;
    int64_t o7 = z11 + z13;
    int64_t z5 = (z10 + z12) * 7568;
    int64_t o6 = ((-z10 * 10703 + z5) >> 12) - o7;
    int64_t o5 = (((z11 - z13) * 5793) >> 12) - o6;
    int64_t o4 = ((z12 * 4433 - z5) >> 12) + o5;
    x[0] = int32_t(e0 + o7);
    x[7 * stride] = int32_t(e0 - o7);
    x[stride] = int32_t(e1 + o6);
    x[6 * stride] = int32_t(e1 - o6);
    x[2 * stride] = int32_t(e2 + o5);
    x[5 * stride] = int32_t(e2 - o5);
    x[4 * stride] = int32_t(e3 + o4);
    x[3 * stride] = int32_t(e3 - o4);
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
    *reader = {data, size / 2 * 16, 0, false};
}

uint32_t readMdecBits(MdecBitReader* reader, int32_t count) {
    uint32_t value = 0;
    for (int32_t i = 0; i < count; ++i) value = value << 1 | readBit(reader);
    return value;
}

int32_t readDcDifferential(MdecBitReader* reader, int32_t size) {
    uint32_t first = readBit(reader);
    uint32_t v = readMdecBits(reader, size - 1);
    if (first) return int32_t((1u << (size - 1)) + v);
    return int32_t(v - (1u << size) + 1);
}

bool readAcCode(MdecBitReader* reader, int32_t* run, int32_t* level) {
    if (readBit(reader)) {
        if (!readBit(reader)) return false;  // end of block
        *run = 0;
        *level = readBit(reader) ? -1 : 1;
        return true;
    }
    int32_t zeros = 1;
    while (!readBit(reader)) {
        if (++zeros > MAX_ZEROS || reader->overrun) {
            *run = -1;
            return false;
        }
    }
    if (zeros == ESCAPE_ZEROS) {
        uint32_t bits = readMdecBits(reader, 16);
        *run = int32_t(bits >> 10);
        *level = int32_t(bits << 22) >> 22;
        return true;
    }
    const AcTables& tables = acTables();
    int32_t width = tables.suffixBits[zeros];
    uint32_t index = 0;
    for (int32_t i = 0; i < width; ++i) index = index << 1 | uint32_t(peekBit(reader, reader->pos + size_t(i)));
    const AcEntry& entry = tables.entries[zeros][index];
    if (entry.codeBits == 0) {  // no such code
        *run = -1;
        return false;
    }
    readMdecBits(reader, entry.codeBits - 1);
    *run = entry.run;
    *level = readBit(reader) ? -int32_t(entry.level) : int32_t(entry.level);
    return true;
}

void inverseDct8x8(int32_t block[64], int32_t columnMask) {
    if (columnMask == -1) {
        for (int32_t i = 1; i < 64; ++i) block[i] = block[0];
        return;
    }
    for (int32_t i = 0; i < 8; ++i) {
        if (columnMask & (1 << i)) {
            idct1d(block + i, 8);
        } else if (block[i] != 0) {
            for (int32_t j = 1; j < 8; ++j) block[j * 8 + i] = block[i];
            columnMask |= 1 << i;
        }
    }
    if (columnMask == 1) {
        for (int32_t j = 0; j < 8; ++j)
            for (int32_t i = 1; i < 8; ++i) block[j * 8 + i] = block[j * 8];
        return;
    }
    for (int32_t j = 0; j < 8; ++j) idct1d(block + j * 8, 1);
}

void decodeMdecFrame(const uint8_t* data, size_t size, int32_t version, int32_t width, int32_t height,
                     int32_t quantScale, const MoviePlanes& planes) {
    MdecBitReader reader;
    initMdecBitReader(&reader, data, size);
    const uint32_t* dequant = mdecDequant();
    uint32_t predictor[3] = {0, 0, 0};  // Cr, Cb, luma; wrapping like the 32-bit registers they model
    int32_t blocks[6][64];
    const int32_t columns = width / 16, rows = height / 16;
    for (int32_t c = 0; c < columns; ++c) {
        for (int32_t r = 0; r < rows; ++r) {
            std::memset(blocks, 0, sizeof blocks);
            for (int32_t k = 0; k < 6; ++k) {
                int32_t* block = blocks[k];
                uint32_t dc;
                if (version == 2) {
                    dc = uint32_t(int32_t(readMdecBits(&reader, 10) << 22) >> 22);
                } else {
                    int32_t dcSize = readDcSize(&reader, k >= 2);
                    if (dcSize < 0) return;
                    int32_t diff = dcSize ? readDcDifferential(&reader, dcSize) : 0;
                    uint32_t& p = predictor[k < 2 ? k : 2];
                    p += uint32_t(diff) * 4;
                    dc = p;
                }
                block[0] = int32_t(dc << 17) >> 9;
                int32_t p = 0, mask = 0, run = 0, level = 0;
                while (readAcCode(&reader, &run, &level)) {
                    p += run + 1;
                    if (p > 63) return;
                    int32_t n = mdecZigzag[p];
                    // 64-bit: large levels at high scales would wrap in 32 bits and flip the sample.
                    block[n] = int32_t((int64_t(level) * dequant[p] * quantScale + 2048) >> 12);
                    if (n >= 8) mask |= 1 << (n & 7);
                }
                if (run < 0 || reader.overrun) return;
                if (p == 0) mask = -1;
                inverseDct8x8(block, mask);
            }
            if (c < MOVIE_PLANE_WIDTH / 16 && r < MOVIE_PLANE_HEIGHT / 16) writeMacroblock(blocks, c, r, planes);
        }
    }
}

}  // namespace vesk
