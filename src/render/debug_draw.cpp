// World lines and boxes, circles and discs, collider triangles and skeletons of the debug
// views.
#include "render/debug_draw.h"

#include "base/scalar.h"
#include "core/framebuffer.h"
#include "render/bands.h"
#include "render/camera.h"
#include "render/draw2d.h"
#include "render/render.h"

namespace {

constexpr f32 kLargestDepth = 3.4028235e38f;
constexpr u16 kColliderColour = 0xFF00;
constexpr u16 kColliderBoxColour = 0x33FF;

// A projected end clipped at depth 0.01 can land far beyond the i32 range; ClipLine works in
// floats, so a clamp far outside the screen keeps the line's direction.
inline i32 ScreenCoordinate(f32 v) { return (i32)ClampF(v, -1.0e9f, 1.0e9f); }

// The object rotation of the pose followed by its translation.
inline void PlaceByPose(const f32 p[3], const Pose* pose, f32 out[3]) {
    f32 x = p[0] * pose->cosYaw - p[2] * pose->sinYaw;
    f32 t = p[2] * pose->cosYaw + p[0] * pose->sinYaw;
    f32 y = p[1] * pose->cosPitch - t * pose->sinPitch;
    f32 z = t * pose->cosPitch + p[1] * pose->sinPitch;
    out[0] = x + pose->position[0];
    out[1] = y + pose->position[1];
    out[2] = z + pose->position[2];
}

inline void PlotInRows(i32 x, i32 y, u16 colour, i32 rowBegin, i32 rowEnd) {
    if (x < 0 || y < rowBegin || x >= FramebufferWidth || y >= rowEnd) return;
    size_t index = (size_t)y * (size_t)FramebufferWidth + (size_t)x;
    Framebuffer[index] = colour;
    DepthBuffer[index] = kLargestDepth;
}

// Whether a circle of radius r around (cx, cy) can be drawn and can touch the screen: one
// wholly off it would plot nothing, and skipping it also keeps cx +- r and cy +- r in i32.
inline i32 CircleReachesScreen(i32 cx, i32 cy, i32 r) {
    if (r < 0 || r > kLargestCircleRadius) return 0;
    return (i64)cx + r >= 0 && (i64)cx - r < FramebufferWidth && (i64)cy + r >= 0 && (i64)cy - r < FramebufferHeight;
}

inline i32 Finite(f32 v) { return v - v == 0.0f; }

// The Bresenham walk shared by the circle and the disc: visit(x, y) for each step of the
// first octant, x advanced before the decision value is updated.
template <typename Visit>
void WalkCircle(i32 r, Visit visit) {
    if (r < 0) return;
    i32 x = 0, y = r, d = 3 - 2 * r;
    while (y >= x) {
        visit(x, y);
        x += 1;
        if (d > 0) {
            d += 4 * (x - y) + 10;
            y -= 1;
        } else {
            d += 4 * x + 6;
        }
    }
}

}  // namespace

void DrawWorldLine(const f32 a[3], const f32 b[3], u16 colour) {
    f32 p[3] = {a[0], a[1], a[2]}, q[3] = {b[0], b[1], b[2]};
    if (!ProjectSegment(p, q)) return;
    DrawClippedLine(ScreenCoordinate(p[0]), ScreenCoordinate(p[1]), ScreenCoordinate(q[0]),
                    ScreenCoordinate(q[1]), colour);
}

void DrawWorldBox(const f32 min[3], const f32 max[3], u16 colour) {
    const f32 corners[8][3] = {
        {min[0], min[1], min[2]}, {max[0], min[1], min[2]}, {max[0], min[1], max[2]}, {min[0], min[1], max[2]},
        {min[0], max[1], min[2]}, {max[0], max[1], min[2]}, {max[0], max[1], max[2]}, {min[0], max[1], max[2]},
    };
    static const u8 kEdges[12][2] = {{0, 1}, {1, 2}, {2, 3}, {3, 0}, {4, 5}, {5, 6},
                                     {6, 7}, {7, 4}, {0, 4}, {1, 5}, {2, 6}, {3, 7}};
    for (const auto& edge : kEdges) DrawWorldLine(corners[edge[0]], corners[edge[1]], colour);
}

