// Storage of the process-wide game state.
#include "game/state.h"

// Gives the shared globals their values before start-up; those without an initializer begin at
// zero, CurrentFov included.
f32 CurrentFov;

i32 ShowDebugInfo = 1;
i32 Wireframe;
i32 ShowColliders;
i32 ShowAreasAndPortals;
i32 LightingEnabled = 1;
i32 ShowOcclusionBuffer;
i32 ShowLuts;
i32 VisibilityUpdate = 1;

// Each -1 has to be written out, since an omitted element would become 0.
NamedSoundTable NamedSounds = {
    -1, -1, -1, -1,
    {{-1, -1, -1, -1}, {-1, -1, -1, -1}, {-1, -1, -1, -1},
     {-1, -1, -1, -1}, {-1, -1, -1, -1}, {-1, -1, -1, -1}},
    {-1, -1, -1, -1, -1, -1},
    -1, -1, -1,
};

ResourceHandle FallbackTexture = -1;
ResourceHandle SkyTextures[6] = {-1, -1, -1, -1, -1, -1};
ResourceHandle CoronaTexture = -1;

Font SystemFont;
Font DialogueFont;
