// Gamepads through SDL's game-controller interface: its mapping database names every
// pad's controls as an Xbox-style pad's, and pads come and go while the game runs.
#pragma once

#include <SDL2/SDL.h>

#include "platform/platform.h"

// After SDL_Init: the game-controller subsystem (a machine where it fails plays without
// pads), and the test pad when GW_TEST_GAMEPAD_SCRIPT names its script.
void SdlGamepadInit(void);

// A controller event as the window message it makes (1), or 0 when it makes none (a pad
// connected is opened here and says nothing until it is used).
i32 SdlGamepadTranslate(const SDL_Event* event, PlatformMessage* message);

// Before events are polled: the test pad's script moves its controls when they fall due.
void SdlGamepadPump(void);

// The main loop's first wait (start-up is over): the test pad's script starts its clock.
void SdlGamepadLoopWaits(void);
