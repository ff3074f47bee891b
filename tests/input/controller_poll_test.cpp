/*
 * Tests deadZone's mapping of stick values, then pollControllers over scripted library pads,
 * XInput pads and Steam Input types, then opening, reopening and closing the pad ports. The
 * PollControllers fixture opens the ports in SetUp and clears the call log, so each test starts
 * with handles 101 to 104 and input device 5. Tests edit the shared fake, poll, and read held
 * codes, sticks, triggers and the chosen source back from the context. repollSeesNewPress polls
 * again with unchanged fakes to tell a fresh press from a held one.
 */
#include <climits>

#include "input/controller_poll.h"
#include "input_fixture.h"

namespace vesk::test {
namespace {

// Each row is value, zone, expected result. Zone 0 passes values through unchanged. Under zone 3
// the cut-off is uneven: 18 reads 0 and 19 reads 1, while -19 reads 0 and -20 reads -1. The ends
// -128 and 127 come out unchanged under every zone tested.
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
        // Gives handles 101 to 104 from the fake's defaults; the log this leaves is cleared next,
        // so tests see only what polling adds.
        openPadPorts(in);
        fake.padCalls.clear();
    }
    // Stick bytes default to 0x80, which the stick tests show reads 0 on every axis with or
    // without a dead zone.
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
    // Scans keyDown from PAD_FIRST to PAD_LAST inclusive in ascending order, so a test can demand
    // exactly one held code, or none.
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
        // Clearing lastKey first means any value seen afterwards was set by this poll.
        c.lastKey = -1;
        pollControllers(in);
        return c.lastKey != -1;
    }
};

// Button bits and input codes as the pad library and XInput define them,
// written out rather than taken from the code's own tables.
TEST_F(PollControllers, LibraryButtonsMapToPadCodes) {
    struct Case {
        uint32_t mask;
        int32_t code;
    };
    const Case cases[] = {
        {0x10, 106},  {0x40, 107},  {0x80, 104},  {0x20, 105},  {0x8, 99},    {0x100000, 98},
        {0x2, 100},   {0x4, 101},   {0x400, 96},  {0x800, 97},  {0x4000, 92}, {0x2000, 93},
        {0x8000, 94}, {0x1000, 95}, {0x100, 102}, {0x200, 103},
    };
    // Port 0 is reused for every row, so seeing exactly one code also shows the previous row's
    // code was released. Each row expects device 2.
    for (const Case& k : cases) {
        fake.libraryPads[0] = libraryPad(k.mask);
        pollControllers(in);
        EXPECT_EQ(std::vector<int32_t>{k.code}, heldPadCodes()) << std::hex << k.mask;
        EXPECT_EQ(2, c.inputDevice);
    }
}

// A left trigger of 31 already counts as held, one above the 30 that a later test ignores, and raw
// trigger bytes reach padTriggers unchanged. The two bits without a code still set device 0, so a
// pressed bit counts as XInput activity even with nothing held.
TEST_F(PollControllers, XInputButtonsAndTriggersMapToPadCodes) {
    struct Case {
        uint16_t buttons;
        uint8_t leftTrigger, rightTrigger;
        std::vector<int32_t> codes;
    };
    const Case cases[] = {
        {0x0001, 0, 0, {106}}, {0x0002, 0, 0, {107}}, {0x0004, 0, 0, {104}}, {0x0008, 0, 0, {105}},
        {0x0010, 0, 0, {99}},  {0x0020, 0, 0, {98}},  {0x0040, 0, 0, {100}}, {0x0080, 0, 0, {101}},
        {0x0100, 0, 0, {96}},  {0x0200, 0, 0, {97}},  {0x1000, 0, 0, {92}},  {0x2000, 0, 0, {93}},
        {0x4000, 0, 0, {94}},  {0x8000, 0, 0, {95}},  {0, 31, 0, {102}},     {0, 0, 255, {103}},
        {0x0400, 0, 0, {}},    {0x0800, 0, 0, {}},  // bits without a code
    };
    for (const Case& k : cases) {
        c.inputDevice = 5;
        XInputPadState s{};
        s.buttons = k.buttons;
        s.leftTrigger = k.leftTrigger;
        s.rightTrigger = k.rightTrigger;
        plugXInput(0, s);
        pollControllers(in);
        EXPECT_EQ(k.codes, heldPadCodes()) << std::hex << k.buttons;
        EXPECT_EQ(k.leftTrigger, in.padTriggers[0]);
        EXPECT_EQ(k.rightTrigger, in.padTriggers[1]);
        EXPECT_EQ(0, c.inputDevice);
    }
}

