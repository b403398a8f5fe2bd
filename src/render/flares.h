// Light flares: coronas blended over the finished 3D picture at the visible static lights.
#pragma once

#include "base/types.h"

// When LIGHT_FLARES is on: a corona (Assets.coronaTexture) at every static light whose flare flag
// is set, whose centre projects onto the screen and is not behind the DepthBuffer there,
// sized by its distance. Call after the translucent pass, before the HUD.
void DrawFlares(void);

// One corona sprite size pixels high (width in the texture's proportion) centred on
// (cx, cy), scaled by nearest sampling and blended through Dim and Lum by the texture's
// blend map (0 leaves the pixel, 63 almost replaces it). Clipped to the Framebuffer; the
// DepthBuffer is neither tested nor written. Nothing for size < 1 or a texture without a
// blend map.
void DrawFlare(ResourceHandle texture, f32 cx, f32 cy, i32 size);
