// XInput's pad states as the seam's gamepad messages: what the Windows backend posts
// between two polls.
#include <gtest/gtest.h>

#include <string>

#include "platform/common/xinput_pad.h"

namespace {

// Messages carry the pad's id above the low byte of wParam, and the button or axis in that byte.
constexpr u64 kId = 5;

// Room for the largest batch one poll can produce; only the first n entries are meaningful.
struct Got {
    PlatformMessage m[kXInputMaxMessages];
    i32 n;
};

Got Changes(const XInputPad& before, const XInputPad& now) {
    Got g = {};
    g.n = XInputChanges(&before, &now, kId, g.m);
    return g;
}

// Each bit is tried alone, pressed and then released, with the axes at rest, so exactly one
// message must come out each way.
TEST(XInputPad, ButtonsBecomeTheSeamsButtonsInXboxPlaces) {
    const struct {
        u16 bit;
        u8 button;
    } cases[] = {
        // XInput's own bit values (XINPUT_GAMEPAD_*), written out so that a wrong constant
        // in the translation shows here.
        {0x1000, kPadA},                // A
        {0x2000, kPadB},                // B
        {0x4000, kPadX},                // X
        {0x8000, kPadY},                // Y
        {0x0020, kPadBack},             // BACK
        {0x0010, kPadStart},            // START
        {0x0040, kPadLeftStick},        // LEFT_THUMB
        {0x0080, kPadRightStick},       // RIGHT_THUMB
        {0x0100, kPadLeftShoulder},     // LEFT_SHOULDER
        {0x0200, kPadRightShoulder},    // RIGHT_SHOULDER
        {0x0001, kPadDpadUp},           // DPAD_UP
        {0x0002, kPadDpadDown},         // DPAD_DOWN
        {0x0004, kPadDpadLeft},         // DPAD_LEFT
        {0x0008, kPadDpadRight},        // DPAD_RIGHT
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "bit " << std::hex << c.bit);
        XInputPad up = {}, down = {};
        down.buttons = c.bit;
        Got pressed = Changes(up, down);
        ASSERT_EQ(pressed.n, 1);
        EXPECT_EQ(pressed.m[0].message, (u32)WM_GAMEPAD_BUTTONDOWN);
        EXPECT_EQ(pressed.m[0].wParam, (kId << 8) | c.button);
        Got released = Changes(down, up);
        ASSERT_EQ(released.n, 1);
        EXPECT_EQ(released.m[0].message, (u32)WM_GAMEPAD_BUTTONUP);
        EXPECT_EQ(released.m[0].wParam, (kId << 8) | c.button);
    }
}

// XInput's sticks are positive upward, so the Y axes change sign. Fully down is -32768, whose
// negation does not fit in 16 bits, and is expected as 32767. Triggers widen from 0..255 to
// 0..32767: 128 becomes 16448 and 1 becomes 128.
TEST(XInputPad, AxesAreDownPositiveAndTriggersSpanTheWholeRange) {
    const struct {
        const char* name;
        // The initialisers run in this order: buttons, left and right trigger, left stick X and Y,
        // right stick X and Y.
        XInputPad now;
        u8 axis;
        i64 value;
    } cases[] = {
        {"left stick right", {0, 0, 0, 32767, 0, 0, 0}, kPadLeftX, 32767},
        {"left stick up is negative", {0, 0, 0, 0, 32767, 0, 0}, kPadLeftY, -32767},
        {"left stick fully down", {0, 0, 0, 0, -32768, 0, 0}, kPadLeftY, 32767},
        {"right stick left", {0, 0, 0, 0, 0, -32768, 0}, kPadRightX, -32768},
        {"right stick down", {0, 0, 0, 0, 0, 0, -1000}, kPadRightY, 1000},
        {"left trigger full", {0, 255, 0, 0, 0, 0, 0}, kPadLeftTrigger, 32767},
        {"right trigger half", {0, 0, 128, 0, 0, 0, 0}, kPadRightTrigger, 16448},
        {"right trigger barely", {0, 0, 1, 0, 0, 0, 0}, kPadRightTrigger, 128},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Starting from a pad at rest makes the one nonzero field the only difference, hence the
        // single message.
        Got g = Changes(XInputPad{}, c.now);
        ASSERT_EQ(g.n, 1);
        EXPECT_EQ(g.m[0].message, (u32)WM_GAMEPAD_AXIS);
        EXPECT_EQ(g.m[0].wParam, (kId << 8) | c.axis);
        EXPECT_EQ(g.m[0].lParam, c.value);
    }
}

// The order within a batch is fixed: axes first, then releases, then presses. The held Start
// button, the left trigger at 10 and the left stick's Y at 200 do not change, so they send
// nothing.
TEST(XInputPad, OnlyWhatChangedIsSentReleasesBeforePresses) {
    XInputPad before = {kXInputA | kXInputStart, 10, 0, 100, 200, 0, 0};
    EXPECT_EQ(Changes(before, before).n, 0);
    XInputPad now = before;
    now.buttons = kXInputB | kXInputStart;  // A let go, B pressed in one poll
    now.thumbLX = 5000;
    Got g = Changes(before, now);
    ASSERT_EQ(g.n, 3);
    EXPECT_EQ(g.m[0].message, (u32)WM_GAMEPAD_AXIS);
    EXPECT_EQ(g.m[0].wParam, (kId << 8) | kPadLeftX);
    EXPECT_EQ(g.m[0].lParam, 5000);
    EXPECT_EQ(g.m[1].message, (u32)WM_GAMEPAD_BUTTONUP);
    EXPECT_EQ(g.m[1].wParam, (kId << 8) | kPadA);
    EXPECT_EQ(g.m[2].message, (u32)WM_GAMEPAD_BUTTONDOWN);
    EXPECT_EQ(g.m[2].wParam, (kId << 8) | kPadB);
}

TEST(XInputPad, EverythingAtOnceFitsAndARemovalNamesThePad) {
    // 0xF3FF sets the 14 button bits of the table above, and all six axes leave zero as well: 20
    // messages in one poll. The array in Got relies on kXInputMaxMessages covering this case.
    XInputPad all = {0xF3FF, 255, 255, -32768, -32768, 32767, 32767};
    Got g = Changes(XInputPad{}, all);
    EXPECT_EQ(g.n, kXInputMaxMessages);
    PlatformMessage gone = XInputRemoved(kId);
    EXPECT_EQ(gone.message, (u32)WM_GAMEPAD_REMOVED);
    // Only the id is checked here; a removal concerns the whole pad, not one button or axis.
    EXPECT_EQ(gone.wParam >> 8, kId);
}

}  // namespace
