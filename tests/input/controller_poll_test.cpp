#include <climits>

#include "input/controller_poll.h"
#include "input_fixture.h"

namespace vesk::test {
namespace {

TEST(DeadZone, Table) {
    struct Case {
        int32_t v, zone, want;
    };
    const Case cases[] = {
        {0, 3, 0},      {12, 3, 0},     {18, 3, 0},    {19, 3, 1},   {127, 3, 127}, {-19, 3, 0},
        {-20, 3, -1},   {-128, 3, -128}, {1, 0, 1},    {-1, 0, -1},  {50, 0, 50},   {-128, 0, -128},
        {100, 15, 23},  {-96, 15, 0},   {-128, 15, -128}, {127, 15, 127},
    };
    for (const Case& k : cases) EXPECT_EQ(k.want, deadZone(k.v, k.zone)) << k.v << " zone " << k.zone;
}

class PollControllers : public InputTest {
protected:
    void SetUp() override {
        InputTest::SetUp();
        c.inputDevice = 5;  // the keyboard was used last
        openPadPorts(in);
        fake.padCalls.clear();
    }
    static PadState libraryPad(uint32_t buttons = 0, uint8_t lx = 0x80, uint8_t ly = 0x80, uint8_t rx = 0x80,
                               uint8_t ry = 0x80) {
        PadState s{};
        s.connected = 1;
        s.buttons = buttons;
        s.leftX = lx;
        s.leftY = ly;
        s.rightX = rx;
        s.rightY = ry;
        return s;
    }
    static XInputPadState xinputPad(uint16_t buttons = 0, int16_t lx = 0, uint8_t leftTrigger = 0) {
        XInputPadState s{};
        s.buttons = buttons;
        s.thumbLX = lx;
        s.leftTrigger = leftTrigger;
        return s;
    }
    void plugXInput(int user, XInputPadState s) {
        fake.xinputPresent[user] = true;
        fake.xinputPads[user] = s;
    }
    std::vector<int32_t> heldPadCodes() const {
        std::vector<int32_t> codes;
        for (int32_t code = PAD_FIRST; code <= PAD_LAST; ++code) {
            if (c.keyDown[code]) codes.push_back(code);
        }
        return codes;
    }
    // Polls again with the same pads; a held button that turned into a new
    // press would show as lastKey.
    bool repollSeesNewPress() {
        c.lastKey = -1;
        pollControllers(in);
        return c.lastKey != -1;
    }
};

TEST_F(PollControllers, LibraryButtonsMapToPadCodes) {
    struct Case {
        uint32_t mask;
        int32_t code;
    };
    const Case cases[] = {
        {PAD_BUTTON_UP, PAD_DPAD_UP},          {PAD_BUTTON_DOWN, PAD_DPAD_DOWN},
        {PAD_BUTTON_LEFT, PAD_DPAD_LEFT},      {PAD_BUTTON_RIGHT, PAD_DPAD_RIGHT},
        {PAD_BUTTON_OPTIONS, PAD_START},       {PAD_BUTTON_TOUCH_PAD, PAD_BACK},
        {PAD_BUTTON_L3, PAD_LEFT_THUMB},       {PAD_BUTTON_R3, PAD_RIGHT_THUMB},
        {PAD_BUTTON_L1, PAD_LEFT_SHOULDER},    {PAD_BUTTON_R1, PAD_RIGHT_SHOULDER},
        {PAD_BUTTON_CROSS, PAD_A},             {PAD_BUTTON_CIRCLE, PAD_B},
        {PAD_BUTTON_SQUARE, PAD_X},            {PAD_BUTTON_TRIANGLE, PAD_Y},
        {PAD_BUTTON_L2, PAD_LEFT_TRIGGER},     {PAD_BUTTON_R2, PAD_RIGHT_TRIGGER},
    };
    for (const Case& k : cases) {
        fake.libraryPads[0] = libraryPad(k.mask);
        pollControllers(in);
        EXPECT_EQ(std::vector<int32_t>{k.code}, heldPadCodes()) << std::hex << k.mask;
        EXPECT_EQ(INPUT_DEVICE_PS4, c.inputDevice);
    }
}

TEST_F(PollControllers, XInputButtonsAndTriggersMapToPadCodes) {
    struct Case {
        uint16_t buttons;
        uint8_t leftTrigger, rightTrigger;
        std::vector<int32_t> codes;
    };
    const Case cases[] = {
        {XINPUT_BUTTON_DPAD_UP, 0, 0, {PAD_DPAD_UP}},       {XINPUT_BUTTON_DPAD_DOWN, 0, 0, {PAD_DPAD_DOWN}},
        {XINPUT_BUTTON_DPAD_LEFT, 0, 0, {PAD_DPAD_LEFT}},   {XINPUT_BUTTON_DPAD_RIGHT, 0, 0, {PAD_DPAD_RIGHT}},
        {XINPUT_BUTTON_START, 0, 0, {PAD_START}},           {XINPUT_BUTTON_BACK, 0, 0, {PAD_BACK}},
        {XINPUT_BUTTON_LEFT_THUMB, 0, 0, {PAD_LEFT_THUMB}}, {XINPUT_BUTTON_RIGHT_THUMB, 0, 0, {PAD_RIGHT_THUMB}},
        {XINPUT_BUTTON_LEFT_SHOULDER, 0, 0, {PAD_LEFT_SHOULDER}},
        {XINPUT_BUTTON_RIGHT_SHOULDER, 0, 0, {PAD_RIGHT_SHOULDER}},
        {XINPUT_BUTTON_A, 0, 0, {PAD_A}},                   {XINPUT_BUTTON_B, 0, 0, {PAD_B}},
        {XINPUT_BUTTON_X, 0, 0, {PAD_X}},                   {XINPUT_BUTTON_Y, 0, 0, {PAD_Y}},
        {0, 31, 0, {PAD_LEFT_TRIGGER}},                     {0, 0, 255, {PAD_RIGHT_TRIGGER}},
    };
    for (const Case& k : cases) {
        XInputPadState s{};
        s.buttons = k.buttons;
        s.leftTrigger = k.leftTrigger;
        s.rightTrigger = k.rightTrigger;
        plugXInput(0, s);
        pollControllers(in);
        EXPECT_EQ(k.codes, heldPadCodes()) << std::hex << k.buttons;
        EXPECT_EQ(k.leftTrigger, in.padTriggers[0]);
        EXPECT_EQ(k.rightTrigger, in.padTriggers[1]);
        EXPECT_EQ(INPUT_DEVICE_XINPUT, c.inputDevice);
    }
}

TEST_F(PollControllers, XInputTriggerAtThirtyIsNoActivity) {
    plugXInput(0, xinputPad(0, 0, 30));
    pollControllers(in);
    EXPECT_EQ(5, c.inputDevice);
    EXPECT_TRUE(heldPadCodes().empty());
}

TEST_F(PollControllers, SticksThroughTheDeadZone) {
    // Fresh flags: dead zone 3. A centred y byte reads 0, not -1.
    fake.libraryPads[1] = libraryPad(0, 255, 0x80, 140, 0);
    pollControllers(in);
    EXPECT_EQ(127, c.leftStick[0]);
    EXPECT_EQ(0, c.leftStick[1]);
    EXPECT_EQ(0, c.rightStick[0]);
    EXPECT_EQ(127, c.rightStick[1]);
    fake.libraryPads[1] = libraryPad(0, 0, 255, 0x80, 127);
    pollControllers(in);
    EXPECT_EQ(-128, c.leftStick[0]);
    EXPECT_EQ(-126, c.leftStick[1]);  // 128 - 255 = -127 before the dead zone
    EXPECT_EQ(0, c.rightStick[1]);

    // Without a dead zone a centred pad must still read 0 on both y axes.
    c.settings.flags &= ~FLAGS_DEAD_ZONE;
    fake.libraryPads[1] = libraryPad(PAD_BUTTON_CROSS);
    pollControllers(in);
    EXPECT_EQ((std::array<int32_t, 4>{0, 0, 0, 0}),
              (std::array<int32_t, 4>{c.leftStick[0], c.leftStick[1], c.rightStick[0], c.rightStick[1]}));

    fake.libraryPads[1].connected = 0;
    plugXInput(0, xinputPad(0, -32768));
    fake.xinputPads[0].thumbRY = 32767;
    pollControllers(in);
    EXPECT_EQ(-128, c.leftStick[0]);
    EXPECT_EQ(127, c.rightStick[1]);
}

TEST_F(PollControllers, KeyDownPrevIsTheStateBeforeThePadIsApplied) {
    fake.libraryPads[0] = libraryPad(PAD_BUTTON_CROSS);
    pollControllers(in);
    fake.libraryPads[0] = libraryPad(PAD_BUTTON_CIRCLE);
    pollControllers(in);
    EXPECT_EQ(1, c.keyDownPrev[PAD_A]);
    EXPECT_EQ(0, c.keyDownPrev[PAD_B]);
    EXPECT_EQ(0, c.keyDown[PAD_A]);
    EXPECT_EQ(1, c.keyDown[PAD_B]);
}

TEST_F(PollControllers, InactiveWindowReadsNothing) {
    fake.libraryPads[0] = libraryPad(PAD_BUTTON_CROSS, 255);
    pollControllers(in);
    fake.windowActive = false;
    fake.libraryPads[0] = libraryPad(0, 255);
    pollControllers(in);
    EXPECT_EQ(0, c.leftStick[0]);
    EXPECT_EQ(1, c.keyDown[PAD_A]);  // no release reported either
}

TEST_F(PollControllers, TwoLivePadsDoNotTradePlaces) {
    fake.libraryPads[0] = libraryPad(PAD_BUTTON_CROSS);
    fake.libraryPads[2] = libraryPad(PAD_BUTTON_L1);
    pollControllers(in);
    EXPECT_EQ(2, in.activePad);
    EXPECT_EQ(std::vector<int32_t>{PAD_LEFT_SHOULDER}, heldPadCodes());
    for (int i = 0; i < 3; ++i) EXPECT_FALSE(repollSeesNewPress()) << i;
    EXPECT_EQ(2, in.activePad);
    // The higher pad goes idle: the other takes over, once.
    fake.libraryPads[2] = libraryPad();
    EXPECT_TRUE(repollSeesNewPress());
    EXPECT_EQ(0, in.activePad);
    EXPECT_EQ(std::vector<int32_t>{PAD_A}, heldPadCodes());
    EXPECT_FALSE(repollSeesNewPress());
}

TEST_F(PollControllers, XInputWinsOverLibraryPadsAndTheHighestIndexAmongThem) {
    fake.libraryPads[1] = libraryPad(PAD_BUTTON_CROSS);
    plugXInput(0, xinputPad(XINPUT_BUTTON_B));
    plugXInput(2, xinputPad(XINPUT_BUTTON_Y));
    pollControllers(in);
    EXPECT_EQ(PadSource::XINPUT, in.activeSource);
    EXPECT_EQ(2, in.activeXInputPad);
    EXPECT_EQ(std::vector<int32_t>{PAD_Y}, heldPadCodes());
    EXPECT_FALSE(repollSeesNewPress());
    // Both XInput pads let go: the library pad wins the next poll.
    fake.xinputPads[0] = xinputPad();
    fake.xinputPads[2] = xinputPad();
    EXPECT_TRUE(repollSeesNewPress());
    EXPECT_EQ(PadSource::LIBRARY, in.activeSource);
    EXPECT_EQ(1, in.activePad);
    EXPECT_EQ(INPUT_DEVICE_PS4, c.inputDevice);
    EXPECT_EQ(std::vector<int32_t>{PAD_A}, heldPadCodes());
}

TEST_F(PollControllers, IdleXInputPadLeavesAnActiveLibraryPadAloneUnderSteam) {
    fake.steamRunning = true;
    fake.steamTypes[0] = 5;
    fake.libraryPads[0] = libraryPad(PAD_BUTTON_CROSS, 255);
    plugXInput(0, xinputPad());
    for (int i = 0; i < 2; ++i) {
        pollControllers(in);
        EXPECT_EQ(127, c.leftStick[0]);
        EXPECT_EQ(std::vector<int32_t>{PAD_A}, heldPadCodes());
    }
}

TEST_F(PollControllers, SteamInputTypeChoosesTheDevice) {
    fake.steamRunning = true;
    struct Case {
        int32_t steamType;
        int32_t device;
    };
    const Case cases[] = {{13, INPUT_DEVICE_PS5}, {5, INPUT_DEVICE_PS4}, {12, INPUT_DEVICE_PS4},
                          {10, INPUT_DEVICE_SWITCH}, {1, INPUT_DEVICE_XINPUT}, {-1, 5}};
    for (const Case& k : cases) {
        c.inputDevice = 5;
        fake.steamTypes[3] = k.steamType;
        plugXInput(3, xinputPad(XINPUT_BUTTON_A));
        pollControllers(in);
        EXPECT_EQ(k.device, c.inputDevice) << k.steamType;
        // Under Steam the XInput pad is applied whatever the device says.
        EXPECT_EQ(1, c.keyDown[PAD_A]);
    }
}

TEST_F(PollControllers, UnpluggingTheLastLibraryPadClearsOnce) {
    fake.libraryPads[0] = libraryPad(PAD_BUTTON_CROSS);
    pollControllers(in);
    ASSERT_NE(0u, c.padActions);
    fake.libraryPads[0].connected = 0;
    pollControllers(in);
    EXPECT_EQ(0u, c.padActions);
    EXPECT_EQ(0, c.keyDown[PAD_A]);
    press(KEY_UP);
    pollControllers(in);
    EXPECT_EQ(1, c.keyDown[KEY_UP]);
}

TEST_F(PollControllers, NoSourcesNoChange) {
    InputSystem bare{.context = c, .cursor = FAKE_CURSOR, .windowActive = [] { return true; },
                     .nowMs = [] { return 0u; }, .pads = nullptr, .xinput = {}, .steam = FAKE_STEAM};
    press(KEY_UP);
    pollControllers(bare);
    EXPECT_EQ(5, c.inputDevice);
    EXPECT_EQ(1, c.keyDown[KEY_UP]);
    EXPECT_EQ(PadSource::NONE, bare.activeSource);
}

class PadPorts : public InputTest {};

TEST_F(PadPorts, StartOpensEachPortWithVibrationModeThree) {
    fake.openResults = {101, static_cast<int32_t>(0x80920004), 103, 104};
    openPadPorts(in);
    EXPECT_EQ((std::vector<std::string>{"init 1 hooks", "open 1", "mode 101 3", "open 2", "open 3", "mode 103 3",
                                        "open 4", "mode 104 3"}),
              fake.padCalls);
    EXPECT_EQ((std::array<int32_t, 4>{101, -1, 103, 104}), std::to_array(in.padHandles));

    fake.padCalls.clear();
    fake.openResults = {101, 102, 103, 104};
    reopenPadPorts(in);
    EXPECT_EQ((std::vector<std::string>{"close 101", "close 103", "close 104", "open 1", "mode 101 3", "open 2",
                                        "mode 102 3", "open 3", "mode 103 3", "open 4", "mode 104 3"}),
              fake.padCalls);

    fake.padCalls.clear();
    closePadPorts(in);
    EXPECT_EQ((std::vector<std::string>{"close 101", "close 102", "close 103", "close 104", "terminate"}),
              fake.padCalls);
    EXPECT_EQ((std::array<int32_t, 4>{-1, -1, -1, -1}), std::to_array(in.padHandles));
}

TEST_F(PadPorts, FailedInitOpensNothing) {
    in.padHandles[2] = 7;
    fake.initResult = static_cast<int32_t>(0x809200FF);
    openPadPorts(in);
    EXPECT_EQ(std::vector<std::string>{"init 1 hooks"}, fake.padCalls);
    EXPECT_EQ((std::array<int32_t, 4>{-1, -1, -1, -1}), std::to_array(in.padHandles));
}

}  // namespace
}  // namespace vesk::test
