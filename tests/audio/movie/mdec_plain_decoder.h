// A plain MDEC frame decoder for the tests to hold the fast one against:
// every block read one code at a time through the one-code reader, every
// coefficient and transform value in 64-bit arithmetic (exact: coefficients
// are held at the i32 range, and nothing then comes near 2^63), the full
// transform on every block. A damaged frame stops where the fast decoder's
// does: at a DC size code of more than 24 ones, an invalid AC code, a
// position past 63, or a block that ends past the data.
#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

#include "audio/movie/mdec_decoder.h"
#include "audio/movie/movie_planes.h"

namespace plain_mdec {

// DC size code: luma 100 -> 0, 00 -> 1, 01 -> 2, 101 -> 3, n >= 2 ones and a
// zero -> n + 2; chroma 00 -> 0, 01 -> 1, n >= 1 ones and a zero -> n + 1.
// -1 past 24 ones.
inline int32_t dcSize(vesk::MdecBitReader* r, bool luma) {
    int32_t ones = 0;
    while (ones <= 24 && vesk::readMdecBits(r, 1) == 1) ++ones;
    if (ones > 24) return -1;
    if (ones == 0) return int32_t(vesk::readMdecBits(r, 1)) + (luma ? 1 : 0);
    if (ones == 1 && luma) return vesk::readMdecBits(r, 1) ? 3 : 0;
    return luma ? ones + 2 : ones + 1;
}

// One 1-D pass over x[0], x[stride], ... x[7 * stride], exactly as written.
inline void pass(int64_t* x, int stride) {
    int64_t v[8];
    for (int i = 0; i < 8; ++i) v[i] = x[i * stride];
    int64_t t10 = v[0] + v[4], t11 = v[0] - v[4], t13 = v[2] + v[6];
    int64_t t12 = (((v[2] - v[6]) * 5793) >> 12) - t13;
    int64_t e0 = t10 + t13, e3 = t10 - t13, e1 = t11 + t12, e2 = t11 - t12;
    int64_t z13 = v[5] + v[3], z10 = v[5] - v[3], z11 = v[1] + v[7], z12 = v[1] - v[7];
    int64_t o7 = z11 + z13;
    int64_t z5 = (z10 + z12) * 7568;
    int64_t o6 = ((-z10 * 10703 + z5) >> 12) - o7;
    int64_t o5 = (((z11 - z13) * 5793) >> 12) - o6;
    int64_t o4 = ((z12 * 4433 - z5) >> 12) + o5;
    int64_t y[8] = {e0 + o7, e1 + o6, e2 + o5, e3 - o4, e3 + o4, e2 - o5, e1 - o6, e0 - o7};
    for (int i = 0; i < 8; ++i) x[i * stride] = y[i];
}

inline void transform(int64_t block[64]) {
    for (int c = 0; c < 8; ++c) pass(block + c, 8);
    for (int r = 0; r < 8; ++r) pass(block + 8 * r, 1);
}

inline uint8_t sample(int64_t v) { return uint8_t(std::clamp<int64_t>(((v + 512) >> 10) + 128, 0, 255)); }

inline void decodeFrame(const uint8_t* data, size_t size, int32_t version, int32_t width, int32_t height,
                        int32_t quantScale, const vesk::MoviePlanes& planes) {
    vesk::MdecBitReader reader;
    vesk::initMdecBitReader(&reader, data, size);
    int64_t predictor[3] = {0, 0, 0};  // Cr, Cb, luma, kept to 32 bits as the registers they model
    for (int32_t c = 0; c < width / 16; ++c) {
        for (int32_t r = 0; r < height / 16; ++r) {
            uint8_t samples[6][64];
            for (int32_t k = 0; k < 6; ++k) {
                int64_t dc;
                if (version == 2) {
                    dc = int64_t(vesk::readMdecBits(&reader, 10));
                    if (dc >= 512) dc -= 1024;
                } else {
                    int32_t size = dcSize(&reader, k >= 2);
                    if (size < 0) return;
                    int64_t diff = size ? vesk::readDcDifferential(&reader, size) : 0;
                    int64_t& p = predictor[std::min(k, 2)];
                    p = int32_t(uint32_t(p + diff * 4));
                    dc = p;
                }
                int64_t block[64] = {};
                // DC x 256, the DC first taken as a signed 15-bit value.
                dc &= 0x7FFF;
                if (dc >= 0x4000) dc -= 0x8000;
                block[0] = dc * 256;
                int32_t pos = 0, run = 0, level = 0;
                while (vesk::readAcCode(&reader, &run, &level)) {
                    pos += run + 1;
                    if (pos > 63) return;
                    int64_t v = (int64_t{level} * vesk::mdecDequant()[pos] * quantScale + 2048) >> 12;
                    block[vesk::mdecZigzag[pos]] = std::clamp<int64_t>(v, INT32_MIN, INT32_MAX);
                }
                if (run == -1 || reader.overrun) return;
                transform(block);
                for (int i = 0; i < 64; ++i) samples[k][i] = sample(block[i]);
            }
            if (c >= vesk::MOVIE_PLANE_WIDTH / 16 || r >= vesk::MOVIE_PLANE_HEIGHT / 16) continue;
            for (int32_t y = 0; y < 16; ++y)
                for (int32_t x = 0; x < 16; ++x)
                    planes.luma[(16 * r + y) * vesk::MOVIE_PLANE_WIDTH + 16 * c + x] =
                        samples[2 + (y / 8) * 2 + x / 8][(y % 8) * 8 + x % 8];
            for (int32_t y = 0; y < 8; ++y)
                for (int32_t x = 0; x < 8; ++x) {
                    uint8_t* pair = planes.chroma + (8 * r + y) * vesk::MOVIE_PLANE_WIDTH + 2 * (8 * c + x);
                    pair[0] = samples[1][y * 8 + x];  // Cb
                    pair[1] = samples[0][y * 8 + x];  // Cr
                }
        }
    }
}

}  // namespace plain_mdec
