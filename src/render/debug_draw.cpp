// World lines and boxes, circles and discs, collider triangles and skeletons of the debug
// views.
#include "render/debug_draw.h"

#include "app/framebuffer.h"
#include "render/bands.h"
#include "render/camera.h"
#include "render/draw2d.h"
#include "render/render.h"
#include "render/scalar.h"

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

inline void PlotOnScreen(i32 x, i32 y, u16 colour) {
    if (x < 0 || y < 0 || x >= FramebufferWidth || y >= FramebufferHeight) return;
    size_t index = (size_t)y * (size_t)FramebufferWidth + (size_t)x;
    Framebuffer[index] = colour;
    DepthBuffer[index] = kLargestDepth;
}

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
    FlushBands();  // over the triangles noted before it, like every 2D primitive
    WalkCircle(r, [&](i32 x, i32 y) {
        PlotOnScreen(cx + x, cy + y, colour);
        PlotOnScreen(cx - x, cy + y, colour);
        PlotOnScreen(cx + x, cy - y, colour);
        PlotOnScreen(cx - x, cy - y, colour);
        PlotOnScreen(cx + y, cy + x, colour);
        PlotOnScreen(cx - y, cy + x, colour);
        PlotOnScreen(cx + y, cy - x, colour);
        PlotOnScreen(cx - y, cy - x, colour);
    });
}

void DrawDisc(i32 cx, i32 cy, i32 r, u16 colour) {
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
        i32 x0 = ScreenCoordinate(p[0]), y0 = ScreenCoordinate(p[1]);
        DrawClippedLine(x0, y0, ScreenCoordinate(q[0]), ScreenCoordinate(q[1]), colour);
        DrawCircle(x0, y0, (i32)(Camera.scale / p[2] * radiusFactor), colour);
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
