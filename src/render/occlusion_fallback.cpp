// Stand-ins for the occlusion, sky and flare passes until their own files exist: nothing is
// hidden, no sky, no coronas. Delete this file when occlusion.cpp, sky.cpp and flares.cpp land.
#include "render/occlusion.h"

i32 InitOcclusion(void) { return 1; }
void DrawOccluders(ResourceHandle, const Pose*) {}
void BuildOcclusionBuffer(void) {}
i32 IsOccluded(const f32[6]) { return 0; }
i32 ClipTriangleNear(f32[4][3], f32) { return 0; }
void DrawOcclusionView(void) {}
void DrawSky(void) {}
void DrawFlares(void) {}
void DrawFlare(ResourceHandle, f32, f32, i32) {}
