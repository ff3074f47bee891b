// Test helpers: bit strings packed as the MDEC bitstream stores them
// (16-bit little-endian words filled from bit 15), and caller-owned planes.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "audio/movie/mdec_decoder.h"
#include "audio/movie/movie_planes.h"

// Blanks in text are ignored.
inline std::vector<uint8_t> packBits(const std::string& text) {
    std::string bits;
    for (char c : text)
        if (c == '0' || c == '1') bits += c;
    while (bits.size() % 16) bits += '0';
    std::vector<uint8_t> out;
    for (size_t i = 0; i < bits.size(); i += 16) {
        uint16_t word = uint16_t(std::stoul(bits.substr(i, 16), nullptr, 2));
        out.push_back(uint8_t(word));
        out.push_back(uint8_t(word >> 8));
    }
    return out;
}

// Caller-owned planes of exactly the planes' size, so ASan sees any stray write.
struct TestPlanes {
    std::vector<uint8_t> luma, chroma;
    explicit TestPlanes(uint8_t fill) : luma(vesk::MOVIE_LUMA_BYTES, fill), chroma(vesk::MOVIE_CHROMA_BYTES, fill) {}
    vesk::MoviePlanes view() { return {luma.data(), chroma.data()}; }
    uint8_t y(int x, int row) const { return luma[size_t(row) * vesk::MOVIE_PLANE_WIDTH + size_t(x)]; }
    uint8_t cb(int x, int row) const { return chroma[size_t(row) * vesk::MOVIE_PLANE_WIDTH + 2 * size_t(x)]; }
    uint8_t cr(int x, int row) const { return chroma[size_t(row) * vesk::MOVIE_PLANE_WIDTH + 2 * size_t(x) + 1]; }
};

// decodeMdecFrame with a working buffer of its own, just large enough.
inline void decodeTestFrame(const uint8_t* data, size_t size, int32_t version, int32_t width, int32_t height,
                            int32_t quantScale, const vesk::MoviePlanes& planes) {
    std::vector<uint8_t> buffer(size + vesk::MDEC_STREAM_PADDING);
    vesk::decodeMdecFrame(data, size, version, width, height, quantScale, planes, {buffer.data(), buffer.size()});
}

inline std::vector<uint8_t> readWhole(const std::string& path) {
    std::vector<uint8_t> out;
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return out;
    uint8_t buf[65536];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) out.insert(out.end(), buf, buf + n);
    std::fclose(f);
    return out;
}
