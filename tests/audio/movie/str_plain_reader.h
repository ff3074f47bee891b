// A plain STR reader for the tests to hold the program's against: the bytes
// in memory, each sector taken part by part (skip the head, read the chunk
// header, read or skip the payload, skip the tail), each part failing when
// the data ends inside it with the read position past the parts before it.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "audio/movie/str_source.h"

namespace plain_str {

struct Reader {
    std::vector<uint8_t> bytes;
    long pos = 0;
    uint16_t width = 0, height = 0, quantScale = 0, version = 0;
    int32_t frameFill = 0, ticksPerFrame = 0, tickAccumulator = 0, frameBytes = 0;
    std::vector<uint8_t> frameBuffer = std::vector<uint8_t>(vesk::STR_FRAME_SECTORS * vesk::STR_SECTOR_PAYLOAD);

    bool skip(long n) {
        if (n > long(bytes.size()) - pos) return false;
        pos += n;
        return true;
    }
    bool read(uint8_t* out, long n) {
        if (n > long(bytes.size()) - pos) return false;
        std::memcpy(out, bytes.data() + pos, size_t(n));
        pos += n;
        return true;
    }

    static int32_t ticksOf(int32_t sectors) { return sectors > 0 && 150 / sectors < 20 ? 2 : 1; }

    // lastDueOnly: keep the frame only when it is the last one due, decided
    // at its first video sector by that frame's playing time.
    bool frame(bool copy, bool lastDueOnly, bool* kept) {
        *kept = false;
        if (copy) frameBytes = 0;
        bool decided = !lastDueOnly || !copy;
        for (;;) {
            uint8_t h[32];
            if (!skip(24) || !read(h, 32)) return false;
            auto u16 = [&h](int i) { return uint16_t(h[i] | h[i + 1] << 8); };
            if ((uint32_t(u16(0)) | uint32_t(u16(2)) << 16) != vesk::STR_CHUNK_MAGIC) {
                if (!skip(2296)) return false;
                continue;
            }
            const int32_t chunk = u16(4), count = u16(6);
            if (chunk == 0) {
                width = u16(16);
                height = u16(18);
                quantScale = u16(24);
                version = u16(26);
                frameFill = 0;
            }
            if (!decided) {
                copy = tickAccumulator < (chunk == 0 ? ticksOf(count) : std::max(ticksPerFrame, 1));
                decided = true;
            }
            if (copy && frameFill + vesk::STR_SECTOR_PAYLOAD <= int32_t(frameBuffer.size())) {
                if (!read(frameBuffer.data() + frameFill, vesk::STR_SECTOR_PAYLOAD) || !skip(280)) return false;
            } else if (!skip(2296)) {
                return false;
            }
            frameFill += vesk::STR_SECTOR_PAYLOAD;
            if (chunk + 1 == count) {
                ticksPerFrame = ticksOf(frameFill / vesk::STR_SECTOR_PAYLOAD);
                if (copy) {
                    frameBytes = std::min(frameFill, int32_t(frameBuffer.size()));
                    *kept = true;
                }
                return true;
            }
        }
    }

    // As readStrFrame and strNextFrame.
    bool readFrame(bool copy) {
        bool kept;
        return frame(copy, false, &kept);
    }
    int32_t nextFrame(bool copyWanted) {
        tickAccumulator -= std::max(ticksPerFrame, 1);
        bool kept;
        if (!frame(copyWanted, true, &kept)) return -1;
        return kept ? 1 : 0;
    }
};

}  // namespace plain_str
