// Per-vertex lighting: the sum of the point lights that reach a surface point through the
// portals between areas.
#pragma once

#include "content/world.h"
#include "platform/types.h"

struct RenderVertex;

// Brightness 0..1 at the point's world position and world unit normal from the static
// (dynamic = 0) or dynamic (dynamic = 1, interpolated by RenderAlpha) lights. area is the
// point's area, -1 for none (then every light in range counts, through any wall).
f32 LightAtPoint(const RenderVertex* point, i32 area, i32 dynamic);

// 1 when the segment from -> to passes through a chain of portals from area to lightArea.
i32 LightReachesArea(i32 area, i32 lightArea, const f32 from[3], const f32 to[3]);

// 1 with hit set when the segment crosses the portal against its normal, within (or on) its
// four edges; else 0.
i32 SegmentCrossesPortal(const f32 from[3], const f32 to[3], const Portal* portal, f32 hit[3]);
