// Shared time values driven by the main loop.
#pragma once

#include "base/types.h"

// Seconds of game time; grows after every tick by the TickLength the tick ended with.
extern f32 GameTime;
// Seconds: the nominal tick interval before each tick, possibly scaled by the tick.
extern f32 TickLength;
// Seconds since game start-up ended, read once per loop pass.
extern f64 WallClock;
// Fraction 0..1 of the current tick interval elapsed when a frame is drawn.
extern f32 RenderAlpha;
