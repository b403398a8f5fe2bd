/*
 * Adds a relative report's movement to the client centre and packs the sum into one mouse-move
 * point.
 */
#include "platform/common/raw_mouse.h"

// Clamping before the cast turns 40000 into 32767 instead of a negative coordinate.
static i16 ClampI16(i64 v) { return (i16)(v < -32768 ? -32768 : v > 32767 ? 32767 : v); }

i32 RawMotionPoint(const RawMouseMotion* motion, i32 clientWidth, i32 clientHeight, i64* point) {
    if (!motion || !point) return 0;
    if (motion->flags & kRawMouseAbsolute) return 0;
    if (motion->lastX == 0 && motion->lastY == 0) return 0;
    // The same centre the window procedure measures from.
    i64 x = (i64)(clientWidth / 2) + motion->lastX;
    i64 y = (i64)(clientHeight / 2) + motion->lastY;
    *point = (i64)(u32)((u32)(u16)ClampI16(x) | ((u32)(u16)ClampI16(y) << 16));
    return 1;
}
