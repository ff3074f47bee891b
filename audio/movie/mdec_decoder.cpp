#include "audio/movie/mdec_decoder.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include <emmintrin.h>

// gcc at -O2, the Windows build's setting, leaves short loops of fixed count
// rolled, and the vectors they touch on the stack: unrolled, they stay in
// registers.
#define VESK_UNROLL _Pragma("GCC unroll 8")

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

// Every code resolved by at most two look-ups and no branch: codes whose
// first 7 bits are not all zero (at most 12 bits with the sign; the end of
// block and the escape's 6-bit prefix among them) by the next 12 bits, the
// longer ones (at most 17 bits) by the 10 bits after those 7 zeros. A packed
// entry: length, then run + 1 (0: end of block or no such code;
// ESCAPE_RUN: the escape), then the signed level.
constexpr int32_t SHORT_CODE_BITS = 12;
constexpr int32_t LONG_CODE_ZEROS = 7;
constexpr int32_t LONG_CODE_BITS = 10;
constexpr uint32_t ESCAPE_RUN = 255;
constexpr int32_t ESCAPE_BITS = 22;

struct AcCodeTables {
    uint32_t shortCodes[1 << SHORT_CODE_BITS] = {};
    uint32_t longCodes[1 << LONG_CODE_BITS] = {};

    static uint32_t entry(int32_t length, uint32_t runPlus1, int32_t level) {
        return uint32_t(length) | runPlus1 << 8 | uint32_t(uint16_t(int16_t(level))) << 16;
    }

    // bits: the whole code, length bits long, with its sign.
    void put(uint32_t bits, int32_t length, uint32_t value) {
        if (length <= SHORT_CODE_BITS) {
            for (uint32_t tail = 0; tail < (1u << (SHORT_CODE_BITS - length)); ++tail)
                shortCodes[bits << (SHORT_CODE_BITS - length) | tail] = value;
            return;
        }
        const int32_t rest = length - LONG_CODE_ZEROS;
        for (uint32_t tail = 0; tail < (1u << (LONG_CODE_BITS - rest)); ++tail)
            longCodes[bits << (LONG_CODE_BITS - rest) | tail] = value;
    }

    AcCodeTables() {
        put(0b10, 2, entry(2, 0, 0));
        put(0b110, 3, entry(3, 1, 1));
        put(0b111, 3, entry(3, 1, -1));
        put(0b000001, 6, entry(ESCAPE_BITS, ESCAPE_RUN, 0));
        for (const AcCode& code : AC_CODES) {
            const int32_t length = int32_t(std::strlen(code.bits)) + 1;
            uint32_t value = 0;
            for (const char* b = code.bits; *b; ++b) value = value << 1 | uint32_t(*b - '0');
            put(value << 1, length, entry(length, code.run + 1u, code.level));
            put(value << 1 | 1, length, entry(length, code.run + 1u, -int32_t(code.level)));
        }
    }
};

const AcCodeTables AC_CODE_TABLES;

struct AcStep {
    int32_t runPlus1;  // 0: end of block, or no such code when length is 0
    int32_t level;
    int32_t length;
};

