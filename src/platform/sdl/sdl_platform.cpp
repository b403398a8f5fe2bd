// The SDL2 backend: the window, SDL events translated to window messages, presentation of
// the 16-bit framebuffer, mouse capture, the counter and the error box.
#include <SDL2/SDL.h>
#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include "platform/common/default_proc.h"
#include "platform/common/keyboard.h"
#include "platform/common/message_queue.h"
#include "platform/platform.h"
#include "platform/sdl/sdl_gamepad.h"
#include "platform/sdl/sdl_headless.h"
#include "platform/sdl/sdl_keys.h"
#include "platform/sdl/sdl_present.h"

static char gErrorText[256];

static SDL_Window* gWindow;

static PlatformWindowProc gProc;

// Without a display the window is only its size and its procedure, and the capture a flag.
i32 SdlHeadless;
static i32 gMemoryWindow;
static i32 gMemoryWidth;
static i32 gMemoryHeight;
static i32 gMemoryCaptured;

// The window exists, on the screen or only in memory.
static i32 WindowExists(void) { return gWindow != NULL || gMemoryWindow; }

static MessageQueue gMessages;

static ModifierSides gSides;

// Capture without relative mode (when the driver refuses it): grab, hidden cursor and
// re-centring by warping, as the window procedure asks.
static i32 gGrabMode;

static void SetError(const char* text, i32 withSdlReason) {
    snprintf(gErrorText, sizeof(gErrorText), "%s", text);
    if (withSdlReason) {
        char line[512];
        int n = snprintf(line, sizeof(line), "%s: %s\n", text, SDL_GetError());
        if (n > 0) PlatformWriteStderr(line, n < (int)sizeof(line) ? n : (int)sizeof(line) - 1);
    }
}

// --- process services -------------------------------------------------------------

void PlatformSetHeadless(i32 headless) { SdlHeadless = headless != 0; }

// SIGINT and SIGTERM (Ctrl+C, kill): the first one closes the window as its close button
// does; a second one, or one while an error box waits for its button (when no message is
// pumped), ends the process with the signal's default action at once.
static volatile sig_atomic_t gTerminationAsked;  // the signal's number
static volatile sig_atomic_t gTerminationPosted;
static volatile sig_atomic_t gErrorBoxShown;

// Ends the process as the signal's default action does (raised again once the handler
// that calls this has returned, or at once outside one).
static void EndBySignal(int signalNumber) {
    signal(signalNumber, SIG_DFL);
    raise(signalNumber);
}

// The X11 error box runs in a child process of ours, which would stay on the screen when
// the game is ended while it waits: the children of the thread showing it are ended too.
// Signal-safe: open, read and kill only.
static volatile sig_atomic_t gErrorBoxThread;

static void EndErrorBoxProcesses(int signalNumber) {
    char path[64] = "/proc/self/task/";
    size_t at = strlen(path);
    char digits[16];
    i32 n = 0;
    for (long t = (long)gErrorBoxThread; t > 0 && n < 15; t /= 10) digits[n++] = (char)('0' + t % 10);
    if (n == 0) return;
    while (n > 0) path[at++] = digits[--n];
    memcpy(path + at, "/children", 10);
    int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return;
    char list[512];
    ssize_t got = read(fd, list, sizeof list - 1);
    close(fd);
    long pid = 0;
    for (ssize_t i = 0; i <= got; i++) {
        char c = i < got ? list[i] : ' ';
        if (c >= '0' && c <= '9') {
            pid = pid * 10 + (c - '0');
        } else {
            if (pid > 0) kill((pid_t)pid, signalNumber);
            pid = 0;
        }
    }
}

static void OnTerminationSignal(int signalNumber) {
    if (gErrorBoxShown || gTerminationAsked) {
        if (gErrorBoxShown) EndErrorBoxProcesses(signalNumber);
        EndBySignal(signalNumber);
        return;
    }
    gTerminationAsked = signalNumber;
}

