// The order the listed models and their triangles are drawn in: near to far, with the
// picture of list order.
#pragma once

#include "base/types.h"

// Draws every DrawItem that IsOccluded lets through with DrawModel, like a walk of the
// DrawList in order, but the camera's area first and its models by ModelDistance (the nearest
// point of the box, the farthest corner for a box around the eye), the other areas' models by
// their farthest corner (so a room's shell comes after the furniture in it); then the
// banded pass draws the noted triangles themselves nearest first. So near surfaces fill the
// depth buffer before far ones are shaded. The picture is that of list order: every opaque
// pixel carries the tag of the triangle that drew it, its place by (list index of its model,
// order within the model), and a triangle drawn later wins an exactly equal depth only when
// its tag is lower (the rasterizer's ordered depth test), which is the winner list order
// gives: the nearest surface, the first one listed among equally near ones. The translucent
// triangles are put back in list order before they are sorted. With the wire frame or the
// collider view on (lines among the models, not ordered by depth) the list is walked in order.
void DrawListedModels(void);
