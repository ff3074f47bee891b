// Builds RIFF WAVE images in memory for the audio tests.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace vesk::test {

// Appends little-endian chunks to a RIFF/WAVE header and patches the RIFF size only in build, so
// chunks can be added in any order.
class WavBuilder {
public:
    // Bytes 4..7 stay zero until build writes the RIFF size.
    WavBuilder() { bytes_ = {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E'}; }

    WavBuilder& chunk(const char id[4], const std::vector<uint8_t>& body, int64_t declaredSize = -1) {
        bytes_.insert(bytes_.end(), id, id + 4);
        // A negative declaredSize writes the body's true length. Any other value is written as
        // given, so a test can declare, say, 1000 bytes for a 16-byte body.
        put32(uint32_t(declaredSize < 0 ? body.size() : uint64_t(declaredSize)));
        bytes_.insert(bytes_.end(), body.begin(), body.end());
        return *this;
    }
    // Writes format tag 1, one channel, the rate and the bit depth. A size under 16 truncates the
    // fields, so with 14 the bit depth is lost.
    WavBuilder& fmt(int32_t rate, int bits, size_t size = 16) {
        std::vector<uint8_t> body(size, 0);
        auto at = [&](size_t i, uint8_t v) { if (i < size) body[i] = v; };
        at(0, 1), at(2, 1);
        for (int i = 0; i < 4; ++i) at(4 + i, uint8_t(uint32_t(rate) >> (8 * i)));
        at(14, uint8_t(bits)), at(15, uint8_t(bits >> 8));
        return chunk("fmt ", body);
    }
    WavBuilder& data16(const std::vector<int16_t>& samples) {
        std::vector<uint8_t> body(samples.size() * 2);
        std::memcpy(body.data(), samples.data(), body.size());
        return chunk("data", body);
    }
    WavBuilder& data8(const std::vector<uint8_t>& samples) { return chunk("data", samples); }
    // The RIFF size field, normally the image length minus 8.
    std::vector<uint8_t> build(int64_t riffSize = -1) {
        std::vector<uint8_t> out = bytes_;
        // For wav16 with two samples: 12 header + 24 fmt + 12 data = 48, so the size written is
        // 40.
        uint32_t size = uint32_t(riffSize < 0 ? out.size() - 8 : uint64_t(riffSize));
        std::memcpy(out.data() + 4, &size, 4);
        return out;
    }

private:
    void put32(uint32_t v) {
        for (int i = 0; i < 4; ++i) bytes_.push_back(uint8_t(v >> (8 * i)));
    }
    std::vector<uint8_t> bytes_;
};

inline std::vector<uint8_t> wav16(const std::vector<int16_t>& samples, int32_t rate = 44100) {
    return WavBuilder().fmt(rate, 16).data16(samples).build();
}

}  // namespace vesk::test