static void InstallTerminationHandlers(void) {
    struct sigaction action;
    memset(&action, 0, sizeof action);
    action.sa_handler = OnTerminationSignal;
    action.sa_flags = SA_RESTART;
    sigemptyset(&action.sa_mask);
    const int signals[] = {SIGINT, SIGTERM};
    for (int signalNumber : signals) {
        // A signal ignored from the start (a background job's Ctrl+C, nohup) stays so.
        struct sigaction previous;
        if (sigaction(signalNumber, NULL, &previous) == 0 && previous.sa_handler == SIG_IGN) continue;
        sigaction(signalNumber, &action, NULL);
    }
}

// A termination asked for and not yet turned into a close.
static i32 TerminationPending(void) { return gTerminationAsked && !gTerminationPosted && WindowExists(); }

i32 PlatformInit(void) {
    InstallTerminationHandlers();
    // The counter needs no subsystem, and nothing else is asked of SDL without a display.
    if (SdlHeadless) return 1;
    // X servers that report absolute positions in relative mode (Xvfb, remote X) need
    // the warping form of relative mode to give usable deltas.
    SDL_SetHint(SDL_HINT_MOUSE_RELATIVE_MODE_WARP, "1");
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "0");
    SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
    // SDL's own handlers would only queue a quit event, which nobody reads while a box
    // is up; ours close the game or end the process.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS | SDL_INIT_TIMER) != 0) {
        SetError("Failed to initialize SDL", 1);
        return 0;
    }
    SdlGamepadInit();
    return 1;
}

const char* PlatformErrorText(void) { return gErrorText; }

void PlatformShowErrorBox(i32 ownedByWindow, const char* caption, const char* text) {
    SDL_Window* owner = ownedByWindow ? gWindow : NULL;
    // Without a display, or run headless, there is no box; the caller has written the
    // text to standard error already.
    if (SdlHeadless) return;
    gErrorBoxThread = (sig_atomic_t)syscall(SYS_gettid);
    gErrorBoxShown = 1;
    // A termination asked for while starting, before there was a window to close.
    if (gTerminationAsked) EndBySignal(gTerminationAsked);
    SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, caption, text, owner);
    gErrorBoxShown = 0;
}

// --- clock ------------------------------------------------------------------------

u64 PlatformCounter(void) { return SDL_GetPerformanceCounter(); }

u64 PlatformCounterFrequency(void) { return SDL_GetPerformanceFrequency(); }

// --- window -----------------------------------------------------------------------

// Set when the window is shown, until its first exposure.
static i32 gFitToFramePending;

static void DestroySdlWindow(void) {
    gFitToFramePending = 0;
    SdlPresentClose();
    if (gWindow) SDL_DestroyWindow(gWindow);
    gWindow = NULL;
    gMessages.paintPending = 0;
    gGrabMode = 0;
}

// A window larger than the screen's usable area (less panels and docks, and less the
// window manager's frame once it is known) could not be seen whole: it is made smaller,
// keeping its aspect, and the presentation stretches. 1 when the size changed.
static i32 FitUsableArea(i32* width, i32* height, i32 frameWidth, i32 frameHeight) {
    SDL_Rect usable;
    if (SDL_GetDisplayUsableBounds(0, &usable) != 0) return 0;
    i32 roomWidth = usable.w - frameWidth, roomHeight = usable.h - frameHeight;
    if (roomWidth < 1 || roomHeight < 1) return 0;
    if (*width <= roomWidth && *height <= roomHeight) return 0;
    if ((i64)roomWidth * *height <= (i64)roomHeight * *width) {
        *height = (i32)((i64)*height * roomWidth / *width);
        *width = roomWidth;
    } else {
        *width = (i32)((i64)*width * roomHeight / *height);
        *height = roomHeight;
    }
    if (*width < 1) *width = 1;
    if (*height < 1) *height = 1;
    return 1;
}

