// Arbitrary command lines through the parser.
#include <cstddef>
#include <cstdint>
#include <string>

#include "host/command_line.h"

// The line ends at the first zero byte of the input. Whatever parses is then passed to
// chooseEpicEnvironment with two fixed names.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string line(reinterpret_cast<const char*>(data), size);
    vesk::CommandLine c = vesk::parseCommandLine(line.c_str());
    vesk::chooseEpicEnvironment(c, "p-dev", "p-stage");
    return 0;
}
