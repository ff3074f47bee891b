/*
 * Tests fillInputRecord, which turns the context's sticks, held keys, mouse delta and triggers
 * into an InputRecord and returns the action bits, and captureMouse, which holds the cursor at the
 * centre while mouse look is on. FillInputRecord keeps one record across a test's fills, so look
 * angles, previous values and idle counts build up call by call. MouseCapture starts with mouse
 * look on and the cursor at 100, 200, and reads the fake's move log to see where the pointer went.
 */
#include <array>
#include <cstring>

#include "input_fixture.h"

namespace vesk::test {
namespace {

constexpr int32_t PLAIN = 1;      // any mode but 0 is the plain layout
constexpr int32_t MOUSE_LOOK = 0; // with the alternative bindings

class FillInputRecord : public InputTest {
protected:
    // Tests pair mode 0 with FLAG_ALT_BINDINGS for the mouse-look layout; any other mode gives the
    // plain layout even with the flag on.
    uint32_t fill(int32_t mode = PLAIN) { return fillInputRecord(in, &r, mode); }
    void useMouseLookLayout() { setFlag(FLAG_ALT_BINDINGS, true); }
    InputRecord r{};
};

TEST_F(FillInputRecord, LeftStickMagnitudesAndDirections) {
    struct Case {
        bool mouseLookLayout;
        uint32_t sensitivity;
        int32_t x, y;
        int16_t moveX, moveY;
        uint32_t bits;
    };
    const Case cases[] = {
        // Plain layout: (v - 32) x S x 16 / 10, at most 256; centred gives 256 x S x 1.6.
        {false, 5, 40, 0, 64, 256, ACTION_RIGHT | ACTION_MENU_RIGHT},
        {false, 5, 100, 0, 256, 256, ACTION_RIGHT | ACTION_MENU_RIGHT},
        {false, 5, -33, 0, 8, 256, ACTION_LEFT | ACTION_MENU_LEFT},
        {false, 5, 32, -32, 256, 256, 0},
        {false, 5, 0, 41, 256, 72, ACTION_UP | ACTION_MENU_UP},
        {false, 5, 0, -128, 256, 256, ACTION_DOWN | ACTION_MENU_DOWN},
        {false, 1, 40, 0, 12, 256, ACTION_RIGHT | ACTION_MENU_RIGHT},  // 8 x 1.6 truncated
        // Sensitivity 0 leaves no magnitude; a direction bit then gives full.
        {false, 0, 0, 0, 0, 0, 0},
        {false, 0, 40, 0, 256, 0, ACTION_RIGHT | ACTION_MENU_RIGHT},
        // Mouse-look layout: base 0 and no sensitivity scaling.
        {true, 5, 0, 0, 0, 0, 0},
        {true, 5, 40, -50, 8, 18, ACTION_RIGHT | ACTION_MENU_RIGHT | ACTION_DOWN | ACTION_MENU_DOWN},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << "layout " << k.mouseLookLayout << " S " << k.sensitivity << " x " << k.x
                                        << " y " << k.y);
        setFlag(FLAG_ALT_BINDINGS, k.mouseLookLayout);
        setSensitivity(k.sensitivity);
        c.leftStick[0] = k.x;
        c.leftStick[1] = k.y;
        // Worked: x 40 at S 5 is 8 past 32, 8 x 5 x 16 / 10 = 64; x -33 is 1 past, giving 8; y 41
        // is 9 past, giving 72; x 100 gives 544, clamped to 256. Exactly 32 sets no direction.
        // Mouse-look x 40 gives 8 and y -50 gives 18, unscaled; negative y sets down.
        EXPECT_EQ(k.bits, fill(k.mouseLookLayout ? MOUSE_LOOK : PLAIN));
        EXPECT_EQ(k.moveX, r.moveX);
        EXPECT_EQ(k.moveY, r.moveY);
        EXPECT_EQ(k.x, r.leftStickX);
        EXPECT_EQ(k.y, r.leftStickY);
    }
}

TEST_F(FillInputRecord, StickDirectionsOffKeepsMagnitudes) {
    // Directions off still leaves magnitudes, (40 - 32) x 5 x 16 / 10 = 64 per axis, but no bits.
    c.stickDirectionsOff = 1;
    c.leftStick[0] = 40;
    c.leftStick[1] = -40;
    EXPECT_EQ(0u, fill());
    EXPECT_EQ(64, r.moveX);
    EXPECT_EQ(64, r.moveY);
}

TEST_F(FillInputRecord, ModeOtherThanZeroIsPlainEvenWithSetOne) {
    useMouseLookLayout();
    fill(2);
    EXPECT_EQ(256, r.moveX);  // base 256, unscaled under set 1
}

TEST_F(FillInputRecord, HeldDirectionsAndTheirFixUps) {
    useMouseLookLayout();  // set 1: W up, S down, A left, D right, Alt walk
    struct Case {
        std::vector<int32_t> keys;
        uint32_t directionBits;  // of bits 0..3 and 10..12
        int16_t moveX, moveY;
    };
    const uint32_t DIRECTIONS = 0xF | ACTION_WALK_LEFT | ACTION_WALK_RIGHT | ACTION_UP_AND_DOWN;
    // Opposite keys cancel, except W with S, which sets ACTION_UP_AND_DOWN. Alt turns a lone side
    // key into a walk bit, but with W held it falls back to plain left and up. An axis with any
    // key held reports 256 even when its pair cancels.
    const Case cases[] = {
        {{KEY_A}, ACTION_LEFT, 256, 0},
        {{KEY_A, KEY_D}, 0, 256, 0},
        {{KEY_W, KEY_S}, ACTION_UP_AND_DOWN, 0, 256},
        {{KEY_ALT, KEY_A}, ACTION_WALK_LEFT, 256, 0},
        {{KEY_ALT, KEY_D}, ACTION_WALK_RIGHT, 256, 0},
        {{KEY_ALT, KEY_A, KEY_W}, ACTION_LEFT | ACTION_UP, 256, 256},
        {{KEY_ALT, KEY_A, KEY_D}, 0, 256, 0},
    };
    for (const Case& k : cases) {
        // Cleared per row so the previous row's keys are not still held.
        clearInput(in);
        for (int32_t key : k.keys) press(key);
        const uint32_t bits = fill(MOUSE_LOOK);
        EXPECT_EQ(k.directionBits, bits & DIRECTIONS) << k.keys.size() << " keys from " << k.keys[0];
        EXPECT_EQ(k.moveX, r.moveX);
        EXPECT_EQ(k.moveY, r.moveY);
    }
}

TEST_F(FillInputRecord, RightStickLookWithInvertAndClamps) {
    c.rightStick[0] = 42;  // 10 past the threshold: 16 x 5 x 10 / 10 = 80
    c.rightStick[1] = -42;
    r.lookYaw = 100;
    // lookYawPrev keeps the yaw from before this fill; y -42 gives pitch -80.
    fill();
    EXPECT_EQ(100, r.lookYawPrev);
    EXPECT_EQ(180, r.lookYaw);
    EXPECT_EQ(-80, r.lookPitch);
    EXPECT_EQ(-80, r.lookPitchWide);
    EXPECT_EQ(42, r.rightStickX);
    EXPECT_EQ(-42, r.rightStickY);

    setFlag(FLAG_INVERT_X, true);
    setFlag(FLAG_INVERT_Y, true);
    // Inverted, the same stick turns yaw back by 80 and pitch up by 80, from -80 to 0.
    fill();
    EXPECT_EQ(100, r.lookYaw);
    EXPECT_EQ(0, r.lookPitch);
    EXPECT_EQ(-42, r.rightStickX);  // the record carries the inverted stick
    EXPECT_EQ(42, r.rightStickY);

    // Full deflection for many frames: pitch stops at its limits, yaw wraps.
    setFlag(FLAG_INVERT_Y, false);
    setSensitivity(15);
    c.rightStick[1] = 127;
    r.lookYaw = 0x7FF0;
    c.rightStick[0] = -127;  // inverted: -16 x 15 x -95 / 10 = +2280 per frame
    fill();
    // Yaw is int16 and wraps past 0x7FFF rather than clamping.
    EXPECT_EQ(static_cast<int16_t>(0x7FF0 + 2280), r.lookYaw);
    for (int i = 0; i < 200; ++i) fill();
    EXPECT_EQ(LOOK_PITCH_LIMIT, r.lookPitch);
    EXPECT_EQ(LOOK_PITCH_WIDE_LIMIT, r.lookPitchWide);
    c.rightStick[1] = -127;
    for (int i = 0; i < 200; ++i) fill();
    EXPECT_EQ(-LOOK_PITCH_LIMIT, r.lookPitch);
    EXPECT_EQ(-LOOK_PITCH_WIDE_LIMIT, r.lookPitchWide);
}

TEST_F(FillInputRecord, MouseDeltaTurnsTheLookInTheMouseLookLayout) {
    useMouseLookLayout();
    c.lookCentreMode = 0;
    c.mouseDelta[0] = 10;  // 5 x 10 x 32 / 10 = 160
    c.mouseDelta[1] = -3;  // -48
    fill(MOUSE_LOOK);
    EXPECT_EQ(160, r.lookYaw);
    EXPECT_EQ(-48, r.lookPitch);
    EXPECT_EQ(-48, r.lookPitchWide);
    // The delta is consumed: zeroed once applied.
    EXPECT_EQ(0, c.mouseDelta[0] | c.mouseDelta[1]);

    // Only the low 16 bits count, signed: 0x1FFFF is -1.
    c.mouseDelta[0] = 0x1FFFF;
    // 0x1FFFF reads -1, taking 16 off yaw; 0x10002 reads 2, adding 32 to pitch.
    c.mouseDelta[1] = 0x10002;
    fill(MOUSE_LOOK);
    EXPECT_EQ(160 - 16, r.lookYaw);
    EXPECT_EQ(-48 + 32, r.lookPitch);

    c.mouseDelta[1] = 30000;
    fill(MOUSE_LOOK);
    EXPECT_EQ(LOOK_PITCH_LIMIT, r.lookPitch);
    EXPECT_EQ(LOOK_PITCH_WIDE_LIMIT, r.lookPitchWide);
}

TEST_F(FillInputRecord, MouseDeltaIsLeftAloneInThePlainLayoutUnlessTheDeviceAsksForIt) {
    c.mouseDelta[0] = 10;
    fill();
    EXPECT_EQ(0, r.lookYaw);
    EXPECT_EQ(10, c.mouseDelta[0]);
    // Plain layout neither applies nor clears the delta; device 6 applies it at 160 per 10 and
    // zeroes it.
    c.inputDevice = 6;
    fill();
    EXPECT_EQ(160, r.lookYaw);
    EXPECT_EQ(0, c.mouseDelta[0]);
}

TEST_F(FillInputRecord, IdleLookCentresAfterTheThreshold) {
    r.lookPitch = 100;
    r.lookYaw = -40;
    std::vector<int16_t> pitch;
    std::vector<int16_t> yaw;
    for (int i = 0; i < 66; ++i) {
        fill();
        pitch.push_back(r.lookPitch);
        yaw.push_back(r.lookYaw);
    }
    EXPECT_EQ(100, pitch[58]);  // 59 idle calls
    // Each step removes a sixteenth truncated toward zero: 100 - 6 = 94, 94 - 5 = 89; yaw -40 + 2
    // = -38, and -30 becomes -29 once -30/16 truncates to -1.
    const std::vector<int16_t> wantPitch = {94, 89, 84, 79, 75, 71, 67};
    EXPECT_EQ(wantPitch, std::vector<int16_t>(pitch.begin() + 59, pitch.end()));
    const std::vector<int16_t> wantYaw = {-38, -36, -34, -32, -30, -29, -28};
    EXPECT_EQ(wantYaw, std::vector<int16_t>(yaw.begin() + 59, yaw.end()));
    EXPECT_EQ(66, c.idleFrames);

    // Within -15..15 the value drops straight to zero; look input restarts the count.
    r.lookPitch = 15;
    r.lookPitchPrev = 15;
    // Since 15/16 truncates to 0, the sixteenth step alone would leave 15 for ever.
    fill();
    EXPECT_EQ(0, r.lookPitch);
    // Stick x 50 is past 32, so it counts as look input and restarts the count.
    c.rightStick[0] = 50;
    fill();
    EXPECT_EQ(0, c.idleFrames);
}

TEST_F(FillInputRecord, IdleThresholdInTheMouseLookLayoutFollowsTheCentreMode) {
    useMouseLookLayout();
    for (int32_t mode : {0, 1, 2, 3}) {
        c.lookCentreMode = mode;
        c.idleFrames = 0;
        r.lookPitch = 100;
        // Thirty idle fills from pitch 100: modes 1 and 3 take exactly one centring step to 94,
        // modes 0 and 2 none.
        for (int i = 0; i < 30; ++i) fill(MOUSE_LOOK);
        const bool centres = mode == 1 || mode == 3;
        EXPECT_EQ(centres ? 94 : 100, r.lookPitch) << mode;
    }
}

// lastKey moves into the record and is cleared in the context, so a second fill reports -1.
TEST_F(FillInputRecord, LastKeyIsReportedOnce) {
    press(KEY_A);
    fill();
    EXPECT_EQ(KEY_A, r.inputLastKey);
    fill();
    EXPECT_EQ(-1, r.inputLastKey);
    EXPECT_EQ(-1, c.lastKey);
}

TEST_F(FillInputRecord, PresentationKeyTogglesOncePerPress) {
    const uint32_t start = c.settings.flags;
    press(KEY_F1);
    // F1 held over five fills flips FLAG_HD_MODE once: the toggle fires on the press, not while
    // held. PAD_START then flips it back, and the lock blocks F1.
    for (int i = 0; i < 5; ++i) fill();
    EXPECT_EQ(start ^ FLAG_HD_MODE, c.settings.flags);
    release(KEY_F1);
    fill();
    press(PAD_START);
    fill();
    EXPECT_EQ(start, c.settings.flags);
    release(PAD_START);
    fill();
    c.presentationToggleLocked = 1;
    press(KEY_F1);
    fill();
    EXPECT_EQ(start, c.settings.flags);
}

TEST_F(FillInputRecord, DerivedButtonBits) {
    struct Case {
        std::vector<int32_t> keys;
        int32_t freeMove;
        uint8_t leftTrigger;
        bool debug, fire;
        int32_t mouseButtons;
    };
    // F3 alone or both thumbs set debug; one thumb does not. Mouse left and right set mouseButtons
    // 1 and 2 but fire only under freeMoveInput 1; middle sets neither. The left trigger fires in
    // free move above 128 only, and reaches the record unchanged either way.
    const Case cases[] = {
        {{KEY_F3}, 0, 0, true, false, 0},
        {{PAD_LEFT_THUMB, PAD_RIGHT_THUMB}, 0, 0, true, false, 0},
        {{PAD_LEFT_THUMB}, 0, 0, false, false, 0},
        {{MOUSE_LEFT}, 0, 0, false, false, 1},
        {{MOUSE_LEFT}, 1, 0, false, true, 1},
        {{MOUSE_RIGHT}, 1, 0, false, true, 2},
        {{MOUSE_MIDDLE}, 1, 0, false, false, 0},
        {{}, 1, 129, false, true, 0},
        {{}, 1, 128, false, false, 0},
        {{}, 0, 255, false, false, 0},
    };
    for (const Case& k : cases) {
        clearInput(in);
        for (int32_t key : k.keys) press(key);
        c.freeMoveInput = k.freeMove;
        // Set directly here, without a poll.
        in.padTriggers[0] = k.leftTrigger;
        const uint32_t bits = fill();
        SCOPED_TRACE(testing::Message() << k.keys.size() << " keys, trigger " << int(k.leftTrigger));
        EXPECT_EQ(k.debug, (bits & ACTION_DEBUG) != 0);
        EXPECT_EQ(k.fire, (bits & ACTION_FIRE) != 0);
        EXPECT_EQ(k.mouseButtons, c.mouseButtons);
        EXPECT_EQ(k.leftTrigger, r.leftTrigger);
        EXPECT_EQ(bits, c.lastActions);
    }
}

TEST_F(FillInputRecord, FreeMovementBytesAndFaceButtons) {
    press(KEY_W);
    press(KEY_D);
    press(PAD_B);
    press(PAD_Y);
    fill();
    EXPECT_EQ(0, r.freeForward);
    EXPECT_EQ(0, r.freeStrafe);
    EXPECT_EQ((std::array<uint8_t, 4>{0, 1, 0, 1}), std::to_array(r.faceButtons));
    c.freeMoveInput = 1;
    fill();
    EXPECT_EQ(1, r.freeForward);
    EXPECT_EQ(1, r.freeStrafe);
    press(KEY_S);
    press(KEY_A);
    release(KEY_D);
    // W with S cancels to 0 forward; A alone gives strafe -1.
    fill();
    EXPECT_EQ(0, r.freeForward);
    EXPECT_EQ(-1, r.freeStrafe);
}

TEST_F(FillInputRecord, FreeCameraDropsMovementBits) {
    c.devFreeCamera = 1;
    c.leftStick[0] = -100;
    c.leftStick[1] = 100;
    press(KEY_S);
    // The free camera clears the low four movement bits, yet the stick's menu bits come through
    // and S drives freeForward to -1 with freeMoveInput off.
    const uint32_t bits = fill();
    EXPECT_EQ(0u, bits & 0xF);
    EXPECT_EQ(ACTION_MENU_LEFT | ACTION_MENU_UP, bits & (ACTION_MENU_LEFT | ACTION_MENU_UP));
    EXPECT_EQ(256, r.moveX);
    EXPECT_EQ(-1, r.freeForward);
}

TEST_F(FillInputRecord, DeveloperTickRateKeys) {
    c.devTickRate = 30;
    fill();
    EXPECT_EQ(0, fake.tickResets);  // developer mode off
    c.devMode = 1;
    fill();
    EXPECT_EQ(0, fake.tickResets);
    struct Step {
        std::vector<int32_t> keys;
        int32_t rate;
        int resets;
    };
    // 30 to 150 resets, 150 again does not, 150 to 6 and 6 to 150 reset, R with T gives 150, and
    // no key returns to 30: one reset per rate change, 4 in all.
    const Step steps[] = {{{KEY_T}, 150, 1}, {{KEY_T}, 150, 1}, {{KEY_R}, 6, 2}, {{KEY_R, KEY_T}, 150, 3}, {{}, 30, 4}};
    for (const Step& s : steps) {
        clearInput(in);
        for (int32_t key : s.keys) press(key);
        fill();
        EXPECT_EQ(s.rate, c.devTickRate);
        EXPECT_EQ(s.resets, fake.tickResets);
    }
}

TEST_F(FillInputRecord, ModuleBytesOfTheRecordStayUntouched) {
    uint8_t buffer[64];
    // Bytes still reading 0xAA after the fill are ones it never wrote.
    std::memset(buffer, 0xAA, sizeof buffer);
    press(KEY_A);
    c.rightStick[0] = 100;
    fillInputRecord(in, reinterpret_cast<InputRecord*>(buffer), PLAIN);
    for (int i : {0x08, 0x09, 0x0A, 0x0B, 0x14, 0x15, 0x16, 0x17}) EXPECT_EQ(0xAA, buffer[i]) << i;
    for (int i = 0x34; i < 64; ++i) EXPECT_EQ(0xAA, buffer[i]) << i;
    EXPECT_EQ(KEY_A, reinterpret_cast<InputRecord*>(buffer)->inputLastKey);
}

class MouseCapture : public InputTest {
protected:
    void SetUp() override {
        InputTest::SetUp();
        c.mouseLook = 1;
        fake.cursorX = 100;
        fake.cursorY = 200;
    }
};

TEST_F(MouseCapture, FirstCallSavesTheCursorThenDeltasFromTheCentre) {
    // First capture moves to the saved 100, 200, then to the centre, hides once and reports no
    // delta.
    captureMouse(in);
    EXPECT_EQ(0, c.mouseDelta[0] | c.mouseDelta[1]);
    EXPECT_EQ((std::vector<std::pair<int32_t, int32_t>>{{100, 200}, {640, 360}}), fake.cursorMoves);
    EXPECT_EQ(1, fake.hides);

    struct Case {
        bool invertX, invertY;
        int32_t dx, dy;
    };
    // The mouse moved 7 right and 4 up: y is screen-down, look-up positive.
    for (const Case& k : {Case{false, false, 7, 4}, Case{true, false, -7, 4}, Case{false, true, 7, -4}}) {
        setFlag(FLAG_INVERT_X, k.invertX);
        setFlag(FLAG_INVERT_Y, k.invertY);
        fake.cursorX = 647;
        fake.cursorY = 356;
        // Each pass moves the pointer to 647, 356 from the recentred 640, 360: 7 right, 4 up; each
        // invert flag flips only its own axis.
        captureMouse(in);
        EXPECT_EQ(k.dx, c.mouseDelta[0]);
        EXPECT_EQ(k.dy, c.mouseDelta[1]);
        EXPECT_EQ(640, fake.cursorX);  // held at the centre
    }
}

TEST_F(MouseCapture, AMoveTheCursorStateHasNotSeenCountsOnce) {
    fake.laggingCursorState = true;
    captureMouse(in);
    ASSERT_EQ(640, fake.cursorX);
    // The pointer moves 5 left; the read reports it before the state knows.
    fake.cursorX = 635;
    // 635 gives -5, and capture must still land the pointer on 640 though the lagging state
    // already holds 640; the next call sees nothing.
    captureMouse(in);
    EXPECT_EQ(-5, c.mouseDelta[0]);
    EXPECT_EQ(640, fake.cursorX);
    captureMouse(in);
    EXPECT_EQ(0, c.mouseDelta[0]);
}

TEST_F(MouseCapture, FailedCursorReadGivesNoDelta) {
    captureMouse(in);
    fake.cursorReadFails = true;
    c.mouseDelta[0] = 3;
    // A failed read zeroes a stale delta.
    captureMouse(in);
    EXPECT_EQ(0, c.mouseDelta[0] | c.mouseDelta[1]);
}

TEST_F(MouseCapture, EndingTheCaptureRestoresTheCursor) {
    // Ending by mouse look off or by lost focus each zeroes the delta, moves back to the saved
    // 100, 200, and moves nothing on the next call.
    for (auto end : {+[](HostContext& ctx) { ctx.mouseLook = 0; }, +[](HostContext&) { fake.windowActive = false; }}) {
        fake = FakePlatform{};
        fake.cursorX = 100;
        fake.cursorY = 200;
        c.mouseLook = 1;
        captureMouse(in);
        fake.cursorX = 650;
        captureMouse(in);
        ASSERT_EQ(10, c.mouseDelta[0]);
        end(c);
        captureMouse(in);
        EXPECT_EQ(0, c.mouseDelta[0] | c.mouseDelta[1]);
        EXPECT_EQ((std::pair<int32_t, int32_t>{100, 200}), fake.cursorMoves.back());
        const size_t moves = fake.cursorMoves.size();
        captureMouse(in);
        EXPECT_EQ(moves, fake.cursorMoves.size());
    }
}

TEST_F(MouseCapture, NoCaptureWhileInactive) {
    fake.windowActive = false;
    c.mouseDelta[0] = 4;
    InputRecord r{};
    // An inactive window leaves the cursor and the stored delta alone.
    readInput(in, &r, PLAIN);
    EXPECT_TRUE(fake.cursorMoves.empty());
    EXPECT_EQ(0, fake.hides);
    EXPECT_EQ(4, c.mouseDelta[0]);
}

}  // namespace
}  // namespace vesk::test
