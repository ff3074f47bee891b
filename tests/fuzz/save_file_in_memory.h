// The save file as the loader sees it, kept in memory: the loader reads
// `savedFile`, and a save's write lands in `writtenFile`.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "host/host_context.h"
#include "host/save_image.h"

namespace vesk::fuzz {

inline std::vector<uint8_t> savedFile;
inline std::vector<uint8_t> writtenFile;

// A fresh record for the game `game` (0..2) with the image loaded from
// `savedFile`, as start-up leaves it.
inline void loadSavedFile(HostContext& ctx, int32_t (*game)()) {
    static const SaveFileSystem store{
        [](SaveLocation& where) {
            where.file = L"savegame.dat";
            return true;
        },
        [](const std::wstring&, uint8_t* out, size_t capacity, size_t& got) {
            got = savedFile.size() < capacity ? savedFile.size() : capacity;
            if (got) std::memcpy(out, savedFile.data(), got);
            return SaveRead::Done;
        },
        [](const SaveLocation&, const uint8_t* data, size_t size) {
            writtenFile.assign(data, data + size);
            return true;
        },
    };
    std::memset(&ctx, 0, sizeof ctx);
    ctx.getCurrentGame = game;
    loadSaveImage(ctx, store, [] { return int32_t(0); });
}

}  // namespace vesk::fuzz
