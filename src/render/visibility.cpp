// The camera's area, the portal traversal that marks the visible areas with the screen
// rectangles they are seen through, and the per-frame list of objects to draw.
#include "render/visibility.h"

#include <cmath>
#include <cstdlib>

#include "base/scalar.h"
#include "content/resources.h"
#include "core/clock.h"
#include "core/framebuffer.h"
#include "render/camera.h"
#include "render/render.h"

// Works in two stages each frame. First the camera's area is found by box and BSP test, and a walk
// through open portals gives each area it reaches a visible flag and a screen rectangle, narrowed
// at every portal passed. Then the draw list is filled from the areas so flagged plus the
// unassigned objects, each culled against the camera's view planes. The area records carry the
// result from one stage to the other, so FindVisibleAreas must run before BuildDrawList.
DrawItemList DrawList;
i32 CameraArea;
i32 BspWalkResult;

namespace {

constexpr f32 kLargest = 3.4028235e38f;
constexpr i32 kBspStepLimit = 100;

// Camera space by an explicit camera pose.
inline void ToPoseSpace(const f32 p[3], const Pose* camera, f32 out[3]) {
    f32 dx = p[0] - camera->position[0];
    f32 dy = p[1] - camera->position[1];
    f32 dz = p[2] - camera->position[2];
    out[0] = dx * camera->cosYaw - dz * camera->sinYaw;
    // Depth after the yaw turn alone; the pitch turn below then mixes it with height, so the yaw
    // has to come first.
    f32 t = dz * camera->cosYaw + dx * camera->sinYaw;
    out[1] = dy * camera->cosPitch - t * camera->sinPitch;
    out[2] = t * camera->cosPitch + dy * camera->sinPitch;
}

// Area 0 is the fallback and is never tested. The cheap box test spares most BSP walks, and the
// first match in index order wins where areas overlap.
void FindCameraArea(void) {
    CameraArea = 0;
    const f32* p = Camera.position;
    for (i32 i = 1; i < Areas.count; i++) {
        const Area* area = &Areas.records[i];
        i32 inside = 1;
        for (i32 k = 0; k < 3; k++)
            if (!(area->boxMin[k] <= p[k] && p[k] <= area->boxMax[k])) inside = 0;
        if (!inside) continue;
        BspWalkResult = PointInBsp(&Bsp, area->bspRoot, p);
        if (BspWalkResult > 0) {
            CameraArea = i;
            return;
        }
    }
}

inline void Widen(f32 bound[4], f32 x, f32 y) {
    if (x < bound[0]) bound[0] = x;
    if (y < bound[1]) bound[1] = y;
    if (x > bound[2]) bound[2] = x;
    if (y > bound[3]) bound[3] = y;
}

inline f32 PortalScreenX(f32 x, f32 depth) { return (x * Camera.focal / depth + 0.5f) * Camera.scale + Camera.xOffset; }
inline f32 PortalScreenY(f32 y, f32 depth) { return (y * Camera.focal / depth + 0.5f) * Camera.scale + Camera.yOffset; }


}  // namespace

// A child index of 0 means no child: running out in front of a plane is inside, running out behind
// it is outside. For example, a point behind the root and then in front of a child with no front
// child returns 2. A point exactly on a plane counts as in front, and the step limit ends a walk
// through nodes that form a cycle.
i32 PointInBsp(const BspTree* tree, i32 root, const f32 point[3]) {
    i32 node = root;
    for (i32 steps = 1; steps < kBspStepLimit; steps++) {
        if (node < 0 || node >= tree->nodeCount) return 0;
        const BspNode* n = &tree->nodes[node];
        f32 s = n->normal[0] * point[0] + n->normal[1] * point[1] + n->normal[2] * point[2] - n->offset;
        if (s >= 0.0f) {
            if (n->frontChild == 0) return steps;
            node = n->frontChild;
        } else {
            if (n->backChild == 0) return 0;
            node = n->backChild;
        }
    }
    return 0;
}

// An invalid door or entity index reads as open, so a broken link doesn't hide what lies behind
// the portal.
i32 DoorIsClosed(const Portal* portal) {
    if (portal->door < 0 || portal->door >= Doors.count) return 0;
    const Door* door = &Doors.records[portal->door];
    if (door->entity < 0 || door->entity >= Entities.count) return 0;
    return fabsf(Entities.records[door->entity].yaw - door->closedYaw) < 0.017453292f ? 1 : 0;
}

