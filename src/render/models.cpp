// Model drawing: per-vertex work (skinning, lighting, camera transform) once per vertex,
// then per triangle near clipping, culling and rasterization, or deferral to the
// translucent list.
#include "render/models.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "base/scalar.h"
#include "base/scratch.h"
#include "content/resources.h"
#include "core/clock.h"
#include "core/framebuffer.h"
#include "render/camera.h"
#include "render/debug_draw.h"
#include "render/draw2d.h"
#include "render/lighting.h"
#include "render/rasterizer.h"
#include "render/render.h"

// Turns models into raster triangles. SetUpModel poses, lights and projects each vertex once into
// scratch arrays, in that order, because lighting needs world positions and clipping needs camera
// ones. Opaque triangles then go through a ModelSink, either straight to the rasterizer or into a
// ModelOutput, while translucent ones are stored unclipped until DrawTranslucent runs. The light
// cache and the translucent list are global, so filling outputs on several threads depends on
// ReserveLightCache having run first. DrawModelInRect is a separate, simpler path that uses none
// of this shared state.
TranslucentList Translucents;
// Filled lazily by SetUpModel. The cached bytes belong to the pose the entity had when they were
// computed, and moving it does not refresh them here; they are recomputed only when valid is 0 or
// the model has more vertices than the entry has bytes.
LightCacheTable LightCache;

