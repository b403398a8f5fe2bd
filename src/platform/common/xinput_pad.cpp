// XInput's pad state as gamepad messages.
#include "platform/common/xinput_pad.h"

namespace {

struct ButtonBit {
    u16 bit;
    u8 button;
};

const ButtonBit kButtons[] = {
    {kXInputA, kPadA},
    {kXInputB, kPadB},
    {kXInputX, kPadX},
    {kXInputY, kPadY},
    {kXInputBack, kPadBack},
    {kXInputStart, kPadStart},
    {kXInputLeftThumb, kPadLeftStick},
    {kXInputRightThumb, kPadRightStick},
    {kXInputLeftShoulder, kPadLeftShoulder},
    {kXInputRightShoulder, kPadRightShoulder},
    {kXInputDpadUp, kPadDpadUp},
    {kXInputDpadDown, kPadDpadDown},
    {kXInputDpadLeft, kPadDpadLeft},
    {kXInputDpadRight, kPadDpadRight},
};

// The seam's sticks are down-positive, as SDL's: up (-32768 would overflow) is negated.
i64 Downward(i16 v) { return v == -32768 ? 32767 : -(i64)v; }

// A trigger's 0..255 over the seam's 0..32767, both ends exact.
i64 Trigger(u8 v) { return ((i64)v * 32767 + 127) / 255; }

void AxisValues(const XInputPad* p, i64* values) {
    values[kPadLeftX] = p->thumbLX;
    values[kPadLeftY] = Downward(p->thumbLY);
    values[kPadRightX] = p->thumbRX;
    values[kPadRightY] = Downward(p->thumbRY);
    values[kPadLeftTrigger] = Trigger(p->leftTrigger);
    values[kPadRightTrigger] = Trigger(p->rightTrigger);
}

}  // namespace

i32 XInputChanges(const XInputPad* before, const XInputPad* now, u64 id, PlatformMessage* out) {
    i32 n = 0;
    i64 was[kPadAxisCount], is[kPadAxisCount];
    AxisValues(before, was);
    AxisValues(now, is);
    for (u8 axis = 0; axis < kPadAxisCount; axis++)
        if (was[axis] != is[axis]) out[n++] = PlatformMessage{WM_GAMEPAD_AXIS, (id << 8) | axis, is[axis]};
    // Releases first: a button that moved from one to another in a poll never holds both.
    for (i32 pass = 0; pass < 2; pass++) {
        for (const ButtonBit& b : kButtons) {
            i32 down = (now->buttons & b.bit) != 0;
            if (((before->buttons & b.bit) != 0) == down || down != pass) continue;
            out[n++] = PlatformMessage{down ? (u32)WM_GAMEPAD_BUTTONDOWN : (u32)WM_GAMEPAD_BUTTONUP,
                                       (id << 8) | b.button, 0};
        }
    }
    return n;
}

PlatformMessage XInputRemoved(u64 id) { return PlatformMessage{WM_GAMEPAD_REMOVED, id << 8, 0}; }
