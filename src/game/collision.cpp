// Collision queries against the colliders of every placed model, and the player's move.
//
// Every query runs in each collidable entity's model space: the query is carried in by the
// inverse of the entity's pose (position, then yaw and pitch), tested against the triangles
// of every collider whose box overlaps the query's box, and the result is carried back out.
// Rotations keep lengths, so distances found in model space are world distances.
#include "game/collision.h"

#include <cmath>

#include "base/scalar.h"
#include "content/resources.h"
#include "game/player.h"

namespace {

struct V3 {
    f32 x, y, z;
};

V3 operator+(V3 a, V3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
V3 operator-(V3 a, V3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
V3 operator*(V3 a, f32 s) { return {a.x * s, a.y * s, a.z * s}; }
V3 operator/(V3 a, f32 s) { return {a.x / s, a.y / s, a.z / s}; }
f32 Dot(V3 a, V3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
V3 Cross(V3 a, V3 b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
f32 Length(V3 a) { return sqrtf(Dot(a, a)); }
V3 Load(const f32 p[3]) { return {p[0], p[1], p[2]}; }
void Store(V3 a, f32 p[3]) {
    p[0] = a.x;
    p[1] = a.y;
    p[2] = a.z;
}
// Unit vector, or zero for a zero vector (a degenerate triangle then has no facing).
V3 Normalise(V3 a) {
    f32 l = Length(a);
    return l > 0.0f ? a * (1.0f / l) : V3{0.0f, 0.0f, 0.0f};
}

constexpr f32 kEpsilon = 0.0001f;

// One collidable entity's pose: how queries enter and results leave its model space.
struct ModelFrame {
    V3 position;
    f32 sinYaw, cosYaw, sinPitch, cosPitch;
};

V3 RotateIn(const ModelFrame& f, V3 v) {
    f32 y1 = v.y * f.cosPitch + v.z * f.sinPitch;
    f32 t = v.z * f.cosPitch - v.y * f.sinPitch;
    return {v.x * f.cosYaw + t * f.sinYaw, y1, t * f.cosYaw - v.x * f.sinYaw};
}
V3 PointIn(const ModelFrame& f, V3 p) { return RotateIn(f, p - f.position); }
V3 RotateOut(const ModelFrame& f, V3 v) {
    f32 x = v.x * f.cosYaw - v.z * f.sinYaw;
    f32 t = v.z * f.cosYaw + v.x * f.sinYaw;
    return {x, v.y * f.cosPitch - t * f.sinPitch, t * f.cosPitch + v.y * f.sinPitch};
}

// The model of a collidable entity, or null: removed entities, free slots and entities
// without a model or without colliders block nothing.
const Model* CollidableModel(i32 index) {
    if (!Entities.inUse[index]) return nullptr;
    const Entity& e = Entities.records[index];
    if (e.removed || e.model <= 0 || e.model >= Models.count || !Models.inUse[e.model]) return nullptr;
    const Model* m = &Models.records[e.model];
    return m->colliderCount > 0 ? m : nullptr;
}

ModelFrame FrameOf(const Entity& e) {
    return {Load(e.position), sinf(e.yaw), cosf(e.yaw), sinf(e.pitch), cosf(e.pitch)};
}

struct Triangle {
    V3 v0, v1, v2;
};

Triangle TriangleOf(const Model* m, i32 t) {
    const i32* idx = &m->triangles[t * 3];
    return {Load(&m->positions[idx[0] * 3]), Load(&m->positions[idx[1] * 3]),
            Load(&m->positions[idx[2] * 3])};
}

// Inclusive overlap of a collider's box with the query's box (both model space).
i32 BoxesOverlap(const ModelCollider& c, V3 lo, V3 hi) {
    return c.boxMin[0] <= hi.x && c.boxMax[0] >= lo.x && c.boxMin[1] <= hi.y &&
           c.boxMax[1] >= lo.y && c.boxMin[2] <= hi.z && c.boxMax[2] >= lo.z;
}

// A query carried into one entity's model space: its two points and its direction.
struct ModelQuery {
    V3 a, b, direction;
};

// Calls test(frame, query, triangle, entity, material) for every triangle that may meet the
// query from a to b (with direction, for rays and sweeps), whose model-space box is the box
// around a and b grown by margin. test returns 1 to end the whole search.
template <typename Test>
void ForEachCandidate(const f32 a[3], const f32 b[3], const f32 direction[3], f32 margin, Test test) {
    for (i32 i = 0; i < Entities.count; i++) {
        const Model* m = CollidableModel(i);
        if (!m) continue;
        ModelFrame frame = FrameOf(Entities.records[i]);
        ModelQuery q = {PointIn(frame, Load(a)), PointIn(frame, Load(b)),
                        RotateIn(frame, Load(direction))};
        V3 lo = {fminf(q.a.x, q.b.x) - margin, fminf(q.a.y, q.b.y) - margin, fminf(q.a.z, q.b.z) - margin};
        V3 hi = {fmaxf(q.a.x, q.b.x) + margin, fmaxf(q.a.y, q.b.y) + margin, fmaxf(q.a.z, q.b.z) + margin};
        for (i32 c = 0; c < m->colliderCount; c++) {
            const ModelCollider& collider = m->colliders[c];
            if (!BoxesOverlap(collider, lo, hi)) continue;
            for (i32 t = collider.firstTriangle; t < collider.endTriangle; t++) {
                if (test(frame, q, TriangleOf(m, t), i, collider.material)) return;
            }
        }
    }
}

// Makes a triangle's contact the query's best so far; the normal is in model space.
void Record(ContactRecord* result, const ModelFrame& frame, f32 distance, V3 normal, i32 entity,
            i32 material) {
    result->hit = 1;
    result->distance = distance;
    Store(RotateOut(frame, normal), result->normal);
    result->entity = entity;
    result->material = material;
}

// Barycentric weights (of v0, v1, v2) of p projected into the triangle, by the dot-product
// method; 0 when the triangle is too thin to say.
i32 Barycentric(const Triangle& tri, V3 p, f32* u, f32* v, f32* w) {
    V3 e1 = tri.v1 - tri.v0, e2 = tri.v2 - tri.v0, ep = p - tri.v0;
    f32 d00 = Dot(e1, e1), d01 = Dot(e1, e2), d11 = Dot(e2, e2);
    f32 d20 = Dot(ep, e1), d21 = Dot(ep, e2);
    f32 denominator = d00 * d11 - d01 * d01;
    if (fabsf(denominator) < kEpsilon) return 0;
    *v = (d11 * d20 - d01 * d21) / denominator;
    *w = (d00 * d21 - d01 * d20) / denominator;
    *u = 1.0f - *v - *w;
    return 1;
}

V3 ClosestOnSegment(V3 a, V3 b, V3 p) {
    V3 ab = b - a;
    f32 l2 = Dot(ab, ab);
    if (l2 <= 0.0f) return a;
    f32 s = Dot(p - a, ab) / l2;
    s = Clamp01KeepNaN(s);
    return a + ab * s;
}

// The sphere's centre swept from p along d against the capsule of radius r around the edge
// a-b: the travel to contact, or -1 when there is none.
f32 SweepEdge(V3 p, V3 d, f32 r, V3 a, V3 b) {
    V3 ab = b - a, m = p - a;
    f32 dd = Dot(ab, ab), md = Dot(m, ab), nd = Dot(d, ab);
    // The infinite cylinder around the edge's line, with the edge's direction projected out.
    f32 qa = dd * Dot(d, d) - nd * nd;
    f32 qb = dd * Dot(m, d) - nd * md;
    f32 qc = dd * (Dot(m, m) - r * r) - md * md;
    if (qa > 1e-6f * dd) {
        f32 disc = qb * qb - qa * qc;
        if (disc >= 0.0f) {
            f32 t = (-qb - sqrtf(disc)) / qa;
            f32 s = (md + t * nd) / dd;
            if (s >= 0.0f && s <= 1.0f) return t;
        }
    }
    // Past the cylinder's ends: the sphere around the end on P's side.
    V3 end = md < 0.0f ? a : b;
    V3 pe = p - end;
    f32 sb = Dot(d, pe);
    f32 sc = Dot(pe, pe) - r * r;
    f32 disc = sb * sb - sc;
    if (disc < 0.0f) return -1.0f;
    return -sb - sqrtf(disc);
}

// Closest point of the triangle to p (the Voronoi-region test).
V3 ClosestOnTriangle(const Triangle& tri, V3 p) {
    V3 a = tri.v0, b = tri.v1, c = tri.v2;
    V3 ab = b - a, ac = c - a, ap = p - a;
    f32 d1 = Dot(ab, ap), d2 = Dot(ac, ap);
    if (d1 <= 0.0f && d2 <= 0.0f) return a;
    V3 bp = p - b;
    f32 d3 = Dot(ab, bp), d4 = Dot(ac, bp);
    if (d3 >= 0.0f && d4 <= d3) return b;
    f32 vc = d1 * d4 - d3 * d2;
    if (vc <= 0.0f && d1 >= 0.0f && d3 <= 0.0f) return a + ab * (d1 / (d1 - d3));
    V3 cp = p - c;
    f32 d5 = Dot(ab, cp), d6 = Dot(ac, cp);
    if (d6 >= 0.0f && d5 <= d6) return c;
    f32 vb = d5 * d2 - d1 * d6;
    if (vb <= 0.0f && d2 >= 0.0f && d6 <= 0.0f) return a + ac * (d2 / (d2 - d6));
    f32 va = d3 * d6 - d5 * d4;
    if (va <= 0.0f && (d4 - d3) >= 0.0f && (d5 - d6) >= 0.0f) {
        return b + (c - b) * ((d4 - d3) / ((d4 - d3) + (d5 - d6)));
    }
    f32 denominator = 1.0f / (va + vb + vc);
    return a + ab * (vb * denominator) + ac * (vc * denominator);
}

// Closest points c1 on p1-q1 and c2 on p2-q2; returns their squared distance.
f32 ClosestSegmentSegment(V3 p1, V3 q1, V3 p2, V3 q2, V3* c1, V3* c2) {
    V3 d1 = q1 - p1, d2 = q2 - p2, r = p1 - p2;
    f32 a = Dot(d1, d1), e = Dot(d2, d2), f = Dot(d2, r);
    f32 s, t;
    if (a <= 1e-12f && e <= 1e-12f) {
        s = t = 0.0f;
    } else if (a <= 1e-12f) {
        s = 0.0f;
        t = Clamp01KeepNaN(f / e);
    } else {
        f32 c = Dot(d1, r);
        if (e <= 1e-12f) {
            t = 0.0f;
            s = Clamp01KeepNaN(-c / a);
        } else {
            f32 b = Dot(d1, d2);
            f32 denominator = a * e - b * b;
            s = denominator != 0.0f ? Clamp01KeepNaN((b * f - c * e) / denominator) : 0.0f;
            t = (b * s + f) / e;
            if (t < 0.0f) {
                t = 0.0f;
                s = Clamp01KeepNaN(-c / a);
            } else if (t > 1.0f) {
                t = 1.0f;
                s = Clamp01KeepNaN((b - c) / a);
            }
        }
    }
    *c1 = p1 + d1 * s;
    *c2 = p2 + d2 * t;
    V3 g = *c1 - *c2;
    return Dot(g, g);
}

}  // namespace

ContactRecord RayCast(const f32 origin[3], const f32 direction[3], f32 maximumDistance) {
    ContactRecord result = {};
    result.distance = maximumDistance;
    V3 far = Load(origin) + Load(direction) * maximumDistance;
    f32 farPoint[3];
    Store(far, farPoint);
    ForEachCandidate(origin, farPoint, direction, kEpsilon,
                     [&](const ModelFrame& frame, const ModelQuery& query, const Triangle& tri,
                         i32 entity, i32 material) {
        V3 o = query.a, d = query.direction;
        V3 e1 = tri.v1 - tri.v0, e2 = tri.v2 - tri.v0;
        V3 p = Cross(d, e2);
        f32 det = Dot(e1, p);
        if (det > -kEpsilon && det < kEpsilon) return 0;
        V3 s = o - tri.v0;
        f32 u = Dot(s, p) / det;
        if (u < 0.0f || u > 1.0f) return 0;
        V3 q = Cross(s, e1);
        f32 v = Dot(d, q) / det;
        if (v < 0.0f || u + v > 1.0f) return 0;
        f32 t = Dot(e2, q) / det;
        if (t <= 0.0f || t >= result.distance) return 0;
        Record(&result, frame, t, Normalise(Cross(e1, e2)), entity, material);
        return t < kEpsilon ? 1 : 0;
    });
    if (result.hit) Store(Load(origin) + Load(direction) * result.distance, result.point);
    return result;
}

ContactRecord SphereSweep(const f32 centre[3], f32 radius, const f32 direction[3],
                          f32 maximumDistance) {
    ContactRecord result = {};
    result.distance = maximumDistance;
    f32 endPoint[3];
    Store(Load(centre) + Load(direction) * maximumDistance, endPoint);
    ForEachCandidate(centre, endPoint, direction, radius + kEpsilon,
                     [&](const ModelFrame& frame, const ModelQuery& query, const Triangle& tri,
                         i32 entity, i32 material) {
        V3 p = query.a, d = query.direction;
        V3 n = Normalise(Cross(tri.v1 - tri.v0, tri.v2 - tri.v0));
        f32 dn = Dot(d, n);
        // Only faces the sphere moves against; this also drops degenerate triangles.
        if (dn >= 0.0f) return 0;
        f32 t = (Dot(n, tri.v0) - Dot(n, p) + radius) / dn;
        if (t > maximumDistance) return 0;
        f32 u, v, w;
        if (!Barycentric(tri, p + d * t, &u, &v, &w)) return 0;
        V3 normal = n;
        if (u >= 0.0f && v >= 0.0f && w >= 0.0f) {
            // A sphere that already cuts the plane is left to the overlap push-out.
            if (t < 0.0f) return 0;
        } else {
            V3 a, b;
            if (u < 0.0f) {
                a = tri.v1;
                b = tri.v2;
            } else if (v < 0.0f) {
                a = tri.v2;
                b = tri.v0;
            } else {
                a = tri.v0;
                b = tri.v1;
            }
            t = SweepEdge(p, d, radius, a, b);
            if (!(t >= 0.0f && t <= maximumDistance)) return 0;
            V3 touching = p + d * t;
            normal = Normalise(touching - ClosestOnSegment(a, b, touching));
        }
        if (t >= result.distance) return 0;
        Record(&result, frame, t, normal, entity, material);
        return t < kEpsilon ? 1 : 0;
    });
    // The point where the sphere's surface touches, for the contact display.
    if (result.hit) {
        V3 touch = Load(centre) + Load(direction) * result.distance - Load(result.normal) * radius;
        Store(touch, result.point);
    }
    return result;
}

ContactRecord CapsuleOverlap(const f32 start[3], const f32 end[3], f32 radius) {
    ContactRecord result = {};
    const f32 none[3] = {0.0f, 0.0f, 0.0f};
    ForEachCandidate(start, end, none, radius + kEpsilon,
                     [&](const ModelFrame& frame, const ModelQuery& query, const Triangle& tri,
                         i32 entity, i32 material) {
        V3 s0 = query.a, s1 = query.b;
        V3 n = Cross(tri.v1 - tri.v0, tri.v2 - tri.v0);
        f32 nl = Length(n);
        if (nl < kEpsilon) return 0;
        V3 faceNormal = n / nl;  // divided, not scaled by 1/|n|: the last bit counts
        V3 seg = s1 - s0;
        f32 depth = -1.0f;
        V3 normal = faceNormal;
        f32 sn = Dot(seg, n);
        if (fabsf(sn) > kEpsilon) {
            f32 s = Dot(tri.v0 - s0, n) / sn;
            f32 u, v, w;
            if (s >= 0.0f && s <= 1.0f && Barycentric(tri, s0 + seg * s, &u, &v, &w) &&
                u >= 0.0f && v >= 0.0f && w >= 0.0f) {
                depth = radius;
            }
        }
        if (depth < 0.0f) {
            // The nearest of: each end to the triangle, the segment to each edge.
            V3 segPoint = s0, triPoint = ClosestOnTriangle(tri, s0);
            V3 g = segPoint - triPoint;
            f32 best = Dot(g, g);
            V3 onTri = ClosestOnTriangle(tri, s1);
            g = s1 - onTri;
            if (Dot(g, g) < best) {
                best = Dot(g, g);
                segPoint = s1;
                triPoint = onTri;
            }
            const V3 edges[3][2] = {{tri.v0, tri.v1}, {tri.v1, tri.v2}, {tri.v2, tri.v0}};
            for (const auto& edge : edges) {
                V3 c1, c2;
                f32 d2 = ClosestSegmentSegment(s0, s1, edge[0], edge[1], &c1, &c2);
                if (d2 < best) {
                    best = d2;
                    segPoint = c1;
                    triPoint = c2;
                }
            }
            if (best > radius * radius) return 0;
            f32 distance = sqrtf(best);
            depth = radius - distance;
            // A segment lying in the face has no way out of its own: push along the face.
            if (distance > 0.0f) normal = (segPoint - triPoint) * (1.0f / distance);
        }
        if (depth <= result.distance) return 0;
        Record(&result, frame, depth, normal, entity, material);
        return 0;
    });
    return result;
}

void BodySpheres(i32 entity, f32 upper[3], f32 lower[3]) {
    const Entity* e = &Entities.records[entity];
    f32 y = e->position[1];
    lower[0] = upper[0] = e->position[0];
    lower[1] = y - kLowerSphereAboveFeet;
    // The upper sphere follows the eye, but never sinks below where the crouched eye puts
    // it: the dead eye, the landing dip and a step just taken (whose rise the eye height
    // absorbs for a moment) lower the eye further, and a sphere following them would sit
    // in the floor or block the next step. A settled crouch itself is left exact.
    upper[1] = fminf(y - Player.cameraHeight + kUpperSphereBelowEye,
                     y - kCrouchedEyeHeight + kUpperSphereBelowEye);
    lower[2] = upper[2] = e->position[2];
}

void MoveAndSlide(i32 entity, f32 displacement[3]) {
    Player.contactCount = 0;
    i32 iteration = 0;
    for (;;) {
        V3 move = Load(displacement);
        f32 length = Length(move);
        if (length <= kEpsilon) return;
        f32 dir[3];
        Store(move * (1.0f / length), dir);
        Entity* e = &Entities.records[entity];
        f32 spheres[2][3];
        BodySpheres(entity, spheres[0], spheres[1]);
        ContactRecord contact = {};
        for (const auto& sphere : spheres) {
            ContactRecord c = SphereSweep(sphere, kBodyRadius, dir, length);
            if (c.hit && (!contact.hit || c.distance < contact.distance)) contact = c;
            if (c.hit && c.distance < kEpsilon) break;
        }
        if (!contact.hit) {
            for (i32 k = 0; k < 3; k++) e->position[k] += displacement[k];
            return;
        }
        f32 travel = fmaxf(0.0f, contact.distance - 0.01f);
        for (i32 k = 0; k < 3; k++) e->position[k] += dir[k] * travel;
        // Walls only deflect horizontal motion; the whole step loses its part into the wall.
        V3 h = Normalise(V3{contact.normal[0], 0.0f, contact.normal[2]});
        Store(move - h * Dot(move, h), displacement);
        Player.contacts[iteration] = contact;
        iteration++;
        Player.contactCount = iteration;
        if (iteration == 2) return;
    }
}
