// The view's face for the main loop: one whole frame composed from the game's state.
#pragma once

// Draws one complete frame into the Framebuffer: the mouse look, the 3D scene of the
// renderer as the game describes it, then the dialogue screen, the death screen or the HUD,
// and the debug overlays over everything.
void RenderFrame(void);
