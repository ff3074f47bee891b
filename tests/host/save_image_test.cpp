// The save image over a scripted file system: loading by size and version,
// the re-layout of old files, the slot services and where the file lives.
#include "host/save_image.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "host/host_context.h"
#include "host/settings.h"

using namespace vesk;

namespace {

using Bytes = std::vector<uint8_t>;

// Reads the whole fixture in 64 KiB chunks from the VESK_SAVE_FIXTURES directory; a missing or
// empty file fails the test through EXPECT but still returns an empty vector, so the caller goes
// on running.
Bytes readFixture(const char* name) {
    std::string path = std::string(VESK_SAVE_FIXTURES) + "/" + name;
    Bytes data;
    if (FILE* f = std::fopen(path.c_str(), "rb")) {
        uint8_t buf[65536];
        for (size_t n; (n = std::fread(buf, 1, sizeof buf, f)) > 0;) data.insert(data.end(), buf, buf + n);
        std::fclose(f);
    }
    EXPECT_FALSE(data.empty()) << path;
    return data;
}

// The disk as the image sees it.
struct FakeDisk {
    // The defaults describe a first start: the location is found but no file exists yet, and
    // writes succeed.
    bool located = true;
    SaveRead readResult = SaveRead::Missing;
    Bytes file;          // what a read returns when readResult is Done
    bool writable = true;
    // Counts every replace attempt, including those refused because writable is false, so a test
    // can prove that no write was even tried.
    int writes = 0;
    Bytes written;       // the last image written
};
// The file system and current-game callbacks take no context argument, so their state lives in
// these globals, and load copies a whole FakeDisk into disk before each load.
FakeDisk disk;
int32_t currentGame;

// The file name is always filled in; only the return value decides whether a location exists.
bool fakeLocate(SaveLocation& where) {
    where.file = L"savegame.dat";
    return disk.located;
}
// Failed leaves up to 100 bytes of 0x5A in the buffer and reports them, so tests can check that
// the image drops a partial read. Missing reports zero bytes, and Done copies at most capacity
// bytes, so a file longer than the image is cut to the image's size.
SaveRead fakeRead(const std::wstring&, uint8_t* out, size_t capacity, size_t& got) {
    got = 0;
    if (disk.readResult == SaveRead::Failed) {
        got = std::min(capacity, size_t{100});
        std::memset(out, 0x5A, got);  // a read that broke off half way
    }
    if (disk.readResult != SaveRead::Done) return disk.readResult;
    got = std::min(capacity, disk.file.size());
    if (got) std::memcpy(out, disk.file.data(), got);
    return SaveRead::Done;
}
bool fakeReplace(const SaveLocation&, const uint8_t* data, size_t size) {
    ++disk.writes;
    if (!disk.writable) return false;
    disk.written.assign(data, data + size);
    return true;
}
// The three callbacks in the order locate, read, replace.
const SaveFileSystem FAKE_FILES = {fakeLocate, fakeRead, fakeReplace};

// Reports UI language 1, so a freshly built settings block takes its defaults from language 1,
// which is what the fresh_settings_de fixture holds.
int32_t germanWindows() { return 1; }
int32_t fakeCurrentGame() { return currentGame; }

HostContext ctx;

// The whole context is zeroed before every load, so slots, settings and service pointers from an
// earlier case cannot leak into the next, and the current game goes back to 0.
void load(const FakeDisk& d) {
    disk = d;
    std::memset(&ctx, 0, sizeof ctx);
    ctx.getCurrentGame = fakeCurrentGame;
    currentGame = 0;
    loadSaveImage(ctx, FAKE_FILES, germanWindows);
}

FakeDisk fileOf(Bytes bytes) {
    FakeDisk d;
    d.readResult = SaveRead::Done;
    d.file = std::move(bytes);
    return d;
}

// The i*13+1 pattern makes a slot or block copied from the wrong offset show up; the version
// occupies the first 4 bytes in host byte order, and files shorter than 4 bytes get no version.
Bytes imageWithVersion(uint32_t version, size_t size = SAVE_FILE_SIZE) {
    Bytes b(size);
    for (size_t i = 0; i < size; ++i) b[i] = uint8_t(i * 13 + 1);
    if (size >= 4) std::memcpy(b.data(), &version, 4);
    return b;
}

Bytes settingsBytes(const Settings& s) {
    const uint8_t* p = reinterpret_cast<const uint8_t*>(&s);
    return Bytes(p, p + sizeof s);
}

Bytes slotBytes(int32_t game, int32_t slot) {
    const uint8_t* p = static_cast<const uint8_t*>(ctx.getSaveSlot(game, slot));
    return Bytes(p, p + SAVE_SLOT_SIZE);
}

}  // namespace

