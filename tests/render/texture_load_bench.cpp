// Benchmark: a level's worth of DDS pages through loadTexturePages (upload
// stubbed) against plainly reading the same files whole, both in the same
// run, median of rounds; prints a bench row.
//
// usage: texture_load_bench [pages]   (writes its files under the temp folder,
//                                      in a folder of this process's own)
#include <cstring>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "host/host_context.h"
#include "render/dds_loaders.h"
#include "render/page_services.h"
#include "tests/bench_row.h"

namespace fs = std::filesystem;
using namespace vesk;

static std::vector<uint8_t> scratch(SCRATCH_BUFFER_BYTES);

// A 512 x 512 BC7 page with six levels: header, DX10 extension, blocks.
static std::vector<uint8_t> pageFile(int seed) {
    std::vector<uint8_t> f(148 + 349440, uint8_t(seed));
    auto put = [&](size_t at, uint32_t v) { std::memcpy(&f[at], &v, 4); };
    std::memcpy(f.data(), "DDS ", 4);
    put(4, 124), put(12, 512), put(16, 512), put(28, 6), put(76, 32), put(80, 4), put(84, 0x30315844), put(128, 98);
    return f;
}

int main(int argc, char** argv) {
    const int pages = argc > 1 ? std::atoi(argv[1]) : 300;
    const fs::path root = fs::temp_directory_path() / ("vesk_texture_bench_" + std::to_string(::getpid()));
    fs::create_directories(root / "1" / "TEX");
    std::vector<uint16_t> list;
    for (int i = 0; i < pages; ++i) {
        list.push_back(uint16_t(8000 + i));
        std::vector<uint8_t> f = pageFile(i);
        std::ofstream(root / "1" / "TEX" / (std::to_string(8000 + i) + ".DDS"), std::ios::binary)
            .write(reinterpret_cast<const char*>(f.data()), std::streamsize(f.size()));
    }
    fs::current_path(root);

    HostContext c{};
    c.getScratchBuffer = [] { return static_cast<void*>(scratch.data()); };
    static uint64_t uploaded;
    c.uploadTextureLayer = [](int32_t, int32_t, int32_t, const void* d) { uploaded += *static_cast<const uint8_t*>(d); };

    std::vector<double> load, read;
    uint64_t bytes = 0;
    constexpr int RUNS = 7;
    for (int round = 0; round < RUNS; ++round) {
        read.push_back(bench::seconds([&] {
            bytes = 0;
            for (int i = 0; i < pages; ++i) {
                std::FILE* f = std::fopen(("1/TEX/" + std::to_string(8000 + i) + ".DDS").c_str(), "rb");
                std::fseek(f, 0, SEEK_END);
                long size = std::ftell(f);
                std::fseek(f, 0, SEEK_SET);
                bytes += std::fread(scratch.data(), 1, size_t(size), f);
                std::fclose(f);
            }
        }));
        load.push_back(bench::seconds([&] { loadTexturePages(c, list.data(), uint16_t(pages)); }));
    }
    const double l = bench::median(load), r = bench::median(read);
    bench::row("texture-pages", "a level's DDS pages loaded / the same bytes read plainly", RUNS, l / r,
               "%d pages, %.1f MiB: %.1f ms / %.1f ms", pages, double(bytes) / (1 << 20), l * 1e3, r * 1e3);
    fs::current_path(fs::temp_directory_path());
    fs::remove_all(root);
    return uploaded == 0xFFFFFFFFFFFFFFFFull;  // keeps the stub's work
}
