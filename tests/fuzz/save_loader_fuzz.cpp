// Arbitrary save files through the loader. The first four input bytes give
// the file's length (so short inputs can stand for files of every size,
// including the old and current formats); the rest is its content, repeated.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "host/host_context.h"
#include "host/save_image.h"

using namespace vesk;

namespace {

std::vector<uint8_t> file;
std::vector<uint8_t> written;

bool locate(SaveLocation& where) {
    where.file = L"savegame.dat";
    return true;
}
SaveRead readFile(const std::wstring&, uint8_t* out, size_t capacity, size_t& got) {
    got = file.size() < capacity ? file.size() : capacity;
    if (got) std::memcpy(out, file.data(), got);
    return SaveRead::Done;
}
bool replace(const SaveLocation&, const uint8_t* data, size_t size) {
    written.assign(data, data + size);
    return true;
}
int32_t english() { return 0; }
int32_t game() { return 2; }

HostContext ctx;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 4) return 0;
    uint32_t length;
    std::memcpy(&length, data, 4);
    length %= SAVE_FILE_SIZE + 4096;
    file.assign(length, 0);
    if (size > 4 && length) {
        size_t filled = std::min<size_t>(size - 4, length);
        std::memcpy(file.data(), data + 4, filled);
        for (; filled < length; filled *= 2)
            std::memcpy(file.data() + filled, file.data(), std::min(filled, length - filled));
    }

    std::memset(&ctx, 0, sizeof ctx);
    ctx.getCurrentGame = game;
    loadSaveImage(ctx, {locate, readFile, replace}, english);

    uint32_t version = 0;
    std::memcpy(&version, file.data(), length < 4 ? length : 4);
    if ((ctx.isSaveFileCurrent() != 0) != (version >= SAVE_VERSION)) std::abort();
    if (!ctx.getSaveSlot(2, 31) || ctx.getSaveSlot(3, 0)) std::abort();
    static uint8_t slot[SAVE_SLOT_SIZE];
    if (ctx.saveGame(31, slot) != 1 || written.size() != SAVE_FILE_SIZE) std::abort();
    if (std::memcmp(written.data() + SAVE_SETTINGS_OFFSET, &ctx.settings, sizeof ctx.settings)) std::abort();
    return 0;
}
