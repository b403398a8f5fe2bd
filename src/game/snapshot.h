// A fingerprint of the simulation's state after a tick, so a replayed game can be checked
// against its recording tick by tick.
#pragma once

#include "base/types.h"

// Hash of everything a tick moves: time, field of view, mouse capture, switches, every
// entity's place and health, the doors, the player's motion and inventory, the
// conversation and the variable store. Equal states give equal values; fields are taken
// one by one, so padding never counts.
u64 GameStateHash(void);
