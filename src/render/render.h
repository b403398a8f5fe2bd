// The renderer's entry point for the main loop.
#pragma once

// Draws one complete frame into the Framebuffer.
void RenderFrame(void);
