// The renderer's entry point for the main loop and the depth storage every pass shares.
#pragma once

#include "base/types.h"

// One f32 per Framebuffer pixel, same indexing: 1/z of the nearest opaque surface, 0 for
// nothing drawn, larger is nearer. Allocated by game start-up; cleared every frame. The
// occlusion raster borrows its first (width/2) x (height/2) floats during the frame.
extern f32* DepthBuffer;

// Draws one complete frame into the Framebuffer.
void RenderFrame(void);
