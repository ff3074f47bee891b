// Reading a data file whole (or its start) into a caller's buffer with one read.
#pragma once

#include <cstdint>

namespace vesk {

// Opens path for binary reading and measures it. A file of at most maxBytes is
// read whole; a longer one is refused unless allowLonger, when its first
// maxBytes are read. Returns the file's full size, or -1 when it is missing,
// refused or cannot be read.
int64_t readFileInto(const char* path, uint8_t* buf, uint64_t maxBytes, bool allowLonger);

}  // namespace vesk
