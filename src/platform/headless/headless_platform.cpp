// The headless backend: an in-memory window, a scripted message queue, a manual counter
// and recorded error boxes, so the program above the seam runs without a display.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "platform/common/default_proc.h"
#include "platform/headless/headless.h"

// The only state of this backend: the calls below record into it and answer from it, so a test can
// steer them by changing fields between calls. As a global it starts zeroed, with frequency 0
// until HeadlessReset or PlatformInit gives the default.
HeadlessRecord Headless;

// Null is stored as an empty text; a text too long for the field is cut and still terminated.
static void CopyText(char* destination, size_t size, const char* text) {
    snprintf(destination, size, "%s", text ? text : "");
}

// The kept buffer still holds old pixels, but presentedWidth, presentedHeight and presentCount go
// back to 0, so go by those to tell whether a frame was shown.
void HeadlessReset(void) {
    u16* presented = Headless.presented;
    i32 capacity = Headless.presentedCapacity;
    memset(&Headless, 0, sizeof(Headless));
    // The copy buffer is kept so repeated resets do not leak.
    Headless.presented = presented;
    Headless.presentedCapacity = capacity;
    Headless.frequency = 1000000;
}

i32 HeadlessPushMessage(u32 message, u64 wParam, i64 lParam) {
    return QueuePush(&Headless.messages, message, wParam, lParam);
}

// Adding 0.5 rounds to the nearest tick: at 1 MHz, 1/60 s is 16666.67 ticks and gives 16667, where
// plain truncation would give 16666. Set the frequency first, since a later change does not
// rescale the counter.
void HeadlessSetSeconds(f64 seconds) {
    Headless.counter = (u64)(seconds * (f64)Headless.frequency + 0.5);
}

// --- process services -------------------------------------------------------------

i32 PlatformInit(void) {
    // The number is taken before the failure check, so a failed start also has its place in the
    // order.
    Headless.initOrder = ++Headless.eventCounter;
    if (Headless.frequency == 0) Headless.frequency = 1000000;
    if (Headless.failInit) {
        CopyText(Headless.errorText, sizeof(Headless.errorText), "Failed to initialize headless platform");
        return 0;
    }
    return 1;
}

const char* PlatformErrorText(void) { return Headless.errorText; }

// Never has a display.
void PlatformSetHeadless(i32 headless) { (void)headless; }

void PlatformShowErrorBox(i32 ownedByWindow, const char* caption, const char* text) {
    Headless.errorBoxCount++;
    Headless.errorBoxOwned = ownedByWindow;
    CopyText(Headless.errorBoxCaption, sizeof(Headless.errorBoxCaption), caption);
    CopyText(Headless.errorBoxText, sizeof(Headless.errorBoxText), text);
}

// Only the pointers are kept, so the strings must live as long as a test reads them. Nothing is
// written through mouseCaptured.
void PlatformInstallCrashHandler(const char* dumpPath, const char* caption, const char* text,
                                 const char* failedText, volatile i32* mouseCaptured) {
    Headless.crashHandlerInstalled = 1;
    Headless.crashHandlerOrder = ++Headless.eventCounter;
    Headless.crashDumpPath = dumpPath;
    Headless.crashCaption = caption;
    Headless.crashText = text;
    Headless.crashFailedText = failedText;
    Headless.crashMouseCaptured = mouseCaptured;
}

// --- clock ------------------------------------------------------------------------

u64 PlatformCounter(void) { return Headless.counter; }

u64 PlatformCounterFrequency(void) { return Headless.frequency; }

// --- window -----------------------------------------------------------------------

i32 PlatformCreateWindow(const char* title, i32 clientWidth, i32 clientHeight,
                         PlatformWindowProc proc) {
    Headless.createWindowOrder = ++Headless.eventCounter;
    if (Headless.failCreateWindow || clientWidth < 1 || clientHeight < 1 || !proc) {
        CopyText(Headless.errorText, sizeof(Headless.errorText), "window could not be made");
        return 0;
    }
    // The window counts as existing before WM_CREATE is sent, so the procedure can already ask for
    // the client size, invalidate or post messages while handling it.
    Headless.proc = proc;
    Headless.windowExists = 1;
    Headless.windowShown = 0;
    Headless.clientWidth = clientWidth;
    Headless.clientHeight = clientHeight;
    CopyText(Headless.title, sizeof(Headless.title), title);
    // A refusal takes the window back without sending WM_DESTROY and leaves windowsCreated as it
    // was.
    if (proc(WM_CREATE, 0, 0) != 0) {
        Headless.windowExists = 0;
        Headless.proc = 0;
        CopyText(Headless.errorText, sizeof(Headless.errorText), "window creation was refused");
        return 0;
    }
    Headless.windowsCreated++;
    return 1;
}

void PlatformShowWindow(void) {
    if (Headless.windowExists) Headless.windowShown = 1;
}

