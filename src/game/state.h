// Process-wide game state set at start-up and by the tick: the field of view, the debug
// and render switches, the built-in sounds, textures and fonts.
#pragma once

#include "base/types.h"
#include "content/records.h"

// Radians; FOV x 0.017453292 at start-up, eased toward the wanted value every tick.
extern f32 CurrentFov;

// Switches flipped by the function keys (0 or 1). LIGHT_DITHERING (F9),
// TEXTURE_INTERPOLATION (F10) and TEXTURE_DITHERING (F11) are the Settings fields.
extern i32 ShowDebugInfo;        // F1, starts 1
extern i32 Wireframe;            // F2
extern i32 ShowColliders;        // F3
extern i32 ShowAreasAndPortals;  // F4
extern i32 LightingEnabled;      // F5, starts 1
extern i32 ShowOcclusionBuffer;  // F6
extern i32 ShowLuts;             // F7
extern i32 VisibilityUpdate;     // F8, starts 1

// The built-in sounds, all -1 before start-up. Materials in ground-material order.
struct NamedSoundTable {
    ResourceHandle doorOpening;
    ResourceHandle doorClosing;
    ResourceHandle doorLocked;
    ResourceHandle doorUnlock;
    ResourceHandle steps[6][4];
    ResourceHandle land[6];
    ResourceHandle hurt;
    ResourceHandle death;
    ResourceHandle mantle;
};
extern NamedSoundTable NamedSounds;

extern ResourceHandle FallbackTexture;
extern ResourceHandle SkyTextures[6];
extern ResourceHandle CoronaTexture;

extern Font SystemFont;
extern Font DialogueFont;
