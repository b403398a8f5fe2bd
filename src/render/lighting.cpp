// Point lights summed per vertex, with the portal walk that decides whether a light in
// another area reaches the point.
#include "render/lighting.h"

#include <cmath>

#include "content/resources.h"
#include "core/clock.h"
#include "render/models.h"

i32 SegmentCrossesPortal(const f32 from[3], const f32 to[3], const Portal* portal, f32 hit[3]) {
    const f32* n = portal->normal;
    f32 d[3] = {to[0] - from[0], to[1] - from[1], to[2] - from[2]};
    f32 s = d[0] * n[0] + d[1] * n[1] + d[2] * n[2];
    if (s >= 0.0f) return 0;
    f32 t = -(n[0] * from[0] + n[1] * from[1] + n[2] * from[2] + portal->planeOffset) / s;
    if (t < 0.0f || t > 1.0f) return 0;
    f32 h[3] = {from[0] + d[0] * t, from[1] + d[1] * t, from[2] + d[2] * t};
    for (i32 k = 0; k < 4; k++) {
        const f32* c0 = portal->corners[k];
        const f32* c1 = portal->corners[(k + 1) & 3];
        f32 a[3] = {h[0] - c0[0], h[1] - c0[1], h[2] - c0[2]};
        f32 e[3] = {c1[0] - c0[0], c1[1] - c0[1], c1[2] - c0[2]};
        f32 cross[3] = {a[1] * e[2] - a[2] * e[1], a[2] * e[0] - a[0] * e[2], a[0] * e[1] - a[1] * e[0]};
        if (cross[0] * n[0] + cross[1] * n[1] + cross[2] * n[2] > 0.0f) return 0;
    }
    hit[0] = h[0];
    hit[1] = h[1];
    hit[2] = h[2];
    return 1;
}

namespace {

// The walk keeps no record of the areas visited; each step starts at the crossing point, so
// it moves toward the light, but portals meeting at one point could send it round in a
// circle. No real chain is longer than the portal table, so deeper walks give up.
i32 ReachesArea(i32 area, i32 lightArea, const f32 from[3], const f32 to[3], i32 depth) {
    if (area < 0 || area >= Areas.count || depth > Portals.count) return 0;
    const Area* a = &Areas.records[area];
    for (i32 i = 0; i < a->portalCount; i++) {
        i32 index = a->firstPortal + i;
        if (index < 0 || index >= Portals.count) break;
        const Portal* portal = &Portals.records[index];
        f32 hit[3];
        if (!SegmentCrossesPortal(from, to, portal, hit)) continue;
        if (portal->targetArea == lightArea) return 1;
        if (ReachesArea(portal->targetArea, lightArea, hit, to, depth + 1)) return 1;
    }
    return 0;
}

}  // namespace

i32 LightReachesArea(i32 area, i32 lightArea, const f32 from[3], const f32 to[3]) {
    return ReachesArea(area, lightArea, from, to, 0);
}

namespace {

// Where a light stands for this frame and how bright it is.
void PlaceLight(const Light* light, i32 dynamic, f32 alpha, f32 l[3], f32* intensity) {
    if (dynamic) {
        for (i32 k = 0; k < 3; k++)
            l[k] = light->previousPosition[k] + (light->position[k] - light->previousPosition[k]) * alpha;
        *intensity = light->previousIntensity + (light->intensity - light->previousIntensity) * alpha;
    } else {
        l[0] = light->position[0];
        l[1] = light->position[1];
        l[2] = light->position[2];
        *intensity = light->intensity;
    }
}

// Adds one placed light's share at the point to b; 1 once b has reached 1.
inline i32 AddLight(const RenderVertex* point, i32 area, const Light* light, const f32 l[3], f32 intensity, f32 r2,
                    f32* b) {
    f32 d[3] = {l[0] - point->position[0], l[1] - point->position[1], l[2] - point->position[2]};
    f32 d2 = d[0] * d[0] + d[1] * d[1] + d[2] * d[2];
    if (d2 >= r2) return 0;
    if (area >= 0 && light->area != area && !LightReachesArea(area, light->area, point->position, l)) return 0;
    f32 k = d2 / r2;
    f32 c;
    if (light->directional) {
        const f32* n = point->normal;
        c = (d[0] * n[0] + d[1] * n[1] + d[2] * n[2]) / sqrtf(d2);
        if (c <= 0.0f) return 0;
        c = c * (1.0f - k);
    } else {
        c = 1.0f - k;
    }
    *b = *b + c * intensity;
    return *b >= 1.0f;
}

}  // namespace

f32 LightAtPoint(const RenderVertex* point, i32 area, i32 dynamic) {
    const AppendList<Light>* table = dynamic ? &DynamicLights : &StaticLights;
    const f32 alpha = RenderAlpha;
    f32 b = 0.0f;
    for (i32 i = 0; i < table->count; i++) {
        const Light* light = &table->records[i];
        f32 l[3];
        f32 intensity;
        PlaceLight(light, dynamic, alpha, l, &intensity);
        if (AddLight(point, area, light, l, intensity, light->radius * light->radius, &b)) return 1.0f;
    }
    return b;
}

i32 GatherLights(i32 dynamic, const f32 boxMin[3], const f32 boxMax[3], PlacedLight* out) {
    const AppendList<Light>* table = dynamic ? &DynamicLights : &StaticLights;
    const f32 alpha = RenderAlpha;
    i32 n = 0;
    for (i32 i = 0; i < table->count; i++) {
        PlacedLight* p = &out[n];
        p->light = &table->records[i];
        PlaceLight(p->light, dynamic, alpha, p->position, &p->intensity);
        p->r2 = p->light->radius * p->light->radius;
        // The squared distance from the light to the box, in double (all but exact). Every
        // point of the box is at least that far, and its f32 d2 (three roundings of
        // differences and squares, two of sums, each within 2^-24 of its result) at most
        // 2^-21 of it below: with this margin it cannot fall below r2. NaN keeps the light.
        f64 gap2 = 0.0;
        for (i32 k = 0; k < 3; k++) {
            f64 c = (f64)p->position[k];
            f64 g = c < (f64)boxMin[k] ? (f64)boxMin[k] - c : (c > (f64)boxMax[k] ? c - (f64)boxMax[k] : 0.0);
            gap2 += g * g;
        }
        if (gap2 > (f64)p->r2 * (1.0 + 1.0 / 65536.0) + 1.0e-30) continue;
        n++;
    }
    return n;
}

f32 LightAtPointFrom(const RenderVertex* point, i32 area, const PlacedLight* lights, i32 count) {
    f32 b = 0.0f;
    for (i32 i = 0; i < count; i++) {
        const PlacedLight* p = &lights[i];
        if (AddLight(point, area, p->light, p->position, p->intensity, p->r2, &b)) return 1.0f;
    }
    return b;
}
