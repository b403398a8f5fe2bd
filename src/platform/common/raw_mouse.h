// Raw mouse motion as the window procedure reads it: the pointer's offset from the client
// centre, in a WM_MOUSEMOVE point (signed 16-bit x low, y high), which is what re-centring
// would have produced for the same movement. Pure arithmetic, so it is tested everywhere.
#pragma once

#include "base/types.h"

// What a raw mouse report carries that matters here (the RAWMOUSE fields).
struct RawMouseMotion {
    u16 flags;  // MOUSE_MOVE_ABSOLUTE (1) set: lastX and lastY are a position, not a movement
    i32 lastX;  // movement in the device's counts, right positive
    i32 lastY;  // down positive
};

enum : u16 { kRawMouseAbsolute = 0x0001 };

// The WM_MOUSEMOVE point for a report, with the client area's size: 1 with *point set, or
// 0 when there is nothing to deliver (no movement, or an absolute report from a tablet or
// a remote desktop, which re-centring cannot express). Beyond 16 bits it is clamped.
i32 RawMotionPoint(const RawMouseMotion* motion, i32 clientWidth, i32 clientHeight, i64* point);
