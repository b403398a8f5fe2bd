// Game start-up and the update tick: the two entry points the main loop calls.
#pragma once

#include "platform/types.h"

// Loads everything the game needs, in a fixed order. Returns 1, or 0 after logging the
// reason (LastErrorText holds every message, newest first).
i32 GameStartup(void);

// One fixed-rate update of the simulation, TickLength seconds long.
void GameTick(void);
