/*
 * Turns input codes into action bits. setKeyState records each code's held state in HostContext
 * and asks actionsForKey for its bits, which come from the active binding set, the confirm/cancel
 * swap and the fixed menu keys. It then ORs them into padActions or keyActions, depending on
 * whether the code lies in the pad range. In the third game, presses also feed a 20-entry history
 * that is compared with keySequences. clearInput and clearMouseDelta are the resets reached
 * through the HostContext slots.
 */
#include "input/key_events.h"

#include <algorithm>
#include <cstring>

#include "host/game_index.h"
#include "host/host_context.h"
#include "input/input_codes.h"
#include "input/vibration.h"

namespace vesk {

// Each row is one full history of KEY_HISTORY_LENGTH codes. A match stores the row's index plus
// one in keySequenceMatched.
const int32_t keySequences[KEY_SEQUENCE_COUNT][KEY_HISTORY_LENGTH] = {
    {97, 97, 96, 96, 97, 96, 97, 96, 96, 97, 97, 96, 96, 97, 96, 97, 97, 96, 97, 96},
    {96, 97, 96, 97, 97, 96, 97, 96, 96, 96, 97, 97, 96, 97, 96, 97, 96, 96, 97, 97},
    {97, 96, 96, 97, 97, 97, 96, 97, 96, 96, 97, 96, 97, 97, 96, 96, 96, 97, 97, 96},
    {96, 97, 97, 96, 96, 96, 97, 96, 97, 97, 96, 97, 96, 96, 97, 97, 97, 96, 96, 97},
    {96, 96, 97, 97, 96, 97, 96, 97, 97, 96, 96, 97, 97, 96, 97, 96, 96, 97, 96, 97},
};

namespace {

// Menu keys that work whatever the bindings say, mostly a keyboard key and its pad twin.
struct FixedKey {
    int32_t first;
    int32_t second;
    uint32_t bits;
};
// A code equal to either column gets that row's bits. These bits are ORed onto whatever the
// bindings give, so they apply whatever the bindings say.
constexpr FixedKey FIXED_KEYS[] = {
    {KEY_ENTER, KEY_CTRL, ACTION_CONFIRM},
    {KEY_ESCAPE, PAD_BACK, ACTION_CANCEL | ACTION_BACK},
    {KEY_UP, PAD_DPAD_UP, ACTION_MENU_UP},
    {KEY_DOWN, PAD_DPAD_DOWN, ACTION_MENU_DOWN},
    {KEY_LEFT, PAD_DPAD_LEFT, ACTION_MENU_LEFT},
    {KEY_RIGHT, PAD_DPAD_RIGHT, ACTION_MENU_RIGHT},
    {KEY_F1, PAD_START, ACTION_PRESENTATION},
    {KEY_Q, PAD_LEFT_SHOULDER, 1u << 17},
    {KEY_E, PAD_RIGHT_SHOULDER, 1u << 18},
    {KEY_SPACE, PAD_Y, 1u << 26},
    {KEY_ALT, PAD_X, 1u << 27},
};

// Third game only: the last 20 presses are compared with the stored sequences.
void recordPress(HostContext& c, int32_t code) {
    // The history is shifted one place toward the front, dropping the oldest code, and the new
    // code is appended, so it always holds the last 20 presses oldest first. Rows are checked in
    // order and the first matching row wins.
    int32_t* history = c.keyHistory;
    std::memmove(history, history + 1, (KEY_HISTORY_LENGTH - 1) * sizeof *history);
    history[KEY_HISTORY_LENGTH - 1] = code;
    for (int32_t s = 0; s < KEY_SEQUENCE_COUNT; ++s) {
        if (std::equal(history, history + KEY_HISTORY_LENGTH, keySequences[s])) {
            c.keySequenceMatched = s + 1;
            // Clearing the history means the same 20 presses cannot match again on the next press.
            std::fill_n(history, KEY_HISTORY_LENGTH, 0);
            return;
        }
    }
    // Until the modules take the match back, nothing further may match.
    if (c.keySequenceMatched != 0) std::fill_n(history, KEY_HISTORY_LENGTH, 0);
}

}  // namespace

uint32_t actionsForKey(const HostContext& c, int32_t code) {
    const uint32_t flags = c.settings.flags;
    // Binding set 1 is used when FLAG_ALT_BINDINGS is set, otherwise set 0.
    const KeyBinding* set = c.settings.keyBindings[(flags & FLAG_ALT_BINDINGS) ? 1 : 0];
    uint32_t bits = 0;
    const auto target = static_cast<uint32_t>(code);
    for (int32_t row = 0; row < KEY_BINDINGS_PER_SET; ++row) {
        // Only the first row whose primary or alternate code matches counts. A later row bound to
        // the same code is never seen.
        if (set[row].keyCode == target || set[row].altKeyCode == target) {
            bits = set[row].actionBit;
            break;
        }
    }
    const bool swapped = (flags & FLAG_SWAP_CONFIRM) != 0;
    // With FLAG_SWAP_CONFIRM set, PAD_B confirms and PAD_A cancels. Without it, the roles are
    // reversed.
    if (code == (swapped ? PAD_B : PAD_A)) bits |= ACTION_CONFIRM;
    if (code == (swapped ? PAD_A : PAD_B)) bits |= ACTION_CANCEL;
    for (const FixedKey& k : FIXED_KEYS) {
        if (code == k.first || code == k.second) bits |= k.bits;
    }
    return bits;
}

void setKeyState(HostContext& c, int32_t code, int32_t down) {
    // The range check keeps the keyDown index in bounds.
    if (code < 0 || code >= KEY_CODE_COUNT) return;
    const uint8_t held = down != 0 ? 1 : 0;
    // A repeated report returns here, so it neither records a second press in the history nor
    // moves lastKey.
    if (held == c.keyDown[code]) return;
    const uint32_t mask = actionsForKey(c, code);
    // Codes from PAD_FIRST to PAD_LAST change padActions, and all others change keyActions.
    // Clearing one word therefore never touches the other.
    uint32_t& target = (code >= PAD_FIRST && code <= PAD_LAST) ? c.padActions : c.keyActions;
    if (held) {
        if (getCurrentGame() == 2) recordPress(c, code);
        target |= mask;
        c.lastKey = code;
    } else {
        // Another held code carrying the same bits loses them too.
        target &= ~mask;
    }
    c.keyDown[code] = held;
}

void clearInput(InputSystem& in) {
    HostContext& c = in.context;
    c.lastKey = -1;
    c.leftStick[0] = c.leftStick[1] = 0;
    c.rightStick[0] = c.rightStick[1] = 0;
    c.padActions = 0;
    c.keyActions = 0;
    std::memset(c.keyDown, 0, sizeof c.keyDown);
    std::memset(c.keyDownPrev, 0, sizeof c.keyDownPrev);
    // Triggers go too, or an unplugged pad's trigger would stay pressed.
    in.padTriggers[0] = in.padTriggers[1] = 0;
    // The motors are stopped and every envelope's level and state are zeroed, so no rumble resumes
    // after the clear.
    setMotors(in, 0, 0);
    for (VibrationEnvelope& e : c.vibration) {
        e.level = 0;
        e.state = 0;
    }
}

// This always returns 0.
int32_t clearMouseDelta(HostContext& c) {
    c.mouseDelta[0] = c.mouseDelta[1] = 0;
    return 0;
}

}  // namespace vesk