// The code at the top of v, the next 32 bits. Both look-ups are made and
// the right one, like the escape, selected by mask: long codes and escapes
// are too frequent in dense streams for a branch.
[[gnu::always_inline]] inline AcStep acStep(uint32_t v) {
    const uint32_t longCode =
        AC_CODE_TABLES.longCodes[(v >> (32 - LONG_CODE_ZEROS - LONG_CODE_BITS)) & ((1u << LONG_CODE_BITS) - 1)];
    const uint32_t shortCode = AC_CODE_TABLES.shortCodes[v >> (32 - SHORT_CODE_BITS)];
    const uint32_t isLong = 0u - uint32_t(v < (1u << (32 - LONG_CODE_ZEROS)));
    const uint32_t e = (longCode & isLong) | (shortCode & ~isLong);
    int32_t runPlus1 = int32_t((e >> 8) & 0xFF), level = int32_t(e) >> 16;
    // The escape: a 6-bit run and a 10-bit level follow the prefix.
    const int32_t escape = -int32_t(runPlus1 == int32_t(ESCAPE_RUN));
    runPlus1 ^= (runPlus1 ^ int32_t(((v >> 20) & 63) + 1)) & escape;
    level ^= (level ^ (int32_t(v << 12) >> 22)) & escape;
    return {runPlus1, level, int32_t(e & 0xFF)};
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

// MdecBitReader, for reading codes one at a time: bit by bit, as plain as
// can be. The next 32 bits, not consumed, with zero bits past the data.
uint32_t peek32(const MdecBitReader* r) {
    uint32_t v = 0;
    for (size_t i = r->pos; i < r->pos + 32; ++i) {
        uint32_t bit = 0;
        if (i < r->sizeBits) {
            const uint32_t word = uint32_t(r->data[i / 16 * 2]) | uint32_t(r->data[i / 16 * 2 + 1]) << 8;
            bit = (word >> (15 - i % 16)) & 1;
        }
        v = v << 1 | bit;
    }
    return v;
}

void skipBits(MdecBitReader* r, int32_t n) {
    r->pos += size_t(n);
    if (r->pos > r->sizeBits) r->overrun = true;
}

// 1 <= n <= 32.
uint32_t takeBits(MdecBitReader* r, int32_t n) {
    uint32_t v = peek32(r) >> (32 - n);
    skipBits(r, n);
    return v;
}

// The decoder's own reader: the frame's words copied with each word's bytes
// swapped and zeros after them, so the next 64 bits are one load and a byte
// swap, with no test for the end of the data on the way.
struct StreamBits {
    const uint8_t* start;
    const uint8_t* next;  // the first word not yet counted in bits
    uint64_t cache;       // the next bits, most significant first
    int32_t bits;         // how many at the top of cache are counted; at most 63
};

// Loads as many whole words as fit beside the bits held: 48 or more after.
// The bits below the counted ones are the next word's, so loading that word
// again puts the same bits in the same place.
[[gnu::always_inline]] inline void refill(StreamBits* s) {
    uint64_t word;
    std::memcpy(&word, s->next, sizeof word);
    s->cache |= __builtin_bswap64(word) >> s->bits;
    const int32_t words = (63 - s->bits) >> 4;
    s->next += 2 * words;
    s->bits += 16 * words;
}

[[gnu::always_inline]] inline uint32_t peek32(StreamBits* s) { return uint32_t(s->cache >> 32); }

[[gnu::always_inline]] inline void skipBits(StreamBits* s, int32_t n) {
    s->cache <<= n;
    s->bits -= n;
}

// 1 <= n <= 32, with n bits held.
[[gnu::always_inline]] inline uint32_t takeBits(StreamBits* s, int32_t n) {
    uint32_t v = peek32(s) >> (32 - n);
    skipBits(s, n);
    return v;
}

inline size_t consumedBits(const StreamBits* s) { return size_t(s->next - s->start) * 8 - size_t(s->bits); }

template <typename Reader>
inline int32_t dcDifferential(Reader* r, int32_t size) {
    uint32_t bits = takeBits(r, size);
    uint32_t v = bits & ((1u << (size - 1)) - 1);
    if (bits >> (size - 1)) return int32_t((1u << (size - 1)) + v);
    return int32_t(v - (1u << size) + 1);
}

// Reads a DC size code: the luma table when luma, else the chroma one. -1 when
// the run of ones would need a size no DC can have.
template <typename Reader>
int32_t readDcSize(Reader* r, bool luma) {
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

// The transform, four lanes to a vector, exact: its products with the
// constants are formed in 64 bits (an even and an odd half of the lanes), and
// its sums in 32-bit lanes, which hold every sum of a block whose coefficients
// stay within EXACT_L1_LIMIT (below). Other blocks take transformWide.
//
// Every value a lane holds is a linear form in the block's coefficients plus
// the roundings of the shifts. Taken through both passes, no such form weighs
// a coefficient by more than 25.28 (coefficient (7,7); the DC weighs 1), and
// the roundings add at most 111 to any value. So with the coefficients'
// magnitudes summing to at most 84,000,000, no lane value exceeds
// 25.28 x 84,000,000 + 111 < 2^31 - 1, and the arithmetic shift of an exact
// value is the floor the unbounded arithmetic gives.
constexpr uint64_t EXACT_L1_LIMIT = 84'000'000;

struct WideProducts {
    __m128i even, odd;  // 64-bit products of lanes 0 and 2, of lanes 1 and 3
};

// (a + 2^31) x k per lane: the sign bit flipped makes the lane the unsigned
// value the SSE2 multiply takes; narrowShift12 takes the 2^31 x k back.
[[gnu::always_inline]] inline WideProducts mulBiased(__m128i a, int32_t k) {
    const __m128i u = _mm_xor_si128(a, _mm_set1_epi32(INT32_MIN));
    const __m128i c = _mm_set1_epi32(int32_t(k));
    return {_mm_mul_epu32(u, c), _mm_mul_epu32(_mm_srli_epi64(u, 32), c)};
}

[[gnu::always_inline]] inline WideProducts subWide(WideProducts a, WideProducts b) {
    return {_mm_sub_epi64(a.even, b.even), _mm_sub_epi64(a.odd, b.odd)};
}

// (products - 2^31 x biasSum) >> 12, back in 32-bit lanes: the low 32 bits of
// the logical shift are those of the arithmetic one, and the result fits.
// 2^31 x biasSum is a multiple of 4,096, so it comes off after the shift.
[[gnu::always_inline]] inline __m128i narrowShift12(WideProducts p, int32_t biasSum) {
    const __m128i even = _mm_srli_epi64(p.even, 12), odd = _mm_slli_epi64(p.odd, 20);
    const __m128i both = _mm_or_si128(_mm_and_si128(even, _mm_set1_epi64x(0xFFFFFFFF)),
                                      _mm_andnot_si128(_mm_set1_epi64x(0xFFFFFFFF), odd));
    return _mm_sub_epi32(both, _mm_set1_epi32(int32_t(uint32_t(biasSum) << 19)));
}

// One 1-D AAN pass: x[k] holds element k of four lanes, and the results
// replace them in order.
[[gnu::always_inline]] inline void idctPass(__m128i x[8]) {
    const __m128i t10 = _mm_add_epi32(x[0], x[4]), t11 = _mm_sub_epi32(x[0], x[4]), t13 = _mm_add_epi32(x[2], x[6]);
    const __m128i t12 = _mm_sub_epi32(narrowShift12(mulBiased(_mm_sub_epi32(x[2], x[6]), 5793), 5793), t13);
    const __m128i e0 = _mm_add_epi32(t10, t13), e3 = _mm_sub_epi32(t10, t13);
    const __m128i e1 = _mm_add_epi32(t11, t12), e2 = _mm_sub_epi32(t11, t12);
    const __m128i z13 = _mm_add_epi32(x[5], x[3]), z10 = _mm_sub_epi32(x[5], x[3]);
    const __m128i z11 = _mm_add_epi32(x[1], x[7]), z12 = _mm_sub_epi32(x[1], x[7]);
    const __m128i o7 = _mm_add_epi32(z11, z13);
    const WideProducts z5 = mulBiased(_mm_add_epi32(z10, z12), 7568);
    const __m128i o6 = _mm_sub_epi32(narrowShift12(subWide(z5, mulBiased(z10, 10703)), 7568 - 10703), o7);
    const __m128i o5 = _mm_sub_epi32(narrowShift12(mulBiased(_mm_sub_epi32(z11, z13), 5793), 5793), o6);
    const __m128i o4 = _mm_add_epi32(narrowShift12(subWide(mulBiased(z12, 4433), z5), 4433 - 7568), o5);
    x[0] = _mm_add_epi32(e0, o7);
    x[1] = _mm_add_epi32(e1, o6);
    x[2] = _mm_add_epi32(e2, o5);
    x[3] = _mm_sub_epi32(e3, o4);
    x[4] = _mm_add_epi32(e3, o4);
    x[5] = _mm_sub_epi32(e2, o5);
    x[6] = _mm_sub_epi32(e1, o6);
    x[7] = _mm_sub_epi32(e0, o7);
}

// The same pass in 64 bits, one element at a time with a stride: for blocks
// past EXACT_L1_LIMIT. With coefficients in the i32 range every value stays
// below 2^52 (sums below 241 x 2^31, products below 804,451 x 2^31).
void idctPassWide(int64_t* x, int32_t stride) {
    const int64_t x0 = x[0], x1 = x[stride], x2 = x[2 * stride], x3 = x[3 * stride];
    const int64_t x4 = x[4 * stride], x5 = x[5 * stride], x6 = x[6 * stride], x7 = x[7 * stride];
    const int64_t t10 = x0 + x4, t11 = x0 - x4, t13 = x2 + x6, t12 = (((x2 - x6) * 5793) >> 12) - t13;
    const int64_t e0 = t10 + t13, e3 = t10 - t13, e1 = t11 + t12, e2 = t11 - t12;
    const int64_t z13 = x5 + x3, z10 = x5 - x3, z11 = x1 + x7, z12 = x1 - x7;
    const int64_t o7 = z11 + z13, z5 = (z10 + z12) * 7568;
    const int64_t o6 = ((z5 - z10 * 10703) >> 12) - o7;
    const int64_t o5 = (((z11 - z13) * 5793) >> 12) - o6;
    const int64_t o4 = ((z12 * 4433 - z5) >> 12) + o5;
    const int64_t y[8] = {e0 + o7, e1 + o6, e2 + o5, e3 - o4, e3 + o4, e2 - o5, e1 - o6, e0 - o7};
    for (int32_t i = 0; i < 8; ++i) x[i * stride] = y[i];
}

void transformWide(const int32_t* block, int64_t out[64]) {
    for (int32_t i = 0; i < 64; ++i) out[i] = block[i];
    for (int32_t c = 0; c < 8; ++c) idctPassWide(out + c, 8);
    for (int32_t r = 0; r < 8; ++r) idctPassWide(out + 8 * r, 1);
}

// Transposes the 4 x 4 lanes of a, b, c, d in place.
[[gnu::always_inline]] inline void transpose4(__m128i& a, __m128i& b, __m128i& c, __m128i& d) {
    const __m128i ab0 = _mm_unpacklo_epi32(a, b), ab1 = _mm_unpackhi_epi32(a, b);
    const __m128i cd0 = _mm_unpacklo_epi32(c, d), cd1 = _mm_unpackhi_epi32(c, d);
    a = _mm_unpacklo_epi64(ab0, cd0);
    b = _mm_unpackhi_epi64(ab0, cd0);
    c = _mm_unpacklo_epi64(ab1, cd1);
    d = _mm_unpackhi_epi64(ab1, cd1);
}

// Both passes. rows: how many leading coefficient rows may be non-zero.
// out[g][c] holds output column c of rows 4g..4g+3, one row to a lane.
[[gnu::always_inline]] inline void transformBlock(const int32_t* block, int32_t rows, __m128i out[2][8]) {
    const __m128i* in = reinterpret_cast<const __m128i*>(block);
    if (rows <= 1) {
        // Row 0 alone: the column pass leaves every row equal to it.
        VESK_UNROLL
        for (int32_t l = 0; l < 8; ++l) out[0][l] = _mm_set1_epi32(block[l]);
        idctPass(out[0]);
        VESK_UNROLL
        for (int32_t c = 0; c < 8; ++c) out[1][c] = out[0][c];
        return;
    }
    // The column pass, on columns 0..3 and 4..7; rows past the last
    // non-zero one are zero, and the pass's terms they feed fold away.
    __m128i columns[2][8];
    VESK_UNROLL
    for (int32_t h = 0; h < 2; ++h) {
        __m128i* x = columns[h];
        if (rows <= 4) {
            VESK_UNROLL
            for (int32_t k = 0; k < 4; ++k) x[k] = _mm_load_si128(in + 2 * k + h);
            VESK_UNROLL
            for (int32_t k = 4; k < 8; ++k) x[k] = _mm_setzero_si128();
        } else {
            VESK_UNROLL
            for (int32_t k = 0; k < 8; ++k) x[k] = _mm_load_si128(in + 2 * k + h);
        }
        idctPass(x);
    }
    // columns[h][r] holds row r's elements 4h..4h+3; the row pass wants
    // element l of rows 4g..4g+3 in out[g][l].
    VESK_UNROLL
    for (int32_t g = 0; g < 2; ++g) {
        VESK_UNROLL
        for (int32_t h = 0; h < 2; ++h) {
            __m128i a = columns[h][4 * g], b = columns[h][4 * g + 1], c = columns[h][4 * g + 2], d = columns[h][4 * g + 3];
            transpose4(a, b, c, d);
            out[g][4 * h] = a;
            out[g][4 * h + 1] = b;
            out[g][4 * h + 2] = c;
            out[g][4 * h + 3] = d;
        }
        idctPass(out[g]);
    }
}

// Samples of a transformed block, row by row: (v + 512) >> 10 without
// overflow (v = 1024q + r), plus 128, clamped to 0..255.
[[gnu::always_inline]] inline void storeSamples(__m128i out[2][8], uint8_t* samples) {
    const __m128i low = _mm_set1_epi32(1023), half = _mm_set1_epi32(512), zero = _mm_set1_epi32(128);
    __m128i s[8];
    VESK_UNROLL
    for (int32_t c = 0; c < 8; ++c) {
        __m128i words[2];
        VESK_UNROLL
        for (int32_t g = 0; g < 2; ++g) {
            const __m128i v = out[g][c];
            const __m128i rounded = _mm_srli_epi32(_mm_add_epi32(_mm_and_si128(v, low), half), 10);
            words[g] = _mm_add_epi32(_mm_add_epi32(_mm_srai_epi32(v, 10), rounded), zero);
        }
        s[c] = _mm_packs_epi32(words[0], words[1]);  // column c, rows 0..7; saturating keeps the clamp
    }
    // Transpose the 8 x 8 words into rows.
    const __m128i a0 = _mm_unpacklo_epi16(s[0], s[1]), a1 = _mm_unpackhi_epi16(s[0], s[1]);
    const __m128i a2 = _mm_unpacklo_epi16(s[2], s[3]), a3 = _mm_unpackhi_epi16(s[2], s[3]);
    const __m128i a4 = _mm_unpacklo_epi16(s[4], s[5]), a5 = _mm_unpackhi_epi16(s[4], s[5]);
    const __m128i a6 = _mm_unpacklo_epi16(s[6], s[7]), a7 = _mm_unpackhi_epi16(s[6], s[7]);
    const __m128i b0 = _mm_unpacklo_epi32(a0, a2), b1 = _mm_unpackhi_epi32(a0, a2);
    const __m128i b2 = _mm_unpacklo_epi32(a1, a3), b3 = _mm_unpackhi_epi32(a1, a3);
    const __m128i b4 = _mm_unpacklo_epi32(a4, a6), b5 = _mm_unpackhi_epi32(a4, a6);
    const __m128i b6 = _mm_unpacklo_epi32(a5, a7), b7 = _mm_unpackhi_epi32(a5, a7);
    const __m128i row[8] = {_mm_unpacklo_epi64(b0, b4), _mm_unpackhi_epi64(b0, b4), _mm_unpacklo_epi64(b1, b5),
                            _mm_unpackhi_epi64(b1, b5), _mm_unpacklo_epi64(b2, b6), _mm_unpackhi_epi64(b2, b6),
                            _mm_unpacklo_epi64(b3, b7), _mm_unpackhi_epi64(b3, b7)};
    __m128i* dst = reinterpret_cast<__m128i*>(samples);
    VESK_UNROLL
    for (int32_t r = 0; r < 8; r += 2) _mm_store_si128(dst + r / 2, _mm_packus_epi16(row[r], row[r + 1]));
}

inline uint8_t sampleOf(int64_t v) {
    const int64_t s = ((v + 512) >> 10) + 128;
    return uint8_t(s < 0 ? 0 : s > 255 ? 255 : s);
}

// Sum of the coefficients' magnitudes, as the decoder keeps it per block.
uint64_t magnitudeSum(const int32_t* block) {
    uint64_t sum = 0;
    for (int32_t i = 0; i < 64; ++i) sum += uint64_t(std::abs(int64_t{block[i]}));
    return sum;
}

// One block's samples, row by row, from its coefficients. rows: how many
// leading coefficient rows may be non-zero; magnitudes: the coefficients'
// magnitudes summed.
inline void blockSamples(const int32_t* block, bool dcOnly, int32_t rows, uint64_t magnitudes, uint8_t* samples) {
    if (dcOnly) {
        std::memset(samples, sampleOf(block[0]), 64);
        return;
    }
    if (magnitudes > EXACT_L1_LIMIT) [[unlikely]] {
        int64_t out[64];
        transformWide(block, out);
        for (int32_t i = 0; i < 64; ++i) samples[i] = sampleOf(out[i]);
        return;
    }
    __m128i out[2][8];
    transformBlock(block, rows, out);
    storeSamples(out, samples);
}

void writeMacroblock(const uint8_t samples[6][64], int32_t column, int32_t row, const MoviePlanes& planes) {
    VESK_UNROLL
    for (int32_t k = 0; k < 4; ++k) {
        uint8_t* out = planes.luma + (row * 16 + (k >> 1) * 8) * MOVIE_PLANE_WIDTH + column * 16 + (k & 1) * 8;
        VESK_UNROLL
        for (int32_t j = 0; j < 8; ++j) std::memcpy(out + j * MOVIE_PLANE_WIDTH, samples[2 + k] + j * 8, 8);
    }
    // Cb, Cr pairs.
    VESK_UNROLL
    for (int32_t j = 0; j < 8; ++j) {
        const __m128i cr = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(samples[0] + j * 8));
        const __m128i cb = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(samples[1] + j * 8));
        uint8_t* out = planes.chroma + (row * 8 + j) * MOVIE_PLANE_WIDTH + column * 16;
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_unpacklo_epi8(cb, cr));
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
    *reader = {data, size / 2 * 16, 0, false};
}

