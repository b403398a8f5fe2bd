// Areas, portals and the per-frame list of objects to draw.
#pragma once

#include "base/pose.h"
#include "base/types.h"
#include "content/records.h"
#include "content/world.h"

// One object to draw this frame.
struct DrawItem {
    i32 area;         // the area it was listed through, -1 for an unassigned object
    i32 entity;
    f32 worldBox[6];  // the model box carried by the pose: min x, y, z, max x, y, z
    Pose pose;        // interpolated by RenderAlpha
};

// Rebuilt from empty every frame; grows to the entity count when it must grow.
struct DrawItemList {
    i32 count;
    i32 capacity;
    DrawItem* items;
};

extern DrawItemList DrawList;
// The camera's area this frame (0 outside every nested area).
extern i32 CameraArea;
// What PointInBsp returned for the last area tested (shown by the debug text).
extern i32 BspWalkResult;

// Marks the areas seen from the camera through open portals, with their rectangles.
// Does nothing while the frame description's visibilityUpdate is 0.
void FindVisibleAreas(void);
// Lists the static objects of the visible areas and every unassigned object that may be
// in view.
void BuildDrawList(void);
// The per-object step of BuildDrawList.
void ListObject(i32 entity, i32 area);

// Nodes visited (1..99) when the point is inside, 0 when outside or after 99 nodes.
i32 PointInBsp(const BspTree* tree, i32 root, const f32 point[3]);
// A door portal is closed while its door is less than one degree from its closed yaw.
i32 DoorIsClosed(const Portal* portal);
// 1 with rect (x0, y0, x1, y1; x1, y1 exclusive, clamped to the screen) when part of the
// portal projects onto the screen, else 0.
i32 ProjectPortal(const Portal* portal, i32 rect[4]);
// 1 when every corner of the world box lies outside one of the view planes.
i32 BoxOutsideFrustum(const f32 planes[5][3], const f32 box[6], const Pose* camera);
