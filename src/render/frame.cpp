// Frame set-up and the order of the passes.
#include "render/render.h"

f32* DepthBuffer;

void RenderFrame(void) {}
