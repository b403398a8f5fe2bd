// The 16-bit colour buffer the renderer draws into and the window presents.
#pragma once

#include "base/types.h"

// FramebufferWidth x FramebufferHeight pixels, top row first, pixel (x, y) at
// y * FramebufferWidth + x; x1r5g5b5 (red bits 10..14, green 5..9, blue 0..4, bit 15 not
// shown). Made when the window is created, at one address for the window's life; never
// cleared between frames.
extern u16* Framebuffer;
extern i32 FramebufferWidth;
extern i32 FramebufferHeight;