// The client size asked for, when it had to be made smaller (0 x 0: it was not).
static i32 gAskedWidth;
static i32 gAskedHeight;
static i32 gMadeWidth;  // the size it was then made
static i32 gMadeHeight;

i32 PlatformCreateWindow(const char* title, i32 clientWidth, i32 clientHeight,
                         PlatformWindowProc proc) {
    if (clientWidth < 1 || clientHeight < 1 || !proc) {
        SetError("window size out of range", 0);
        return 0;
    }
    if (SdlHeadless) {
        gMemoryWindow = 1;
        gMemoryWidth = clientWidth;
        gMemoryHeight = clientHeight;
        gProc = proc;
        if (proc(WM_CREATE, 0, 0) != 0) {
            SetError("window creation was refused", 0);
            gProc = NULL;
            gMemoryWindow = 0;
            return 0;
        }
        return 1;
    }
    gAskedWidth = gAskedHeight = 0;
    i32 askedWidth = clientWidth, askedHeight = clientHeight;
    if (FitUsableArea(&clientWidth, &clientHeight, 0, 0)) {
        gAskedWidth = askedWidth;
        gAskedHeight = askedHeight;
    }
    gMadeWidth = clientWidth;
    gMadeHeight = clientHeight;
    gWindow = SDL_CreateWindow(title, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, clientWidth,
                               clientHeight, SDL_WINDOW_HIDDEN | SDL_WINDOW_RESIZABLE);
    if (!gWindow) {
        SetError("SDL_CreateWindow failed", 1);
        return 0;
    }
    if (!SdlPresentOpen(gWindow)) {
        SetError("no way to present in the window", 1);
        DestroySdlWindow();
        return 0;
    }
    gProc = proc;
    if (proc(WM_CREATE, 0, 0) != 0) {
        SetError("window creation was refused", 0);
        gProc = NULL;
        DestroySdlWindow();
        return 0;
    }
    return 1;
}

// The frame is known only once the window manager has put the window on the screen (its
// first exposure); then the whole window, frame and all, must fit.
static void FitToFrame(void) {
    if (!gFitToFramePending || !gWindow) return;
    gFitToFramePending = 0;
    i32 width = gMadeWidth, height = gMadeHeight, top = 0, left = 0, bottom = 0, right = 0;
    i32 asked[2] = {gAskedWidth ? gAskedWidth : width, gAskedHeight ? gAskedHeight : height};
    if (!PlatformIsFullscreen() && SDL_GetWindowBordersSize(gWindow, &top, &left, &bottom, &right) == 0 &&
        FitUsableArea(&width, &height, left + right, top + bottom)) {
        SDL_SetWindowSize(gWindow, width, height);
        SDL_SetWindowPosition(gWindow, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED);
        gAskedWidth = asked[0];
        gAskedHeight = asked[1];
    }
    if (gAskedWidth) {
        char line[160];
        int n = snprintf(line, sizeof line, "The window of %dx%d does not fit the screen; made %dx%d.\n",
                         gAskedWidth, gAskedHeight, width, height);
        if (n > 0) PlatformWriteStderr(line, n < (int)sizeof line ? n : (int)sizeof line - 1);
    }
}

void PlatformShowWindow(void) {
    if (!WindowExists()) return;
    gMessages.paintPending = 1;
    if (!gWindow) return;
    SDL_ShowWindow(gWindow);
    gFitToFramePending = 1;
}

void PlatformDestroyWindow(void) {
    if (!WindowExists()) return;
    if (gProc) gProc(WM_DESTROY, 0, 0);
    if (gMemoryWindow) {
        gMemoryWindow = 0;
        gMemoryCaptured = 0;
        gMessages.paintPending = 0;
        gProc = NULL;
        return;
    }
    if (SDL_GetRelativeMouseMode()) SDL_SetRelativeMouseMode(SDL_FALSE);
    DestroySdlWindow();
    gProc = NULL;
}

