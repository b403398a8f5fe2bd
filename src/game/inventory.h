// The player's hands: the use target under the crosshair and the E action, pickups, the
// inventory with its bar, and the key held in hand. The records live in the player record
// (Player.useTarget, Player.inventory..., Player.heldSlot).
#pragma once

#include "base/types.h"

// The use ray's reach from the eye, in world units.
constexpr f32 kUseDistance = 3.5f;
// The bar hides this long after the last scroll or pickup (seconds of GameTime).
constexpr f32 kInventoryBarTime = 3.0f;
// Scrolling acts at most once per this many seconds of GameTime.
constexpr f32 kScrollInterval = 0.05f;

// Per tick while alive and not talking: finds the interactive entity under the crosshair
// (none while the mantle path runs) and performs E on it: talk, open or close, take.
void UpdateUseTarget(void);

// Per tick after UpdateUseTarget: scrolling, the bar's hiding and gliding, taking a key in
// hand, putting it away and applying it to the targeted door.
void UpdateInventory(void);

// Adds the pickup entity's item to the inventory (a new slot, or one more of a kind held)
// and removes it from the world; a thirteenth kind is refused with "Inventory is full.".
// Anything that is not a pickup is ignored.
void TakePickup(i32 entity);

// The slot the target selection stands on (rounded half away from zero, wrapped into the
// used slots); -1 with an empty inventory.
i32 SelectedSlot(void);

// Both selections jump to slot: 1 for 0 <= slot <= count, else 0 (nothing changes).
i32 SetSelection(i32 slot);

// Shows the bar and restarts its 3 seconds.
void ShowInventoryBar(void);

// The item definition held in hand, or 0 with nothing in hand.
i32 HeldItem(void);