void DrawCircle(i32 cx, i32 cy, i32 r, u16 colour) {
    if (!CircleReachesScreen(cx, cy, r)) return;
    // The skeletons of the wire frame draw a circle per bone among the triangles: noting it
    // spares a flush of the bands per bone. A taller one would be walked whole by many bands.
    if (BandsRecording() && r <= FramebufferHeight && RecordBandCircle(cx, cy, r, colour)) return;
    FlushBands();  // over the triangles noted before it, like every 2D primitive
    DrawCircleRows(cx, cy, r, colour, 0, FramebufferHeight);
}

void DrawCircleRows(i32 cx, i32 cy, i32 r, u16 colour, i32 rowBegin, i32 rowEnd) {
    if (!CircleReachesScreen(cx, cy, r) || cy + r < rowBegin || cy - r >= rowEnd) return;
    WalkCircle(r, [&](i32 x, i32 y) {
        PlotInRows(cx + x, cy + y, colour, rowBegin, rowEnd);
        PlotInRows(cx - x, cy + y, colour, rowBegin, rowEnd);
        PlotInRows(cx + x, cy - y, colour, rowBegin, rowEnd);
        PlotInRows(cx - x, cy - y, colour, rowBegin, rowEnd);
        PlotInRows(cx + y, cy + x, colour, rowBegin, rowEnd);
        PlotInRows(cx - y, cy + x, colour, rowBegin, rowEnd);
        PlotInRows(cx + y, cy - x, colour, rowBegin, rowEnd);
        PlotInRows(cx - y, cy - x, colour, rowBegin, rowEnd);
    });
}

void DrawDisc(i32 cx, i32 cy, i32 r, u16 colour) {
    if (!CircleReachesScreen(cx, cy, r)) return;
    WalkCircle(r, [&](i32 x, i32 y) {
        DrawClippedLine(cx - x, cy - y, cx + x, cy - y, colour);
        DrawClippedLine(cx - x, cy + y, cx + x, cy + y, colour);
        DrawClippedLine(cx - y, cy - x, cx + y, cy - x, colour);
        DrawClippedLine(cx - y, cy + x, cx + y, cy + x, colour);
    });
}

void DrawColliderTriangles(const Model* model, i32 firstTriangle, i32 endTriangle, const Pose* pose,
                           u16 colour) {
    for (i32 t = firstTriangle; t < endTriangle; t++) {
        f32 p[3][3];
        for (i32 k = 0; k < 3; k++) PlaceByPose(&model->positions[3 * model->triangles[3 * t + k]], pose, p[k]);
        DrawWorldLine(p[0], p[1], colour);
        DrawWorldLine(p[1], p[2], colour);
        DrawWorldLine(p[2], p[0], colour);
    }
}

void DrawSkeleton(const Animation* skeleton, const BonePose* poses, const Pose* pose, f32 radiusFactor,
                  u16 colour) {
    if (!skeleton->parents) return;
    for (i32 b = 0; b < skeleton->boneCount; b++) {
        i32 parent = skeleton->parents[b];
        // The reader keeps parents below the bone count; negative marks a root.
        if (parent < 0 || parent >= skeleton->boneCount) continue;
        const f32 bone[3] = {poses[b].tx, poses[b].ty, poses[b].tz};
        const f32 up[3] = {poses[parent].tx, poses[parent].ty, poses[parent].tz};
        f32 p[3], q[3];
        PlaceByPose(bone, pose, p);
        PlaceByPose(up, pose, q);
        if (!ProjectSegment(p, q)) continue;
        if (!Finite(p[0]) || !Finite(p[1]) || !Finite(p[2]) || !Finite(q[0]) || !Finite(q[1])) continue;
        i32 x0 = ScreenCoordinate(p[0]), y0 = ScreenCoordinate(p[1]);
        DrawClippedLine(x0, y0, ScreenCoordinate(q[0]), ScreenCoordinate(q[1]), colour);
        DrawCircle(x0, y0, TruncateRadius(Camera.scale / p[2] * radiusFactor), colour);
    }
}

void DrawModelColliders(const Model* model, const Pose* pose) {
    for (i32 c = 0; c < model->colliderCount; c++) {
        const ModelCollider* collider = &model->colliders[c];
        DrawColliderTriangles(model, collider->firstTriangle, collider->endTriangle, pose, kColliderColour);
        f32 box[6] = {collider->boxMin[0], collider->boxMin[1], collider->boxMin[2],
                      collider->boxMax[0], collider->boxMax[1], collider->boxMax[2]};
        TransformBox(box, pose);
        DrawWorldBox(box, box + 3, kColliderBoxColour);
    }
}