// Every button held at once: the presses reach the key history (third game)
// in the order the codes are reported.
TEST_F(PollControllers, ButtonsAreReportedInTheirFixedOrder) {
    const std::vector<int32_t> order = {106, 107, 104, 105, 99, 98, 100, 101, 96, 97, 92, 93, 94, 95, 102, 103};
    setCurrentGame(2);
    // 0x10FFFE sets bits 1 to 15 plus 0x100000, exactly the sixteen masks of the library table,
    // all in one poll.
    fake.libraryPads[0] = libraryPad(0x10FFFE);
    pollControllers(in);
    EXPECT_EQ(order, std::vector<int32_t>(c.keyHistory + 4, c.keyHistory + 20));
    // XInput user 1 now holds 0xF3FF, every mapped bit without the two uncoded ones, plus both
    // triggers at full; the same order is expected.
    fake.libraryPads[0] = libraryPad();
    XInputPadState s{};
    s.buttons = 0xF3FF;
    s.leftTrigger = s.rightTrigger = 255;
    plugXInput(1, s);
    pollControllers(in);
    EXPECT_EQ(order, std::vector<int32_t>(c.keyHistory + 4, c.keyHistory + 20));
    setCurrentGame(0);
}

// A trigger of 30 neither moves the device from 5 nor holds a code, while 31 does.
TEST_F(PollControllers, XInputTriggerAtThirtyIsNoActivity) {
    plugXInput(0, xinputPad(0, 0, 30));
    pollControllers(in);
    EXPECT_EQ(5, c.inputDevice);
    EXPECT_TRUE(heldPadCodes().empty());
}

TEST_F(PollControllers, SticksThroughTheDeadZone) {
    // Fresh flags: dead zone 3. A centred y byte reads 0, not -1.
    fake.libraryPads[1] = libraryPad(0, 255, 0x80, 140, 0);
    // Port 1: lx 255 reads 127, the centred ly reads 0, rx 140 is 12 from centre and falls in the
    // zone-3 band, and ry 0 reads 127 because library y is flipped.
    pollControllers(in);
    EXPECT_EQ(127, c.leftStick[0]);
    EXPECT_EQ(0, c.leftStick[1]);
    EXPECT_EQ(0, c.rightStick[0]);
    EXPECT_EQ(127, c.rightStick[1]);
    fake.libraryPads[1] = libraryPad(0, 0, 255, 0x80, 127);
    // Byte 0 gives x -128; y byte 255 gives 127 - 255 = -128; ry 127 gives 0.
    pollControllers(in);
    EXPECT_EQ(-128, c.leftStick[0]);
    EXPECT_EQ(-128, c.leftStick[1]);
    EXPECT_EQ(0, c.rightStick[1]);

    // Without a dead zone a centred pad must still read 0 on both y axes.
    c.settings.flags &= ~FLAGS_DEAD_ZONE;
    fake.libraryPads[1] = libraryPad(PAD_BUTTON_CROSS);
    pollControllers(in);
    EXPECT_EQ((std::array<int32_t, 4>{0, 0, 0, 0}),
              (std::array<int32_t, 4>{c.leftStick[0], c.leftStick[1], c.rightStick[0], c.rightStick[1]}));

    // XInput thumbs of -32768 and 32767 reach -128 and 127, and XInput y is not flipped, so a
    // positive thumbRY gives a positive right y.
    fake.libraryPads[1].connected = 0;
    plugXInput(0, xinputPad(0, -32768));
    fake.xinputPads[0].thumbRY = 32767;
    pollControllers(in);
    EXPECT_EQ(-128, c.leftStick[0]);
    EXPECT_EQ(127, c.rightStick[1]);
}