uint32_t readMdecBits(MdecBitReader* reader, int32_t count) {
    uint32_t value = 0;
    while (count > 0) {
        int32_t n = count < 16 ? count : 16;
        value = value << n | takeBits(reader, n);
        count -= n;
    }
    return value;
}

int32_t readDcDifferential(MdecBitReader* reader, int32_t size) {
    return dcDifferential(reader, size);
}

bool readAcCode(MdecBitReader* reader, int32_t* run, int32_t* level) {
    const AcStep step = acStep(peek32(reader));
    skipBits(reader, step.length);
    if (step.runPlus1 == 0) {
        if (step.length == 0) *run = -1;
        return false;
    }
    *run = step.runPlus1 - 1;
    *level = step.level;
    return true;
}

void inverseDct8x8(int32_t block[64], int32_t columnMask) {
    if (columnMask == -1) {
        for (int32_t i = 1; i < 64; ++i) block[i] = block[0];
        return;
    }
    if (magnitudeSum(block) > EXACT_L1_LIMIT) {
        // Results past the i32 range are held at its ends: their samples are
        // the same.
        int64_t out[64];
        transformWide(block, out);
        for (int32_t i = 0; i < 64; ++i) block[i] = int32_t(std::clamp<int64_t>(out[i], INT32_MIN, INT32_MAX));
        return;
    }
    // The decoder's own passes: the rows below the last non-zero one (the
    // mask tells only the columns) are left out of the first.
    int32_t rows = 1;
    if (columnMask != 0) {
        for (int32_t i = 8; i < 64; ++i)
            if (block[i] != 0) rows = i / 8 + 1;
    }
    alignas(16) int32_t in[64];
    std::memcpy(in, block, sizeof in);
    __m128i out[2][8];
    transformBlock(in, rows, out);
    for (int32_t g = 0; g < 2; ++g) {
        for (int32_t h = 0; h < 2; ++h) {
            __m128i a = out[g][4 * h], b = out[g][4 * h + 1], c = out[g][4 * h + 2], d = out[g][4 * h + 3];
            transpose4(a, b, c, d);
            const __m128i rowsOut[4] = {a, b, c, d};
            for (int32_t r = 0; r < 4; ++r)
                _mm_storeu_si128(reinterpret_cast<__m128i*>(block + (4 * g + r) * 8 + 4 * h), rowsOut[r]);
        }
    }
}

