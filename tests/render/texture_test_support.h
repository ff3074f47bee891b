// Stand-ins the texture tests share: a HostContext whose slots record texture
// uploads and serve a poisoned scratch buffer, and fixture access. Tests run
// in the fixture folder that make_texture_fixtures.py writes.
#pragma once

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <fstream>
#include <string>
#include <vector>

#include "host/host_context.h"
#include "render/dds_loaders.h"
#include "render/render_state.h"
#include "render/texture_services.h"
#include "render/texture_slot_table.h"
#include "render/texture_slots.h"

namespace vesk::test {

constexpr uint8_t POISON = 0xCD;  // what the scratch buffer holds before each test

struct Upload {
    int32_t slot, layer, level;
    std::vector<uint8_t> bytes;  // the slot's layer size at that level, copied at the call
};

struct HostFake {
    static inline std::vector<uint8_t> scratch;
    static inline std::vector<Upload> uploads;
    static inline std::vector<int32_t> volumeUploads;
    static inline std::vector<uint8_t> volumeBytes;  // the last volume upload
    static inline std::vector<int32_t> created;
    static inline std::vector<int32_t> nextGameCalls;
    // The running game and the one makeGamePath points at: they differ while
    // a switch the module asked for is pending.
    static inline int32_t currentGame = 0;
    static inline int32_t nextGame = 0;
    static inline int pumps = 0;
    static inline bool keepBytes = true;

    HostContext c{};

    HostFake() {
        if (scratch.size() != SCRATCH_BUFFER_BYTES) scratch.resize(SCRATCH_BUFFER_BYTES);
        std::fill(scratch.begin(), scratch.end(), POISON);
        uploads.clear();
        volumeUploads.clear();
        volumeBytes.clear();
        created.clear();
        nextGameCalls.clear();
        currentGame = nextGame = 0;
        pumps = 0;
        keepBytes = true;
        c.getScratchBuffer = [] { return static_cast<void*>(scratch.data()); };
        c.makeGamePath = [](const char* rel, char* out) {
            std::string s = std::string(1, char('1' + nextGame)) + "\\" + rel;
            std::copy(s.c_str(), s.c_str() + s.size() + 1, out);
        };
        c.setNextGame = [](int32_t g) {
            nextGameCalls.push_back(g);
            nextGame = g;
        };
        c.getCurrentGame = [] { return currentGame; };
        c.pumpMessages = [] { ++pumps; };
        c.uploadTextureLayer = [](int32_t slot, int32_t layer, int32_t level, const void* data) {
            Upload u{slot, layer, level, {}};
            // Reading the whole layer here lets the sanitizers see any overrun.
            const uint8_t* p = static_cast<const uint8_t*>(data);
            std::vector<uint8_t> bytes(p, p + slotLayerBytes(slot, level));
            if (keepBytes) u.bytes = std::move(bytes);
            uploads.push_back(std::move(u));
        };
        c.uploadVolumeTexture = [](int32_t slot, const void* data) {
            volumeUploads.push_back(slot);
            const uint8_t* p = static_cast<const uint8_t*>(data);
            const TextureSlotDesc& row = textureSlotTable[slot];
            volumeBytes.assign(p, p + size_t(row.width) * row.height * row.layers);
        };
        c.createTextureSlot = [](int32_t slot) { created.push_back(slot); };
        c.textureResolution = 2;
    }
};

// A fresh texture context over the given host: no slot textures, a render
// state that has applied nothing, and a client size the test sets.
struct TextureLinks {
    static inline int32_t clientWidth = 0, clientHeight = 0;

    void link(HostContext* host) {
        textureContext = TextureContext{host, [] { return clientWidth; }, [] { return clientHeight; }};
        renderState = RenderState{};
        std::fill(std::begin(textureNames), std::end(textureNames), 0u);
    }
};

// A fixture file, by its game path ("1\TEX\WHITE.DDS").
inline std::vector<uint8_t> readFixture(std::string rel) {
#ifndef _WIN32
    for (char& ch : rel)
        if (ch == '\\') ch = '/';
#endif
    std::ifstream f(rel, std::ios::binary);
    return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
}

// The BC7 block of one solid colour the fixture script writes (mode 6, all indices 0).
inline std::vector<uint8_t> fixtureBlock(const std::vector<uint8_t>& file, uint64_t blockIndex) {
    auto at = file.begin() + 148 + 16 * blockIndex;
    return {at, at + 16};
}

// True when bytes is the 16-byte block repeated throughout.
inline bool allBlocks(const std::vector<uint8_t>& bytes, const std::vector<uint8_t>& block) {
    if (bytes.empty() || bytes.size() % 16) return false;
    for (size_t i = 0; i < bytes.size(); i += 16)
        if (!std::equal(block.begin(), block.end(), bytes.begin() + i)) return false;
    return true;
}

}  // namespace vesk::test
