// The language setting for programs that use the tracks' decoder without the
// host's record (the music benchmark and fuzzer): English, the default.
#include <cstdint>

namespace vesk {
int32_t currentLanguage() { return 0; }
}  // namespace vesk
