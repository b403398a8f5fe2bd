// Storage of the Framebuffer pointer and size (the window procedure makes the pixels).
#include "core/framebuffer.h"

u16* Framebuffer;
i32 FramebufferWidth;
i32 FramebufferHeight;
