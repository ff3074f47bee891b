// UTF-8 decoding one code point at a time, for the game modules and the
// subtitle parser.
#pragma once

#include <cstdint>

namespace vesk {

// Bytes consumed: 0 at a null pointer or the terminating NUL, else 1..4.
// *codePoint (when given) gets the code point, or -1 for an invalid sequence.
// Never reads past a NUL: a NUL is no continuation byte. Overlong forms,
// surrogates and values above U+10FFFF are not checked.
int32_t decodeUtf8(int32_t* codePoint, const char* s);

}  // namespace vesk
