// The view's face for the main loop: one whole frame composed from the game's state.
//
// Owns: the frame's composition (the game's state turned into the renderer's frame
// description, the fallback texture's pulse), the HUD with the message line, the debug
// views of the function keys, the dialogue screen.
// Includes: everything below it (base to game). Only app above includes it.
// Entry points: RenderFrame; the HUD's, debug views' and dialogue screen's drawing for
// their tests.
#pragma once

#include "view/debug_views.h"
#include "view/dialogue_screen.h"
#include "view/hud.h"

// Draws one complete frame into the Framebuffer: the mouse look, the 3D scene of the
// renderer as the game describes it, then the dialogue screen, the death screen or the HUD,
// and the debug overlays over everything.
void RenderFrame(void);
