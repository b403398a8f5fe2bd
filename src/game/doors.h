// Doors: the use key on a door, opening away from the player, keys on locks, and the swing
// that every tick advances.
#pragma once

#include "base/types.h"

// A swing lasts 0.25 seconds and opens 80 degrees to either side of the closed yaw.
constexpr f32 kDoorSwingAngle = 80.0f * 0.017453292f;

// The use key on door d (an index into Doors): a locked door answers with its sound and
// "This door is locked." and returns 0; otherwise it opens or closes and returns 1.
i32 UseDoor(i32 door);

// Starts an opening swing away from the player; an open door is left as it is. Always 1.
i32 OpenDoor(i32 door);

// A key item on door d: 1 when it unlocked and opened the door, 0 otherwise (an unlocked
// door is left alone; a wrong key or a non-key only sounds the lock).
i32 UseKeyOnDoor(i32 door, ResourceHandle item);

// Eases every swinging door toward its target yaw (smoothstep over 0.25 s of GameTime).
// Runs after the tick has copied the entities' previous poses.
void UpdateDoors(void);
