// Test controls of the headless backend: the scripted message queue, the manual counter,
// and the records of what the program asked of the window, the mouse and the error box.
#pragma once

#include "platform/common/message_queue.h"
#include "platform/platform.h"

// Everything the headless backend knows. Tests read it freely and may set the fields
// marked "test sets"; HeadlessReset() returns it to the state of a fresh process.
struct HeadlessRecord {
    // Test sets: the next PlatformInit or PlatformCreateWindow fails.
    i32 failInit;
    i32 failCreateWindow;

    // Test sets: the counter PlatformCounter returns and its frequency (default 1000000).
    u64 counter;
    u64 frequency;

    // Window.
    PlatformWindowProc proc;
    i32 windowExists;
    i32 windowShown;
    i32 windowsCreated;
    i32 clientWidth;
    i32 clientHeight;
    char title[256];
    i32 titleChanges;
    // Test sets: the window is minimised (PlatformWindowIsMinimized).
    i32 minimized;
    i32 fullscreen;  // PlatformSetFullscreen's last value

    // Message queue: input pushed by the test, then WM_QUIT, then WM_PAINT.
    MessageQueue messages;
    i32 invalidations;
    // Waits asked for (PlatformWaitMessage): how many, the last counter value asked
    // for, and how many found a message waiting and so would have returned at once.
    i32 waitCalls;
    u64 waitUntil;
    i32 waitsCutShort;

    // Presentation: the last frame shown (a copy) and how.
    u16* presented;
    i32 presentedCapacity;
    i32 presentedWidth;
    i32 presentedHeight;
    f32 presentedScale;
    i32 presentCount;

    // Mouse.
    i32 mouseCaptured;
    i32 captureCalls;
    i32 releaseCalls;
    i32 cursorX;
    i32 cursorY;
    i32 setCursorCalls;

    // Error boxes shown (the last one's texts).
    i32 errorBoxCount;
    i32 errorBoxOwned;
    char errorBoxCaption[256];
    char errorBoxText[1024];

    // The crash handler's arguments.
    i32 crashHandlerInstalled;
    i32 crashHandlerOrder;  // value of eventCounter when it was installed
    const char* crashDumpPath;
    const char* crashCaption;
    const char* crashText;        // %s: where the dump went
    const char* crashFailedText;  // %s: why it could not be written
    volatile i32* crashMouseCaptured;

    // Order of the process services: each of init, crash handler and window creation
    // takes the next number, so a test can check the start-up order.
    i32 eventCounter;
    i32 initOrder;
    i32 createWindowOrder;

    char errorText[256];
};

extern HeadlessRecord Headless;

// Back to a fresh process: no window, empty queue, counter 0 at 1 MHz, nothing recorded.
void HeadlessReset(void);

// Appends a message to the queue (as if the user had produced it). Returns 0 when full.
i32 HeadlessPushMessage(u32 message, u64 wParam, i64 lParam);

// Sets the counter to a number of seconds at the current frequency.
void HeadlessSetSeconds(f64 seconds);
