// Decoding classic movie frames allocates nothing: operator new is counted
// in this test binary (its own, so no other test runs with the count).
#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <random>
#include <string>
#include <vector>

#include "audio/movie/str_source.h"
#include "mdec_test_support.h"

namespace {
std::atomic<long> allocations{0};
}

void* operator new(std::size_t size) {
    allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

using namespace vesk;

namespace {

TEST(MdecAllocation, DecodingFramesAllocatesNothing) {
    const std::vector<uint8_t> bytes = readWhole(std::string(VESK_STR_FIXTURES) + "/movie.str");
    ASSERT_FALSE(bytes.empty());
    auto movie = std::make_unique<StrMovie>();
    *movie = {};
    ASSERT_TRUE(strOpenMemory(movie.get(), bytes.data(), bytes.size()));
    TestPlanes planes(0);
    // The largest frame the buffer holds, of random bits, last.
    std::vector<uint8_t> noise(sizeof movie->frameBuffer);
    std::mt19937 rng(28);
    for (uint8_t& b : noise) b = uint8_t(rng());

    const long before = allocations.load();
    int decoded = 0;
    while (readStrFrame(movie.get(), true)) decoded += strDecodeFrame(movie.get(), planes.view());
    std::memcpy(movie->frameBuffer, noise.data(), noise.size());
    movie->frameBytes = int32_t(noise.size());
    movie->width = 320;
    movie->height = 240;
    decoded += strDecodeFrame(movie.get(), planes.view());
    const long during = allocations.load() - before;

    EXPECT_EQ(decoded, 5);
    EXPECT_EQ(during, 0) << "allocations while decoding " << decoded << " frames";
    // The count sees allocations at all.
    auto probe = std::make_unique<int>(1);
    EXPECT_GT(allocations.load() - before, during);
}

}  // namespace
