// The HUD over the finished 3D picture: the key in hand, the inventory bar with its ring of
// item models, the crosshair with its prompt, the message line and the fading health readout.
#pragma once

#include "base/types.h"

// Where the bar's box was last drawn (pixels; size 100). The key taken in hand flies from
// here to its place in view.
struct BarBox {
    f32 size;
    f32 left;
    f32 top;
};
extern BarBox InventoryBarBox;

// The frame calls these in this order. They read the frame's camera constants, so they run
// after the frame has set them up.
void DrawInventory(void);
void DrawPrompt(void);
// The message line of game/messages.h at (24, 24) in the dialogue font, fading out over its
// last 0.2 seconds.
void DrawMessage(void);
void DrawHealth(void);

// The ring's slots for an inventory of count kinds whose bar stands at the displayed
// selection: how many models, and for each its slot and its angle around the ring
// (radians, 0 in front), in the order they are drawn. Up to three kinds each have a fixed
// place; with more, the slot in front, its neighbours to either side and the one behind turn
// through every item. Returns the number written (at most 4).
i32 RingPlaces(i32 count, f32 displayed, i32 slots[4], f32 angles[4]);
