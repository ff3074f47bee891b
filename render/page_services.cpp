#include "render/page_services.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "host/game_paths.h"
#include "render/dds_loaders.h"
#include "render/file_read.h"
#include "render/texture_pages.h"
#include "render/texture_slots.h"

namespace vesk {

constexpr int32_t PAGE_SLOT = 3;
constexpr int32_t CONVERTED_PAGE_SLOT = 1;
constexpr int32_t CONVERTED_PAGE_SLOT_SRGB = 2;
constexpr int32_t MAX_LISTED_PAGES = 383;  // layers 1..383 of the page slot
constexpr int32_t PICTURE_SLOT_CLASSIC = 7;
constexpr int32_t PICTURE_SLOT_ENHANCED = 8;
constexpr int32_t NOISE_SLOT = 14;
constexpr size_t WHITE_PAGE_BYTES = 262144;

static uint8_t pageStaging[PAGE_RGBA_BYTES];
static uint16_t pageListCopy[65536];

void uploadTexturePages(HostContext& c, const uint8_t* const* pages, int32_t count, const uint8_t* palette,
                        int32_t bitsPerTexel, PagePaletteFn pagePalette) {
    // Other depths convert nothing: the scratch buffer goes up as it is, which
    // is how a module uploads pages it has already laid out there as RGBA.
    const bool converting = bitsPerTexel == 8 || bitsPerTexel == 16;
    const uint8_t* scratch = converting ? pageStaging : scratchBuffer(c);
    if (!scratch) return;
    for (int32_t i = 0; i < count; ++i) {
        if (bitsPerTexel == 8) {
            if (pagePalette)
                if (const uint8_t* p = pagePalette(uint16_t(i))) palette = p;
            convertPage8(pages[i], palette, pageStaging);
        } else if (bitsPerTexel == 16) {
            convertPage16(pages[i], pageStaging);
        }
        c.uploadTextureLayer(CONVERTED_PAGE_SLOT, i + 1, 0, scratch);
        c.uploadTextureLayer(CONVERTED_PAGE_SLOT_SRGB, i + 1, 0, scratch);
    }
}

// Pages 8000..8999 come from the first game's folder, others from nextGame's.
// The first game's path is built directly instead of pointing nextGame there
// and back at the running game, so a game switch a module asked for before
// the load is not cancelled by it ("LEGAL_" pictures likewise).
static bool pagePath(HostContext& c, int32_t page, const char* rel, char (&out)[GAME_PATH_SIZE]) {
    if (page >= FIRST_GAME_PAGE_MIN && page <= FIRST_GAME_PAGE_MAX) return buildGamePathFor(0, rel, out, sizeof out);
    if (!c.makeGamePath) return false;
    c.makeGamePath(rel, out);
    return true;
}

// The variant for the texture resolution first, then the base page; the
// first file that can be loaded as it is or, when smaller, enlarged wins. A
// variant of an unusable size falls back to the base page.
static void loadHdPage(HostContext& c, int32_t page, int32_t layer) {
    char names[2][PAGE_NAME_BYTES];
    formatPageName(page, true, c.textureResolution, names[0]);
    formatPageName(page, false, 0, names[1]);
    const int tries = std::strcmp(names[0], names[1]) ? 2 : 1;
    const TextureSlotDesc& row = textureSlotTable[HD_PAGE_SLOT];
    for (int t = 0; t < tries; ++t) {
        char path[GAME_PATH_SIZE];
        DdsImage image;
        if (!pagePath(c, page, names[t], path) || !readDdsFile(c, path, image) ||
            !ddsFitsPixelFormat(image.variant, row.pixelFormat))
            continue;
        const bool loaded = image.width == uint32_t(row.width) && image.height == uint32_t(row.height)
                                ? uploadDdsLevels(c, image, HD_PAGE_SLOT, layer)
                                : uploadDdsEnlarged(c, image, layer);
        if (loaded) return;
    }
}

static void loadTexturePage(HostContext& c, int32_t page, int32_t layer) {
    if (c.hdTextures) {
        if (page >= HD_PAGE_MIN && page <= HD_PAGE_MAX) loadHdPage(c, page, layer);
        return;
    }
    char name[PAGE_NAME_BYTES], path[GAME_PATH_SIZE];
    formatPageName(page, false, 0, name);
    if (pagePath(c, page, name, path)) loadDdsIntoSlot(c, path, PAGE_SLOT, layer);
}

static void loadListedPages(HostContext& c, const uint16_t* list, int32_t first, int32_t count) {
    if (count <= 0) return;
    std::memcpy(pageListCopy, list + first, size_t(count) * sizeof *list);
    for (int32_t i = 0; i < count; ++i) {
        // Lets the window procedure run during long loads; the audio thread waits on it.
        if (c.pumpMessages) c.pumpMessages();
        loadTexturePage(c, pageListCopy[i], first + i + 1);
    }
}

void loadTexturePages(HostContext& c, const uint16_t* list, uint16_t count) {
    loadListedPages(c, list, 0, std::min<int32_t>(count, MAX_LISTED_PAGES));
}

void loadTexturePageRange(HostContext& c, const uint16_t* list, uint16_t first, uint16_t count) {
    loadListedPages(c, list, first, count);
}

int32_t loadScreenPicture(HostContext& c, const char* name) {
    char rel[PAGE_NAME_BYTES], path[GAME_PATH_SIZE];
    if (isLegalPicture(name)) {
        if (!formatPictureName("PIX\\%s.DDS", name, rel) || !buildGamePathFor(0, rel, path, sizeof path)) return 0;
        return loadDdsPicture(c, path, PICTURE_SLOT_ENHANCED);
    }
    char relHd[PAGE_NAME_BYTES];
    if (!formatPictureName("PIX\\OG\\%s.DDS", name, rel) || !formatPictureName("PIX\\HD\\%s.DDS", name, relHd) ||
        !c.makeGamePath)
        return 0;
    c.makeGamePath(rel, path);
    int32_t classic = loadDdsPicture(c, path, PICTURE_SLOT_CLASSIC);
    c.makeGamePath(relHd, path);
    int32_t enhanced = loadDdsPicture(c, path, PICTURE_SLOT_ENHANCED);
    return classic && enhanced ? 1 : 0;
}

static void loadGameFile(HostContext& c, int32_t game, const char* rel, int32_t slot, int32_t layer) {
    char path[GAME_PATH_SIZE];
    if (buildGamePathFor(game, rel, path, sizeof path)) loadDdsIntoSlot(c, path, slot, layer);
}

// One font file pair: "<stem>_OG.DDS" into the classic slot 5 and "<stem>.DDS"
// into the enhanced slot 6, both at the same layer.
static void loadFontPair(HostContext& c, int32_t game, const char* stem, int32_t index, int32_t layer) {
    char rel[PAGE_NAME_BYTES];
    std::snprintf(rel, sizeof rel, "TEX\\%s%d_OG.DDS", stem, int(index));
    loadGameFile(c, game, rel, 5, layer);
    std::snprintf(rel, sizeof rel, "TEX\\%s%d.DDS", stem, int(index));
    loadGameFile(c, game, rel, 6, layer);
}

void createStartupTextures(HostContext& c) {
    sizeHdPageSlot(c.textureResolution);
    for (int32_t slot = 0; slot <= 15; ++slot) c.createTextureSlot(slot);

    uint8_t* scratch = scratchBuffer(c);
    if (!scratch) return;
    std::memset(scratch, 0xFF, WHITE_PAGE_BYTES);
    c.uploadTextureLayer(CONVERTED_PAGE_SLOT, 0, 0, scratch);
    c.uploadTextureLayer(CONVERTED_PAGE_SLOT_SRGB, 0, 0, scratch);

    loadGameFile(c, 0, "TEX\\WHITE.DDS", PAGE_SLOT, 0);

    // Programs sample the volume whatever the file: a missing or short one
    // gives zeros rather than undefined texels or stale scratch bytes. Not
    // const, so it lies in zero-filled storage instead of 2 MiB of read-only
    // data in the program file; nothing writes it, and its pages are touched
    // only when the file is unusable.
    static uint8_t zeroVolume[128 * 128 * 128];
    const TextureSlotDesc& noise = textureSlotTable[NOISE_SLOT];
    const uint64_t noiseBytes = uint64_t(noise.width) * noise.height * noise.layers;
    static_assert(sizeof zeroVolume <= SCRATCH_BUFFER_BYTES);
    char path[GAME_PATH_SIZE];
    const bool whole = noiseBytes <= sizeof zeroVolume && buildGamePathFor(0, "DATA\\NOISE.RAW", path, sizeof path) &&
                       readFileInto(path, scratch, noiseBytes, true) >= int64_t(noiseBytes);
    c.uploadVolumeTexture(NOISE_SLOT, whole ? scratch : zeroVolume);

    int32_t layer = 0;
    for (int32_t game = 0; game < 3; ++game) {
        const int32_t baseFonts = game == 1 ? 2 : 3;
        for (int32_t j = 0; j < baseFonts; ++j) loadFontPair(c, game, "FONT", j, layer++);
        for (int32_t j = 0; j < 3; ++j) loadFontPair(c, game, "FONT_JA", j, layer + j);
        for (int32_t k = 0; k < 4; ++k) loadFontPair(c, game, "FONT_CN", k, layer + 3 + k);
        layer += 7;
    }
}

}  // namespace vesk
