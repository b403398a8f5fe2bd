// What the recordings' files share: the demo state and the helpers more than one job calls.
// Only src/app/recording/ includes it.
#pragma once

#include "app/recording/demofile.h"
#include "app/recording/inputscript.h"
#include "base/types.h"

namespace recording {

struct DemoState {
    void (*tick)(void);   // the loop's own tick and frame, called from inside ours
    void (*render)(void);

    // Recording.
    i32 recording;
    i32 recordFailed;     // the recording was given up: nothing replaced its target
    const char* recordPath;
    DemoWriter writer;
    DemoInput passBase;   // the input as the last recorded tick or frame left it
    i32 baseTaken;
    i32 eventsThisPass;

    // Playback.
    i32 playing;
    const char* playPath;
    u8* bytes;
    DemoReader reader;
    i32 passPending;      // the next pass is known and not yet run
    f64 pendingClock;
    f64 lastClock;        // WallClock of the last pass run (-1 before the first)
    i32 halted;           // nothing more of the game runs
    i32 finished;         // every recorded pass ran
    i32 stopped;          // Escape or the window's close ended it early
    i32 exitCode;
    char message[512];
    u32 passes;
    u32 ticks;
    u32 frames;
    u64 lastFrameHash;

    // Timedemo: the counter at the start and at the last frame, and every frame's time.
    u64 startCounter;
    u64 lastCounter;
    f64* frameSeconds;
    i32 frameCount;
    i32 frameCapacity;

    // Input script.
    i32 scripted;
    InputScript script;
    f64 virtualNow;
    i32 quitPosted;

    i32 exitAfterPrepare;
};

extern DemoState S;

// --- recording.cpp ---------------------------------------------------------------------

// One line to standard output (1) or standard error (0).
void Print(i32 toStdout, const char* format, ...) __attribute__((format(printf, 2, 3)));
// The input state as a tick or frame would read it now.
void CaptureInput(DemoInput* input);
// The settings in force that a demo depends on.
DemoSettings CurrentDemoSettings(void);
// The Framebuffer's pixels hashed (0 without one).
u64 FrameHash(void);
// DemoPrepare fails with this exit code.
i32 Refuse(i32 code);

// --- player.cpp ------------------------------------------------------------------------

// Reads and checks the demo to play against the settings and the data. 1, or Refuse.
i32 PreparePlayback(const char* path);
// The loop's tick and frame while playing: the recorded input put in place, then checked.
void PlayTick(void);
void PlayFrame(void);
// Ends playback with kExitDiffers: the game's schedule is not the recorded one.
void ScheduleDiffers(const char* what);

// --- recorder.cpp ----------------------------------------------------------------------

// Opens the recording (from the command line a failure ends the run: Refuse; from
// settings.ini the game goes on unrecorded: 1).
i32 PrepareRecording(const char* path, i32 fromCommandLine);
// The loop's tick and frame while recording: the input they read, then they run.
void RecordTick(void);
void RecordFrame(void);

// --- timedemo.cpp ----------------------------------------------------------------------

// After a played frame: its time since the one before.
void TimedemoFrameDrawn(void);
// The timedemo line on standard output.
void PrintTimedemo(void);

}  // namespace recording