// --- messages ---------------------------------------------------------------------

// A flood of input beyond a whole queue in one pass is dropped.
static void Enqueue(u32 message, u64 wParam, i64 lParam) { QueuePush(&gMessages, message, wParam, lParam); }

static i16 ClampI16(i32 v) { return (i16)(v < -32768 ? -32768 : v > 32767 ? 32767 : v); }

static i64 PointParam(i32 x, i32 y) {
    return (i64)(u32)((u32)(u16)ClampI16(x) | ((u32)(u16)ClampI16(y) << 16));
}

static i64 CurrentPointParam(void) {
    i32 x = 0, y = 0;
    SDL_GetMouseState(&x, &y);
    return PointParam(x, y);
}

// Alt+Enter switches between the window and the desktop-sized borderless one; the Enter
// of it is the backend's, so a conversation never takes it for an answer. Its key-up
// goes too, and so do its repeats.
static i32 gAltEnterHeld;

static i32 TakeAltEnter(const SDL_KeyboardEvent* key, i32 down) {
    SDL_Scancode code = key->keysym.scancode;
    if (code != SDL_SCANCODE_RETURN && code != SDL_SCANCODE_KP_ENTER) return 0;
    if (!down) {
        i32 taken = gAltEnterHeld;
        gAltEnterHeld = 0;
        return taken;
    }
    if (gAltEnterHeld) return 1;
    if (!(key->keysym.mod & KMOD_ALT) || key->repeat) return 0;
    gAltEnterHeld = 1;
    PlatformSetFullscreen(!PlatformIsFullscreen());
    return 1;
}

static void TranslateKey(const SDL_KeyboardEvent* key, i32 down) {
    if (TakeAltEnter(key, down)) return;
    i32 side = 0;
    u8 vk = VirtualKeyFromScancode(key->keysym.scancode, &side);
    PlatformMessage message;
    if (KeyEventMessage(&gSides, vk, side, down, key->repeat != 0, (u8)key->keysym.scancode, &message))
        Enqueue(message.message, message.wParam, message.lParam);
}

static void TranslateEvent(const SDL_Event* event) {
    switch (event->type) {
    case SDL_KEYDOWN:
    case SDL_KEYUP:
        TranslateKey(&event->key, event->type == SDL_KEYDOWN);
        break;
    case SDL_MOUSEMOTION: {
        if (SDL_GetRelativeMouseMode()) {
            // Relative mode reports movement only: present it as the pointer's offset
            // from the centre, which is where the window procedure measures from.
            i32 w = 0, h = 0;
            PlatformGetClientSize(&w, &h);
            Enqueue(WM_MOUSEMOVE, 0, PointParam(w / 2 + event->motion.xrel, h / 2 + event->motion.yrel));
        } else {
            Enqueue(WM_MOUSEMOVE, 0, PointParam(event->motion.x, event->motion.y));
        }
        break;
    }
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
        i32 down = event->type == SDL_MOUSEBUTTONDOWN;
        u32 message = 0;
        if (event->button.button == SDL_BUTTON_LEFT) message = down ? WM_LBUTTONDOWN : WM_LBUTTONUP;
        if (event->button.button == SDL_BUTTON_RIGHT) message = down ? WM_RBUTTONDOWN : WM_RBUTTONUP;
        if (event->button.button == SDL_BUTTON_MIDDLE) message = down ? WM_MBUTTONDOWN : WM_MBUTTONUP;
        if (message) Enqueue(message, 0, CurrentPointParam());
        break;
    }
    case SDL_MOUSEWHEEL: {
        f32 notches = event->wheel.preciseY;
        if (notches == 0.0f) notches = (f32)event->wheel.y;
        if (event->wheel.direction == SDL_MOUSEWHEEL_FLIPPED) notches = -notches;
        // 120 units per notch; finer wheels give fractions of a notch.
        f32 scaled = notches * 120.0f;
        i32 units = (i32)(scaled < 0 ? scaled - 0.5f : scaled + 0.5f);
        if (units != 0) Enqueue(WM_MOUSEWHEEL, (u64)(u16)ClampI16(units) << 16, CurrentPointParam());
        break;
    }
    case SDL_WINDOWEVENT:
        if (event->window.event == SDL_WINDOWEVENT_CLOSE) Enqueue(WM_SYSCOMMAND, SC_CLOSE, 0);
        if (event->window.event == SDL_WINDOWEVENT_EXPOSED) FitToFrame();
        if (event->window.event == SDL_WINDOWEVENT_EXPOSED ||
            event->window.event == SDL_WINDOWEVENT_SIZE_CHANGED)
            gMessages.paintPending = 1;
        // Focus and minimise come as Windows reports them, so the window procedure's one
        // rule for a lost focus covers both backends.
        if (event->window.event == SDL_WINDOWEVENT_FOCUS_LOST) Enqueue(WM_KILLFOCUS, 0, 0);
        if (event->window.event == SDL_WINDOWEVENT_MINIMIZED)
            Enqueue(WM_ACTIVATE, (u64)WA_INACTIVE | ((u64)1 << 16), 0);
        break;
    case SDL_QUIT:
        // The last window's close takes the close path too.
        if (gWindow) Enqueue(WM_SYSCOMMAND, SC_CLOSE, 0);
        break;
    default: {
        PlatformMessage pad;
        if (SdlGamepadTranslate(event, &pad)) Enqueue(pad.message, pad.wParam, pad.lParam);
        break;
    }
    }
}

