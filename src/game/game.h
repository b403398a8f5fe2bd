// Game start-up and the update tick: the two entry points the main loop calls. The game
// folder's face.
//
// Owns: loading everything at start-up, the tick with its function keys, time scaling and
// light styles, the player controller (and mouse look), collision queries, doors, the use
// target, pickups and the inventory, the message line's state, the state hash of demos.
// Includes: base, platform, core, content, audio, render (its face: start-up hands it the
// built-in textures) and dialogue. Never view or app.
// Entry points: GameStartup and GameTick (the main loop), CheckDataMain (--check-data),
// ApplyMouseLook (the frame),
// ShowMessage, GameStateHash; the state the view draws (Player, the switches, the
// inventory) is read through the headers below.
#pragma once

#include "base/types.h"
#include "game/inventory.h"
#include "game/messages.h"
#include "game/player.h"
#include "game/snapshot.h"
#include "game/state.h"

// Loads everything the game needs, in a fixed order. Returns 1, or 0 after logging the
// reason (LastErrorText holds every message, newest first).
i32 GameStartup(void);

// The data checker. Loads the data directory (null or empty: kDataDirectory) as a start
// does, but goes on past every failure: the fonts, the built-in textures, the 37 sounds,
// every item of defs.xml, every element of scene.xml (with the models, their textures, the
// animations and dialogues they name) and its BSP file; then what only playing would show
// (portals without a partner, dialogue jumps without a label). Each problem is one line,
// "<file>[ line N]: <reason>" or "<file>: <element>: <reason>", given to report; a reason
// met again is not told twice. Opens no window and no sound, leaves every table empty and
// the data directory as it found them. The number of problems.
typedef void (*CheckReportFn)(const char* line, void* context);
i32 CheckData(const char* directory, CheckReportFn report, void* context);

// The built-in sounds a start loads, in their order (the checker loads the same).
constexpr i32 kBuiltInSoundCount = 37;
void BuiltInSoundName(i32 index, char* name, i32 capacity);

// --check-data: CheckData on the default settings, each line on standard output followed,
// when there were problems, by "<n> problem(s) in <directory>". Prints nothing when clean.
// The exit code: 0 clean, 1 otherwise. (The loaders also write their own messages to
// standard error, as at a start.)
i32 CheckDataMain(const char* directory);

// One fixed-rate update of the simulation, TickLength seconds long.
void GameTick(void);

// The brightness of a light style (length letters, ten a second) at a time in seconds:
// from 0 ('a') to 25/26 ('z'), moving linearly from one letter to the next.
f32 LightStyleValue(const char* pattern, i32 length, f32 time);
