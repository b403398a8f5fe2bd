// The game window's message rules: keyboard and mouse into the shared input state, the
// Framebuffer's creation and its presentation.
#pragma once

#include "base/types.h"
#include "core/input.h"

// The window procedure the backend calls for every message (see platform.h for the
// message layout). Returns the message result; unhandled messages go to the default.
i64 WindowProc(u32 message, u64 wParam, i64 lParam);

// After every tick: a key the tick saw as pressed (1) becomes held (2), or up (0) when its
// key-up came before the tick, so that a tap shorter than a tick is seen exactly once.
void AgeKeyStates(void);

// 1 while a demo plays its own input (the main loop says so every pass): losing the focus
// then leaves the input state alone, since the demo's own changes build on it.
void SetInputHeldByDemo(i32 held);
// What SetInputHeldByDemo said last.
i32 InputHeldByDemo(void);

// The Framebuffer pixel under a client-area pixel, by the presentation's own fit of the
// picture into the window (outside the picture the same mapping goes on).
void PointerToFramebuffer(i32 clientX, i32 clientY, i32* x, i32* y);