// An absent, unlocated, short or version-0 file yields fresh settings; version 59 at the old size
// is upgraded but not yet current; version 60 or later is taken as read and current, and bytes
// beyond SAVE_FILE_SIZE are ignored.
TEST(SaveImage, LoadsBySizeAndVersion) {
    const Bytes fresh = readFixture("fresh_settings_de.bin");
    enum Settled { FRESH, AS_READ, UPGRADED };
    struct Case {
        const char* name;
        FakeDisk disk;
        int32_t current;
        Settled settings;
    } cases[] = {
        {"missing", FakeDisk{}, 0, FRESH},
        {"no location", [] { FakeDisk d; d.located = false; return d; }(), 0, FRESH},
        {"0 bytes", fileOf({}), 0, FRESH},
        {"3 zero bytes", fileOf({0, 0, 0}), 0, FRESH},
        {"version 0", fileOf(imageWithVersion(0)), 0, FRESH},
        {"version 59, old size", fileOf(imageWithVersion(59, OLD_SAVE_FILE_SIZE)), 0, UPGRADED},
        {"version 60", fileOf(imageWithVersion(60)), 1, AS_READ},
        {"version 61", fileOf(imageWithVersion(61)), 1, AS_READ},
        {"version 60, longer file", fileOf(imageWithVersion(60, SAVE_FILE_SIZE + 999)), 1, AS_READ},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        load(c.disk);
        EXPECT_EQ(c.current, ctx.isSaveFileCurrent());
        const Bytes live = settingsBytes(ctx.settings);
        if (c.settings == FRESH) {
            EXPECT_EQ(fresh, live);
        } else {
            Settings s;
            // The expected block is read from the same file at SAVE_SETTINGS_OFFSET, the old
            // layout included, and passed through the same upgradeSettings when the file is old.
            std::memcpy(&s, c.disk.file.data() + SAVE_SETTINGS_OFFSET, sizeof s);
            if (c.settings == UPGRADED) upgradeSettings(s);
            EXPECT_EQ(settingsBytes(s), live);
        }
        // A current image is taken as read: a slot is where the file had it.
        if (c.current) {
            // Game 1 slot 5 is slot 1*32+5 = 37, since each game owns 32 slots stored one after
            // another from SAVE_SLOTS_OFFSET.
            EXPECT_EQ(0, std::memcmp(c.disk.file.data() + SAVE_SLOTS_OFFSET + 37 * SAVE_SLOT_SIZE,
                                     ctx.getSaveSlot(1, 5), SAVE_SLOT_SIZE));
        }
    }
}

// No size check: a cut-off file is read as far as it goes.
TEST(SaveImage, ThreeByteFileIsReadAsFarAsItGoes) {
    load(fileOf({60, 0, 1}));  // version 0x01003C: current, settings all zero
    EXPECT_EQ(1, ctx.isSaveFileCurrent());
    // The settings lie beyond the three bytes read, so the zeroed image leaves them all zero.
    EXPECT_EQ(Bytes(sizeof(Settings)), settingsBytes(ctx.settings));
}

TEST(SaveImage, OldFileIsReLaidAsTheModelSays) {
    load(fileOf(readFixture("old_save.bin")));
    EXPECT_EQ(0, ctx.isSaveFileCurrent());
    EXPECT_EQ(readFixture("old_settings_upgraded.bin"), settingsBytes(ctx.settings));
    // Writing an upgraded old file stores the new layout at the new size and stamps version 60,
    // after which the image counts as current.
    ASSERT_EQ(1, ctx.writeSaveFile());
    Bytes want = readFixture("old_save_relaid.bin");
    want[0] = 60;  // stamped by the write
    // A version-60 file must hold the upgraded block, not the one as read.
    const Bytes upgraded = readFixture("old_settings_upgraded.bin");
    std::copy(upgraded.begin(), upgraded.end(), want.begin() + SAVE_SETTINGS_OFFSET);
    ASSERT_EQ(want.size(), disk.written.size());
    EXPECT_TRUE(want == disk.written);
    EXPECT_EQ(1, ctx.isSaveFileCurrent());
}

