// Arbitrary save files through the loader. The first four input bytes give
// the file's length (so short inputs can stand for files of every size,
// including the old and current formats); the rest is its content, repeated.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "host/save_image.h"
#include "save_file_in_memory.h"

using namespace vesk;
using fuzz::savedFile;
using fuzz::writtenFile;

namespace {

int32_t game() { return 2; }
HostContext ctx;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 4) return 0;
    uint32_t length;
    std::memcpy(&length, data, 4);
    length %= SAVE_FILE_SIZE + 4096;
    savedFile.assign(length, 0);
    if (size > 4 && length) {
        size_t filled = std::min<size_t>(size - 4, length);
        std::memcpy(savedFile.data(), data + 4, filled);
        for (; filled < length; filled *= 2)
            std::memcpy(savedFile.data() + filled, savedFile.data(), std::min(filled, length - filled));
    }

    fuzz::loadSavedFile(ctx, game);

    uint32_t version = 0;
    std::memcpy(&version, savedFile.data(), length < 4 ? length : 4);
    if ((ctx.isSaveFileCurrent() != 0) != (version >= SAVE_VERSION)) std::abort();
    if (!ctx.getSaveSlot(2, 31) || ctx.getSaveSlot(3, 0)) std::abort();
    static uint8_t slot[SAVE_SLOT_SIZE];
    if (ctx.saveGame(31, slot) != 1 || writtenFile.size() != SAVE_FILE_SIZE) std::abort();
    if (std::memcmp(writtenFile.data() + SAVE_SETTINGS_OFFSET, &ctx.settings, sizeof ctx.settings)) std::abort();
    return 0;
}
