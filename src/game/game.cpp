// Game start-up and the update tick.
#include "game/game.h"

i32 GameStartup(void) { return 1; }

void GameTick(void) {}
