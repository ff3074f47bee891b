/*
 * Reads a data file into a caller's buffer. Off Windows, backslashes in the path become slashes.
 * The file is opened in binary, measured by seeking to its end with 64-bit offsets, rewound, and
 * read with one fread of at most maxBytes.
 */
#include "render/file_read.h"

#include <cstdio>
#include <string>

namespace vesk {

static int seekEnd(FILE* f) {
#ifdef _WIN32
    return _fseeki64(f, 0, SEEK_END);
#else
    return fseeko(f, 0, SEEK_END);
#endif
}

static int64_t tell(FILE* f) {
#ifdef _WIN32
    return _ftelli64(f);
#else
    return ftello(f);
#endif
}

int64_t readFileInto(const char* path, uint8_t* buf, uint64_t maxBytes, bool allowLonger) {
    std::string p = path;
#ifndef _WIN32
    // Game paths use the Windows separator; the portable build runs on Linux.
    for (char& ch : p)
        if (ch == '\\') ch = '/';
#endif
    FILE* f = std::fopen(p.c_str(), "rb");
    if (!f) return -1;
    // A failed seek or a negative tell makes the size -1, which is refused below.
    int64_t size = seekEnd(f) == 0 ? tell(f) : -1;
    if (size < 0 || (uint64_t(size) > maxBytes && !allowLonger) || std::fseek(f, 0, SEEK_SET) != 0) {
        std::fclose(f);
        return -1;
    }
    // With allowLonger, a 100-byte file and maxBytes 64 read 64 bytes yet return 100.
    size_t want = size_t(uint64_t(size) < maxBytes ? uint64_t(size) : maxBytes);
    // An empty file skips fread and returns 0.
    size_t got = want ? std::fread(buf, 1, want, f) : 0;
    std::fclose(f);
    return got == want ? size : -1;
}

}  // namespace vesk