namespace {

constexpr u8 kWorldTint = 40;
constexpr u8 kHudTint = 31;
constexpr i32 kTranslucentStep = 1024;

// The scratch of the models drawn at once, shared by all of them, grown to the largest seen
// and kept (only its scratch fields are used).
ModelOutput DirectScratch;
// One byte per entity index. Bytes are stale between calls, so ReserveLightCache clears the ones
// it is about to use before reading them.
u8* EntitySeen;  // ReserveLightCache's marks
i32 EntitySeenCapacity;

// Where one model's triangles go: drawn (noted into the banded pass) when out is null, else
// appended to out with the draw order tag order.
struct ModelSink {
    // Also decides the debug drawing: SetUpModel and DrawWorldTriangle draw colliders, skeletons
    // and wire frames only when this is null.
    ModelOutput* out;
    // Read only when out is set; direct drawing passes -1 as a filler.
    i32 order;
};

// Makes room for one more element of a list that grows one at a time (doubling, so that a
// long list is not copied for every element); 0 when the memory cannot be had.
template <typename T>
i32 GrowList(T** items, i32* capacity, i32 count) {
    if (count < *capacity) return 1;
    // Keeps count * 2 within i32: the largest count let through doubles to 0x7FFFFFFE. An empty
    // list starts at 1024 elements, and a full one of 1024 grows to 2048.
    if (count > 0x3FFFFFFF) return 0;
    return GrowScratch(items, capacity, count < 512 ? 1024 : count * 2);
}

// The box of the vertex positions; the whole of space when one of them is NaN.
void VertexBox(const RenderVertex* vertices, i32 count, f32 boxMin[3], f32 boxMax[3]) {
    // Needs at least one vertex, since the box starts from vertices[0]. Comparisons with NaN are
    // false, so a NaN coordinate would silently drop out of the minimum and maximum; it is noted
    // separately and widens the box to everything, so that GatherLights never receives a NaN
    // corner.
    i32 nan = 0;
    for (i32 k = 0; k < 3; k++) boxMin[k] = boxMax[k] = vertices[0].position[k];
    for (i32 i = 0; i < count; i++) {
        for (i32 k = 0; k < 3; k++) {
            f32 p = vertices[i].position[k];
            nan |= p != p;
            boxMin[k] = p < boxMin[k] ? p : boxMin[k];
            boxMax[k] = p > boxMax[k] ? p : boxMax[k];
        }
    }
    if (nan)
        for (i32 k = 0; k < 3; k++) boxMin[k] = -INFINITY, boxMax[k] = INFINITY;
}

// The object rotation of a pose without the translation.
inline void RotateByPose(const f32 p[3], const Pose* pose, f32 out[3]) {
    // Yaw turns x and z first, then pitch turns y and the yawed depth t; swapping the two gives
    // another orientation. With sinYaw 1, cosYaw 0 and no pitch, (1, 0, 0) becomes (0, 0, 1). The
    // results are stored only after every input is read, so out may be p itself.
    f32 x = p[0] * pose->cosYaw - p[2] * pose->sinYaw;
    f32 t = p[2] * pose->cosYaw + p[0] * pose->sinYaw;
    f32 y = p[1] * pose->cosPitch - t * pose->sinPitch;
    f32 z = t * pose->cosPitch + p[1] * pose->sinPitch;
    out[0] = x;
    out[1] = y;
    out[2] = z;
}

// Returns the entity's entry, growing the table when the index lies beyond it. Growth may move the
// table, so an entry pointer obtained earlier must not be kept across a call for a higher entity.
// Null means a negative index or no memory, and the old table then stays intact.
LightCacheEntry* TakeLightCacheEntry(i32 entity) {
    if (entity < 0) return nullptr;
    if (entity >= LightCache.count) {
        // Always ends up above entity: 5 gives 16 entries, 15 gives 16 and 16 gives 32.
        i32 count = (entity + 16) / 16 * 16;
        LightCacheEntry* grown =
            (LightCacheEntry*)realloc(LightCache.entries, sizeof(LightCacheEntry) * (size_t)count);
        if (!grown) return nullptr;
        // Zeroed entries read as not valid with null bytes and capacity 0, which lets the first
        // realloc of darkness act as a plain allocation and lets ResetLightCache free entries that
        // were never filled.
        memset(grown + LightCache.count, 0, sizeof(LightCacheEntry) * (size_t)(count - LightCache.count));
        LightCache.entries = grown;
        LightCache.count = count;
    }
    return &LightCache.entries[entity];
}

// Hands out an index rather than a pointer because the next growth may move the array. The slot is
// counted at once but holds no meaningful data yet, so the caller must fill every field. On -1 the
// list is unchanged.
i32 AppendTranslucent(void) {
    if (Translucents.count == Translucents.capacity) {
        i32 capacity = Translucents.count + kTranslucentStep;
        TranslucentTriangle* grown = (TranslucentTriangle*)realloc(
            Translucents.triangles, sizeof(TranslucentTriangle) * (size_t)capacity);
        if (!grown) return -1;
        Translucents.triangles = grown;
        Translucents.capacity = capacity;
    }
    return Translucents.count++;
}

// Null for a handle outside the table or a record without pixels; callers skip the triangles that
// use it. Handle 0 is accepted here, unlike model and animation handles, where 0 means none.
const Texture* TextureOf(i32 handle) {
    if (handle < 0 || handle >= Textures.count) return nullptr;
    const Texture* texture = &Textures.records[handle];
    return texture->pixels ? texture : nullptr;
}

void WireframeEdge(const RasterVertex* a, const RasterVertex* b) {
    // A near-clipped corner of a huge triangle can lie beyond the i32 range; ClipLine works
    // in floats, so a clamp far outside the screen keeps the line's direction.
    auto screen = [](f32 v) { return (i32)ClampF(v, -1.0e9f, 1.0e9f); };
    i32 x0 = screen(a->x), y0 = screen(a->y), x1 = screen(b->x), y1 = screen(b->y);
    if (ClipLine(&x0, &y0, &x1, &y1, 0, 0, FramebufferWidth - 1, FramebufferHeight - 1))
        DrawLine(x0, y0, x1, y1, 0xFFFF);
}

// The projection of a camera-space point beyond the near depth, before the screen mapping.
inline void Project(const f32 c[3], f32* px, f32* py) {
    *px = Camera.focal * c[0] / c[2];
    *py = Camera.focal * c[1] / c[2];
}

// Whether a triangle of projected corners a, b, c turns its back to the camera.
inline i32 FacesAway(f32 ax, f32 ay, f32 bx, f32 by, f32 cx, f32 cy) {
    // The sign of twice the projected area decides. Corners (0,0), (0,1), (1,0) give 1 and are
    // kept; swapping the last two gives -1 and is culled. A zero area counts as facing away, so
    // edge-on triangles are dropped too.
    return (by - ay) * (cx - ax) - (cy - ay) * (bx - ax) <= 0.0f;
}

// Raster coordinates of a projection (camera.h's ScreenX multiplies by 1/z instead, which
// rounds differently).
inline f32 RasterX(f32 px) { return (px + 0.5f) * Camera.scale + Camera.xOffset; }
inline f32 RasterY(f32 py) { return (py + 0.5f) * Camera.scale + Camera.yOffset; }

// Depth is passed on as camera-space z, not as its reciprocal.
inline void ToRaster(const RenderVertex* v, f32 px, f32 py, RasterVertex* out) {
    out->x = RasterX(px);
    out->y = RasterY(py);
    out->z = v->position[2];
    out->u = v->u;
    out->v = v->v;
    out->darkness = v->darkness;
}

// Draws a projected world triangle, and its edges when the wire frame is shown; or, for a
// sink with an output, sets it up as DrawTriangle would under the sink's draw order and
// appends it there (no wire frame is drawn with an output).
void DrawWorldTriangle(const Texture* texture, const RasterVertex* r0, const RasterVertex* r1,
                       const RasterVertex* r2, const ModelSink* sink) {
    if (ModelOutput* out = sink->out) {
        // Room is made before the set-up because the triangle is written directly into the next
        // free slot. On failure only this triangle is lost and the output is marked incomplete;
        // later triangles are still tried.
        if (!GrowList(&out->triangles, &out->triangleCapacity, out->triangleCount)) {
            out->failed = 1;
            return;
        }
        // The count advances only when the set-up reports a triangle to draw, so a rejected one
        // leaves its slot to be overwritten by the next.
        if (SetUpTriangleInOrder(texture, kWorldTint, texture->translucency, r0, r1, r2, sink->order,
                                 &out->triangles[out->triangleCount]))
            out->triangleCount++;
        return;
    }
    DrawTriangle(texture, kWorldTint, texture->translucency, r0, r1, r2);
    if (CurrentFrame.wireframe) {
        WireframeEdge(r0, r1);
        WireframeEdge(r1, r2);
        WireframeEdge(r2, r0);
    }
}

// Clips one camera-space triangle at the near depth, then culls, projects and draws its fan.
void DrawClippedTriangle(const RenderVertex* a, const RenderVertex* b, const RenderVertex* c,
                         const Texture* texture, i32 cull, const ModelSink* sink) {
    // Four places, because cutting one corner off a triangle leaves a quadrilateral. The corners
    // are copied, so the shared model vertices stay unclipped for neighbouring triangles.
    RenderVertex polygon[4] = {*a, *b, *c};
    i32 n = ClipRenderTriangle(polygon, kNearDepth);
    f32 px[4], py[4];
    for (i32 k = 0; k < n; k++) Project(polygon[k].position, &px[k], &py[k]);
    // Fans out from corner 0: four vertices give (0,1,2) and (0,2,3), three give one triangle, and
    // none skips the loop.
    for (i32 i = 1; i + 1 < n; i++) {
        // Culling must follow the clip, since projecting a corner behind the camera divides by a
        // negative depth and would mirror it, which can reverse the winding.
        if (cull && FacesAway(px[0], py[0], px[i], py[i], px[i + 1], py[i + 1])) continue;
        RasterVertex r0, r1, r2;
        ToRaster(&polygon[0], px[0], py[0], &r0);
        ToRaster(&polygon[i], px[i], py[i], &r1);
        ToRaster(&polygon[i + 1], px[i + 1], py[i + 1], &r2);
        DrawWorldTriangle(texture, &r0, &r1, &r2, sink);
    }
}

// DrawClippedTriangle for a triangle whose corners all lie beyond the near depth (the clip
// keeps it whole), from the corners' projections made once per vertex: the same values.
void DrawProjectedTriangle(const RenderVertex* a, const RenderVertex* b, const RenderVertex* c,
                           const ProjectedVertex* pa, const ProjectedVertex* pb, const ProjectedVertex* pc,
                           const Texture* texture, i32 cull, const ModelSink* sink) {
    // Tests px, py rather than the raster x, y, so that rounding in the screen mapping cannot make
    // this path cull differently from DrawClippedTriangle.
    if (cull && FacesAway(pa->px, pa->py, pb->px, pb->py, pc->px, pc->py)) return;
    RasterVertex r0 = {pa->x, pa->y, a->position[2], a->u, a->v, a->darkness};
    RasterVertex r1 = {pb->x, pb->y, b->position[2], b->u, b->v, b->darkness};
    RasterVertex r2 = {pc->x, pc->y, c->position[2], c->u, c->v, c->darkness};
    DrawWorldTriangle(texture, &r0, &r1, &r2, sink);
}

// Whether every weight of the model names a bone the animation has.
i32 WeightsFitAnimation(const Model* model, const Animation* animation) {
    // SkinVertex indexes the poses by bone without a check, so one bad weight anywhere rejects the
    // animation for the whole model.
    for (i32 i = 0; i < model->weightCount; i++)
        if (model->weights[i].bone < 0 || model->weights[i].bone >= animation->boneCount) return 0;
    return 1;
}

}  // namespace

