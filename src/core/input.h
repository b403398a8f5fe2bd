// Shared input state: written by the window procedure, aged and cleared by the main loop,
// read by the tick and the frame.
#pragma once

#include "base/types.h"

// One byte per virtual-key code (0..254 used): 0 up, 1 pressed since the last tick,
// 2 held. Mouse buttons use VK_LBUTTON, VK_RBUTTON and VK_MBUTTON.
extern u8 KeyState[256];
// 1 where a key-up (or button-up) arrived while the key was still 1, not yet seen by a
// tick: the next tick sees the press, and the ageing after it releases the key.
extern u8 KeyUpPending[256];
// Sum of (client centre - pointer) over the pointer messages since the last drawn frame;
// right and down are negative.
extern f32 MouseDeltaX;
extern f32 MouseDeltaY;
// The last pointer position in client pixels.
extern i32 MousePosition[2];
// Wheel notches (120 units each) since the last tick.
extern f32 MouseWheel;
// 1 while the game wants the mouse captured; the main loop performs the capture.
extern volatile i32 MouseCaptured;

struct ClientPoint {
    i32 x;
    i32 y;
};

// Centre of the client area: (width / 2, height / 2), truncating. Pointer deltas are
// measured from it, and a captured pointer is kept there.
ClientPoint ClientCentre(void);
