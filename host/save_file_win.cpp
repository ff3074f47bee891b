// The file side of the save image: the folder under APPDATA for the store
// account, reading, and an atomic replace so a failed write never costs the
// player the file they had.
#include <windows.h>

#include "host/default_language.h"
#include "host/host_context.h"
#include "host/save_file.h"
#include "host/save_image.h"
#include "online/store_identity.h"

namespace vesk {

namespace {

bool locateSaveFile(SaveLocation& where) {
    wchar_t appData[SAVE_PATH_MAX + 1];
    DWORD n = GetEnvironmentVariableW(L"APPDATA", appData, SAVE_PATH_MAX + 1);
    if (n == 0 || n > SAVE_PATH_MAX) return false;
    StoreAccount account;
    account.steam = steamAccountId(account.steamId);
    if (!account.steam) account.epic = epicAccountId(account.epicId);
    return buildSaveLocation(appData, account, where);
}

SaveRead readSaveFile(const std::wstring& file, uint8_t* out, size_t capacity, size_t& got) {
    got = 0;
    HANDLE h = CreateFileW(file.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        DWORD error = GetLastError();
        return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ? SaveRead::Missing
                                                                              : SaveRead::Failed;
    }
    SaveRead result = SaveRead::Done;
    while (got < capacity) {
        DWORD read = 0;
        if (!ReadFile(h, out + got, static_cast<DWORD>(capacity - got), &read, nullptr)) {
            result = SaveRead::Failed;
            break;
        }
        if (read == 0) break;
        got += read;
    }
    CloseHandle(h);
    return result;
}

bool writeWhole(HANDLE h, const uint8_t* data, size_t size) {
    while (size > 0) {
        DWORD written = 0;
        if (!WriteFile(h, data, static_cast<DWORD>(size), &written, nullptr) || written == 0) return false;
        data += written;
        size -= written;
    }
    return FlushFileBuffers(h) != 0;
}

// The new image goes to a file beside the old one and replaces it only when
// every byte made it to disk.
bool replaceSaveFile(const SaveLocation& where, const uint8_t* data, size_t size) {
    for (const std::wstring& folder : where.folders) CreateDirectoryW(folder.c_str(), nullptr);
    // Windows will not replace a read-only file; say so before writing, as
    // not every file system behind the API enforces it on a rename.
    DWORD attributes = GetFileAttributesW(where.file.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY)) return false;
    const std::wstring temp = where.file + L".tmp";
    HANDLE h = CreateFileW(temp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) return false;
    bool ok = writeWhole(h, data, size);
    ok = CloseHandle(h) && ok;
    ok = ok && MoveFileExW(temp.c_str(), where.file.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH);
    if (!ok) DeleteFileW(temp.c_str());
    return ok;
}

const SaveFileSystem WINDOWS_SAVE_FILES = {locateSaveFile, readSaveFile, replaceSaveFile};

}  // namespace

void loadSaveFile() { loadSaveImage(hostContext, WINDOWS_SAVE_FILES, detectLanguage); }

}  // namespace vesk