f32 PingPong(f32 low, f32 high, f32 x) {
    f32 span = high - low;
    // For low 0.4, high 0.8 and x 0.5, the span is 0.4 and m is 0.5, past the peak, so the result
    // is 0.8 - 0.1 = 0.7. The result stays between low and high only for x of at least 0 and high
    // above low, as fmodf keeps the sign of x and gives NaN for a zero span.
    f32 m = fmodf(x, 2.0f * span);
    if (m < span) return low + m;
    return high - (m - span);
}

// Needs at least two keys in ascending time; SetUpModel checks the key count beforehand. poses
// must have room for boneCount entries.
void SampleAnimation(const Animation* animation, f32 t, BonePose* poses) {
    const i32 n = animation->keyCount;
    const f32* k = animation->keyTimes;
    i32 lo = 0, hi = n - 1;
    // Binary search for the last key at or before t. With keys at 0, 1, 2 and t = 1.5, mid 1
    // lowers hi to 1, then mid 0 raises lo to 1; the blend is then halfway between keys 1 and 2.
    while (lo < hi) {
        i32 mid = (lo + hi) >> 1;
        if (t >= k[mid + 1])
            lo = mid + 1;
        else
            hi = mid;
    }
    // The wrap keeps the index inside the table if t reaches the last key; f is then zero, so that
    // last key is used as it stands.
    i32 next = (lo + 1) % n;
    f32 f = (t - k[lo]) / (k[next] - k[lo]);
    const BonePose* keyA = animation->keys + (size_t)lo * (size_t)animation->boneCount;
    const BonePose* keyB = animation->keys + (size_t)next * (size_t)animation->boneCount;
    for (i32 b = 0; b < animation->boneCount; b++) {
        const BonePose* a = &keyA[b];
        // A copy, because the sign flip below must not alter the stored key.
        BonePose bp = keyB[b];
        BonePose* out = &poses[b];
        out->tx = a->tx + (bp.tx - a->tx) * f;
        out->ty = a->ty + (bp.ty - a->ty) * f;
        out->tz = a->tz + (bp.tz - a->tz) * f;
        // At or outside the ends of the interval the rotation is taken from the key exactly,
        // without the rounding of a blend.
        if (f <= 0.0f) {
            out->qx = a->qx, out->qy = a->qy, out->qz = a->qz, out->qw = a->qw;
            continue;
        }
        if (f >= 1.0f) {
            out->qx = bp.qx, out->qy = bp.qy, out->qz = bp.qz, out->qw = bp.qw;
            continue;
        }
        f32 d = a->qx * bp.qx + a->qy * bp.qy + a->qz * bp.qz + a->qw * bp.qw;
        // A quaternion and its negative are the same rotation, but blending between opposite signs
        // would turn the long way round. Negating one makes the dot product positive and takes the
        // short arc.
        if (d < 0.0f) {
            bp.qx = -bp.qx, bp.qy = -bp.qy, bp.qz = -bp.qz, bp.qw = -bp.qw;
            d = -d;
        }
        f32 wa, wb;
        // Below about half a degree between the quaternions, sinf(theta) is close to zero and the
        // division loses its accuracy, so a straight blend is used. This also keeps acosf away
        // from a dot product that rounding pushed above 1, for which it returns NaN.
        if (d > 0.999962f) {
            wa = 1.0f - f;
            wb = f;
        } else {
            f32 theta = acosf(d);
            f32 s = sinf(theta);
            // Spherical weights turn at an even rate. For theta of 90 degrees and f = 0.5 both are
            // sin 45 / 1, about 0.707, which keeps the blend at unit length where 0.5 and 0.5
            // would shorten it.
            wa = sinf(theta - theta * f) / s;
            wb = sinf(theta * f) / s;
        }
        out->qx = wa * a->qx + wb * bp.qx;
        out->qy = wa * a->qy + wb * bp.qy;
        out->qz = wa * a->qz + wb * bp.qz;
        out->qw = wa * a->qw + wb * bp.qw;
    }
}

