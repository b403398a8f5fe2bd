// Frame set-up and the order of the passes.
#include "render/render.h"

void RenderFrame(void) {}
