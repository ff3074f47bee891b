// The settings block's own logic: key bindings, the upgrade, the default
// language, the language table and the credits table.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "host/credits.h"
#include "host/default_language.h"
#include "host/languages.h"
#include "host/settings.h"

using namespace vesk;

// The block is filled with 0xAB so that any byte the reset touches shows up. Only the named set
// takes the defaults; -1, 100 and any set outside 0..KEY_BINDING_SETS-1 change nothing, and
// everything before keyBindings and from module188 to the end stays as it was.
TEST(Settings, ResetKeyBindingsTouchesOnlyTheNamedSet) {
    for (int32_t set : {-1, 0, 1, 2, 100}) {
        Settings s;
        std::memset(&s, 0xAB, sizeof s);
        Settings before = s;
        resetKeyBindings(s, set);
        for (int32_t other = 0; other < KEY_BINDING_SETS; ++other) {
            const void* want = other == set ? defaultKeyBindings[other] : before.keyBindings[other];
            EXPECT_EQ(0, std::memcmp(want, s.keyBindings[other], sizeof s.keyBindings[other])) << set;
        }
        // Nothing outside the key bindings moves.
        EXPECT_EQ(0, std::memcmp(&s, &before, offsetof(Settings, keyBindings)));
        EXPECT_EQ(0, std::memcmp(&s.module188, &before.module188, sizeof s - offsetof(Settings, module188)));
    }
}

TEST(Settings, UpgradeOfAFullBlockChangesOnlyItsOwnBytes) {
    uint8_t block[sizeof(Settings)];
    std::memset(block, 0xFF, sizeof block);
    uint8_t want[sizeof(Settings)];
    std::memset(want, 0xFF, sizeof want);
    // With flags at offset 4 stored little-endian, bit 17 is bit 1 of byte 6, and 0xFF with that
    // bit cleared is 0xFD.
    want[4 + 2] = 0xFD;  // flags bit 17
    // The upgrade zeroes this range and then sets the eight named bytes and the byte at 0x274; the
    // expected image is built the same way.
    std::memset(want + 0x194, 0, 0x290 - 0x194);
    const uint8_t named[] = {3, 3, 0, 0, 3, 3, 3, 2};
    std::memcpy(want + 0x194, named, sizeof named);
    want[0x274] = 1;

    Settings s;
    std::memcpy(&s, block, sizeof s);
    upgradeSettings(s);
    EXPECT_EQ(0, std::memcmp(want, &s, sizeof s));
    // These named fields lie in the zeroed range, so they must read zero after the upgrade.
    EXPECT_EQ(0u, s.challengeMode);
    EXPECT_EQ(0u, s.module248);
    EXPECT_EQ(0, s.module270);
}

// A Steam name that matches a whole name, case included, wins first, then an Epic tag, then the UI
// language id, of which only the low 8 bits are read. Example: 0x0107 keeps 0x07, the same as
// 0x0407, and gives 1.
TEST(Settings, DefaultLanguageFromStoreThenUiLanguage) {
    const std::string steamGerman = "german", steamBrazil = "brazilian", steamNone = "klingon", steamUpper = "German";
    const std::string epicZh = "zh-Hans", epicPt = "pt-BR", epicNone = "xx", epicTr = "tr";
    struct Case {
        const std::string* steam;
        const std::string* epic;
        uint32_t ui;
        int32_t want;
    } cases[] = {
        {nullptr, nullptr, 0x0407, 1},      // German Windows, no store
        {nullptr, nullptr, 0x0409, 0},
        {nullptr, nullptr, 0x0423, 12},     // Belarusian reads as Russian
        {nullptr, nullptr, 0x0419, 12},
        {nullptr, nullptr, 0x041B, 14},     // Slovak has no Steam name but a UI id
        {nullptr, nullptr, 0x041F, 16},
        {nullptr, nullptr, 0x0804, 19},
        {nullptr, nullptr, 0x0411, 18},
        {nullptr, nullptr, 0x0416, 11},
        {nullptr, nullptr, 0x003E, 0},      // Malay: not in the table
        {nullptr, nullptr, 0x0100 | 7, 1},  // only the low 8 bits count
        {&steamBrazil, nullptr, 0x0407, 11},
        {&steamGerman, nullptr, 0x0409, 1},
        {&steamNone, nullptr, 0x040C, 2},   // unknown Steam name: UI language
        {&steamUpper, nullptr, 0x0409, 0},  // whole-string, case-sensitive compare
        {nullptr, &epicZh, 0x0409, 19},
        {nullptr, &epicPt, 0x0409, 11},
        {nullptr, &epicTr, 0x0409, 16},
        {nullptr, &epicNone, 0x0410, 3},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.want, chooseDefaultLanguage(c.steam, c.epic, c.ui))
            << (c.steam ? *c.steam : "-") << " " << (c.epic ? *c.epic : "-") << " " << c.ui;
}

TEST(Settings, LanguageTableReadsOutOfRangeAsEnglish) {
    struct Case {
        int32_t language;
        const char* code;
        const char* name;
    } cases[] = {
        {0, "EN", "English"},   {1, "DE", "Deutsch"},   {11, "PT", "Portugu\xC3\xAAs"},
        {16, "TR", "T\xC3\xBCrk\xC3\xA7" "e"}, {19, "CN", "\xE7\xAE\x80\xE4\xBD\x93\xE4\xB8\xAD\xE6\x96\x87"},
        {20, "EN", "English"},  {-1, "EN", "English"},  {INT32_MIN, "EN", "English"},
    };
    for (const Case& c : cases) {
        EXPECT_STREQ(c.code, languageFolderCode(c.language)) << c.language;
        EXPECT_STREQ(c.name, languageNativeName(c.language)) << c.language;
    }
}

// The table has 1448 rows with non-null text, each in one of the three styles (1101 + 300 + 47 =
// 1448), and is closed by one extra row at index count whose text is null.
TEST(Credits, TableHasTheRowCountsAndANullEnd) {
    int32_t count = -1;
    const CreditLine* rows = getCredits(&count);
    ASSERT_EQ(1448, count);
    int plain = 0, blank = 0, role = 0, heading = 0;
    for (int32_t i = 0; i < count; ++i) {
        ASSERT_NE(nullptr, rows[i].text) << i;
        switch (rows[i].style) {
            // A blank row is a plain row whose text is empty, so blank is a part of plain.
            case CREDIT_STYLE_PLAIN: ++plain, blank += rows[i].text[0] == '\0'; break;
            case CREDIT_STYLE_ROLE: ++role; break;
            case CREDIT_STYLE_HEADING: ++heading; break;
            default: ADD_FAILURE() << "style " << rows[i].style << " in row " << i;
        }
    }
    EXPECT_EQ(1101, plain);
    EXPECT_EQ(324, blank);
    EXPECT_EQ(300, role);
    EXPECT_EQ(47, heading);
    EXPECT_EQ(nullptr, rows[count].text);
}