// The x, y, z of a weight are the vertex as seen from that bone, so the vertex's previous position
// is never read. Weights are used as given and not normalized: a sum other than 1 scales the
// result.
void SkinVertex(RenderVertex* vertex, const BonePose* poses, const ModelWeight* weights, u32 first, u32 count) {
    f32 sum[3] = {0.0f, 0.0f, 0.0f};
    for (u32 i = first; i < first + count; i++) {
        const ModelWeight* weight = &weights[i];
        const BonePose* q = &poses[weight->bone];
        // r = q * (p, 0), then r * conjugate(q).
        f32 rw = -(q->qx * weight->x + q->qy * weight->y + q->qz * weight->z);
        f32 rx = q->qw * weight->x + q->qy * weight->z - q->qz * weight->y;
        f32 ry = q->qw * weight->y + q->qz * weight->x - q->qx * weight->z;
        f32 rz = q->qw * weight->z + q->qx * weight->y - q->qy * weight->x;
        // Check of the signs: a quarter turn about z (qz = qw = 0.7071) takes (1, 0, 0) to rx = ry
        // = 0.7071, then px = 0.5 - 0.5 = 0 and py = 0.5 + 0.5 = 1. The quaternion must be of unit
        // length, or the point is scaled as well.
        f32 px = -rw * q->qx + rx * q->qw - ry * q->qz + rz * q->qy;
        f32 py = -rw * q->qy + ry * q->qw - rz * q->qx + rx * q->qz;
        f32 pz = -rw * q->qz + rz * q->qw - rx * q->qy + ry * q->qx;
        sum[0] += weight->weight * (px + q->tx);
        sum[1] += weight->weight * (py + q->ty);
        sum[2] += weight->weight * (pz + q->tz);
    }
    vertex->position[0] = sum[0];
    vertex->position[1] = sum[1];
    vertex->position[2] = sum[2];
}

void EnvironmentMapUV(RenderVertex* vertex, f32 sy, f32 cy, f32 sp, f32 cp) {
    f32 x = vertex->position[0], y = vertex->position[1], z = vertex->position[2];
    // Undoes pitch and then yaw, the reverse of RotateByPose, which brings the camera-space
    // position back to world axes to match the normal. Negated, it points from the vertex to the
    // eye.
    f32 t = z * cp - y * sp;
    f32 e[3] = {-(x * cy + t * sy), -(z * sp + y * cp), -(t * cy - x * sy)};
    f32 len2 = e[0] * e[0] + e[1] * e[1] + e[2] * e[2];
    // A vertex exactly at the eye has no direction; e stays zero and u, v come out as 0.5, the
    // middle of the map.
    if (len2 > 0.0f) {
        f32 len = sqrtf(len2);
        e[0] /= len, e[1] /= len, e[2] /= len;
    }
    const f32* n = vertex->normal;
    // Reflection 2(n.e)n - e. Its x and y run from -1 to 1 and are mapped to 0..1; its z is not
    // used. A normal pointing at the eye along z gives rx = ry = 0, again the middle.
    f32 ne2 = 2.0f * (n[0] * e[0] + n[1] * e[1] + n[2] * e[2]);
    f32 rx = ne2 * n[0] - e[0];
    f32 ry = ne2 * n[1] - e[1];
    vertex->u = (rx + 1.0f) * 0.5f;
    vertex->v = (ry + 1.0f) * 0.5f;
}