namespace {

// The largest quantiser scale whose coefficients all fit in 32 bits: level
// -512 times the largest dequantiser entry, 2,908,802, over 4,096.
constexpr int32_t MAX_EXACT_SCALE = 5906;

// The frame's macroblocks from its bits; stops at the first faulty block.
// Saturate: hold coefficients at the i32 range.
template <bool Saturate>
void decodeMacroblocks(StreamBits reader, size_t sizeBits, int32_t version, int32_t width, int32_t height,
                       const int64_t* scaled, const MoviePlanes& planes) {
    uint32_t predictor[3] = {0, 0, 0};  // Cr, Cb, luma; wrapping like the 32-bit registers they model
    alignas(16) int32_t block[64];
    alignas(16) uint8_t samples[6][64];
    const int32_t columns = width / 16, rows = height / 16;
    for (int32_t c = 0; c < columns; ++c) {
        for (int32_t r = 0; r < rows; ++r) {
            for (int32_t k = 0; k < 6; ++k) {
                // Two stores a step: gcc makes a plain clearing loop or
                // memset a string store, slow to start for so few bytes.
                VESK_UNROLL
                for (int32_t i = 0; i < 16; i += 2) {
                    _mm_store_si128(reinterpret_cast<__m128i*>(block) + i, _mm_setzero_si128());
                    _mm_store_si128(reinterpret_cast<__m128i*>(block) + i + 1, _mm_setzero_si128());
                }
                refill(&reader);
                uint32_t dc;
                if (version == 2) {
                    dc = uint32_t(int32_t(takeBits(&reader, 10) << 22) >> 22);
                } else {
                    int32_t dcSize = readDcSize(&reader, k >= 2);
                    if (dcSize < 0) return;
                    refill(&reader);
                    int32_t diff = dcSize ? dcDifferential(&reader, dcSize) : 0;
                    uint32_t& p = predictor[k < 2 ? k : 2];
                    p += uint32_t(diff) * 4;
                    dc = p;
                }
                block[0] = int32_t(dc << 17) >> 9;
                uint64_t magnitudes = uint64_t(std::abs(block[0]));
                int32_t p = 0, lastRow = 0;
                AcStep step;
                for (;;) {
                    refill(&reader);
                    step = acStep(peek32(&reader));
                    if (step.runPlus1 == 0) break;
                    skipBits(&reader, step.length);
                    p += step.runPlus1;
                    if (p > 63) return;
                    const int32_t n = mdecZigzag[p];
                    int64_t v = (step.level * scaled[p] + 2048) >> 12;
                    if constexpr (Saturate) v = std::clamp<int64_t>(v, INT32_MIN, INT32_MAX);
                    block[n] = int32_t(v);
                    magnitudes += uint64_t(v < 0 ? -v : v);
                    lastRow = std::max(lastRow, n >> 3);
                }
                if (step.length == 0) return;  // no such code
                skipBits(&reader, step.length);
                if (consumedBits(&reader) > sizeBits) return;
                blockSamples(block, p == 0, lastRow + 1, magnitudes, samples[k]);
            }
            if (c < MOVIE_PLANE_WIDTH / 16 && r < MOVIE_PLANE_HEIGHT / 16) writeMacroblock(samples, c, r, planes);
        }
    }
}

}  // namespace