// A module may call writeSaveFile before anything copied the live settings
// into the image: the file written must still start the next run with them.
TEST(SaveImage, WriteSaveFileAloneCarriesTheLiveSettingsToTheNextStart) {
    struct Case {
        const char* name;
        FakeDisk disk;
    } cases[] = {
        {"first start", FakeDisk{}},
        {"version 0", fileOf(imageWithVersion(0))},
        {"version 59", fileOf(readFixture("old_save.bin"))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        load(c.disk);
        const Bytes live = settingsBytes(ctx.settings);
        // The image is not current, so this first write copies the live settings into it before
        // writing.
        ASSERT_EQ(1, ctx.writeSaveFile());
        EXPECT_EQ(live, Bytes(disk.written.begin() + SAVE_SETTINGS_OFFSET,
                              disk.written.begin() + SAVE_SETTINGS_OFFSET + sizeof(Settings)));
        // Once the image holds them, writeSaveFile writes the image as it
        // stands again: a later change of the live block waits for its save.
        ctx.settings.brightness += 1;
        // The image is now current, so the brightness change stays out of the file and the block
        // written is the one copied before.
        ASSERT_EQ(1, ctx.writeSaveFile());
        EXPECT_EQ(live, Bytes(disk.written.begin() + SAVE_SETTINGS_OFFSET,
                              disk.written.begin() + SAVE_SETTINGS_OFFSET + sizeof(Settings)));
        // Reloading what was written brings back the settings the first write carried.
        load(fileOf(disk.written));
        EXPECT_EQ(live, settingsBytes(ctx.settings));
    }
}

// A current file is written exactly as read: its block is the live one's
// source, and a live change not yet saved stays out of the file.
TEST(SaveImage, CurrentFileWritesItsImageAsItStands) {
    // The pattern file already has version 60, so writeSaveFile must write it back byte for byte
    // and leave out the live brightness change.
    const Bytes file = imageWithVersion(60);
    load(fileOf(file));
    ctx.settings.brightness += 1;
    ASSERT_EQ(1, ctx.writeSaveFile());
    EXPECT_TRUE(file == disk.written);
}

// After a failed read the settings are fresh and the slots zero, and writeSaveFile, saveGame and
// saveSettings each report 0 without calling replace, so a file that could not be read is left
// untouched.
TEST(SaveImage, UnreadableFileIsNeverOverwritten) {
    FakeDisk d;
    d.readResult = SaveRead::Failed;
    load(d);
    EXPECT_EQ(readFixture("fresh_settings_de.bin"), settingsBytes(ctx.settings));
    EXPECT_EQ(Bytes(SAVE_SLOT_SIZE), slotBytes(0, 0));  // the partial read is dropped
    const Bytes source(SAVE_SLOT_SIZE, 7);
    EXPECT_EQ(0, ctx.writeSaveFile());
    EXPECT_EQ(0, ctx.saveGame(0, source.data()));
    ctx.settings.brightness = 3;
    EXPECT_EQ(0, ctx.saveSettings());
    EXPECT_EQ(0, disk.writes);
}

// The version is stamped before the write is tried, so the image counts as current even when the
// write fails; without a location replace is never reached and writes stays 0.
TEST(SaveImage, FailedWriteReportsZeroAndStillStampsTheVersion) {
    for (bool located : {true, false}) {
        FakeDisk d;
        d.writable = false;
        load(d);
        disk.located = located;
        EXPECT_EQ(0, ctx.writeSaveFile());
        EXPECT_EQ(1, ctx.isSaveFileCurrent());
        EXPECT_EQ(located ? 1 : 0, disk.writes);
    }
}

// Games run 0 to 2 and slots 0 to 31; the extreme integers are refused rather than wrapped into
// range, a null source is refused, and getGameSlot and saveGame apply the same rule to the current
// game, where 3 has no slots.
TEST(SaveImage, SlotServicesRejectWhatIsOutsideTheImage) {
    load(FakeDisk{});
    const Bytes source(SAVE_SLOT_SIZE, 0x42);
    struct Case {
        int32_t game, slot;
    } outside[] = {{-1, 0}, {3, 0}, {0, -1}, {0, 32}, {2, 32}, {INT32_MIN, 0}, {0, INT32_MAX}};
    for (const Case& c : outside) {
        EXPECT_EQ(nullptr, ctx.getSaveSlot(c.game, c.slot)) << c.game << "," << c.slot;
        EXPECT_EQ(nullptr, ctx.putSaveSlot(c.game, c.slot, source.data())) << c.game << "," << c.slot;
    }
    EXPECT_EQ(nullptr, ctx.putSaveSlot(0, 0, nullptr));
    for (int32_t slot : {-1, 32}) {
        EXPECT_EQ(nullptr, ctx.getGameSlot(slot));
        EXPECT_EQ(0, ctx.saveGame(slot, source.data()));
    }
    EXPECT_EQ(0, ctx.saveGame(0, nullptr));
    currentGame = 3;  // a current game the image has no slots for
    EXPECT_EQ(nullptr, ctx.getGameSlot(0));
    EXPECT_EQ(0, ctx.saveGame(0, source.data()));
    EXPECT_EQ(0, disk.writes);
    // All 96 slots are still zero, so no rejected call wrote anywhere in the image.
    for (int32_t i = 0; i < 96; ++i) EXPECT_EQ(Bytes(SAVE_SLOT_SIZE), slotBytes(i / 32, i % 32)) << i;

    // The corners: first and last slot of the image, adjacent slots apart.
    EXPECT_EQ(ctx.getSaveSlot(0, 0), ctx.putSaveSlot(0, 0, source.data()));
    // putSaveSlot returns the address of the slot it filled, the same one getSaveSlot gives.
    EXPECT_EQ(ctx.getSaveSlot(2, 31), ctx.putSaveSlot(2, 31, source.data()));
    // Game 1's slot 0 directly follows game 0's slot 31, so the 96 slots form one contiguous
    // array.
    EXPECT_EQ(static_cast<uint8_t*>(ctx.getSaveSlot(1, 0)) - static_cast<uint8_t*>(ctx.getSaveSlot(0, 31)),
              ptrdiff_t(SAVE_SLOT_SIZE));
    EXPECT_EQ(source, slotBytes(2, 31));
    EXPECT_EQ(Bytes(SAVE_SLOT_SIZE), slotBytes(2, 30));
    EXPECT_EQ(0, disk.writes);  // putSaveSlot never writes
}

// saveGame copies the source into the current game's slot, copies the live settings into the
// image, stamps version 60 and writes the full SAVE_FILE_SIZE image; offset 37 is game 1 slot 5.
TEST(SaveImage, SaveGameWritesTheCurrentGamesSlotWithTheLiveSettings) {
    load(FakeDisk{});
    currentGame = 1;
    ctx.settings.brightness = 9;
    Bytes source(SAVE_SLOT_SIZE);
    for (size_t i = 0; i < source.size(); ++i) source[i] = uint8_t(i * 3 + 1);
    EXPECT_EQ(ctx.getSaveSlot(1, 5), ctx.getGameSlot(5));
    ASSERT_EQ(1, ctx.saveGame(5, source.data()));
    ASSERT_EQ(SAVE_FILE_SIZE, disk.written.size());
    EXPECT_EQ(60, disk.written[0]);
    EXPECT_EQ(0, std::memcmp(disk.written.data() + SAVE_SETTINGS_OFFSET, &ctx.settings, sizeof(Settings)));
    EXPECT_EQ(0, std::memcmp(disk.written.data() + SAVE_SLOTS_OFFSET + 37 * SAVE_SLOT_SIZE, source.data(),
                             SAVE_SLOT_SIZE));
    EXPECT_EQ(0, std::memcmp(ctx.getGameSlot(5), source.data(), SAVE_SLOT_SIZE));
}

// saveSettings compares the live block with the image's block and writes only when they differ,
// returning 1 after a write and 0 when nothing changed.
TEST(SaveImage, SaveSettingsWritesOnlyWhatChanged) {
    load(FakeDisk{});
    EXPECT_EQ(1, ctx.saveSettings());  // a fresh block differs from the zero image
    EXPECT_EQ(0, ctx.saveSettings());
    EXPECT_EQ(1, disk.writes);
    ctx.settings.windowRect[2] = 800;
    EXPECT_EQ(1, ctx.saveSettings());
    EXPECT_EQ(2, disk.writes);
    EXPECT_EQ(0, std::memcmp(disk.written.data() + SAVE_SETTINGS_OFFSET, &ctx.settings, sizeof(Settings)));

    // A version-60 file whose block equals the live one: nothing to write.
    Bytes file = disk.written;
    // load replaces disk with a new FakeDisk, so writes starts again at 0.
    load(fileOf(file));
    EXPECT_EQ(0, ctx.saveSettings());
    EXPECT_EQ(0, disk.writes);
}

// The context's resetKeyBindings slot resets a set of the live block, and load also installs the
// getCredits slot.
TEST(SaveImage, ResetKeyBindingsSlotActsOnTheLiveBlock) {
    load(FakeDisk{});
    ctx.settings.keyBindings[1][3].keyCode = 99;
    ctx.resetKeyBindings(1);
    EXPECT_EQ(defaultKeyBindings[1][3].keyCode, ctx.settings.keyBindings[1][3].keyCode);
    ASSERT_NE(nullptr, ctx.getCredits);
}

// The folder list names the base folder first, then the account subfolder: a Steam id in decimal,
// or an Epic id only when it is exactly 32 hexadecimal characters. When both ids are flagged,
// Steam is chosen; a 31-character, 33-character or non-hex Epic id, or an Epic id whose flag is
// off, falls back to the plain folder. An empty or null appData fails and leaves both outputs
// empty.
TEST(SaveLocation, FolderPerStoreAccount) {
    const std::string hex32 = "0123456789abcdefABCDEF0123456789";
    struct Case {
        const wchar_t* appData;
        StoreAccount account;
        bool ok;
        std::vector<std::wstring> folders;
        std::wstring file;
    } cases[] = {
        {L"C:\\AD", {}, true, {L"C:\\AD\\VZX"}, L"C:\\AD\\VZX\\savegame.dat"},
        {L"C:\\AD", {true, 76561197960287930ull}, true, {L"C:\\AD\\VZX", L"C:\\AD\\VZX\\76561197960287930"},
         L"C:\\AD\\VZX\\76561197960287930\\savegame.dat"},
        {L"C:\\AD", {true, UINT64_MAX}, true, {L"C:\\AD\\VZX", L"C:\\AD\\VZX\\18446744073709551615"},
         L"C:\\AD\\VZX\\18446744073709551615\\savegame.dat"},
        {L"C:\\AD", {true, 5, true, hex32}, true, {L"C:\\AD\\VZX", L"C:\\AD\\VZX\\5"},  // Steam wins
         L"C:\\AD\\VZX\\5\\savegame.dat"},
        {L"C:\\AD", {false, 0, true, hex32}, true,
         {L"C:\\AD\\VZX_EGS", L"C:\\AD\\VZX_EGS\\0123456789abcdefABCDEF0123456789"},
         L"C:\\AD\\VZX_EGS\\0123456789abcdefABCDEF0123456789\\savegame.dat"},
        // Only a well-formed Epic id names a folder.
        {L"C:\\AD", {false, 0, true, hex32.substr(1)}, true, {L"C:\\AD\\VZX"}, L"C:\\AD\\VZX\\savegame.dat"},
        {L"C:\\AD", {false, 0, true, "..\\..\\" + hex32.substr(6)}, true, {L"C:\\AD\\VZX"},
         L"C:\\AD\\VZX\\savegame.dat"},
        {L"C:\\AD", {false, 0, true, hex32 + "0"}, true, {L"C:\\AD\\VZX"}, L"C:\\AD\\VZX\\savegame.dat"},
        {L"C:\\AD", {false, 0, false, hex32}, true, {L"C:\\AD\\VZX"}, L"C:\\AD\\VZX\\savegame.dat"},
        {L"", {}, false, {}, L""},
        {nullptr, {}, false, {}, L""},
    };
    for (const Case& c : cases) {
        SaveLocation where;
        EXPECT_EQ(c.ok, buildSaveLocation(c.appData, c.account, where)) << c.file;
        EXPECT_EQ(c.folders, where.folders) << c.file;
        EXPECT_EQ(c.file, where.file);
    }
}

TEST(SaveLocation, WholePathWithin255Characters) {
    const std::wstring tail = L"\\VZX\\savegame.dat";
    for (size_t length : {SAVE_PATH_MAX, SAVE_PATH_MAX + 1}) {
        // The path is "C:\" (3 characters), then a run of 'a', then the tail, so the whole file
        // path is exactly length characters.
        std::wstring appData = L"C:\\" + std::wstring(length - tail.size() - 3, L'a');
        SaveLocation where;
        // At SAVE_PATH_MAX the location is built and the file path has that length; one character
        // more fails and leaves the file path empty.
        EXPECT_EQ(length <= SAVE_PATH_MAX, buildSaveLocation(appData.c_str(), {}, where)) << length;
        EXPECT_EQ(length <= SAVE_PATH_MAX ? length : 0, where.file.size());
    }
}