i32 ClipRenderTriangle(RenderVertex polygon[4], f32 near) {
    f32 d[3];
    i32 inside = 0;
    for (i32 k = 0; k < 3; k++) {
        d[k] = polygon[k].position[2] - near;
        // A corner exactly at the near depth counts as outside, so no kept original corner has
        // zero distance. SetUpModel's inside flag has to use the same expression, or the two paths
        // would disagree on which triangles are whole.
        if (d[k] > 0.0f) inside++;
    }
    if (inside == 3) return 3;
    if (inside == 0) return 0;
    RenderVertex out[4];
    i32 n = 0;
    // Walks the edges in order, keeping each inside corner and adding a point where an edge
    // crosses, so the winding survives. Depths 2, 2, 0 with near 1 give distances 1, 1, -1:
    // corners 0 and 1 are kept, and the edges 1-2 and 2-0 each add their midpoint, making four
    // vertices.
    for (i32 k = 0; k < 3; k++) {
        i32 j = (k + 1) % 3;
        const RenderVertex* a = &polygon[k];
        const RenderVertex* b = &polygon[j];
        i32 aIn = d[k] > 0.0f, bIn = d[j] > 0.0f;
        if (aIn) out[n++] = *a;
        if (aIn != bIn) {
            // The two distances lie on different sides of the plane, so the divisor cannot be
            // zero.
            f32 t = d[k] / (d[k] - d[j]);
            RenderVertex* c = &out[n++];
            // The normal of a cut vertex stays zero. Lighting and environment mapping are done
            // before clipping, so nothing after it needs one.
            memset(c, 0, sizeof(*c));
            for (i32 m = 0; m < 3; m++) c->position[m] = a->position[m] + (b->position[m] - a->position[m]) * t;
            c->u = a->u + (b->u - a->u) * t;
            c->v = a->v + (b->v - a->v) * t;
            c->darkness = a->darkness + (b->darkness - a->darkness) * t;
        }
    }
    for (i32 k = 0; k < n; k++) polygon[k] = out[k];
    return n;
}