// Without a dead zone: x is byte - 128; y is 127 - byte (up positive) with
// the centre byte 0x80 reading 0, so both ends keep full deflection.
TEST_F(PollControllers, LibraryStickBytesReachBothEnds) {
    c.settings.flags &= ~FLAGS_DEAD_ZONE;
    struct Case {
        uint8_t byte;
        int32_t x, y;
    };
    // Bytes 127 and 128 both read 0 on y, so 129 jumps to -2 and y never reads -1.
    const Case cases[] = {
        {0, -128, 127}, {1, -127, 126}, {127, -1, 0}, {128, 0, 0}, {129, 1, -2}, {254, 126, -127}, {255, 127, -128},
    };
    for (const Case& k : cases) {
        fake.libraryPads[0] = libraryPad(0x4000, k.byte, k.byte, k.byte, k.byte);
        pollControllers(in);
        EXPECT_EQ((std::array<int32_t, 4>{k.x, k.y, k.x, k.y}),
                  (std::array<int32_t, 4>{c.leftStick[0], c.leftStick[1], c.rightStick[0], c.rightStick[1]}))
            << int(k.byte);
    }
}

TEST_F(PollControllers, KeyDownPrevIsTheStateBeforeThePadIsApplied) {
    fake.libraryPads[0] = libraryPad(PAD_BUTTON_CROSS);
    pollControllers(in);
    fake.libraryPads[0] = libraryPad(PAD_BUTTON_CIRCLE);
    pollControllers(in);
    // The second poll copies keyDown into keyDownPrev before applying the pad, so Cross stays
    // there as PAD_A while keyDown holds only PAD_B.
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
    // The stick reads 0 though the pad reports 255, while Cross stays down: sticks are zeroed but
    // keys are not released.
    EXPECT_EQ(0, c.leftStick[0]);
    EXPECT_EQ(1, c.keyDown[PAD_A]);  // no release reported either
}

// With ports 0 and 2 both pressing, the higher port wins; three unchanged repolls must show no new
// press, so the choice does not flip.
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
    // Port 0's Cross, held all along, becomes a new press when its port takes over, on that poll
    // only.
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
    // The Steam type sits at index 3, the same index as the XInput user pressed; -1 leaves the
    // device at 5, and types 5 and 12 both give PS4.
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
    // A key pressed after the unplug survives the next poll, so the clear happens on the unplug
    // poll only.
    press(KEY_UP);
    pollControllers(in);
    EXPECT_EQ(1, c.keyDown[KEY_UP]);
}

TEST_F(PollControllers, NoSourcesNoChange) {
    // Same context, no library pads and empty XInput operations: polling must change nothing and
    // pick no source.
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
    // Init runs once with option 1 and both hooks. Port 2's open fails: it gets handle -1 and no
    // mode call, while the others get mode 3.
    fake.openResults = {101, static_cast<int32_t>(0x80920004), 103, 104};
    openPadPorts(in);
    EXPECT_EQ((std::vector<std::string>{"init 1 hooks", "open 1", "mode 101 3", "open 2", "open 3", "mode 103 3",
                                        "open 4", "mode 104 3"}),
              fake.padCalls);
    EXPECT_EQ((std::array<int32_t, 4>{101, -1, 103, 104}), std::to_array(in.padHandles));

    fake.padCalls.clear();
    fake.openResults = {101, 102, 103, 104};
    // Reopening closes only valid handles, skipping -1, then opens all four ports again.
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
    // A stale handle at index 2 shows that a failed init still resets every handle to -1 and opens
    // no port.
    in.padHandles[2] = 7;
    fake.initResult = static_cast<int32_t>(0x809200FF);
    openPadPorts(in);
    EXPECT_EQ(std::vector<std::string>{"init 1 hooks"}, fake.padCalls);
    EXPECT_EQ((std::array<int32_t, 4>{-1, -1, -1, -1}), std::to_array(in.padHandles));
}

}  // namespace
}  // namespace vesk::test
