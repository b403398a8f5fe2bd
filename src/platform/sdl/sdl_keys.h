// SDL scancodes to the Windows virtual-key codes the window procedure expects.
#pragma once

#include <SDL2/SDL.h>

#include "base/types.h"

// The virtual-key code of a physical key, or 0 for keys the game has no code for.
// Left and right Shift, Ctrl and Alt give their generic codes (VK_SHIFT, VK_CONTROL,
// VK_MENU); *side is then 1 for the left key and 2 for the right one, else 0.
u8 VirtualKeyFromScancode(SDL_Scancode scancode, i32* side);