namespace {

// DrawModel's work, its triangles going to the sink and its scratch taken from scratch.
void SetUpModel(i32 entity, const Pose* pose, i32 area, const ModelSink* sink, ModelOutput* scratch) {
    // Every way out before the model is whole, for an output: its triangles are then not all there.
    ModelOutput* out = sink->out;
    auto fail = [out]() {
        if (out) out->failed = 1;
    };
    // The entity must be a valid index, as it is not checked here. Having no model is not a
    // failure: nothing is missing from the output.
    const Entity* e = &Entities.records[entity];
    if (e->model <= 0 || e->model >= Models.count) return;
    const Model* model = &Models.records[e->model];

    if (CurrentFrame.showColliders && !out) DrawModelColliders(model, pose);

    const Animation* animation = nullptr;
    if (e->animation > 0 && e->animation < Animations.count) {
        animation = &Animations.records[e->animation];
        // Keys that cannot be sampled, or weights naming bones the animation lacks: drawn
        // unanimated rather than dividing by zero or reading past the poses.
        if (animation->unsampleable || animation->keyCount < 2 || animation->boneCount < 1 ||
            !(animation->keyTimes[animation->keyCount - 1] > 0.0f) || !WeightsFitAnimation(model, animation))
            animation = nullptr;
    }
    if (animation) {
        if (!GrowScratch(&scratch->bones, &scratch->boneCapacity, animation->boneCount)) return fail();
        // Loops the animation by wrapping the elapsed time below the last key time: 7.5 seconds
        // into a 2 second animation samples at 1.5.
        f32 t = fmodf(GameTime - e->animationStart, animation->keyTimes[animation->keyCount - 1]);
        SampleAnimation(animation, t, scratch->bones);
        if (CurrentFrame.wireframe && !out) DrawSkeleton(animation, scratch->bones, pose, 0.05f, 0xFC00);
    }

    const i32 count = model->pointCount;
    if (!GrowScratch(&scratch->vertices, &scratch->vertexCapacity, count)) return fail();
    // Fetched after the growth, which may have moved the array.
    RenderVertex* vertices = scratch->vertices;
    for (i32 i = 0; i < count; i++) {
        RenderVertex* v = &vertices[i];
        const f32* p = &model->positions[i * 3];
        v->position[0] = p[0], v->position[1] = p[1], v->position[2] = p[2];
        v->u = model->uvs[i * 2];
        v->v = model->uvs[i * 2 + 1];
        // The normal turns with the object only. Bones do not affect it, so an animated model is
        // lit with its stored normals.
        RotateByPose(&model->normals[i * 3], pose, v->normal);
        if (animation) {
            // Without weight ranges both stay 0, and SkinVertex then puts the vertex at the
            // model's origin.
            u32 first = 0, weights = 0;
            if (model->weightRanges) {
                first = (u32)model->weightRanges[i].firstWeight;
                weights = (u32)model->weightRanges[i].weightCount;
            }
            SkinVertex(v, scratch->bones, model->weights, first, weights);
        }
        f32 world[3];
        RotateByPose(v->position, pose, world);
        v->position[0] = world[0] + pose->position[0];
        v->position[1] = world[1] + pose->position[1];
        v->position[2] = world[2] + pose->position[2];
    }

    // Taken even when the entity turns out not to need it. On several threads this must find an
    // existing entry, because growing the table here would move it under the other threads.
    LightCacheEntry* cache = TakeLightCacheEntry(entity);
    if (!cache) return fail();
    if (entity == CurrentFrame.highlightEntity) {
        // Darkness swings between 0.4 and 0.8. A full cycle is 0.8 in x and x advances by 0.5 per
        // second, so it takes 1.6 seconds. The static cache is neither read nor filled on this
        // path.
        f32 d = PingPong(0.4f, 0.8f, (GameTime - CurrentFrame.highlightSince) * 0.5f);
        for (i32 i = 0; i < count; i++) vertices[i].darkness = d;
    } else if (CurrentFrame.lightingEnabled) {
        // A slot handed to another entity with a larger model must not read past the bytes.
        if (!cache->valid || cache->capacity < (u64)count) {
            if (cache->capacity < (u64)count) {
                // At least one byte is requested, because realloc with size 0 may return null and
                // would be mistaken for lack of memory.
                u8* bytes = (u8*)realloc(cache->darkness, (size_t)(count > 0 ? count : 1));
                if (!bytes) return fail();
                cache->darkness = bytes;
                cache->capacity = (u64)(count > 0 ? count : 1);
            }
            // Runs while the positions are still in world space, which LightAtPoint expects; the
            // camera transform comes later.
            for (i32 i = 0; i < count; i++) {
                // Kept to the byte's range: a negative light intensity would otherwise
                // overflow the conversion.
                f32 value = (1.0f - LightAtPoint(&vertices[i], area, 0)) * 255.0f;
                // A light of 0.25 gives 191.25, stored as 191 and read back as about 0.749. NaN
                // fails the first comparison and is stored as 0.
                cache->darkness[i] = (u8)(value > 0.0f ? (value < 255.0f ? (i32)value : 255) : 0);
            }
            cache->valid = 1;
        }
        // The dynamic lights placed once for the model, and only those that reach its box.
        const PlacedLight* lights = nullptr;
        i32 lightCount = 0;
        // Running out of memory here is not a failure: lights stays null and each vertex goes
        // through LightAtPoint, which gives the same values more slowly.
        if (count > 0 && GrowScratch(&scratch->lights, &scratch->lightCapacity, DynamicLights.count)) {
            f32 boxMin[3], boxMax[3];
            VertexBox(vertices, count, boxMin, boxMax);
            lightCount = GatherLights(1, boxMin, boxMax, scratch->lights);
            lights = scratch->lights;
        }
        for (i32 i = 0; i < count; i++) {
            f32 stat = (f32)cache->darkness[i] / 255.0f;
            f32 dyn = 1.0f - (lights ? LightAtPointFrom(&vertices[i], area, lights, lightCount)
                                     : LightAtPoint(&vertices[i], area, 1));
            // The brighter of the two wins and they are not added: static darkness 0.7 and dynamic
            // 0.9 give 0.7.
            vertices[i].darkness = stat < dyn ? stat : dyn;
        }
    } else {
        for (i32 i = 0; i < count; i++) vertices[i].darkness = 0.0f;
    }

    // Optional as well: without this array every triangle takes the clipping path, which projects
    // its own corners.
    ProjectedVertex* projected =
        GrowScratch(&scratch->projected, &scratch->projectedCapacity, count) ? scratch->projected : nullptr;
    // From here on the positions are in camera space, which environment mapping, the translucent
    // lists and the clip all rely on.
    for (i32 i = 0; i < count; i++) {
        f32 c[3];
        ToCameraSpace(vertices[i].position, c);
        vertices[i].position[0] = c[0], vertices[i].position[1] = c[1], vertices[i].position[2] = c[2];
        if (!projected) continue;
        ProjectedVertex* q = &projected[i];
        // The test ClipRenderTriangle makes of each corner.
        q->inside = c[2] - kNearDepth > 0.0f;
        // The remaining fields keep whatever an earlier model left there, so they may be read only
        // when inside is set.
        if (!q->inside) continue;
        Project(c, &q->px, &q->py);
        q->x = RasterX(q->px);
        q->y = RasterY(q->py);
    }

    for (i32 s = 0; s < model->subsetCount; s++) {
        const ModelSubset* subset = &model->subsets[s];
        const Texture* texture = TextureOf(subset->texture);
        if (!texture) continue;
        if (texture->flags & kTextureTranslucent) {
            // Deferred before any culling or clipping; DrawTranslucent does both once the list is
            // in its final order.
            for (i32 t = subset->firstTriangle; t < subset->endTriangle; t++) {
                TranslucentTriangle* tri;
                if (out) {
                    if (!GrowList(&out->translucents, &out->translucentCapacity, out->translucentCount)) {
                        out->failed = 1;
                        continue;
                    }
                    tri = &out->translucents[out->translucentCount++];
                } else {
                    i32 slot = AppendTranslucent();
                    if (slot < 0) continue;
                    tri = &Translucents.triangles[slot];
                }
                tri->texture = subset->texture;
                // Full copies, because the scratch vertices are overwritten by the next model.
                for (i32 k = 0; k < 3; k++) tri->vertices[k] = vertices[model->triangles[t * 3 + k]];
                // Mean depth of the corners: 2, 4 and 6 give 4. The divisor is a double, so the
                // quotient is rounded to f32 only once, at the end; changing it could alter keys
                // and with them the sort order.
                tri->key = (f32)((tri->vertices[0].position[2] + tri->vertices[1].position[2] +
                                  tri->vertices[2].position[2]) / 3.0);
            }
            continue;
        }
        const i32 cull = (texture->flags & kTextureTwoSided) ? 0 : 1;
        for (i32 t = subset->firstTriangle; t < subset->endTriangle; t++) {
            const i32* tri = &model->triangles[t * 3];
            RenderVertex* a = &vertices[tri[0]];
            RenderVertex* b = &vertices[tri[1]];
            RenderVertex* c = &vertices[tri[2]];
            // Writes u, v into the shared vertex, once for every triangle using it. Repeating it
            // is harmless, as the result depends only on position and normal, which stay
            // unchanged.
            if (texture->flags & kTextureEnvironment) {
                const Pose* cam = &Camera.pose;
                EnvironmentMapUV(a, cam->sinYaw, cam->cosYaw, cam->sinPitch, cam->cosPitch);
                EnvironmentMapUV(b, cam->sinYaw, cam->cosYaw, cam->sinPitch, cam->cosPitch);
                EnvironmentMapUV(c, cam->sinYaw, cam->cosYaw, cam->sinPitch, cam->cosPitch);
            }
            // Replaces the darkness computed above, including a highlight's pulse.
            if (texture->flags & kTextureFixedLight) {
                a->darkness = b->darkness = c->darkness = texture->fixedLight;
            }
            if (!projected) {
                DrawClippedTriangle(a, b, c, texture, cull, sink);
                continue;
            }
            // Each flag is 0 or 1, so the sum counts the corners beyond the near depth: 3 uses the
            // ready projections, 1 or 2 needs the clip, and 0 draws nothing.
            const i32 inside = projected[tri[0]].inside + projected[tri[1]].inside + projected[tri[2]].inside;
            if (inside == 3)
                DrawProjectedTriangle(a, b, c, &projected[tri[0]], &projected[tri[1]], &projected[tri[2]], texture, cull,
                                      sink);
            else if (inside > 0)  // wholly nearer than the near depth, the clip keeps nothing
                DrawClippedTriangle(a, b, c, texture, cull, sink);
        }
    }
}

}  // namespace