i32 PlatformPeekMessage(PlatformMessage* message) {
    if (TerminationPending() && QueuePush(&gMessages, WM_SYSCOMMAND, SC_CLOSE, 0)) gTerminationPosted = 1;
    if (gMessages.count == 0 && !SdlHeadless && SDL_WasInit(SDL_INIT_EVENTS)) {
        SdlGamepadPump();
        SDL_Event event;
        // Each event becomes at most one message; stop while there is room for it.
        while (QueueSpace(&gMessages) > 0 && SDL_PollEvent(&event)) TranslateEvent(&event);
    }
    return QueueTake(&gMessages, WindowExists(), message);
}

void PlatformWaitMessage(u64 counter) {
    SdlGamepadLoopWaits();
    const u64 frequency = SDL_GetPerformanceFrequency();
    while (!QueueHasMessage(&gMessages, WindowExists()) && !TerminationPending()) {
        u64 now = SDL_GetPerformanceCounter();
        if (now >= counter) return;
        f64 seconds = (f64)(counter - now) / (f64)frequency;
        // Whole milliseconds (rounded down, so never past the value) are waited for in
        // SDL, which wakes on any event; the rest, under a millisecond, is slept.
        i32 milliseconds = seconds >= 2147483.0 ? 2147483647 : (i32)(seconds * 1000.0);
        if (milliseconds >= 1 && SDL_WasInit(SDL_INIT_EVENTS)) {
            SDL_Event event;
            if (QueueSpace(&gMessages) > 0 && SDL_WaitEventTimeout(&event, milliseconds))
                TranslateEvent(&event);
            continue;
        }
        struct timespec rest = {(time_t)seconds, (long)((seconds - (f64)(time_t)seconds) * 1e9)};
        nanosleep(&rest, NULL);
        return;
    }
}

void PlatformPostMessage(u32 message, u64 wParam, i64 lParam) {
    if (WindowExists()) Enqueue(message, wParam, lParam);
}

i64 PlatformDispatchMessage(const PlatformMessage* message) {
    if (!WindowExists() || !gProc || message->message == WM_QUIT) return 0;
    return gProc(message->message, message->wParam, message->lParam);
}

