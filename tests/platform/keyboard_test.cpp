// Key events as window messages: system keys, the repeat bit and the generic modifiers.
#include <gtest/gtest.h>

#include <vector>

#include "platform/common/keyboard.h"

namespace {

// Feeds sequences of key events to KeyEventMessage and compares the window message built for each
// one. RunSteps keeps a single ModifierSides for a whole sequence, so a step's expected result
// depends on the steps before it and their order matters. Bit 30 of lParam, tested through this
// mask, tells whether the key was already down before the event.
const i64 kRepeat = (i64)1 << 30;

// One key event and its expected outcome: vk, side, down and repeat go in, the rest is compared.
// Side is 0 for a key without sides, 1 for left and 2 for right.
struct Step {
    u8 vk;
    i32 side;
    i32 down;
    i32 repeat;
    i32 produced;    // a message at all
    u32 message;
    i32 repeatBit;
};

void RunSteps(const char* name, const std::vector<Step>& steps) {
    ModifierSides sides = {};
    for (size_t i = 0; i < steps.size(); i++) {
        const Step& s = steps[i];
        SCOPED_TRACE(::testing::Message() << name << " step " << i);
        PlatformMessage m = {};
        ASSERT_EQ(KeyEventMessage(&sides, s.vk, s.side, s.down, s.repeat, 30, &m), s.produced);
        // When no message is due, the remaining expectations of the step are mere fillers and must
        // not be compared.
        if (!s.produced) continue;
        EXPECT_EQ(m.message, s.message);
        EXPECT_EQ(m.wParam, s.vk);
        EXPECT_EQ((m.lParam & kRepeat) != 0, s.repeatBit != 0);
        // The scan code 30 passed above must come back in bits 16 to 23.
        EXPECT_EQ((m.lParam >> 16) & 0xFF, 30);
    }
}

TEST(KeyEvents, PlainKeysAndAutoRepeat) {
    RunSteps("W", {{'W', 0, 1, 0, 1, WM_KEYDOWN, 0},
                   {'W', 0, 1, 1, 1, WM_KEYDOWN, 1},
                   {'W', 0, 0, 0, 1, WM_KEYUP, 1}});
    RunSteps("unknown key", {{0, 0, 1, 0, 0, 0, 0}});
}

// Alt held alone turns W into a system key; once Alt is released, the next W is a plain WM_KEYDOWN
// again. With Ctrl held first, even the Alt press is a plain one.
TEST(KeyEvents, SystemKeys) {
    RunSteps("F10 alone", {{VK_F10, 0, 1, 0, 1, WM_SYSKEYDOWN, 0}, {VK_F10, 0, 0, 0, 1, WM_SYSKEYUP, 1}});
    RunSteps("Alt then W", {{VK_MENU, 1, 1, 0, 1, WM_SYSKEYDOWN, 0},
                            {'W', 0, 1, 0, 1, WM_SYSKEYDOWN, 0},
                            {'W', 0, 0, 0, 1, WM_SYSKEYUP, 1},
                            {VK_MENU, 1, 0, 0, 1, WM_SYSKEYUP, 1},
                            {'W', 0, 1, 0, 1, WM_KEYDOWN, 0}});
    RunSteps("Ctrl+Alt is not a system combination",
             {{VK_CONTROL, 1, 1, 0, 1, WM_KEYDOWN, 0},
              {VK_MENU, 1, 1, 0, 1, WM_KEYDOWN, 0},
              {'W', 0, 1, 0, 1, WM_KEYDOWN, 0}});
}

// A modifier goes up only when its last held side does: with both Shifts down, releasing the left
// yields no message and releasing the right yields WM_KEYUP.
TEST(KeyEvents, BothSidesShareTheGenericCode) {
    RunSteps("left then right Shift", {{VK_SHIFT, 1, 1, 0, 1, WM_KEYDOWN, 0},
                                       {VK_SHIFT, 2, 1, 0, 1, WM_KEYDOWN, 1},  // already held
                                       {VK_SHIFT, 1, 0, 0, 0, 0, 0},           // right still holds
                                       {VK_SHIFT, 2, 0, 0, 1, WM_KEYUP, 1},
                                       {VK_SHIFT, 2, 1, 0, 1, WM_KEYDOWN, 0}});
    RunSteps("sides of different modifiers are separate",
             {{VK_SHIFT, 1, 1, 0, 1, WM_KEYDOWN, 0},
              {VK_CONTROL, 2, 1, 0, 1, WM_KEYDOWN, 0},
              {VK_CONTROL, 2, 0, 0, 1, WM_KEYUP, 1}});
}

}  // namespace
