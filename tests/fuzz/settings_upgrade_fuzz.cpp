// Arbitrary files older than the current format through the loader, which
// upgrades their settings and re-lays their slots. The first input bytes give
// the version (1..59) and the settings block; the rest, repeated, fills the
// old slots. What must hold for every such file: the settings below the reset
// range survive (bar the old-format bit), the reset range comes out the same
// whatever the file held, every old slot lands whole in its new place, and the
// file a save writes loads back to the same settings and slots.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "host/save_image.h"
#include "host/settings.h"
#include "save_file_in_memory.h"

using namespace vesk;
using fuzz::savedFile;
using fuzz::writtenFile;

namespace {

int32_t game() { return 0; }

HostContext ctx;
constexpr size_t RESET_FROM = 0x194, RESET_TO = sizeof(Settings);

void load() { fuzz::loadSavedFile(ctx, game); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 4 + sizeof(Settings) + 1) return 0;
    uint32_t version;
    std::memcpy(&version, data, 4);
    version = 1 + version % (SAVE_VERSION - 1);
    savedFile.assign(OLD_SAVE_FILE_SIZE, 0);
    std::memcpy(savedFile.data(), &version, 4);
    std::memcpy(savedFile.data() + SAVE_SETTINGS_OFFSET, data + 4, sizeof(Settings));
    const uint8_t* rest = data + 4 + sizeof(Settings);
    const size_t restSize = size - 4 - sizeof(Settings);
    // One slot's pattern from the input, each slot's copy marked with its
    // number, so a slot landing in another's place shows.
    static std::vector<uint8_t> pattern(OLD_SAVE_SLOT_SIZE);
    for (size_t filled = 0; filled < pattern.size(); filled += restSize)
        std::memcpy(&pattern[filled], rest, std::min(restSize, pattern.size() - filled));
    for (size_t i = 0; i < 96; ++i) {
        uint8_t* at = savedFile.data() + SAVE_SLOTS_OFFSET + i * OLD_SAVE_SLOT_SIZE;
        std::memcpy(at, pattern.data(), pattern.size());
        at[0] = uint8_t(i);
    }
    load();

    Settings old;
    std::memcpy(&old, data + 4, sizeof old);
    old.flags &= ~FLAG_OLD_FORMAT_BIT17;
    if (std::memcmp(&old, &ctx.settings, RESET_FROM)) std::abort();
    static std::vector<uint8_t> resetRange;
    const uint8_t* live = reinterpret_cast<const uint8_t*>(&ctx.settings);
    if (resetRange.empty()) resetRange.assign(live + RESET_FROM, live + RESET_TO);
    if (std::memcmp(resetRange.data(), live + RESET_FROM, RESET_TO - RESET_FROM)) std::abort();
    if (ctx.isSaveFileCurrent()) std::abort();
    for (int32_t g = 0; g < 3; ++g) {
        for (int32_t s = 0; s < SAVE_SLOTS_PER_GAME; ++s) {
            const size_t i = size_t(g * SAVE_SLOTS_PER_GAME + s);
            const uint8_t* slot = static_cast<const uint8_t*>(ctx.getSaveSlot(g, s));
            if (std::memcmp(slot, savedFile.data() + SAVE_SLOTS_OFFSET + i * OLD_SAVE_SLOT_SIZE, OLD_SAVE_SLOT_SIZE)) std::abort();
            static const uint8_t zeros[SAVE_SLOT_SIZE - OLD_SAVE_SLOT_SIZE] = {};
            if (std::memcmp(slot + OLD_SAVE_SLOT_SIZE, zeros, sizeof zeros)) std::abort();
        }
    }

    // A save writes the upgraded image; loading that file changes nothing.
    const Settings upgraded = ctx.settings;
    static std::vector<uint8_t> slot0;
    const uint8_t* first = static_cast<const uint8_t*>(ctx.getSaveSlot(0, 0));
    slot0.assign(first, first + SAVE_SLOT_SIZE);
    if (ctx.saveGame(0, slot0.data()) != 1 || writtenFile.size() != SAVE_FILE_SIZE) std::abort();
    savedFile = writtenFile;
    load();
    if (!ctx.isSaveFileCurrent() || std::memcmp(&upgraded, &ctx.settings, sizeof upgraded)) std::abort();
    if (std::memcmp(ctx.getSaveSlot(0, 0), slot0.data(), SAVE_SLOT_SIZE)) std::abort();
    return 0;
}
