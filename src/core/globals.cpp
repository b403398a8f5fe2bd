// Storage of the shared input and time values.
#include "core/clock.h"
#include "core/input.h"

u8 KeyState[256];
u8 KeyUpPending[256];
f32 MouseDeltaX;
f32 MouseDeltaY;
i32 MousePosition[2];
f32 MouseWheel;
volatile i32 MouseCaptured;

f32 GameTime;
f32 TickLength;
f64 WallClock;
f32 RenderAlpha;
