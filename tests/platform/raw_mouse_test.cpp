// Raw mouse reports turned into the pointer point the window procedure measures from.
#include <gtest/gtest.h>

#include "platform/common/raw_mouse.h"

namespace {

i32 PointX(i64 point) { return (i16)(u16)((u64)point & 0xFFFF); }
i32 PointY(i64 point) { return (i16)(u16)(((u64)point >> 16) & 0xFFFF); }

struct RawCase {
    const char* name;
    RawMouseMotion motion;
    i32 clientWidth, clientHeight;
    i32 delivered;
    i32 x, y;  // the point, when delivered
};

TEST(RawMotionPoint, Table) {
    const RawCase cases[] = {
        {"right and down from the centre", {0, 5, 3}, 640, 480, 1, 325, 243},
        {"left and up", {0, -7, -2}, 640, 480, 1, 313, 238},
        {"odd size: the truncated centre", {0, 1, 0}, 641, 481, 1, 321, 240},
        {"no movement", {0, 0, 0}, 640, 480, 0, 0, 0},
        {"absolute report", {kRawMouseAbsolute, 30000, 20000}, 640, 480, 0, 0, 0},
        {"huge movement clamped", {0, 100000, -100000}, 640, 480, 1, 32767, -32768},
        {"fullscreen centre", {0, -1, 1}, 1920, 1080, 1, 959, 541},
    };
    for (const RawCase& c : cases) {
        i64 point = -1;
        EXPECT_EQ(RawMotionPoint(&c.motion, c.clientWidth, c.clientHeight, &point), c.delivered) << c.name;
        if (!c.delivered) {
            EXPECT_EQ(point, -1) << c.name << ": nothing written";
            continue;
        }
        EXPECT_EQ(PointX(point), c.x) << c.name;
        EXPECT_EQ(PointY(point), c.y) << c.name;
    }
}

// The window procedure adds centre - point: moving the mouse right turns the same way a
// pointer moved right of the centre does.
TEST(RawMotionPoint, SignMatchesRecentring) {
    RawMouseMotion right = {0, 12, -4};
    i64 point = 0;
    ASSERT_EQ(RawMotionPoint(&right, 800, 600, &point), 1);
    EXPECT_EQ(400 - PointX(point), -12);
    EXPECT_EQ(300 - PointY(point), 4);
}

TEST(RawMotionPoint, RefusesNulls) {
    RawMouseMotion motion = {0, 1, 1};
    i64 point = 0;
    EXPECT_EQ(RawMotionPoint(nullptr, 640, 480, &point), 0);
    EXPECT_EQ(RawMotionPoint(&motion, 640, 480, nullptr), 0);
}

}  // namespace