i64 PlatformDefaultWindowProc(u32 message, u64 wParam, i64 lParam) {
    (void)lParam;
    return DefaultWindowRules(WindowExists() ? gProc : NULL, message, wParam);
}

void PlatformPostQuit(i32 exitCode) {
    gMessages.quitPosted = 1;
    gMessages.quitCode = exitCode;
}

void PlatformSetWindowTitle(const char* title) {
    if (gWindow) SDL_SetWindowTitle(gWindow, title);
}

void PlatformGetClientSize(i32* width, i32* height) {
    *width = gMemoryWindow ? gMemoryWidth : 0;
    *height = gMemoryWindow ? gMemoryHeight : 0;
    if (gWindow) SDL_GetWindowSize(gWindow, width, height);
}

void PlatformSetFullscreen(i32 fullscreen) {
    if (!gWindow) return;
    // SDL keeps the window's own size and place and gives them back on the way out.
    if (SDL_SetWindowFullscreen(gWindow, fullscreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) != 0)
        SetError("the window could not change its mode", 1);
    gMessages.paintPending = 1;
}

i32 PlatformIsFullscreen(void) {
    if (!gWindow) return 0;
    return (SDL_GetWindowFlags(gWindow) & SDL_WINDOW_FULLSCREEN_DESKTOP) == SDL_WINDOW_FULLSCREEN_DESKTOP;
}

i32 PlatformWindowIsMinimized(void) {
    if (!gWindow) return 0;
    return (SDL_GetWindowFlags(gWindow) & SDL_WINDOW_MINIMIZED) != 0;
}

void PlatformInvalidate(void) { gMessages.paintPending = 1; }

// --- presentation -----------------------------------------------------------------

void PlatformPresent(const u16* pixels, i32 width, i32 height, f32 scale) {
    SdlPresentFrame(pixels, width, height, scale);
}

// --- mouse ------------------------------------------------------------------------

i32 PlatformMouseIsCaptured(void) {
    if (gMemoryWindow) return gMemoryCaptured;
    if (!gWindow) return 0;
    return SDL_GetRelativeMouseMode() || gGrabMode;
}

void PlatformCaptureMouse(void) {
    if (gMemoryWindow) gMemoryCaptured = 1;
    if (!gWindow) return;
    if (SDL_SetRelativeMouseMode(SDL_TRUE) == 0) return;
    gGrabMode = 1;
    SDL_ShowCursor(SDL_DISABLE);
    SDL_SetWindowGrab(gWindow, SDL_TRUE);
    i32 w = 0, h = 0;
    PlatformGetClientSize(&w, &h);
    SDL_WarpMouseInWindow(gWindow, w / 2, h / 2);
}

void PlatformReleaseMouse(void) {
    gMemoryCaptured = 0;
    i32 wasCaptured = gGrabMode;
    if (SDL_WasInit(SDL_INIT_VIDEO) && SDL_GetRelativeMouseMode()) {
        wasCaptured = 1;
        SDL_SetRelativeMouseMode(SDL_FALSE);
    }
    if (gGrabMode) {
        if (gWindow) SDL_SetWindowGrab(gWindow, SDL_FALSE);
        SDL_ShowCursor(SDL_ENABLE);
        gGrabMode = 0;
    }
    // Leaving relative mode puts the pointer where SDL summed the motion since the
    // capture, clamped to an edge; the player expects it where it was held.
    if (wasCaptured && gWindow) {
        i32 w = 0, h = 0;
        PlatformGetClientSize(&w, &h);
        SDL_WarpMouseInWindow(gWindow, w / 2, h / 2);
    }
}

void PlatformSetCursorPos(i32 clientX, i32 clientY) {
    // Relative mode keeps the pointer in place by itself; warping there would only
    // produce movement of its own.
    if (!gWindow || SDL_GetRelativeMouseMode()) return;
    SDL_WarpMouseInWindow(gWindow, clientX, clientY);
}
