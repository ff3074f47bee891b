#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <vector>
#include <unistd.h>

#include "audio/movie/str_source.h"
#include "str_plain_reader.h"

using namespace vesk;

namespace {

// Sectors built from the documented layout; each payload is filled with tag
// so the test can see which sector's data went where.
struct SectorSpec {
    int chunk, count;
    uint8_t tag;
    bool video = true;
    uint16_t width = 320, height = 240, quant = 5, version = 2;
};

void put16(uint8_t* p, uint32_t v) {
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
}

std::vector<uint8_t> buildMovie(const std::vector<SectorSpec>& sectors) {
    std::vector<uint8_t> out;
    for (const SectorSpec& s : sectors) {
        std::vector<uint8_t> raw(STR_SECTOR_BYTES, 0xEE);  // sync, subheader and ECC are never looked at
        uint8_t* h = raw.data() + 24;
        std::memset(h, 0, 32);
        uint32_t magic = s.video ? STR_CHUNK_MAGIC : 0x00010160;
        put16(h, magic & 0xFFFF);
        put16(h + 2, magic >> 16);
        put16(h + 4, uint32_t(s.chunk));
        put16(h + 6, uint32_t(s.count));
        put16(h + 16, s.width);
        put16(h + 18, s.height);
        put16(h + 24, s.quant);
        put16(h + 26, s.version);
        std::memset(raw.data() + 56, s.tag, STR_SECTOR_PAYLOAD);
        out.insert(out.end(), raw.begin(), raw.end());
    }
    return out;
}

std::vector<SectorSpec> frame(int sectors, uint8_t tag, uint16_t width = 320) {
    std::vector<SectorSpec> out;
    for (int i = 0; i < sectors; ++i) out.push_back({i, sectors, uint8_t(tag + i), true, width});
    return out;
}

std::vector<SectorSpec> concat(std::initializer_list<std::vector<SectorSpec>> parts) {
    std::vector<SectorSpec> out;
    for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

struct Movie {
    std::vector<uint8_t> bytes;
    std::unique_ptr<StrMovie> movie = std::make_unique<StrMovie>();
    explicit Movie(const std::vector<SectorSpec>& sectors) : bytes(buildMovie(sectors)) {
        std::memset(movie.get(), 0, sizeof(StrMovie));
        EXPECT_TRUE(strOpenMemory(movie.get(), bytes.data(), bytes.size()));
    }
    uint8_t stored(int sector) const { return movie->frameBuffer[sector * STR_SECTOR_PAYLOAD + 7]; }
};

TEST(StrReader, TicksPerFrameFollowTheSectorCount) {
    const struct {
        int sectors, ticks;
    } cases[] = {{1, 1}, {7, 1}, {8, 2}, {10, 2}, {16, 2}};
    for (auto c : cases) {
        Movie m(frame(c.sectors, 1));
        EXPECT_EQ(m.movie->ticksPerFrame, c.ticks) << c.sectors;
        EXPECT_EQ(m.movie->frameFill, c.sectors * STR_SECTOR_PAYLOAD);
        EXPECT_EQ(m.movie->tickAccumulator, 0);
        EXPECT_EQ(m.movie->pos, 0) << "rewound after the first frame";
    }
}

TEST(StrReader, GathersVideoPayloadsInArrivalOrder) {
    // An audio sector inside the frame and chunks 1 and 2 swapped.
    std::vector<SectorSpec> s = frame(4, 10, 64);
    s[1].chunk = 2;
    s[2].chunk = 1;
    s.insert(s.begin() + 2, SectorSpec{0, 0, 0x77, false});
    Movie m(s);
    ASSERT_TRUE(readStrFrame(m.movie.get(), true));
    EXPECT_EQ(m.movie->frameFill, 4 * STR_SECTOR_PAYLOAD);
    EXPECT_EQ(m.movie->frameBytes, 4 * STR_SECTOR_PAYLOAD);
    EXPECT_EQ(m.movie->width, 64);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(m.stored(i), 10 + i);
    EXPECT_FALSE(readStrFrame(m.movie.get(), true));
}

TEST(StrReader, SkippedFrameUpdatesFieldsButNotTheBuffer) {
    Movie m(concat({frame(2, 1), frame(3, 20, 160)}));
    ASSERT_TRUE(readStrFrame(m.movie.get(), true));
    ASSERT_TRUE(readStrFrame(m.movie.get(), false));
    EXPECT_EQ(m.stored(0), 1);
    EXPECT_EQ(m.stored(1), 2);
    EXPECT_EQ(m.stored(2), 0);
    EXPECT_EQ(m.movie->width, 160);
    EXPECT_EQ(m.movie->frameFill, 3 * STR_SECTOR_PAYLOAD);
    EXPECT_EQ(m.movie->frameBytes, 2 * STR_SECTOR_PAYLOAD) << "still the copied frame's size";
}

TEST(StrReader, MissingFirstOrLastSector) {
    // Frame 2 lacks its first sector: its data is appended to frame 1's.
    std::vector<SectorSpec> lost = concat({frame(2, 1), frame(3, 20)});
    lost.erase(lost.begin() + 2);
    Movie a(lost);
    ASSERT_TRUE(readStrFrame(a.movie.get(), true));
    ASSERT_TRUE(readStrFrame(a.movie.get(), true));
    EXPECT_EQ(a.movie->frameFill, 4 * STR_SECTOR_PAYLOAD);
    EXPECT_EQ(a.stored(2), 21);
    EXPECT_EQ(a.stored(3), 22);

    // Frame 1 lacks its last sector: it runs on into frame 2, whose first
    // sector restarts the data.
    std::vector<SectorSpec> cut = concat({frame(3, 1), frame(2, 20)});
    cut.erase(cut.begin() + 2);
    Movie b(cut);
    ASSERT_TRUE(readStrFrame(b.movie.get(), true));
    EXPECT_EQ(b.movie->frameFill, 2 * STR_SECTOR_PAYLOAD);
    EXPECT_EQ(b.stored(0), 20);
    EXPECT_EQ(b.stored(1), 21);
    EXPECT_FALSE(readStrFrame(b.movie.get(), true));
}

TEST(StrReader, TruncatedFileEndsWithoutAFrame) {
    const struct {
        const char* name;
        size_t cut;  // bytes removed from the end
    } cases[] = {{"in the error correction", 1}, {"in the payload", 1000}, {"in the chunk header", 2300}};
    for (auto c : cases) {
        for (bool copy : {false, true}) {
            Movie m(concat({frame(2, 1), frame(3, 20)}));
            m.bytes.resize(m.bytes.size() - c.cut);
            ASSERT_TRUE(strOpenMemory(m.movie.get(), m.bytes.data(), m.bytes.size()));
            ASSERT_TRUE(readStrFrame(m.movie.get(), copy));
            EXPECT_FALSE(readStrFrame(m.movie.get(), copy)) << c.name << " copy " << copy;
        }
    }
}

TEST(StrReader, OverlongFrameKeepsItsFirstSixteenSectors) {
    Movie m(frame(20, 1));
    ASSERT_TRUE(readStrFrame(m.movie.get(), true));
    EXPECT_EQ(m.movie->frameFill, 20 * STR_SECTOR_PAYLOAD);
    EXPECT_EQ(m.movie->frameBytes, int32_t(sizeof m.movie->frameBuffer));
    EXPECT_EQ(m.stored(15), 16);
}

// A random run of sectors: frames of 1 to 20 sectors, some with a sector
// lost or two swapped, sound sectors between them, and every byte outside
// the chunk headers random.
std::vector<uint8_t> randomMovie(std::mt19937& rng) {
    std::vector<SectorSpec> specs;
    const size_t sectors = 10 + rng() % 60;
    while (specs.size() < sectors) {
        const int count = rng() % 4 == 0 ? 11 + int(rng() % 10) : 1 + int(rng() % 10);
        std::vector<SectorSpec> f = frame(count, 0, uint16_t(16 * (1 + rng() % 20)));
        for (SectorSpec& s : f) s.version = uint16_t(2 + rng() % 2), s.quant = uint16_t(rng() % 64);
        if (rng() % 8 == 0) f.erase(f.begin() + rng() % f.size());
        if (f.size() > 1 && rng() % 8 == 0) std::swap(f[0], f[1]);
        for (const SectorSpec& s : f) {
            if (rng() % 6 == 0) specs.push_back({0, 0, 0, false});
            specs.push_back(s);
        }
    }
    std::vector<uint8_t> bytes = buildMovie(specs);
    for (size_t i = 0; i < bytes.size(); ++i)
        if (i % STR_SECTOR_BYTES < 24 || i % STR_SECTOR_BYTES >= 56) bytes[i] = uint8_t(rng());
    return bytes;
}

TEST(StrReader, FileAndMemoryReadAsThePlainReaderDoes) {
    // Random movies, whole or cut inside each part of a sector, played by a
    // random run of reads, with frames due or not, on past their end: the
    // file (read a window of sectors at a time) and the memory image give
    // the plain reader's fields, read position and buffer after every step.
    // Every fourth file is made shorter while it is read, at a random step,
    // to a length around what the reader has read of it so far, inside any
    // part of a sector. From there the plain reader has what the file reader
    // can still have: the bytes it had read, and the file to its new end
    // (the memory image, not cut, drops out of that movie). So frames read
    // before the cut are whole, and the rest end cleanly.
    std::mt19937 rng(4107);
    const std::string path = (std::filesystem::temp_directory_path() /
                              ("vesk_str_reader_" + std::to_string(::getpid()) + ".str")).string();
    const size_t cuts[] = {1, 23, 24, 25, 55, 56, 57, 2071, 2072, 2073, 2351};
    const long inSector[] = {0, 1, 23, 24, 25, 55, 56, 57, 1000, 2071, 2072, 2073, 2351};
    auto fromFile = std::make_unique<StrMovie>(), fromMemory = std::make_unique<StrMovie>();
    int shortenedAhead = 0;
    for (int m = 0; m < 200; ++m) {
        std::vector<uint8_t> bytes = randomMovie(rng);
        if (m % 4 == 1) bytes.resize(bytes.size() - cuts[rng() % std::size(cuts)]);
        if (m % 4 == 2) bytes.resize(bytes.size() - rng() % (3 * STR_SECTOR_BYTES));
        const int shortenAt = m % 4 == 3 ? int(rng() % 20) : -1;
        if (shortenAt >= 0) {  // longer, so there is more to read past the window
            const std::vector<uint8_t> more = randomMovie(rng);
            bytes.insert(bytes.end(), more.begin(), more.end());
        }
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        std::memset(fromFile.get(), 0, sizeof(StrMovie));
        std::memset(fromMemory.get(), 0, sizeof(StrMovie));
        ASSERT_TRUE(strOpenFile(fromFile.get(), path.c_str()));
        ASSERT_TRUE(strOpenMemory(fromMemory.get(), bytes.data(), bytes.size()));
        plain_str::Reader plain{bytes};
        plain.readFrame(false);
        plain.pos = 0;
        plain.tickAccumulator = 0;
        bool memoryToo = true;
        for (int step = 0; step < 60; ++step) {
            if (step == shortenAt) {
                const long read = fromFile->windowStart + fromFile->windowBytes;
                const long length = std::clamp<long>(read + (long(rng() % 6) - 1) * STR_SECTOR_BYTES +
                                                         inSector[rng() % std::size(inSector)],
                                                     0, long(bytes.size()));
                std::filesystem::resize_file(path, uintmax_t(length));
                plain.bytes.resize(size_t(std::max(length, read)));
                memoryToo = false;
                if (length > read && length < long(bytes.size())) ++shortenedAhead;
            }
            const bool copy = rng() % 3 != 0;
            const int32_t ticks = int32_t(rng() % 4);
            const bool next = rng() % 2;
            int32_t want;
            if (next) {
                plain.tickAccumulator += ticks;
                want = plain.nextFrame(copy);
            } else {
                want = plain.readFrame(copy);
            }
            for (StrMovie* s : {fromFile.get(), fromMemory.get()}) {
                if (s == fromMemory.get() && !memoryToo) continue;
                const char* which = s == fromFile.get() ? "file" : "memory";
                int32_t got;
                if (next) {
                    s->tickAccumulator += ticks;
                    got = strNextFrame(s, copy);
                } else {
                    got = readStrFrame(s, copy);
                }
                const std::string at = std::string(which) + ", movie " + std::to_string(m) + " of " +
                                       std::to_string(bytes.size()) + " bytes (" +
                                       std::to_string(plain.bytes.size()) + " to read), step " + std::to_string(step);
                ASSERT_EQ(got, want) << at;
                ASSERT_EQ(s->pos, plain.pos) << at;
                ASSERT_EQ(s->width, plain.width) << at;
                ASSERT_EQ(s->height, plain.height) << at;
                ASSERT_EQ(s->quantScale, plain.quantScale) << at;
                ASSERT_EQ(s->version, plain.version) << at;
                ASSERT_EQ(s->frameFill, plain.frameFill) << at;
                ASSERT_EQ(s->ticksPerFrame, plain.ticksPerFrame) << at;
                ASSERT_EQ(s->tickAccumulator, plain.tickAccumulator) << at;
                ASSERT_EQ(s->frameBytes, plain.frameBytes) << at;
                ASSERT_EQ(std::memcmp(s->frameBuffer, plain.frameBuffer.data(), plain.frameBuffer.size()), 0) << at;
            }
        }
        strClose(fromFile.get());
    }
    std::filesystem::remove(path);
    // The run must have cut files where it shows: past what was read.
    EXPECT_GT(shortenedAhead, 10);
}

TEST(StrSource, AdvanceCopiesOnlyTheLastFrameDue) {
    // Frames of 8 sectors: 2 ticks each.
    Movie m(concat({frame(8, 1), frame(8, 50), frame(8, 100), frame(8, 150)}));
    StrMovie* s = m.movie.get();
    EXPECT_EQ(strAdvance(s, 1, true), 0);
    EXPECT_EQ(s->frameBytes, 0);
    EXPECT_EQ(strAdvance(s, 4, true), 2);  // 5 ticks: frames 1 and 2, 1 tick left
    EXPECT_EQ(s->tickAccumulator, 1);
    EXPECT_EQ(m.stored(0), 50);
    EXPECT_EQ(strAdvance(s, 1, false), 1);  // frame 3, not shown
    EXPECT_EQ(m.stored(0), 50);
    EXPECT_EQ(strAdvance(s, 2, true), 1);
    EXPECT_EQ(m.stored(0), 150);
    EXPECT_EQ(strAdvance(s, 2, true), -1);
}

TEST(StrSource, TheLastFrameDueIsKeptWhenPlayingTimesAlternate) {
    // 7 sectors play 1 tick, 8 sectors 2. Two ticks after frame 0 make frame
    // 1 due, and frame 2 only after frame 1's own 2 ticks: frame 1 is the
    // last one due, although the frame before it lasted 1 tick.
    Movie m(concat({frame(7, 1), frame(8, 50), frame(7, 100), frame(8, 150)}));
    StrMovie* s = m.movie.get();
    EXPECT_EQ(strAdvance(s, 1, true), 1);
    EXPECT_EQ(m.stored(0), 1);
    EXPECT_EQ(strAdvance(s, 2, true), 1);
    EXPECT_EQ(s->tickAccumulator, 1);
    EXPECT_EQ(s->frameBytes, 8 * STR_SECTOR_PAYLOAD);
    EXPECT_EQ(m.stored(0), 50);
    EXPECT_EQ(strAdvance(s, 1, true), 1);
    EXPECT_EQ(m.stored(0), 100);
}

TEST(StrSource, DecodeNeedsACopiedFrame) {
    Movie m(frame(1, 0));
    std::vector<uint8_t> luma(MOVIE_LUMA_BYTES), chroma(MOVIE_CHROMA_BYTES);
    EXPECT_FALSE(strDecodeFrame(m.movie.get(), {luma.data(), chroma.data()}));
    ASSERT_EQ(strAdvance(m.movie.get(), 1, true), 1);
    EXPECT_TRUE(strDecodeFrame(m.movie.get(), {luma.data(), chroma.data()}));
}

TEST(StrSource, OpenFailsOnlyWhenTheFileDoesNot) {
    auto movie = std::make_unique<StrMovie>();
    std::memset(movie.get(), 0, sizeof(StrMovie));
    EXPECT_FALSE(strOpenFile(movie.get(), "no/such/movie.str"));
    EXPECT_FALSE(strIsOpen(movie.get()));
    const uint8_t empty[1] = {};
    ASSERT_TRUE(strOpenMemory(movie.get(), empty, 0));
    EXPECT_TRUE(strIsOpen(movie.get()));
    EXPECT_EQ(strAdvance(movie.get(), 1, true), -1);
    strClose(movie.get());
    EXPECT_FALSE(strIsOpen(movie.get()));
}

}  // namespace
