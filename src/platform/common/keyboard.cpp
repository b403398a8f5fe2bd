// Key events as window messages, with the modifier sides tracked.
#include "platform/common/keyboard.h"

i32 KeyEventMessage(ModifierSides* sides, u8 vk, i32 side, i32 down, i32 repeat, u8 scancode,
                    PlatformMessage* message) {
    if (vk == 0) return 0;
    if (side) {
        u8* held = vk == VK_SHIFT ? &sides->shift : vk == VK_CONTROL ? &sides->control : &sides->alt;
        u8 bit = (u8)side;
        if (down) {
            // The other side already down: the generic key is held, not newly pressed.
            if (*held & ~bit) repeat = 1;
            *held |= bit;
        } else {
            *held &= (u8)~bit;
            if (*held) return 0;
        }
    }
    // Alt (alone or with a key) and F10 are system keys; Ctrl+Alt is not.
    i32 altHeld = sides->alt != 0 || vk == VK_MENU;
    i32 system = vk == VK_F10 || (altHeld && sides->control == 0);
    i64 lParam = 1 | ((i64)scancode << 16);
    if (altHeld) lParam |= (i64)1 << 29;
    if (down) {
        if (repeat) lParam |= (i64)1 << 30;
        message->message = system ? WM_SYSKEYDOWN : WM_KEYDOWN;
    } else {
        lParam |= ((i64)1 << 30) | ((i64)1 << 31);
        message->message = system ? WM_SYSKEYUP : WM_KEYUP;
    }
    message->wParam = vk;
    message->lParam = lParam;
    return 1;
}
