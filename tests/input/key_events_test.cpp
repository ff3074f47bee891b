/*
 * Checks the keyboard and pad input layer against the fixture's context c. The tests cover the
 * virtual-key to input-code table and the action bits each code yields under the binding flags.
 * They cover how setKeyState folds presses and releases into separate keyboard and pad action
 * words, and the press history that matches five sequences only in the third game. They also cover
 * what clearInput resets and what it keeps. Each case sets its flags as FRESH_FLAGS plus its own
 * bits, so no state carries over from an earlier case.
 */
#include <algorithm>
#include <array>
#include <climits>
#include <cstring>
#include <set>

#include "input_fixture.h"

namespace vesk::test {
namespace {

// Codes run in order through each run of the table, so checking both ends of a run catches any
// shift inside it. The -1 rows are keys left out; 0x125 carries the low byte of a mapped key (0x25
// gives 0) yet gives -1, so the lookup does not mask its input to a byte.
TEST(KeyCodeTable, VirtualKeysMapToTheirCodes) {
    struct Case {
        uint32_t vk;
        int32_t code;
    };
    // One entry at each end of every run of the table.
    const Case cases[] = {
        {0x25, 0},  {0x27, 1},  {0x26, 2},  {0x28, 3},  {0x20, 4},  {0x09, 5},  {0x0D, 6},  {0x1B, 7},
        {0x10, 8},  {0x11, 9},  {0x12, 10}, {0x30, 11}, {0x39, 20}, {0x41, 21}, {0x5A, 46}, {0x60, 47},
        {0x69, 56}, {0x6B, 57}, {0x6D, 58}, {0x6A, 59}, {0x6F, 60}, {0x6E, 61}, {0x70, 62}, {0x7B, 73},
        {0xBD, 74}, {0xBB, 75}, {0xDB, 76}, {0xDD, 77}, {0xBF, 78}, {0xDC, 79}, {0xBC, 80}, {0xBE, 81},
        {0xC0, 82}, {0xBA, 83}, {0xDE, 84}, {0x21, 85}, {0x22, 86}, {0x24, 87}, {0x23, 88}, {0x2E, 89},
        {0x2D, 90}, {0x08, 91},
        // No code: a posted message with key 0 must not become pad button 92.
        {0x00, -1}, {0x5B, -1}, {0x7C, -1}, {0xA0, -1}, {0x100 + 0x25, -1},
    };
    for (const Case& k : cases) EXPECT_EQ(k.code, inputCodeForVirtualKey(k.vk)) << std::hex << k.vk;
}

// Round-trips every keyboard code. Its table entry must be non-zero and unique, and must map back
// to the same code, so the table and inputCodeForVirtualKey agree. Codes from KEYBOARD_CODE_COUNT
// up to KEY_CODE_COUNT have no virtual key and must stay 0.
TEST(KeyCodeTable, KeyboardEntriesAreDistinctAndTheRestEmpty) {
    std::set<int32_t> seen;
    for (int32_t code = 0; code < KEYBOARD_CODE_COUNT; ++code) {
        EXPECT_NE(0, keyCodeTable[code]) << code;
        EXPECT_TRUE(seen.insert(keyCodeTable[code]).second) << code;
        EXPECT_EQ(code, inputCodeForVirtualKey(static_cast<uint32_t>(keyCodeTable[code])));
    }
    for (int32_t code = KEYBOARD_CODE_COUNT; code < KEY_CODE_COUNT; ++code) EXPECT_EQ(0, keyCodeTable[code]) << code;
}

using ActionsForKey = InputTest;

// Each expected word is OR-ed bits. KEY_CTRL gives 0x40 from its bound row plus the fixed confirm
// bit 0x100000, which KEY_ENTER shows alone. SWAP exchanges 0x100000 with the cancel bit 0x200000
// on PAD_A and PAD_B only, so 0x100040 becomes 0x200040 while the row bit stays.
TEST_F(ActionsForKey, BindingsPlusFixedMenuKeys) {
    struct Case {
        uint32_t flags;
        int32_t code;
        uint32_t bits;
    };
    const uint32_t SET1 = FLAG_ALT_BINDINGS;
    const uint32_t SWAP = FLAG_SWAP_CONFIRM;
    const Case cases[] = {
        {0, KEY_UP, 0x2001},              // row 0 and the fixed menu up
        {0, PAD_DPAD_UP, 0x2001},         // its alternative
        {0, KEY_ENTER, 0x100000},         // not bound in set 0
        {0, KEY_CTRL, 0x100040},          // row 6 and confirm
        {0, KEY_ESCAPE, 0x200100},        // cancel and back
        {0, PAD_BACK, 0x200100},
        {0, PAD_A, 0x100040},             // row 6 alternative, confirm
        {0, PAD_B, 0x201000},             // row 9 alternative, cancel
        {SWAP, PAD_A, 0x200040},          // swapped: cancel
        {SWAP, PAD_B, 0x101000},          // swapped: confirm
        {0, KEY_F1, 0x1000000},
        {0, PAD_START, 0x1000000},
        {0, KEY_Q, 0x20000},
        {0, PAD_LEFT_SHOULDER, 0x20200},  // row 8 alternative
        {0, PAD_RIGHT_SHOULDER, 0x40080}, // row 4 alternative
        {0, KEY_SPACE, 0x4000020},
        {0, KEY_ALT, 0x8000010},
        {0, PAD_X, 0x8000010},
        {0, MOUSE_LEFT, 0x2000000},       // row 13
        {0, 50, 0},                       // keypad 3: nothing
        {SET1, KEY_W, 0x1},
        {SET1, KEY_UP, 0x2000},           // set 1 binds W, not the arrow
        {SET1, PAD_DPAD_UP, 0x2001},
        {SET1, KEY_E, 0x40040},
        {SET1, MOUSE_RIGHT, 0x20},
        {SET1 | SWAP, PAD_A, 0x200010},   // row 5 alternative in set 1
    };
    for (const Case& k : cases) {
        // Flags are reassigned for every case rather than OR-ed, so a previous case's bits never
        // leak in.
        c.settings.flags = FRESH_FLAGS | k.flags;
        EXPECT_EQ(k.bits, actionsForKey(c, k.code)) << "flags " << std::hex << k.flags << " code " << std::dec << k.code;
    }
}

// When a key sits in two rows, only the first row's bit is set. 0x2001 is row 0's 0x1 plus the
// fixed menu-up 0x2000, and nothing from row 5.
TEST_F(ActionsForKey, FirstMatchingRowWins) {
    c.settings.keyBindings[0][5].keyCode = KEY_UP;  // Up now in rows 0 and 5
    EXPECT_EQ(0x2001u, actionsForKey(c, KEY_UP));
}

using SetKeyState = InputTest;

// Keyboard and mouse codes update keyActions, while pad codes update padActions. Releasing KEY_UP
// therefore clears only keyActions, although both words carried 0x2001. lastKey follows the latest
// press of either kind.
TEST_F(SetKeyState, KeyboardAndPadKeepSeparateWords) {
    press(KEY_UP);
    EXPECT_EQ(0x2001u, c.keyActions);
    press(PAD_DPAD_UP);
    EXPECT_EQ(0x2001u, c.padActions);
    EXPECT_EQ(PAD_DPAD_UP, c.lastKey);
    release(KEY_UP);
    EXPECT_EQ(0u, c.keyActions);
    EXPECT_EQ(0x2001u, c.padActions);
    EXPECT_EQ(0, c.keyDown[KEY_UP]);
    EXPECT_EQ(1, c.keyDown[PAD_DPAD_UP]);
    // Mouse buttons count with the keyboard.
    press(MOUSE_LEFT);
    EXPECT_EQ(0x2000000u, c.keyActions);
}

// A release clears the released key's bits outright rather than recomputing them from the keys
// still down. Enter stays set in keyDown while the confirm bit it shares with Ctrl is gone.
TEST_F(SetKeyState, ReleaseClearsSharedBitsEvenWhileAnotherKeyHoldsThem) {
    press(KEY_ENTER);
    press(KEY_CTRL);
    release(KEY_CTRL);
    EXPECT_EQ(0u, c.keyActions & ACTION_CONFIRM);
    EXPECT_EQ(1, c.keyDown[KEY_ENTER]);
}

// Fields are overwritten between calls so any write would show. A second press of a code already
// down, or a state of 7 on it, leaves lastKey and keyActions alone. Releasing a code that was
// never down is ignored in the same way.
TEST_F(SetKeyState, RepeatedStateChangesNothing) {
    press(5);
    c.lastKey = -1;  // consumed by a frame
    c.keyActions = 0x40;
    press(5);
    EXPECT_EQ(-1, c.lastKey);
    EXPECT_EQ(0x40u, c.keyActions);
    setKeyState(c, 5, 7);  // any non-zero is down
    EXPECT_EQ(-1, c.lastKey);
    release(6);  // never pressed
    EXPECT_EQ(0x40u, c.keyActions);
}

// The third game is chosen so that even the key history would record an accepted code. A
// byte-for-byte snapshot of the whole context then shows that out-of-range codes, negative and
// huge ones included, write nothing.
TEST_F(SetKeyState, CodesOutsideTheSpaceAreIgnored) {
    setCurrentGame(2);
    auto before = std::make_unique<HostContext>();
    std::memcpy(before.get(), &c, sizeof c);
    for (int32_t code : {117, -1, 1000, INT32_MIN}) {
        setKeyState(c, code, 1);
        setKeyState(c, code, 0);
    }
    EXPECT_EQ(0, std::memcmp(before.get(), &c, sizeof c));
}

// setKeyState writes keyDown only, never the previous-frame copy.
TEST_F(SetKeyState, DoesNotTouchKeyDownPrev) {
    press(KEY_A);
    EXPECT_EQ(0, c.keyDownPrev[KEY_A]);
}

// The five sequences as written down for the third game, value 1..5 in order.
constexpr int32_t SEQUENCES[5][20] = {
    {97, 97, 96, 96, 97, 96, 97, 96, 96, 97, 97, 96, 96, 97, 96, 97, 97, 96, 97, 96},
    {96, 97, 96, 97, 97, 96, 97, 96, 96, 96, 97, 97, 96, 97, 96, 97, 96, 96, 97, 97},
    {97, 96, 96, 97, 97, 97, 96, 97, 96, 96, 97, 96, 97, 97, 96, 96, 96, 97, 97, 96},
    {96, 97, 97, 96, 96, 96, 97, 96, 97, 97, 96, 97, 96, 96, 97, 97, 97, 96, 96, 97},
    {96, 96, 97, 97, 96, 97, 96, 97, 97, 96, 96, 97, 97, 96, 97, 96, 96, 97, 96, 97},
};

class KeySequences : public InputTest {
protected:
    // Taps every code of sequence s in order; each tap adds one history entry.
    void enter(int s) {
        for (int32_t code : SEQUENCES[s]) tap(code);
    }
    // True when a match has emptied the history or nothing has been recorded.
    bool historyClear() const { return std::all_of(std::begin(c.keyHistory), std::end(c.keyHistory), [](int32_t v) { return v == 0; }); }
};

// keySequenceMatched is reset before each sequence because a non-zero value blocks further
// matches, as the next test shows.
TEST_F(KeySequences, EachSequenceGivesItsValueInTheThirdGame) {
    setCurrentGame(2);
    for (int s = 0; s < 5; ++s) {
        c.keySequenceMatched = 0;
        enter(s);
        EXPECT_EQ(s + 1, c.keySequenceMatched);
        EXPECT_TRUE(historyClear());
    }
}

// The newest entry sits at index 19 and older ones move down. The mouse release adds nothing, so
// three presses fill indexes 17 to 19 and index 16 stays 0.
TEST_F(KeySequences, HistoryShiftsOldestFirstOnPressesOnly) {
    setCurrentGame(2);
    tap(KEY_A);
    tap(PAD_A);
    press(MOUSE_LEFT);
    release(MOUSE_LEFT);
    EXPECT_EQ(KEY_A, c.keyHistory[17]);
    EXPECT_EQ(PAD_A, c.keyHistory[18]);
    EXPECT_EQ(MOUSE_LEFT, c.keyHistory[19]);
    EXPECT_EQ(0, c.keyHistory[16]);
}

// While keySequenceMatched is non-zero, each press leaves the history empty, so even a full
// sequence is not recorded. Matching resumes only after the caller writes 0.
TEST_F(KeySequences, AMatchBlocksFurtherMatchesUntilTheModuleResetsIt) {
    setCurrentGame(2);
    enter(2);
    ASSERT_EQ(3, c.keySequenceMatched);
    tap(KEY_A);
    EXPECT_TRUE(historyClear());
    enter(0);
    EXPECT_EQ(3, c.keySequenceMatched);
    EXPECT_TRUE(historyClear());
    c.keySequenceMatched = 0;
    enter(0);
    EXPECT_EQ(1, c.keySequenceMatched);
}

// Games 0 and 1 leave both the history and the matched value untouched.
TEST_F(KeySequences, OtherGamesNeitherRecordNorMatch) {
    for (int32_t game : {0, 1}) {
        setCurrentGame(game);
        enter(0);
        EXPECT_EQ(0, c.keySequenceMatched);
        EXPECT_TRUE(historyClear());
    }
}

// clearInput zeroes the action words, sticks, triggers and both key-state arrays, and sets lastKey
// to -1. The mouse delta, the matched sequence value and the history survive. Each vibration
// envelope loses only its level and state, so the attack, peak, hold and release values 21 to 24
// are kept.
TEST_F(InputTest, ClearInputReleasesEverythingButKeepsHistoryAndMouse) {
    setCurrentGame(2);
    press(KEY_UP);
    press(PAD_A);
    c.keyDownPrev[KEY_UP] = 1;
    c.leftStick[0] = 50;
    c.rightStick[1] = -60;
    in.padTriggers[0] = 200;
    in.padTriggers[1] = 31;
    c.mouseDelta[0] = 9;
    c.keySequenceMatched = 4;
    c.vibration[0] = {0x1000, 2, 11, 12, 13, 14};
    c.vibration[1] = {0x2000, 3, 21, 22, 23, 24};
    clearInput(in);
    EXPECT_EQ(-1, c.lastKey);
    EXPECT_EQ(0u, c.keyActions | c.padActions);
    EXPECT_EQ(0, c.leftStick[0] | c.leftStick[1] | c.rightStick[0] | c.rightStick[1]);
    EXPECT_EQ(0, in.padTriggers[0] | in.padTriggers[1]);
    EXPECT_TRUE(std::all_of(std::begin(c.keyDown), std::end(c.keyDown), [](uint8_t b) { return b == 0; }));
    EXPECT_TRUE(std::all_of(std::begin(c.keyDownPrev), std::end(c.keyDownPrev), [](uint8_t b) { return b == 0; }));
    EXPECT_EQ(9, c.mouseDelta[0]);
    EXPECT_EQ(4, c.keySequenceMatched);
    EXPECT_EQ(PAD_A, c.keyHistory[19]);
    const VibrationEnvelope& e = c.vibration[1];
    EXPECT_EQ((std::array{0, 0, 21, 22, 23, 24}), (std::array{e.level, e.state, e.attackStep, e.peak, e.holdTicks, e.releaseStep}));
    EXPECT_EQ(0, c.vibration[0].level | c.vibration[0].state);
    // A key still held counts as a new press when reported again.
    press(KEY_UP);
    EXPECT_EQ(0x2001u, c.keyActions);
    EXPECT_EQ(KEY_UP, c.lastKey);
}

// clearMouseDelta returns 0 and zeroes both axes.
TEST_F(InputTest, ClearMouseDelta) {
    c.mouseDelta[0] = 5;
    c.mouseDelta[1] = -7;
    EXPECT_EQ(0, clearMouseDelta(c));
    EXPECT_EQ(0, c.mouseDelta[0] | c.mouseDelta[1]);
}

}  // namespace
}  // namespace vesk::test
