// Demos: recording what a game reads from outside and playing it back exactly, paced by
// the real clock (--play) or as fast as it draws (--timedemo); input scripts on a virtual
// clock (--script); the main loop's few hooks for all of it.
//
// What is recorded is what the simulation and the frame read from outside: the input
// state (KeyState, the wheel, the mouse deltas and the pointer) as each tick and frame
// begins, and the schedule (WallClock of every pass that ran a tick or a frame, which
// ticks and which frame it ran, RenderAlpha). Playback puts those values in place and lets
// the same main loop run the same schedule; the ticks and frames it runs must be the ones
// recorded, and with --verify their state and pixels must hash alike.
#pragma once

#include "app/mainloop.h"
#include "platform/platform.h"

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
};

extern DemoOptions DemoCommandLine;

// Reads the command line into DemoCommandLine. 1, or 0 after printing what is wrong
// (the process then ends with kExitUsage). Asks the platform for headless running.
i32 DemoParseCommandLine(i32 argc, char** argv);

// After the settings are read, before the window: opens the demo to play (refusing one of
// other settings or data), the script, and the recording. 1, or 0 after printing why (the
// process then ends with DemoExitCode()).
i32 DemoPrepare(void);

// The main loop's hooks. Each does nothing while no demo or script is in use.
// Puts the recorder or player around the loop's tick and frame.
void DemoAttach(MainLoop* loop);
// First thing in a pass: sends due script input, ends a finished playback.
void DemoPassBegins(const MainLoop* loop);
// 1 when playback keeps a message from the game (the keyboard and mouse; Escape stops it).
i32 DemoSwallowsMessage(const PlatformMessage* message);
// The WallClock of this pass: the measured one, or the recorded or virtual one.
f64 DemoPassClock(f64 measured);
// 1 while playing back: the mouse is then never captured.
i32 DemoHoldsInput(void);
// 1 when the passes follow a virtual clock (timedemo, script): the loop never waits then.
i32 DemoOnVirtualClock(void);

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
