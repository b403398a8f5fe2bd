// scene.xml: the BSP tree, the nested rooms and everything placed in them; portal links.
#pragma once

#include "base/types.h"
#include "content/world.h"
#include "content/xml.h"

// Reads the file (path as given, e.g. "gloamwick_data/scene.xml"), its BSP tree into Bsp
// and every room. 1, or 0 (the caller reports "Failed to load scene.xml").
i32 LoadScene(const char* path);
i32 ReadRoom(const XmlElement* element, i32 area);

// Told of each element the scene has read: the scene element itself (its BSP file), each
// room (its attributes), each static, object, portal, light, actor, door and pickup; ok
// 0 when the element was refused. What the loaders logged about it is in LastErrorText.
typedef void (*SceneElementFn)(const XmlElement* element, i32 ok, void* context);

// LoadScene for the data checker: elementRead is told of every element, and where a start
// stops at a refused element the reading goes on with the next (a room whose attributes
// fail still has its contents read; without a BSP tree no room's root node is judged).
// 0 only when the file cannot be read as XML, has no <scene> or storage runs out.
i32 CheckScene(const char* path, SceneElementFn elementRead, void* context);
i32 ReadEntityAttributes(const XmlElement* element, i32 entity);
i32 ReadLightAttributes(const XmlElement* element, Light* light);

// The mean of the four corners.
void PortalCentre(const Portal* portal, f32 centre[3]);

// Gives every portal the area of its other face. 1, or 0 when a portal has none (its
// target area is then -1).
i32 LinkPortals(void);

// Gives each portal whose centre lies in a door's world box that door. 1.
i32 LinkDoorsToPortals(void);
