/*
 * Drives the two rumble motors from attack-hold-release envelopes kept in in.context.vibration.
 * setVibration arms or stops one envelope, and advanceVibration turns the milliseconds elapsed
 * into whole ticks on a private clock. It steps both envelopes that many times and hands their
 * levels to setMotors. setMotors sends them to whichever source, XInput or the pad library, last
 * gave input.
 */
#include "input/vibration.h"

#include <algorithm>

#include "host/host_context.h"

namespace vesk {

namespace {

constexpr int32_t TICKS_PER_SECOND = 30;
// A release step as large as the maximum level, so a stopped envelope reaches 0 on its next tick
// from any level.
constexpr int32_t STOP_STEP = 0xFF00;

int32_t clampLevel(int64_t level) { return static_cast<int32_t>(std::clamp<int64_t>(level, 0, VIBRATION_LEVEL_MAX)); }

// Each call is one tick. Attack rises by attackStep until it reaches peak. Hold spends holdTicks
// ticks there, and 0 or 1 both give one tick. Release falls by releaseStep to 0, then the envelope
// idles.
void stepEnvelope(VibrationEnvelope& e) {
    switch (e.state) {
        case VIBRATION_ATTACK:
            e.level = clampLevel(int64_t{e.level} + e.attackStep);
            if (e.level >= e.peak) {
                e.level = clampLevel(e.peak);
                e.state = VIBRATION_HOLD;
            }
            break;
        case VIBRATION_HOLD:
            if (e.holdTicks <= 1) {
                e.holdTicks = 0;
                e.state = VIBRATION_RELEASE;
            } else {
                e.holdTicks -= 1;
            }
            break;
        case VIBRATION_RELEASE:
            e.level = clampLevel(int64_t{e.level} - e.releaseStep);
            if (e.level <= 0) {
                e.level = 0;
                e.state = VIBRATION_IDLE;
            }
            break;
        default:
            break;
    }
}

// Whole ticks since the envelopes' last step, on their own clock reading, so
// other getTicks callers cannot swallow them.
uint32_t ticksSinceLastStep(InputSystem& in) {
    const HostContext& c = in.context;
    const uint32_t now = in.nowMs();
    // The first call only starts the clock, so the first advance never sets the motors.
    if (!in.vibrationClockStarted) {
        in.vibrationClockStarted = true;
        in.vibrationClockMs = now;
        return 0;
    }
    const int32_t rate = c.devMode != 0 && c.devTickRate > 0 ? c.devTickRate : TICKS_PER_SECOND;
    // The remainder is kept in thousandths of a tick. At 30 ticks/s, 50 ms gives 1500: one tick,
    // with 500 carried. The next 50 ms gives 2000: two ticks, with nothing carried.
    const uint64_t scaled = uint64_t{now - in.vibrationClockMs} * static_cast<uint32_t>(rate) + in.vibrationTickPart;
    in.vibrationClockMs = now;
    in.vibrationTickPart = static_cast<uint32_t>(scaled % 1000);
    return static_cast<uint32_t>(scaled / 1000);
}

}  // namespace

void setVibration(InputSystem& in, int32_t motor, int32_t attackStep, int32_t peak, int32_t holdTicks,
                  int32_t releaseStep, int32_t on) {
    if (motor != 0 && motor != 1) return;
    VibrationEnvelope& e = in.context.vibration[motor];
    if (on <= 0) {
        // A stop is honoured even with vibration switched off, or a motor
        // started before the switch would run on.
        e.releaseStep = STOP_STEP;
        e.attackStep = 0;
        e.peak = 0;
        e.holdTicks = 0;
        e.state = VIBRATION_RELEASE;
        return;
    }
    // A start is dropped while the flag is off, and the envelope goes on with whatever it was
    // doing.
    if (!(flagsWordOf(in.context) & FLAG_VIBRATION)) return;
    e.attackStep = attackStep;
    e.holdTicks = holdTicks;
    e.releaseStep = releaseStep;
    // The level is not reset, so a restart attacks from the current level.
    e.peak = clampLevel(peak);
    e.state = VIBRATION_ATTACK;
}

void advanceVibration(InputSystem& in) {
    VibrationEnvelope* e = in.context.vibration;
    const uint32_t ticks = ticksSinceLastStep(in);
    auto idle = [e] { return e[0].state == VIBRATION_IDLE && e[1].state == VIBRATION_IDLE; };
    // With no whole tick elapsed, or both envelopes idle, the motors are not written again.
    if (ticks == 0 || idle()) return;
    for (uint32_t i = 0; i < ticks && !idle(); ++i) {
        stepEnvelope(e[0]);
        stepEnvelope(e[1]);
    }
    // Motor 1 supplies the large level and motor 0 the small one.
    setMotors(in, e[1].level, e[0].level);
}

// The motors of the pad that gave the input: an XInput pad that Steam Input
// types as a PlayStation or Switch pad is still driven through XInput.
void setMotors(InputSystem& in, int32_t large, int32_t small) {
    const HostContext& c = in.context;
    large = clampLevel(large);
    small = clampLevel(small);
    if (c.inputDevice < INPUT_DEVICE_XINPUT || c.inputDevice > INPUT_DEVICE_SWITCH) return;  // keyboard
    switch (in.activeSource) {
        case PadSource::XINPUT: {
            if (!in.xinput.getState || !in.xinput.setState) return;
            const auto user = static_cast<uint32_t>(in.activeXInputPad);
            XInputPadState state{};
            if (in.xinput.getState(user, &state) != XINPUT_SUCCESS) return;
            // XInput speeds are 16-bit. 0x7FFF doubles to 0xFFFE, and any level from 0x8000 up
            // saturates at 0xFFFF.
            XInputVibrationSpeeds speeds{static_cast<uint16_t>(std::min(large * 2, 0xFFFF)),
                                         static_cast<uint16_t>(std::min(small * 2, 0xFFFF))};
            in.xinput.setState(user, &speeds);
            return;
        }
        case PadSource::LIBRARY: {
            const int32_t handle = in.padHandles[in.activePad];
            if (!in.pads || handle < 0) return;
            if (in.pads->readState(handle, &in.padStateBuffer) != 0 || !in.padStateBuffer.connected) return;
            // The library takes bytes: 0xFF00 >> 7 is 0x1FE, capped to 0xFF, and 0x7F80 is the
            // first level to reach full.
            const PadVibration motors{static_cast<uint8_t>(std::min(large >> 7, 0xFF)),
                                      static_cast<uint8_t>(std::min(small >> 7, 0xFF))};
            in.pads->setVibration(handle, &motors);
            return;
        }
        default:
            return;  // no pad has given input yet
    }
}

}  // namespace vesk
