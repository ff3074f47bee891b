// The benchmarks' common output: one line per result, the median of several
// runs as a ratio against a baseline measured in the same run, e.g.
//   bench-row: mixer | mixBuffer cost / buffer length | runs 7 | ratio 0.03 | 2.1 ms per 66.7 ms
// scripts/bench collects these lines into its table.
#pragma once

#include <algorithm>
#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <vector>

namespace vesk::bench {

inline double median(std::vector<double> v) {
    if (v.empty()) return 0.0;
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// Seconds one call of f takes.
template <class F>
double seconds(F&& f) {
    const auto t0 = std::chrono::steady_clock::now();
    f();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

// context is a printf format for the absolute figures.
inline void row(const char* name, const char* what, size_t runs, double ratio, const char* context, ...) {
    char text[256];
    va_list ap;
    va_start(ap, context);
    std::vsnprintf(text, sizeof text, context, ap);
    va_end(ap);
    std::printf("bench-row: %s | %s | runs %zu | ratio %.2f | %s\n", name, what, runs, ratio, text);
    std::fflush(stdout);
}

}  // namespace vesk::bench
