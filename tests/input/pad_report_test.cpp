// Input-report parsing for both families and transports, from report bytes
// laid out in the test.
#include <gtest/gtest.h>

#include <array>

#include "input/pad/pad_report.h"

namespace vesk::test {
namespace {

using Report = std::array<uint8_t, 78>;

PadSample parseV2(const Report& r, bool bluetooth) {
    PadSample s{};
    // The report length is 78 bytes for Bluetooth and 64 for USB, with a null first argument.
    padParseReportV2(nullptr, r.data(), bluetooth ? 78 : 64, bluetooth, &s);
    return s;
}

// The version defaults to 100, which is above the version where the V1 PS and touch-pad bits swap.
PadSample parseV1(const Report& r, bool bluetooth, int32_t version = 100) {
    PadSample s{};
    padParseReportV1ForVersion(version, r.data(), bluetooth, &s);
    return s;
}

// The face byte's low nibble is the hat, 0 to 7 giving one or two direction bits and 8 or 0x0F
// none; the high nibble gives four face buttons: 0xF2 gives 0xF000 | 0x20.
TEST(PadReportTest, FaceByteDecodesHatAndFaceButtons) {
    struct Case {
        uint8_t face;
        uint32_t buttons;
    };
    const Case cases[] = {
        {0x00, 0x10}, {0x01, 0x30}, {0x02, 0x20}, {0x03, 0x60}, {0x04, 0x40},   {0x05, 0xC0},
        {0x06, 0x80}, {0x07, 0x90}, {0x08, 0x00}, {0x0F, 0x00}, {0x28, 0x4000}, {0x18, 0x8000},
        {0x48, 0x2000}, {0x88, 0x1000}, {0xF2, 0xF020},
    };
    for (const Case& c : cases) {
        Report usb{};
        // The face byte sits at offset 8 in a V2 USB report and at offset 5 in a V1 report; both
        // must decode alike.
        usb[8] = c.face;
        EXPECT_EQ(parseV2(usb, false).buttons, c.buttons) << int(c.face);
        Report v1{};
        v1[5] = c.face;
        EXPECT_EQ(parseV1(v1, false).buttons, c.buttons) << int(c.face);
    }
}

TEST(PadReportTest, ShoulderByteBits) {
    const uint32_t masks[8] = {PAD_BUTTON_L1,    PAD_BUTTON_R1,      PAD_BUTTON_L2, PAD_BUTTON_R2,
                               PAD_BUTTON_SHARE, PAD_BUTTON_OPTIONS, PAD_BUTTON_L3, PAD_BUTTON_R3};
    for (int bit = 0; bit < 8; ++bit) {
        Report r{};
        // Hat value 8 adds no direction bit, so each case yields exactly the one shoulder mask.
        r[8] = 0x08;
        r[9] = static_cast<uint8_t>(1 << bit);
        EXPECT_EQ(parseV2(r, false).buttons, masks[bit]) << bit;
    }
}

TEST(PadReportTest, V1PsAndTouchPadBitsSwapAtVersion17) {
    struct Case {
        int32_t version;
        uint8_t third;
        uint32_t buttons;
    };
    // Versions 17 and below read bit 0 of the V1 third byte as the touch pad and bit 1 as PS;
    // version 18 reads them the other way round.
    for (const Case& c : {Case{17, 0x01, PAD_BUTTON_TOUCH_PAD}, Case{17, 0x02, PAD_BUTTON_PS},
                          Case{18, 0x01, PAD_BUTTON_PS}, Case{18, 0x02, PAD_BUTTON_TOUCH_PAD}}) {
        Report r{};
        r[5] = 0x08;
        r[7] = c.third;
        EXPECT_EQ(parseV1(r, false, c.version).buttons, c.buttons) << c.version << " " << int(c.third);
    }
}

TEST(PadReportTest, V2ThirdByteHasPsTouchPadAndMute) {
    Report r{};
    r[9] = 0x08;  // Bluetooth: face byte at 9, third byte at 11
    r[11] = 0x07;
    EXPECT_EQ(parseV2(r, true).buttons, PAD_BUTTON_PS | PAD_BUTTON_TOUCH_PAD | PAD_BUTTON_MUTE);
}

// Every field at its place: a base P and the offsets of the layout.
TEST(PadReportTest, V2FieldsOnBothTransports) {
    for (bool bluetooth : {false, true}) {
        // Bluetooth V2 reports carry one extra leading byte, so each field is at P+offset with P =
        // 1 instead of 0.
        const int p = bluetooth ? 1 : 0;
        Report r{};
        for (int k = 1; k <= 6; ++k) r[p + k] = static_cast<uint8_t>(10 * k);
        r[p + 8] = 0x08;
        const int16_t motion[6] = {1, -2, 300, -400, 5000, -32768};
        for (int i = 0; i < 6; ++i) {
            // Each motion axis is two bytes, low byte first, from P+16: six axes fill P+16 to
            // P+27.
            r[p + 16 + 2 * i] = static_cast<uint8_t>(motion[i] & 0xFF);
            r[p + 17 + 2 * i] = static_cast<uint8_t>((motion[i] >> 8) & 0xFF);
        }
        r[p + 28] = 0x78;
        r[p + 29] = 0x56;
        r[p + 30] = 0x34;
        r[p + 31] = 0x92;
        // Contact byte at P+33, then three bytes holding x in the low 12 bits (0x1234 gives 0x234)
        // and y in the high 12 bits (0x12, 0x56 give 0x561).
        r[p + 33] = 0x85;
        r[p + 34] = 0x34;
        r[p + 35] = 0x12;
        r[p + 36] = 0x56;
        // The second touch at P+37: all-ones bytes give 0xFFF for both coordinates.
        r[p + 37] = 0x03;
        r[p + 38] = 0xFF;
        r[p + 39] = 0xFF;
        r[p + 40] = 0xFF;
        r[p + 54] = 0x06;
        const PadSample s = parseV2(r, bluetooth);
        EXPECT_EQ(std::vector<int>({s.leftX, s.leftY, s.rightX, s.rightY, s.leftTrigger, s.rightTrigger}),
                  std::vector<int>({10, 20, 30, 40, 50, 60}));
        EXPECT_EQ(std::vector<int16_t>({s.gyroRaw[0], s.gyroRaw[1], s.gyroRaw[2], s.accelRaw[0], s.accelRaw[1],
                                        s.accelRaw[2]}),
                  std::vector<int16_t>(std::begin(motion), std::end(motion)));
        EXPECT_EQ(s.sensorTime, 0x92345678u);
        EXPECT_EQ(s.touchContact[0], 0x85);  // kept whole: bit 7 says no touch
        EXPECT_EQ(s.touchX[0], 0x234);
        EXPECT_EQ(s.touchY[0], 0x561);
        EXPECT_EQ(s.touchContact[1], 0x03);
        EXPECT_EQ(s.touchX[1], 0xFFF);
        EXPECT_EQ(s.touchY[1], 0xFFF);
        EXPECT_EQ(s.audioStatus, 0x06);
        // Hat 8 and no other button bits set, so no buttons are reported.
        EXPECT_EQ(s.buttons, 0u);
    }
}

TEST(PadReportTest, V1FieldsAndTheLastTouchPacket) {
    struct Case {
        bool bluetooth;
        uint8_t packets;
        int touchPacket;  // relative to P
    };
    // The touch data starts 33 bytes after P for one packet and 9 bytes further for each extra
    // packet (2 gives 42, 3 gives 51); a count of 0 reads like 1.
    for (const Case& c : {Case{false, 1, 33}, Case{false, 2, 42}, Case{false, 3, 51}, Case{false, 0, 33},
                          Case{true, 3, 51}, Case{true, 2, 42}}) {
        // V1 fields start at P = 1 over USB and P = 3 over Bluetooth.
        const int p = c.bluetooth ? 3 : 1;
        Report r{};
        for (int k = 0; k < 4; ++k) r[p + k] = static_cast<uint8_t>(0x11 * (k + 1));
        r[p + 4] = 0x08;
        r[p + 7] = 0xAA;
        r[p + 8] = 0xBB;
        // The sensor time is 16 bits, little-endian at P+9, so 0xFE, 0xFF give 0xFFFE.
        r[p + 9] = 0xFE;
        r[p + 10] = 0xFF;
        r[p + 12] = 0x01;  // gyro x 1
        // Only the high byte of the accel z pair at P+22 is set, giving 0x8000, which reads as
        // -32768.
        r[p + 23] = 0x80;  // accel z -32768
        r[p + 32] = c.packets;
        const int t = p + c.touchPacket;
        // Contact byte at t+1 and coordinates at t+2 to t+4, packed as in V2; the second contact
        // byte follows at t+5.
        r[t + 1] = 0x02;  // contact 0, id 2
        r[t + 2] = 0x34;
        r[t + 3] = 0x12;
        r[t + 4] = 0x56;
        r[t + 5] = 0x80;
        const PadSample s = parseV1(r, c.bluetooth);
        EXPECT_EQ(std::vector<int>({s.leftX, s.leftY, s.rightX, s.rightY, s.leftTrigger, s.rightTrigger}),
                  std::vector<int>({0x11, 0x22, 0x33, 0x44, 0xAA, 0xBB}));
        EXPECT_EQ(s.sensorTime, 0xFFFEu);
        EXPECT_EQ(s.gyroRaw[0], 1);
        EXPECT_EQ(s.accelRaw[2], -32768);
        EXPECT_EQ(s.touchContact[0], 0x02) << int(c.packets);
        EXPECT_EQ(s.touchX[0], 0x234);
        EXPECT_EQ(s.touchY[0], 0x561);
        EXPECT_EQ(s.touchContact[1], 0x80);
        EXPECT_EQ(s.audioStatus, 0);
    }
}

TEST(PadReportTest, LittleEndianAndBitReaders) {
    const uint8_t bytes[] = {0x34, 0x12, 0x56, 0x9A};
    EXPECT_EQ(padReadU16(bytes), 0x1234);
    EXPECT_EQ(padReadU32(bytes), 0x9A561234u);
    // Arguments are the start, a bit shift, a width and a signed flag: shifting 0x1234 by 4 and
    // taking 8 bits gives 0x23.
    EXPECT_EQ(padReadBits(bytes, 0, 12, false), 0x234u);
    EXPECT_EQ(padReadBits(bytes + 1, 4, 12, false), 0x561u);
    EXPECT_EQ(padReadBits(bytes, 4, 8, false), 0x23u);
    const uint8_t negative[] = {0x00, 0x08};
    // 0x800 in 12 bits has its top bit set, so the signed read extends it to 0xFFFFF800; width 0
    // yields 0.
    EXPECT_EQ(padReadBits(negative, 0, 12, true), 0xFFFFF800u);
    EXPECT_EQ(padReadBits(negative, 0, 12, false), 0x800u);
    EXPECT_EQ(padReadBits(bytes, 0, 32, true), 0x9A561234u);
    EXPECT_EQ(padReadBits(bytes, 0, 0, true), 0u);
}

}  // namespace
}  // namespace vesk::test