// Clips the four edges at the camera plane and bounds what remains in front. The rectangle is
// written only when the result is 1.
i32 ProjectPortal(const Portal* portal, i32 rect[4]) {
    f32 c[4][3];
    for (i32 k = 0; k < 4; k++) ToPoseSpace(portal->corners[k], &Camera.pose, c[k]);
    f32 bound[4] = {kLargest, kLargest, -kLargest, -kLargest};
    for (i32 k = 0; k < 4; k++) {
        const f32* a = c[k];
        const f32* b = c[(k + 1) & 3];
        if (a[2] <= 0.0f && b[2] <= 0.0f) {
            // An edge lying in the camera plane has no finite projection, so the whole screen
            // stands in for the portal.
            if (a[2] == 0.0f && b[2] == 0.0f) {
                rect[0] = 0, rect[1] = 0, rect[2] = FramebufferWidth, rect[3] = FramebufferHeight;
                return 1;
            }
            continue;
        }
        f32 sx, sy, sz, ex, ey, ez;
        if (a[2] > 0.0f) {
            sx = a[0], sy = a[1], sz = a[2];
        } else {
            // The cut is made at depth 0: with depths -1 and 3, f is 1 / 4, a quarter of the way
            // to b. The projection divides by depth, so kNearDepth replaces the zero.
            f32 f = -a[2] / (b[2] - a[2]);
            sx = a[0] + (b[0] - a[0]) * f, sy = a[1] + (b[1] - a[1]) * f, sz = kNearDepth;
        }
        if (b[2] > 0.0f) {
            ex = b[0], ey = b[1], ez = b[2];
        } else {
            f32 f = -b[2] / (a[2] - b[2]);
            ex = b[0] + (a[0] - b[0]) * f, ey = b[1] + (a[1] - b[1]) * f, ez = kNearDepth;
        }
        Widen(bound, PortalScreenX(sx, sz), PortalScreenY(sy, sz));
        Widen(bound, PortalScreenX(ex, ez), PortalScreenY(ey, ez));
    }
    // An untouched bound means that no edge reached in front of the camera; a portal seen edge-on
    // has no width or height.
    if (bound[0] == kLargest || bound[0] >= bound[2] || bound[1] >= bound[3]) return 0;
    const f32 width = (f32)FramebufferWidth, height = (f32)FramebufferHeight;
    // Clamped in floating point on both sides so that far off-screen points convert safely.
    rect[0] = (i32)ClampF(floorf(bound[0]), 0.0f, width);
    rect[1] = (i32)ClampF(floorf(bound[1]), 0.0f, height);
    rect[2] = (i32)ClampF(ceilf(bound[2]), 0.0f, width);
    rect[3] = (i32)ClampF(ceilf(bound[3]), 0.0f, height);
    return 1;
}

void FindVisibleAreas(void) {
    // Returning before the reset keeps the earlier flags, rectangles and CameraArea, while the
    // draw list still culls against the current camera.
    if (!CurrentFrame.visibilityUpdate) return;
    for (i32 i = 0; i < Areas.count; i++) Areas.records[i].visible = 0;
    FindCameraArea();
    if (CameraArea < 0 || CameraArea >= Areas.count) return;
    Area* root = &Areas.records[CameraArea];
    root->screenRect[0] = 0, root->screenRect[1] = 0;
    root->screenRect[2] = FramebufferWidth, root->screenRect[3] = FramebufferHeight;
    root->visible = 1;
    // One slot per area is enough, because an area is flagged visible when pushed and is never
    // pushed again. That also ends the walk when portals form loops.
    i32* stack = (i32*)malloc(sizeof(i32) * (size_t)Areas.count);
    if (!stack) return;
    i32 top = 0;
    stack[top++] = CameraArea;
    while (top > 0) {
        const Area* area = &Areas.records[stack[--top]];
        for (i32 i = 0; i < area->portalCount; i++) {
            i32 index = area->firstPortal + i;
            if (index < 0 || index >= Portals.count) break;
            Portal* portal = &Portals.records[index];
            // Portals without a door keep their stored closed flag.
            if (portal->door >= 0) portal->closed = DoorIsClosed(portal);
            i32 r[4];
            if (portal->closed || !PortalFacesCamera(portal) || !ProjectPortal(portal, r)) continue;
            if (area->screenRect[0] > r[0]) r[0] = area->screenRect[0];
            if (area->screenRect[1] > r[1]) r[1] = area->screenRect[1];
            if (area->screenRect[2] < r[2]) r[2] = area->screenRect[2];
            if (area->screenRect[3] < r[3]) r[3] = area->screenRect[3];
            // A portal wholly off screen also ends here, since clamping leaves its rectangle
            // empty.
            if (!(r[2] > r[0] && r[3] > r[1])) continue;
            i32 t = portal->targetArea;
            if (t < 0 || t >= Areas.count) continue;
            Area* target = &Areas.records[t];
            // Reached through a second portal, the area takes the union: 10..50 and 40..90 become
            // 10..90.
            if (target->visible) {
                if (r[0] < target->screenRect[0]) target->screenRect[0] = r[0];
                if (r[1] < target->screenRect[1]) target->screenRect[1] = r[1];
                if (r[2] > target->screenRect[2]) target->screenRect[2] = r[2];
                if (r[3] > target->screenRect[3]) target->screenRect[3] = r[3];
            } else {
                target->visible = 1;
                for (i32 k = 0; k < 4; k++) target->screenRect[k] = r[k];
                stack[top++] = t;
            }
        }
    }
    free(stack);
}

