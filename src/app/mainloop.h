// The start-up sequence and the main loop: messages, fixed-rate ticks, frames at their
// own rate, and the rates in the title once a second.
#pragma once

#include "app/recording/loop_hooks.h"
#include "base/types.h"

// State of one run of the main loop. MainLoopInit fills it; the three entry points are
// GameStartup, GameTick and RenderFrame unless a caller (a test) puts its own in, and
// there are no hooks until MainLoopAttach.
struct MainLoop {
    i32 (*startup)(void);
    void (*tick)(void);
    void (*render)(void);

    i32 ups;              // ticks per second in use (settings; default when below 1)
    i32 fps;              // frames per second in use (likewise)
    f64 tickInterval;     // seconds
    f64 frameInterval;    // seconds
    f64 nextTickTime;     // WallClock seconds
    f64 nextFrameTime;
    f64 nextTitleTime;
    i32 started;          // game start-up has succeeded
    i32 frameCount;       // since the last title update
    i32 tickCount;
    u64 frequency;        // counter ticks per second, taken when start-up succeeds
    u64 origin;           // counter value at the end of start-up
    i32 startupFailed;    // game start-up failed (the box was shown, the quit posted)
    i32 minimized;        // this pass found the window minimised and draws nothing
    const LoopHooks* hooks;  // what drives the loop from outside (demos), or null
};

// Prepares a loop from the settings in force.
void MainLoopInit(MainLoop* loop);

// Hands the loop its hooks (null: none) and lets them wrap the tick and frame in place.
void MainLoopAttach(MainLoop* loop, const LoopHooks* hooks);

// One pass: pump messages, start the game on the first pass, run the due ticks, at most
// one frame, and the title. Returns 0 when the quit message arrived, else 1. While the
// window is minimised no frame is drawn (unless the hooks must draw every frame): the
// frames fall due on the same schedule as ever, and the first pass after the restore
// draws as after any missed frames.
i32 MainLoopPass(MainLoop* loop);

// The counter value at which the next pass has something to do: the nearest of the next
// tick, the next frame (not while minimised) and the next title (0 before start-up, when
// there is no schedule).
// A pass at that value or later finds it due; a pass before it would find nothing.
u64 MainLoopNextDue(const MainLoop* loop);

// Between passes: waits for the next due time, or less when a message (input, the
// repaint of a frame just drawn, the quit message) is waiting or arrives. Passes
// therefore run at the same counter times as if the loop never waited, give or take the
// platform's wake-up delay, and the process sleeps instead of spinning in between.
void MainLoopWait(const MainLoop* loop);

// One step of the loop: a pass, then (unless the hooks keep a virtual clock) the wait.
// Returns 0 when the quit message arrived, else 1.
i32 MainLoopStep(MainLoop* loop);

// Runs passes with the given hooks (or none), waiting between them unless the hooks keep
// a virtual clock, until the quit message arrives. 1 when game start-up failed, else 0.
i32 RunMainLoop(const LoopHooks* hooks);

// The exit code after a failed start (the box shown; a script or launcher can tell).
constexpr i32 kExitStartFailed = 1;

// The whole program: crash handler, platform, settings, the hooks' preparation, window,
// then the loop, and the hooks' finish. Returns the process exit code: 0 after the loop
// ends, kExitStartFailed after a start-up failure (shown in an "Initialization error"
// box), or the hooks' code (a demo's, app/recording/recording.h) for command-line runs.
// Null hooks: a plain game.
i32 GameMain(const LoopHooks* hooks);
