// XInput's picture of a pad turned into the gamepad messages of the platform seam: the
// Windows backend polls each pad and posts what changed since the last poll. Pure, so the
// tests check it on every system.
#pragma once

#include "platform/platform.h"

// XINPUT_GAMEPAD's fields, in its units: button bits, triggers 0..255, sticks
// -32768..32767 with up positive.
struct XInputPad {
    u16 buttons;
    u8 leftTrigger;
    u8 rightTrigger;
    i16 thumbLX;
    i16 thumbLY;
    i16 thumbRX;
    i16 thumbRY;
};

// XInput's button bits (XINPUT_GAMEPAD_*). There is no bit for the guide button.
enum : u16 {
    kXInputDpadUp = 0x0001,
    kXInputDpadDown = 0x0002,
    kXInputDpadLeft = 0x0004,
    kXInputDpadRight = 0x0008,
    kXInputStart = 0x0010,
    kXInputBack = 0x0020,
    kXInputLeftThumb = 0x0040,
    kXInputRightThumb = 0x0080,
    kXInputLeftShoulder = 0x0100,
    kXInputRightShoulder = 0x0200,
    kXInputA = 0x1000,
    kXInputB = 0x2000,
    kXInputX = 0x4000,
    kXInputY = 0x8000,
};

// The most messages one change can make: every button and every axis.
constexpr i32 kXInputMaxMessages = 14 + kPadAxisCount;

// The messages that take pad id from before to now (a pad just connected comes from a
// zeroed before), written to out in a fixed order (axes, then buttons released, then
// buttons pressed). Returns their count.
i32 XInputChanges(const XInputPad* before, const XInputPad* now, u64 id, PlatformMessage* out);

// The message of a pad that is gone.
PlatformMessage XInputRemoved(u64 id);