void decodeMdecFrame(const uint8_t* data, size_t size, int32_t version, int32_t width, int32_t height,
                     int32_t quantScale, const MoviePlanes& planes, const MdecStreamBuffer& buffer) {
    if (buffer.capacity < MDEC_STREAM_PADDING) return;
    // An odd last byte is not data; words past the buffer are cut off.
    const size_t words = std::min(size, buffer.capacity - MDEC_STREAM_PADDING) / 2;
    uint8_t* stream = buffer.bytes;
    size_t i = 0;
    for (; i + 8 <= words; i += 8) {  // eight words a step; gcc at -O2 swaps byte by byte
        const __m128i w = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + 2 * i));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(stream + 2 * i), _mm_or_si128(_mm_slli_epi16(w, 8), _mm_srli_epi16(w, 8)));
    }
    for (; i < words; ++i) {
        stream[2 * i] = data[2 * i + 1];
        stream[2 * i + 1] = data[2 * i];
    }
    std::memset(stream + 2 * words, 0, MDEC_STREAM_PADDING);
    const size_t sizeBits = words * 16;
    StreamBits reader{stream, stream, 0, 0};
    // 64-bit: a level times a 16-bit scale passes the i32 range before the
    // shift. Up to a scale of MAX_EXACT_SCALE every coefficient fits in it;
    // past that, one that does not is held at its ends.
    int64_t scaled[64];
    const uint32_t* dequant = mdecDequant();
    for (int32_t p = 0; p < 64; ++p) scaled[p] = int64_t(dequant[p]) * quantScale;
    if (quantScale >= -MAX_EXACT_SCALE && quantScale <= MAX_EXACT_SCALE)
        decodeMacroblocks<false>(reader, sizeBits, version, width, height, scaled, planes);
    else
        decodeMacroblocks<true>(reader, sizeBits, version, width, height, scaled, planes);
}

}  // namespace vesk
