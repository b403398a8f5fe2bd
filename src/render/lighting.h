// Per-vertex lighting: the sum of the point lights that reach a surface point through the
// portals between areas.
#pragma once

#include "base/types.h"
#include "content/world.h"

struct RenderVertex;

// Brightness 0..1 at the point's world position and world unit normal from the static
// (dynamic = 0) or dynamic (dynamic = 1, interpolated by RenderAlpha) lights. area is the
// point's area, -1 for none (then every light in range counts, through any wall).
f32 LightAtPoint(const RenderVertex* point, i32 area, i32 dynamic);

// A light placed for the frame as LightAtPoint places it: position, intensity and the
// squared radius.
struct PlacedLight {
    const Light* light;
    f32 position[3];
    f32 intensity, r2;
};
// Places the static or dynamic lights into out (room for every light of the table) and
// keeps, in table order, those that may reach a point inside the box (world minimum and
// maximum corners, no NaN); returns how many. Those left out are out of range of every
// point of the box, so for any point inside it LightAtPointFrom over the kept lights gives
// LightAtPoint to the bit.
i32 GatherLights(i32 dynamic, const f32 boxMin[3], const f32 boxMax[3], PlacedLight* out);
f32 LightAtPointFrom(const RenderVertex* point, i32 area, const PlacedLight* lights, i32 count);

// 1 when the segment from -> to passes through a chain of portals from area to lightArea.
i32 LightReachesArea(i32 area, i32 lightArea, const f32 from[3], const f32 to[3]);

// 1 with hit set when the segment crosses the portal against its normal, within (or on) its
// four edges; else 0.
i32 SegmentCrossesPortal(const f32 from[3], const f32 to[3], const Portal* portal, f32 hit[3]);
