// The scancode table: position-based, so W A S D stay put on every keyboard layout.
#include "platform/platform.h"
#include "platform/sdl/sdl_keys.h"

// Maps a physical key to a virtual-key code in two stages: range checks for runs that are
// consecutive in both numberings, then a switch for the rest. *side is cleared before anything
// else, so it is non-zero only after the modifier cases, and the pointer must not be null.
// TranslateKey hands both results on to KeyEventMessage.
u8 VirtualKeyFromScancode(SDL_Scancode scancode, i32* side) {
    *side = 0;
    // Letter key codes equal the uppercase ASCII letters: SDL_SCANCODE_D lies 3 past A and gives
    // 'A' + 3 = 'D'.
    if (scancode >= SDL_SCANCODE_A && scancode <= SDL_SCANCODE_Z)
        return (u8)('A' + (scancode - SDL_SCANCODE_A));
    // SDL numbers 0 after 9, while ASCII puts it before '1', so 0 can't join this range and has
    // its own case below.
    if (scancode >= SDL_SCANCODE_1 && scancode <= SDL_SCANCODE_9)
        return (u8)('1' + (scancode - SDL_SCANCODE_1));
    if (scancode >= SDL_SCANCODE_F1 && scancode <= SDL_SCANCODE_F12)
        return (u8)(VK_F1 + (scancode - SDL_SCANCODE_F1));
    // Keypad 5 gives 0x61 + 4 = 0x65. Num Lock is not consulted, so these keys give digit codes
    // whatever its state.
    if (scancode >= SDL_SCANCODE_KP_1 && scancode <= SDL_SCANCODE_KP_9)
        return (u8)(0x61 + (scancode - SDL_SCANCODE_KP_1));
    switch (scancode) {
    case SDL_SCANCODE_0: return '0';
    case SDL_SCANCODE_RETURN: return VK_RETURN;
    // Same code as the main Enter key, with *side left at 0.
    case SDL_SCANCODE_KP_ENTER: return VK_RETURN;
    case SDL_SCANCODE_ESCAPE: return VK_ESCAPE;
    case SDL_SCANCODE_BACKSPACE: return VK_BACK;
    case SDL_SCANCODE_TAB: return VK_TAB;
    case SDL_SCANCODE_SPACE: return VK_SPACE;
    case SDL_SCANCODE_MINUS: return 0xBD;
    case SDL_SCANCODE_EQUALS: return 0xBB;
    case SDL_SCANCODE_LEFTBRACKET: return VK_OEM_4;
    case SDL_SCANCODE_RIGHTBRACKET: return VK_OEM_6;
    case SDL_SCANCODE_BACKSLASH: return 0xDC;
    case SDL_SCANCODE_SEMICOLON: return 0xBA;
    case SDL_SCANCODE_APOSTROPHE: return 0xDE;
    case SDL_SCANCODE_GRAVE: return 0xC0;
    case SDL_SCANCODE_COMMA: return 0xBC;
    case SDL_SCANCODE_PERIOD: return 0xBE;
    case SDL_SCANCODE_SLASH: return 0xBF;
    case SDL_SCANCODE_CAPSLOCK: return 0x14;
    case SDL_SCANCODE_PRINTSCREEN: return 0x2C;
    case SDL_SCANCODE_SCROLLLOCK: return 0x91;
    case SDL_SCANCODE_PAUSE: return 0x13;
    case SDL_SCANCODE_INSERT: return 0x2D;
    case SDL_SCANCODE_HOME: return 0x24;
    case SDL_SCANCODE_PAGEUP: return 0x21;
    case SDL_SCANCODE_DELETE: return 0x2E;
    case SDL_SCANCODE_END: return 0x23;
    case SDL_SCANCODE_PAGEDOWN: return 0x22;
    case SDL_SCANCODE_RIGHT: return VK_RIGHT;
    case SDL_SCANCODE_LEFT: return VK_LEFT;
    case SDL_SCANCODE_DOWN: return VK_DOWN;
    case SDL_SCANCODE_UP: return VK_UP;
    case SDL_SCANCODE_NUMLOCKCLEAR: return 0x90;
    case SDL_SCANCODE_KP_DIVIDE: return 0x6F;
    case SDL_SCANCODE_KP_MULTIPLY: return 0x6A;
    case SDL_SCANCODE_KP_MINUS: return VK_SUBTRACT;
    case SDL_SCANCODE_KP_PLUS: return VK_ADD;
    case SDL_SCANCODE_KP_0: return 0x60;
    case SDL_SCANCODE_KP_PERIOD: return 0x6E;
    case SDL_SCANCODE_LGUI: return 0x5B;
    case SDL_SCANCODE_RGUI: return 0x5C;
    case SDL_SCANCODE_APPLICATION: return 0x5D;
    case SDL_SCANCODE_LSHIFT: *side = 1; return VK_SHIFT;
    case SDL_SCANCODE_RSHIFT: *side = 2; return VK_SHIFT;
    case SDL_SCANCODE_LCTRL: *side = 1; return VK_CONTROL;
    case SDL_SCANCODE_RCTRL: *side = 2; return VK_CONTROL;
    case SDL_SCANCODE_LALT: *side = 1; return VK_MENU;
    case SDL_SCANCODE_RALT: *side = 2; return VK_MENU;
    // Reached by F13, for example; TranslateKey passes this 0 on without testing it.
    default: return 0;
    }
}