void PlatformDestroyWindow(void) {
    if (!Headless.windowExists) return;
    PlatformWindowProc proc = Headless.proc;
    // Sent while the window still exists, so the handler can query it and release the mouse. The
    // clearing comes afterwards and thus also drops a repaint the handler requested; a quit it
    // posted stays.
    proc(WM_DESTROY, 0, 0);
    Headless.windowExists = 0;
    Headless.windowShown = 0;
    Headless.messages.paintPending = 0;
    Headless.mouseCaptured = 0;
}

i32 PlatformPeekMessage(PlatformMessage* message) {
    return QueueTake(&Headless.messages, Headless.windowExists, message);
}

// The clock is the test's, so nothing is waited for here.
void PlatformWaitMessage(u64 counter) {
    // The counter is not moved, so a loop that waits for a time goes on only once the test
    // advances it.
    Headless.waitCalls++;
    Headless.waitUntil = counter;
    if (QueueHasMessage(&Headless.messages, Headless.windowExists)) Headless.waitsCutShort++;
}

void PlatformPostMessage(u32 message, u64 wParam, i64 lParam) {
    // Unlike HeadlessPushMessage, which queues even without a window and reports a full queue,
    // this drops the message silently.
    if (Headless.windowExists) QueuePush(&Headless.messages, message, wParam, lParam);
}

i64 PlatformDispatchMessage(const PlatformMessage* message) {
    // WM_QUIT is for the message loop and never reaches the procedure.
    if (!Headless.windowExists || !Headless.proc || message->message == WM_QUIT) return 0;
    return Headless.proc(message->message, message->wParam, message->lParam);
}

i64 PlatformDefaultWindowProc(u32 message, u64 wParam, i64 lParam) {
    (void)lParam;
    return DefaultWindowRules(Headless.windowExists ? Headless.proc : 0, message, wParam);
}

void PlatformPostQuit(i32 exitCode) {
    // A flag and not a queue entry, so it needs no window or free slot; a second call just
    // replaces the exit code.
    Headless.messages.quitPosted = 1;
    Headless.messages.quitCode = exitCode;
}

void PlatformSetWindowTitle(const char* title) {
    CopyText(Headless.title, sizeof(Headless.title), title);
    // Counts calls, even with an unchanged text; the title given at creation is not counted.
    Headless.titleChanges++;
}

void PlatformGetClientSize(i32* width, i32* height) {
    *width = Headless.windowExists ? Headless.clientWidth : 0;
    *height = Headless.windowExists ? Headless.clientHeight : 0;
}

i32 PlatformWindowIsMinimized(void) { return Headless.windowExists && Headless.minimized; }

void PlatformSetFullscreen(i32 fullscreen) { Headless.fullscreen = fullscreen != 0; }

i32 PlatformIsFullscreen(void) { return Headless.windowExists && Headless.fullscreen; }

void PlatformInvalidate(void) {
    Headless.invalidations++;
    // One flag, so several requests before the paint is taken merge into one, while invalidations
    // counts each call.
    if (Headless.windowExists) Headless.messages.paintPending = 1;
}

void PlatformPresent(const u16* pixels, i32 width, i32 height, f32 scale) {
    if (!pixels || width < 1 || height < 1) return;
    // Counted in pixels, as is presentedCapacity. The buffer only grows: after a 640 x 480 frame
    // (307200 pixels), a 320 x 240 one (76800) reuses it.
    i32 count = width * height;
    if (count > Headless.presentedCapacity) {
        u16* grown = (u16*)realloc(Headless.presented, (size_t)count * sizeof(u16));
        // On failure realloc leaves the old block valid, so the previous frame and its record stay
        // intact.
        if (!grown) return;
        Headless.presented = grown;
        Headless.presentedCapacity = count;
    }
    // Copied because the caller may draw over its pixels afterwards. They are kept unscaled; scale
    // is only recorded.
    memcpy(Headless.presented, pixels, (size_t)count * sizeof(u16));
    Headless.presentedWidth = width;
    Headless.presentedHeight = height;
    Headless.presentedScale = scale;
    Headless.presentCount++;
}

// --- mouse ------------------------------------------------------------------------

i32 PlatformMouseIsCaptured(void) { return Headless.mouseCaptured; }

void PlatformCaptureMouse(void) {
    // Counted before the window check, so a test also sees calls that had no effect.
    Headless.captureCalls++;
    if (!Headless.windowExists) return;
    Headless.mouseCaptured = 1;
    Headless.cursorX = Headless.clientWidth / 2;
    Headless.cursorY = Headless.clientHeight / 2;
}

void PlatformReleaseMouse(void) {
    Headless.releaseCalls++;
    // Freed, the pointer is at the centre, as the real backends put it.
    if (Headless.mouseCaptured) {
        Headless.cursorX = Headless.clientWidth / 2;
        Headless.cursorY = Headless.clientHeight / 2;
    }
    Headless.mouseCaptured = 0;
}

// The position is stored as given, neither clamped to the client area nor ignored during a
// capture.
void PlatformSetCursorPos(i32 clientX, i32 clientY) {
    Headless.setCursorCalls++;
    Headless.cursorX = clientX;
    Headless.cursorY = clientY;
}
