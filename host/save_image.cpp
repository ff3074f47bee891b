#include "host/save_image.h"

#include <cstring>

#include "host/credits.h"
#include "host/host_context.h"
#include "host/settings.h"

namespace vesk {

namespace {

constexpr int32_t SAVE_GAMES = 3;
constexpr size_t SAVE_SLOT_COUNT = SAVE_GAMES * SAVE_SLOTS_PER_GAME;

// One static block for the run: slot addresses handed out stay valid.
alignas(16) uint8_t saveImage[SAVE_FILE_SIZE];

struct SaveState {
    SaveFileSystem files{};
    HostContext* ctx = nullptr;
    // An existing file that could not be read must not be overwritten by the
    // fresh image this run made in its place.
    bool writesBlocked = false;
    // The image's settings area holds a block older than the live one (none
    // or not yet upgraded): a write copies the live block first, so the file
    // never pairs version 60 with it.
    bool settingsStale = false;
};
SaveState state;

uint32_t imageVersion() {
    uint32_t v;
    std::memcpy(&v, saveImage, 4);
    return v;
}

uint8_t* slotAddress(int32_t game, int32_t slot) {
    if (game < 0 || game >= SAVE_GAMES || slot < 0 || slot >= SAVE_SLOTS_PER_GAME) return nullptr;
    return saveImage + SAVE_SLOTS_OFFSET + size_t(game * SAVE_SLOTS_PER_GAME + slot) * SAVE_SLOT_SIZE;
}

// Old slots are shorter and packed the same way: moving them from the last
// to the first never overwrites one not yet moved, so no copy is needed.
void relayoutOldSlots() {
    for (size_t i = SAVE_SLOT_COUNT; i-- > 0;) {
        uint8_t* to = saveImage + SAVE_SLOTS_OFFSET + i * SAVE_SLOT_SIZE;
        std::memmove(to, saveImage + SAVE_SLOTS_OFFSET + i * OLD_SAVE_SLOT_SIZE, OLD_SAVE_SLOT_SIZE);
        std::memset(to + OLD_SAVE_SLOT_SIZE, 0, SAVE_SLOT_SIZE - OLD_SAVE_SLOT_SIZE);
    }
}

int32_t isSaveFileCurrent() { return imageVersion() >= SAVE_VERSION ? 1 : 0; }

void* getSaveSlot(int32_t game, int32_t slot) { return slotAddress(game, slot); }

void* putSaveSlot(int32_t game, int32_t slot, const void* src) {
    uint8_t* to = slotAddress(game, slot);
    if (!to || !src) return nullptr;
    std::memcpy(to, src, SAVE_SLOT_SIZE);
    return to;
}

int32_t writeSaveFile() {
    const uint32_t version = SAVE_VERSION;
    std::memcpy(saveImage, &version, 4);
    if (state.settingsStale) storeLiveSettingsInImage();
    if (state.writesBlocked) return 0;
    SaveLocation where;
    if (!state.files.locate(where)) return 0;
    return state.files.replace(where, saveImage, SAVE_FILE_SIZE) ? 1 : 0;
}

int32_t saveGame(int32_t slot, const void* src) {
    uint8_t* to = slotAddress(state.ctx->getCurrentGame(), slot);
    if (!to || !src) return 0;
    storeLiveSettingsInImage();
    std::memcpy(to, src, SAVE_SLOT_SIZE);
    return writeSaveFile();
}

void* getGameSlot(int32_t slot) { return slotAddress(state.ctx->getCurrentGame(), slot); }

int32_t saveSettings() {
    if (!std::memcmp(saveImage + SAVE_SETTINGS_OFFSET, &state.ctx->settings, sizeof(Settings))) return 0;
    storeLiveSettingsInImage();
    return writeSaveFile();
}

void resetLiveKeyBindings(int32_t set) { resetKeyBindings(state.ctx->settings, set); }

}  // namespace

void storeLiveSettingsInImage() {
    std::memcpy(saveImage + SAVE_SETTINGS_OFFSET, &state.ctx->settings, sizeof(Settings));
    state.settingsStale = false;
}

void loadSaveImage(HostContext& c, const SaveFileSystem& files, int32_t (*detectLanguage)()) {
    state.files = files;
    state.ctx = &c;
    state.writesBlocked = false;
    state.settingsStale = false;
    c.isSaveFileCurrent = isSaveFileCurrent;
    c.getSaveSlot = getSaveSlot;
    c.putSaveSlot = putSaveSlot;
    c.writeSaveFile = writeSaveFile;
    c.saveGame = saveGame;
    c.getGameSlot = getGameSlot;
    c.saveSettings = saveSettings;
    c.resetKeyBindings = resetLiveKeyBindings;
    c.getCredits = getCredits;

    std::memset(saveImage, 0, sizeof saveImage);
    SaveLocation where;
    size_t got = 0;
    if (files.locate(where) && files.read(where.file, saveImage, SAVE_FILE_SIZE, got) == SaveRead::Failed) {
        state.writesBlocked = true;
        std::memset(saveImage, 0, sizeof saveImage);  // a partial read counts for nothing
    }

    const uint32_t version = imageVersion();
    if (version == 0) {
        std::memset(saveImage, 0, sizeof saveImage);
        makeFreshSettings(c.settings, detectLanguage());
    } else {
        std::memcpy(&c.settings, saveImage + SAVE_SETTINGS_OFFSET, sizeof(Settings));
    }
    if (version < SAVE_VERSION) {
        upgradeSettings(c.settings);
        relayoutOldSlots();
        state.settingsStale = true;
    }
}

bool buildSaveLocation(const wchar_t* appData, const StoreAccount& account, SaveLocation& out) {
    out = {};
    if (!appData || !*appData) return false;
    std::wstring path = appData;
    auto folder = [&](const std::wstring& name) {
        path += L"\\" + name;
        out.folders.push_back(path);
    };
    auto isHex = [](const std::string& s) {
        if (s.size() != 32) return false;
        for (char ch : s)
            if (!((ch >= '0' && ch <= '9') || (ch >= 'a' && ch <= 'f') || (ch >= 'A' && ch <= 'F'))) return false;
        return true;
    };
    if (account.steam) {
        folder(L"VZX");
        folder(std::to_wstring(account.steamId));
    } else if (account.epic && isHex(account.epicId)) {
        folder(L"VZX_EGS");
        folder(std::wstring(account.epicId.begin(), account.epicId.end()));
    } else {
        folder(L"VZX");
    }
    out.file = path + L"\\savegame.dat";
    if (out.file.size() > SAVE_PATH_MAX) {
        out = {};
        return false;
    }
    return true;
}

}  // namespace vesk
