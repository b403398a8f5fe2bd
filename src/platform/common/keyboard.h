// Key events as window messages: the repeat bit, system keys (Alt, F10, keys with Alt),
// and the generic Shift, Ctrl and Alt codes shared by the left and right keys.
#pragma once

#include "platform/platform.h"

// Which sides (bit 0 left, bit 1 right) of Shift, Ctrl and Alt are down.
struct ModifierSides {
    u8 shift;
    u8 control;
    u8 alt;
};

// One physical key event: vk its virtual-key code (generic for modifiers), side 1 left /
// 2 right for the modifiers (else 0), repeat set for the keyboard's auto-repeat,
// scancode for lParam bits 16..23. Fills message and returns 1, or returns 0 when the
// event produces no message (one side of a modifier released while the other holds it).
// The generic code goes down with the first side (a second side reports a repeat) and
// up with the last.
i32 KeyEventMessage(ModifierSides* sides, u8 vk, i32 side, i32 down, i32 repeat, u8 scancode,
                    PlatformMessage* message);