void DrawModel(i32 entity, const Pose* pose, i32 area) {
    // Works in the shared DirectScratch and appends to the global translucent list, so only one
    // call may run at a time.
    const ModelSink sink = {nullptr, -1};
    SetUpModel(entity, pose, area, &sink, &DirectScratch);
}

void SetUpModelInto(i32 entity, const Pose* pose, i32 area, i32 order, ModelOutput* out) {
    // The output serves as both destination and scratch. Its counts and failed flag are not reset
    // here, so successive models append after one another in call order.
    const ModelSink sink = {out, order};
    SetUpModel(entity, pose, area, &sink, out);
}

i32 ReserveLightCache(const i32* entities, i32 count) {
    i32 highest = -1;
    for (i32 i = 0; i < count; i++) highest = entities[i] > highest ? entities[i] : highest;
    if (highest < 0) return 1;
    // Growing once for the highest index covers all the lower ones, so later lookups find their
    // entries without moving the table.
    if (!TakeLightCacheEntry(highest)) return 0;
    // An entity listed twice would have two threads filling one entry.
    if (!GrowScratch(&EntitySeen, &EntitySeenCapacity, highest + 1)) return 0;
    // Clears only the marks of the listed entities, which suffices because no others are read. For
    // 3, 7, 3 the second 3 finds its mark set and the call returns 0.
    for (i32 i = 0; i < count; i++)
        if (entities[i] >= 0) EntitySeen[entities[i]] = 0;
    for (i32 i = 0; i < count; i++) {
        if (entities[i] < 0) continue;
        if (EntitySeen[entities[i]]) return 0;
        EntitySeen[entities[i]] = 1;
    }
    return 1;
}

