// Demos and input scripts: the folder's public face.
//
// What this folder owns: the program's command line (cmdline.cpp); recording what a game
// reads from outside (recorder.cpp) into a demo file (demofile.h) at a checked place
// (recordtarget.h) and playing it back exactly (player.cpp), paced by the real clock
// (--play) or as fast as it draws (--timedemo, timings in timedemo.cpp); input scripts on
// a virtual clock (--script, inputscript.h); the data directory's hash (datahash.cpp);
// and the main loop's hooks for all of it (recording.cpp, through loop_hooks.h). What the
// files share is in recording_internal.h, which nothing outside the folder includes.
//
// What it may include: base, platform, core, content, the game's state hash
// (game/snapshot.h) and the message line. Nothing of app/ above it: the main loop
// includes loop_hooks.h, never the other way round, and the program's entry hands the
// loop DemoLoopHooks().
//
// Entry points: DemoParseCommandLine (main, before anything else), then DemoLoopHooks
// for the main loop, which calls DemoPrepare, DemoExitCode and DemoFinish through them;
// DemoReset and DemoDataHash for tests and tools.
//
// What is recorded is what the simulation and the frame read from outside: the input
// state (KeyState, the wheel, the mouse deltas and the pointer) as each tick and frame
// begins, and the schedule (WallClock of every pass that ran a tick or a frame, which
// ticks and which frame it ran, RenderAlpha). Playback puts those values in place and lets
// the same main loop run the same schedule; the ticks and frames it runs must be the ones
// recorded, and with --verify their state and pixels must hash alike.
#pragma once

#include "app/recording/loop_hooks.h"
#include "base/types.h"

// Exit codes of command-line runs.
constexpr i32 kExitUsage = 2;         // the command line is not understood
constexpr i32 kExitRefused = 3;       // the demo or script cannot be played here
constexpr i32 kExitDiffers = 4;       // playback left the recorded game
constexpr i32 kExitNotWritten = 5;    // the recording could not be written whole
constexpr i32 kExitStopped = 6;       // playback was stopped before its end (Escape, SIGTERM)

struct DemoOptions {
    const char* recordPath;  // --record FILE (else RECORD_DEMO from settings.ini)
    const char* playPath;    // --play FILE or --timedemo FILE
    i32 timedemo;            // play on the virtual clock, then print the timings
    i32 verify;              // compare every tick's state and frame's pixels
    i32 headless;            // no display
    const char* scriptPath;  // --script FILE: input from a script on the virtual clock
    i32 help;                // --help or -h: the option list was printed; the process ends
    i32 checkData;           // --check-data [DIR]: report the data's problems, no game
    const char* checkDataPath;  // its DIR, or null for gloamwick_data
};

extern DemoOptions DemoCommandLine;

// Reads the command line into DemoCommandLine. 1, or 0 after printing what is wrong (the
// process then ends with kExitUsage) or, with help set, after printing the option list to
// standard output (the process then ends with 0). Asks the platform for headless running.
i32 DemoParseCommandLine(i32 argc, char** argv);

// After the settings are read, before the window: opens the demo to play (refusing one of
// other settings or data), the script, and the recording. 1, or 0 after printing why (the
// process then ends with DemoExitCode()).
i32 DemoPrepare(void);

// The main loop's hooks, each doing nothing while no demo or script is in use: the
// recorder or player around the loop's tick and frame, due script input and the end of a
// finished playback as a pass begins, the player's keyboard and mouse kept from the game
// (Escape stops it), the recorded or virtual clock, the mouse never captured while
// playing, no waiting on a virtual clock (timedemo, script); DemoPrepare, DemoExitCode and
// DemoFinish before and after the loop.
const LoopHooks* DemoLoopHooks(void);

// After the loop: closes the recording, reports the playback (the timedemo line). The
// process exit code: 0, or one of the codes above.
i32 DemoFinish(void);

// The exit code after DemoPrepare failed.
i32 DemoExitCode(void);

// Back to no demo at all (tests).
void DemoReset(void);

// The hash of the data directory: every file's path and contents, in path order.
// 1 with the hash and the number of files, 0 when the directory cannot be listed.
i32 DemoDataHash(const char* directory, u64* hash, u32* files);
