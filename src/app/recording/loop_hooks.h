// The one way the main loop reaches what drives it from outside: hooks and the values they read.
//
// The loop knows nothing of demos or scripts: the program's entry hands it a LoopHooks,
// or none (null) for a loop on the measured clock with its own input, as tests run it.
// Given hooks have every field set.
#pragma once

#include "base/types.h"

struct PlatformMessage;

// The loop's schedule as a pass begins.
struct LoopSchedule {
    i32 started;        // game start-up has succeeded
    f64 nextTickTime;   // WallClock seconds
    f64 nextFrameTime;
};

// The loop's tick or its frame.
typedef void (*LoopStep)(void);

struct LoopHooks {
    // After the settings are read, before the window: 1 to go on, or 0 and the process
    // ends with exitCode().
    i32 (*prepare)(void);
    i32 (*exitCode)(void);
    // Once, before the first pass: may put its own tick and frame around the loop's.
    void (*wrapSteps)(LoopStep* tick, LoopStep* render);
    // First thing in every pass.
    void (*passBegins)(const LoopSchedule* schedule);
    // 1 when a message is kept from the game.
    i32 (*swallowsMessage)(const PlatformMessage* message);
    // The WallClock of this pass, from the measured one.
    f64 (*passClock)(f64 measured);
    // 1 when the mouse must never be captured.
    i32 (*holdsInput)(void);
    // 1 when every due frame must be drawn, also while the window is minimised (a demo
    // being recorded or played: playback checks the frames against the recording).
    i32 (*drawsEveryFrame)(void);
    // 1 when the passes follow a virtual clock: the loop then never waits between them.
    i32 (*onVirtualClock)(void);
    // After the loop and the render threads have stopped: the process exit code.
    i32 (*finish)(void);
};
