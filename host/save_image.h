// The save image: savegame.dat held whole in memory for the run, with the
// settings block and 96 save slots (32 per game) only the modules understand.
// The file side is a seam so the logic can be tested off Windows.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace vesk {

struct HostContext;

constexpr uint32_t SAVE_VERSION = 60;
constexpr size_t SAVE_FILE_SIZE = 2564100;
constexpr size_t SAVE_SETTINGS_OFFSET = 4;
constexpr size_t SAVE_SLOTS_OFFSET = 8196;
constexpr size_t SAVE_SLOT_SIZE = 26624;
constexpr size_t OLD_SAVE_SLOT_SIZE = 14336;  // files older than format 60
constexpr size_t OLD_SAVE_FILE_SIZE = SAVE_SLOTS_OFFSET + 96 * OLD_SAVE_SLOT_SIZE;
constexpr int32_t SAVE_SLOTS_PER_GAME = 32;
constexpr size_t SAVE_PATH_MAX = 255;  // characters, terminator not counted
static_assert(SAVE_SLOTS_OFFSET + 96 * SAVE_SLOT_SIZE == SAVE_FILE_SIZE);
static_assert(OLD_SAVE_FILE_SIZE == 1384452);

// The store account that chooses the save folder.
struct StoreAccount {
    bool steam = false;
    uint64_t steamId = 0;
    bool epic = false;  // an Epic user is logged in
    std::string epicId;
};

// Where the file lives: the folders a write creates, outermost first, and
// the file itself.
struct SaveLocation {
    std::vector<std::wstring> folders;
    std::wstring file;
};

// False when there is no application-data folder or the path is too long.
bool buildSaveLocation(const wchar_t* appData, const StoreAccount& account, SaveLocation& out);

enum class SaveRead { Done, Missing, Failed };

struct SaveFileSystem {
    // The location for the account that runs now; false when there is none.
    bool (*locate)(SaveLocation& where);
    // Reads up to `capacity` bytes. Missing only when the file does not exist.
    SaveRead (*read)(const std::wstring& file, uint8_t* out, size_t capacity, size_t& got);
    // Creates the folders, then replaces the file whole; false leaves the
    // old file as it was.
    bool (*replace)(const SaveLocation& where, const uint8_t* data, size_t size);
};

// Publishes slots 21-28 and 30, then loads the image and makes the live
// settings: fresh (with detectLanguage) for a missing or version-0 file,
// upgraded and re-laid for one older than format 60.
void loadSaveImage(HostContext& c, const SaveFileSystem& files, int32_t (*detectLanguage)());

// Copies the live settings into the image, as saveGame does before writing.
void storeLiveSettingsInImage();

}  // namespace vesk
