// Input reports of the two pad families, relative to a base P.
//
// V1 (USB report 0x01, 64 bytes, P = 1; Bluetooth 78 bytes, P = 3):
//   P+0..3 sticks lx ly rx ry; P+4 face byte (hat, square cross circle
//   triangle); P+5 L1 R1 L2 R2 share options L3 R3; P+6 PS and touch-pad
//   click (swapped up to version 17); P+7, P+8 triggers; P+9 u16 sensor
//   clock; P+12 gyro x y z; P+18 accel x y z; P+32 count of touch packets,
//   the last one used: P+33, P+42 or P+51 (9 bytes: counter, contact, xy,
//   contact, xy).
// V2 (USB report 0x01, 64 bytes, P = 0; Bluetooth 0x31, 78 bytes, P = 1):
//   P+1..4 sticks; P+5, P+6 triggers; P+8 face byte; P+9 as V1's P+5;
//   P+10 PS, touch-pad click, mute; P+16 gyro; P+22 accel; P+28 u32 sensor
//   clock; P+33 contact, P+34 xy, P+37 contact, P+38 xy; P+54 audio status.
// A touch's xy holds x in bits 0..11 and y in bits 12..23.
#include "input/pad/pad_report.h"

#include "input/pad/pad_device.h"

namespace vesk {

namespace {

// Hat values 0..7 clockwise from up; 8..15 none.
constexpr uint32_t HAT_BUTTONS[16] = {
    PAD_BUTTON_UP,
    PAD_BUTTON_UP | PAD_BUTTON_RIGHT,
    PAD_BUTTON_RIGHT,
    PAD_BUTTON_RIGHT | PAD_BUTTON_DOWN,
    PAD_BUTTON_DOWN,
    PAD_BUTTON_DOWN | PAD_BUTTON_LEFT,
    PAD_BUTTON_LEFT,
    PAD_BUTTON_LEFT | PAD_BUTTON_UP,
};

constexpr uint32_t FACE_BUTTONS[4] = {PAD_BUTTON_SQUARE, PAD_BUTTON_CROSS, PAD_BUTTON_CIRCLE, PAD_BUTTON_TRIANGLE};
constexpr uint32_t SHOULDER_BUTTONS[8] = {PAD_BUTTON_L1,    PAD_BUTTON_R1,      PAD_BUTTON_L2, PAD_BUTTON_R2,
                                          PAD_BUTTON_SHARE, PAD_BUTTON_OPTIONS, PAD_BUTTON_L3, PAD_BUTTON_R3};

uint32_t bitsToButtons(uint8_t byte, const uint32_t* masks, int32_t count) {
    uint32_t buttons = 0;
    for (int32_t i = 0; i < count; ++i) {
        if (byte & (1u << i)) buttons |= masks[i];
    }
    return buttons;
}

// The face byte and the shoulder byte after it, common to both families.
uint32_t faceAndShoulderButtons(const uint8_t* face) {
    return HAT_BUTTONS[face[0] & 0x0F] | bitsToButtons(face[0] >> 4, FACE_BUTTONS, 4) |
           bitsToButtons(face[1], SHOULDER_BUTTONS, 8);
}

void readMotion(const uint8_t* gyro, const uint8_t* accel, PadSample* sample) {
    for (int32_t i = 0; i < 3; ++i) {
        sample->gyroRaw[i] = static_cast<int16_t>(padReadU16(gyro + 2 * i));
        sample->accelRaw[i] = static_cast<int16_t>(padReadU16(accel + 2 * i));
    }
}

// Two touches: contact byte then three bytes of x and y, twice.
void readTouches(const uint8_t* p, PadSample* sample) {
    for (int32_t i = 0; i < 2; ++i) {
        const uint8_t* t = p + 4 * i;
        sample->touchContact[i] = t[0];
        sample->touchX[i] = static_cast<uint16_t>(padReadBits(t + 1, 0, 12, false));
        sample->touchY[i] = static_cast<uint16_t>(padReadBits(t + 2, 4, 12, false));
    }
}

}  // namespace

uint16_t padReadU16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }

uint32_t padReadU32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
           (static_cast<uint32_t>(p[3]) << 24);
}

uint32_t padReadBits(const uint8_t* p, uint32_t bitOffset, uint32_t bitCount, bool signExtend) {
    uint32_t value = 0;
    for (uint32_t i = 0; i < bitCount && i < 32; ++i) {
        const uint32_t bit = bitOffset + i;
        value |= static_cast<uint32_t>((p[bit / 8] >> (bit % 8)) & 1) << i;
    }
    if (signExtend && bitCount > 0 && bitCount < 32 && (value >> (bitCount - 1)) & 1) value |= ~0u << bitCount;
    return value;
}

void padParseReportV1ForVersion(int32_t version, const uint8_t* report, bool bluetooth, PadSample* sample) {
    const uint8_t* p = report + (bluetooth ? 3 : 1);
    sample->leftX = p[0];
    sample->leftY = p[1];
    sample->rightX = p[2];
    sample->rightY = p[3];
    sample->buttons |= faceAndShoulderButtons(p + 4);
    const bool psFirst = version > 17;
    if (p[6] & 0x1) sample->buttons |= psFirst ? PAD_BUTTON_PS : PAD_BUTTON_TOUCH_PAD;
    if (p[6] & 0x2) sample->buttons |= psFirst ? PAD_BUTTON_TOUCH_PAD : PAD_BUTTON_PS;
    sample->leftTrigger = p[7];
    sample->rightTrigger = p[8];
    sample->sensorTime = padReadU16(p + 9);
    readMotion(p + 12, p + 18, sample);
    const uint8_t packets = p[32];
    const int32_t packet = packets == 2 ? 42 : packets == 3 ? 51 : 33;
    readTouches(p + packet + 1, sample);  // past the packet counter
}

void padParseReportV1(const PadDevice* record, const uint8_t* report, int32_t, bool bluetooth, PadSample* sample) {
    padParseReportV1ForVersion(record->version, report, bluetooth, sample);
}

void padParseReportV2(const PadDevice*, const uint8_t* report, int32_t, bool bluetooth, PadSample* sample) {
    const uint8_t* p = report + (bluetooth ? 1 : 0);
    sample->leftX = p[1];
    sample->leftY = p[2];
    sample->rightX = p[3];
    sample->rightY = p[4];
    sample->leftTrigger = p[5];
    sample->rightTrigger = p[6];
    sample->buttons |= faceAndShoulderButtons(p + 8);
    if (p[10] & 0x1) sample->buttons |= PAD_BUTTON_PS;
    if (p[10] & 0x2) sample->buttons |= PAD_BUTTON_TOUCH_PAD;
    if (p[10] & 0x4) sample->buttons |= PAD_BUTTON_MUTE;
    readMotion(p + 16, p + 22, sample);
    sample->sensorTime = padReadU32(p + 28);
    readTouches(p + 33, sample);
    sample->audioStatus = p[54];
}

}  // namespace vesk