// The planes pass through the camera, so a dot product without an offset gives the side. A box
// outside the frustum but not wholly behind any single plane is kept, which costs a draw but loses
// no object.
i32 BoxOutsideFrustum(const f32 planes[5][3], const f32 box[6], const Pose* camera) {
    f32 corners[8][3];
    for (i32 k = 0; k < 8; k++) {
        // The bits of k choose the maximum of x, y and z: k = 5 takes maximum x, minimum y,
        // maximum z.
        f32 p[3] = {box[(k & 1) ? 3 : 0], box[(k & 2) ? 4 : 1], box[(k & 4) ? 5 : 2]};
        ToPoseSpace(p, camera, corners[k]);
    }
    for (i32 i = 0; i < 5; i++) {
        i32 outside = 0;
        for (i32 k = 0; k < 8; k++)
            if (corners[k][0] * planes[i][0] + corners[k][1] * planes[i][1] + corners[k][2] * planes[i][2] < 0.0f)
                outside++;
        if (outside == 8) return 1;
    }
    return 0;
}

void ListObject(i32 entity, i32 area) {
    if (entity < 0 || entity >= Entities.count) return;
    const Entity* e = &Entities.records[entity];
    if (e->removed || e->model <= 0 || e->model >= Models.count) return;
    if (DrawList.count >= DrawList.capacity) return;
    const f32 r = RenderAlpha;
    Pose pose;
    for (i32 k = 0; k < 3; k++)
        pose.position[k] = e->previousPosition[k] + (e->position[k] - e->previousPosition[k]) * r;
    f32 yaw = e->previousYaw + (e->yaw - e->previousYaw) * r;
    f32 pitch = e->previousPitch + (e->pitch - e->previousPitch) * r;
    pose.sinYaw = sinf(yaw), pose.cosYaw = cosf(yaw);
    pose.sinPitch = sinf(pitch), pose.cosPitch = cosf(pitch);
    const Model* model = &Models.records[e->model];
    f32 box[6] = {model->boxMin[0], model->boxMin[1], model->boxMin[2],
                  model->boxMax[0], model->boxMax[1], model->boxMax[2]};
    TransformBox(box, &pose);
    if (BoxOutsideFrustum(Camera.viewPlanes, box, &Camera.pose)) return;
    // The slot is claimed after every rejection, so the list has no gaps.
    DrawItem* item = &DrawList.items[DrawList.count++];
    item->area = area;
    item->entity = entity;
    for (i32 k = 0; k < 6; k++) item->worldBox[k] = box[k];
    item->pose = pose;
}

void BuildDrawList(void) {
    const i32 entities = Entities.count;
    if (DrawList.capacity <= entities) {
        // Asking for at least one item avoids a zero-size realloc, whose null result would look
        // like failure. On a real failure the old block and the previous list stay as they were.
        DrawItem* grown = (DrawItem*)realloc(DrawList.items, sizeof(DrawItem) * (size_t)(entities > 0 ? entities : 1));
        if (!grown) return;
        DrawList.items = grown;
        DrawList.capacity = entities;
    }
    DrawList.count = 0;
    for (i32 a = 0; a < Areas.count; a++) {
        const Area* area = &Areas.records[a];
        if (!area->visible || area->objectCount <= 0) continue;
        for (i32 i = 0; i < area->objectCount; i++) ListObject(area->firstObject + i, a);
    }
    for (i32 i = 0; i < UnassignedObjects.count; i++) ListObject(UnassignedObjects.records[i], -1);
}
