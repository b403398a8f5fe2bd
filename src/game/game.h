// Game start-up and the update tick: the two entry points the main loop calls.
#pragma once

#include "base/types.h"

// Loads everything the game needs, in a fixed order. Returns 1, or 0 after logging the
// reason (LastErrorText holds every message, newest first).
i32 GameStartup(void);

// One fixed-rate update of the simulation, TickLength seconds long.
void GameTick(void);

// The brightness of a light style (length letters, ten a second) at a time in seconds:
// from 0 ('a') to 25/26 ('z'), moving linearly from one letter to the next.
f32 LightStyleValue(const char* pattern, i32 length, f32 time);