i32 ReserveTranslucents(i32 more) {
    // Compared by subtraction so that the sum below cannot overflow.
    if (more < 0 || more > 0x3FFFFFFF - Translucents.count) return 0;
    const i32 needed = Translucents.count + more;
    if (needed <= Translucents.capacity) return 1;
    // In the steps AppendTranslucent grows by.
    const i32 capacity = (needed + kTranslucentStep - 1) / kTranslucentStep * kTranslucentStep;
    TranslucentTriangle* grown =
        (TranslucentTriangle*)realloc(Translucents.triangles, sizeof(TranslucentTriangle) * (size_t)capacity);
    if (!grown) return 0;
    Translucents.triangles = grown;
    Translucents.capacity = capacity;
    return 1;
}

// Ends with every pointer null and every count zero, so the output can be used or freed again.
void FreeModelOutput(ModelOutput* out) {
    free(out->triangles);
    free(out->translucents);
    free(out->vertices);
    free(out->bones);
    free(out->lights);
    free(out->projected);
    *out = {};
}

void DrawTranslucent(void) {
    // The list is only read through and not emptied here. Its triangles carry no stored
    // projections, so each takes the clipping path.
    for (i32 i = 0; i < Translucents.count; i++) {
        TranslucentTriangle* tri = &Translucents.triangles[i];
        const Texture* texture = TextureOf(tri->texture);
        if (!texture) continue;
        // Fixed light is applied here because SetUpModel defers translucent triangles before it
        // reaches its own fixed-light step.
        if (texture->flags & kTextureFixedLight)
            for (i32 k = 0; k < 3; k++) tri->vertices[k].darkness = texture->fixedLight;
        const ModelSink sink = {nullptr, -1};
        DrawClippedTriangle(&tri->vertices[0], &tri->vertices[1], &tri->vertices[2], texture,
                            (texture->flags & kTextureTwoSided) ? 0 : 1, &sink);
    }
}

void DrawModelInRect(ResourceHandle handle, const Pose* pose, f32 fov, f32 scale, f32 xOffset,
                     f32 yOffset, f32 darkness) {
    if (handle <= 0 || handle >= Models.count) return;
    const Model* model = &Models.records[handle];
    // A field of view of 90 degrees gives 1 / tan 45 = 1; a narrower one gives a larger value and
    // a larger picture.
    f32 focal = 1.0f / tanf(fov * 0.5f);
    f32 box[6] = {model->boxMin[0], model->boxMin[1], model->boxMin[2],
                  model->boxMax[0], model->boxMax[1], model->boxMax[2]};
    TransformBox(box, pose);
    i32 rect[4];
    BoxScreenRect(box, rect, focal, scale, xOffset, yOffset);
    // Clamped to the framebuffer so that the depth writes stay inside the buffer; a rectangle
    // wholly off screen leaves the loops empty.
    i32 x0 = rect[0] < 0 ? 0 : rect[0], y0 = rect[1] < 0 ? 0 : rect[1];
    i32 x1 = rect[2] > FramebufferWidth ? FramebufferWidth : rect[2];
    i32 y1 = rect[3] > FramebufferHeight ? FramebufferHeight : rect[3];
    for (i32 y = y0; y < y1; y++)
        for (i32 x = x0; x < x1; x++) DepthBuffer[(size_t)y * (size_t)FramebufferWidth + (size_t)x] = 0.0f;

    for (i32 s = 0; s < model->subsetCount; s++) {
        const ModelSubset* subset = &model->subsets[s];
        const Texture* texture = TextureOf(subset->texture);
        if (!texture) continue;
        for (i32 t = subset->firstTriangle; t < subset->endTriangle; t++) {
            RasterVertex r[3];
            f32 px[3], py[3];
            for (i32 k = 0; k < 3; k++) {
                i32 index = model->triangles[t * 3 + k];
                f32 p[3];
                RotateByPose(&model->positions[index * 3], pose, p);
                p[0] += pose->position[0], p[1] += pose->position[1], p[2] += pose->position[2];
                // Divides by the depth without a near test, so the pose must place the whole model
                // in front of the camera.
                px[k] = (p[0] * focal) / p[2];
                py[k] = (p[1] * focal) / p[2];
                r[k].x = (px[k] + 0.5f) * scale + xOffset;
                r[k].y = (py[k] + 0.5f) * scale + yOffset;
                r[k].z = p[2];
                r[k].u = model->uvs[index * 2];
                r[k].v = model->uvs[index * 2 + 1];
                r[k].darkness = darkness;
            }
            // The same test as FacesAway, applied here even to textures flagged two-sided.
            if ((py[1] - py[0]) * (px[2] - px[0]) - (py[2] - py[0]) * (px[1] - px[0]) <= 0.0f) continue;
            // Translucent textures are drawn at once as well, in the model's own triangle order,
            // without going through the translucent list.
            DrawTriangle(texture, kHudTint, texture->translucency, &r[0], &r[1], &r[2]);
        }
    }
}

void ResetLightCache(void) {
    // The byte arrays go first, since the table holds the only pointers to them.
    for (i32 i = 0; i < LightCache.count; i++) free(LightCache.entries[i].darkness);
    free(LightCache.entries);
    LightCache = {};
    // Only the count is cleared; the list keeps its array for the next frames.
    Translucents.count = 0;
}
