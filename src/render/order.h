// The order the listed models are drawn in: near to far, with the picture of list order.
#pragma once

#include "platform/types.h"

// Draws every DrawItem that IsOccluded lets through with DrawModel, like a walk of the
// DrawList in order, but the camera's area first, each area's models by the distance of their
// farthest box corner (so a room's shell comes after the furniture in it), so that near
// surfaces fill the depth buffer before far ones are shaded. The picture is that of list
// order: every opaque pixel carries the list index of the model that drew it, and a model
// drawn later wins an exactly equal depth only when it comes earlier in the list (the
// rasterizer's ordered depth test), which is the winner list order gives: the nearest
// surface, the first one listed among equally near ones. The translucent triangles are put
// back in list order before they are sorted. With the wire frame or the collider view on
// (lines among the models, not ordered by depth) the list is walked in order.
void DrawListedModels(void);
