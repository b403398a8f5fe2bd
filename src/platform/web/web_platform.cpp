// The web backend: a browser page. The Framebuffer goes to a <canvas>, the page's events
// become window messages, the mouse capture is the Pointer Lock API, and the main loop is
// run by the browser's main-loop callback, stepping whenever the desktop loop would have
// woken from its wait.
#include <emscripten.h>
#include <emscripten/html5.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "platform/common/default_proc.h"
#include "platform/common/keyboard.h"
#include "platform/common/message_queue.h"
#include "platform/common/test_faults.h"
#include "platform/platform.h"
#include "platform/web/web_internal.h"

static const char kCanvas[] = "#canvas";

static char gErrorText[256];
static PlatformWindowProc gProc;
static i32 gWindow;
static i32 gClientWidth;
static i32 gClientHeight;
static i32 gHeadless;
static MessageQueue gMessages;
static ModifierSides gSides;
static i32 gCaptured;

static void SetError(const char* text) { snprintf(gErrorText, sizeof gErrorText, "%s", text); }

static void Enqueue(u32 message, u64 wParam, i64 lParam) { QueuePush(&gMessages, message, wParam, lParam); }

static i16 ClampI16(i32 v) { return (i16)(v < -32768 ? -32768 : v > 32767 ? 32767 : v); }

static i64 PointParam(i32 x, i32 y) {
    return (i64)(u32)((u32)(u16)ClampI16(x) | ((u32)(u16)ClampI16(y) << 16));
}

// --- process services -------------------------------------------------------------

void PlatformSetHeadless(i32 headless) { gHeadless = headless != 0; }

static EM_BOOL OnKey(int type, const EmscriptenKeyboardEvent* event, void* data);
static EM_BOOL OnMouseButton(int type, const EmscriptenMouseEvent* event, void* data);
static EM_BOOL OnMouseMove(int type, const EmscriptenMouseEvent* event, void* data);
static EM_BOOL OnWheel(int type, const EmscriptenWheelEvent* event, void* data);
static EM_BOOL OnBlur(int type, const EmscriptenFocusEvent* event, void* data);
static EM_BOOL OnVisibility(int type, const EmscriptenVisibilityChangeEvent* event, void* data);
static EM_BOOL OnPointerLock(int type, const EmscriptenPointerlockChangeEvent* event, void* data);

i32 PlatformInit(void) {
    if (gHeadless) return 1;
    emscripten_set_keydown_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, 0, 1, OnKey);
    emscripten_set_keyup_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, 0, 1, OnKey);
    emscripten_set_mousedown_callback(kCanvas, 0, 1, OnMouseButton);
    // Releases and movement outside the canvas (a drag, the locked pointer) count too.
    emscripten_set_mouseup_callback(EMSCRIPTEN_EVENT_TARGET_DOCUMENT, 0, 1, OnMouseButton);
    emscripten_set_mousemove_callback(EMSCRIPTEN_EVENT_TARGET_DOCUMENT, 0, 1, OnMouseMove);
    emscripten_set_wheel_callback(kCanvas, 0, 1, OnWheel);
    emscripten_set_blur_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, 0, 1, OnBlur);
    emscripten_set_visibilitychange_callback(0, 1, OnVisibility);
    emscripten_set_pointerlockchange_callback(EMSCRIPTEN_EVENT_TARGET_DOCUMENT, 0, 1, OnPointerLock);
    return 1;
}

const char* PlatformErrorText(void) { return gErrorText; }

// A page cannot hold a modal box: the message stays over the canvas, and the game goes
// on as it would after the box was closed.
void PlatformShowErrorBox(i32 ownedByWindow, const char* caption, const char* text) {
    (void)ownedByWindow;
    gw_show_message("error", caption, text);
}

// A fault in WebAssembly ends in the page (a trap or an abort): there is no dump to
// write, so the page shows the failed-dump text with the reason.
void PlatformInstallCrashHandler(const char* dumpPath, const char* caption, const char* savedText,
                                 const char* failedText, volatile i32* mouseCaptured) {
    (void)dumpPath;
    (void)savedText;
    (void)mouseCaptured;
    char text[512];
    const char* at = strstr(failedText, "%s");
    if (at)
        snprintf(text, sizeof text, "%.*s%s%s", (int)(at - failedText), failedText,
                 "a web page cannot write one", at + 2);
    else
        snprintf(text, sizeof text, "%s", failedText);
    EM_ASM({ Module.gwCrashCaption = UTF8ToString($0); Module.gwCrashText = UTF8ToString($1); }, caption, text);
    ProvokeTestFault();
}

// --- clock ------------------------------------------------------------------------

// Microseconds of performance.now(), which the browser may coarsen (to 0.1 ms without
// cross-origin isolation).
u64 PlatformCounter(void) { return (u64)(emscripten_get_now() * 1000.0); }

u64 PlatformCounterFrequency(void) { return 1000000; }

// --- window -----------------------------------------------------------------------

i32 PlatformCreateWindow(const char* title, i32 clientWidth, i32 clientHeight,
                         PlatformWindowProc proc) {
    if (clientWidth < 1 || clientHeight < 1 || !proc) {
        SetError("window size out of range");
        return 0;
    }
    gWindow = 1;
    gClientWidth = clientWidth;
    gClientHeight = clientHeight;
    gProc = proc;
    if (!gHeadless) {
        gw_canvas_size(clientWidth, clientHeight);
        gw_set_title(title);
    }
    if (proc(WM_CREATE, 0, 0) != 0) {
        SetError("window creation was refused");
        gProc = NULL;
        gWindow = 0;
        return 0;
    }
    return 1;
}

void PlatformShowWindow(void) {
    if (gWindow) gMessages.paintPending = 1;
}

void PlatformDestroyWindow(void) {
    if (!gWindow) return;
    if (gProc) gProc(WM_DESTROY, 0, 0);
    if (gCaptured) PlatformReleaseMouse();
    gWindow = 0;
    gMessages.paintPending = 0;
    gProc = NULL;
}

// --- page events ------------------------------------------------------------------

// Alt+Enter switches to fullscreen and back, as on the desktop; its Enter is the
// backend's, and so are its repeats and its key-up.
static i32 gAltEnterHeld;

static i32 TakeAltEnter(const EmscriptenKeyboardEvent* key, i32 down) {
    if (strcmp(key->code, "Enter") != 0 && strcmp(key->code, "NumpadEnter") != 0) return 0;
    if (!down) {
        i32 taken = gAltEnterHeld;
        gAltEnterHeld = 0;
        return taken;
    }
    if (gAltEnterHeld) return 1;
    if (!key->altKey || key->repeat) return 0;
    gAltEnterHeld = 1;
    PlatformSetFullscreen(!PlatformIsFullscreen());
    return 1;
}

// Sound may only start from a key or a click on the page.
static void ResumeAudio(void) {
    EM_ASM({ if (Module.gwAudio && Module.gwAudio.context.state != "running") Module.gwAudio.context.resume(); });
}

static EM_BOOL OnKey(int type, const EmscriptenKeyboardEvent* event, void* data) {
    (void)data;
    i32 down = type == EMSCRIPTEN_EVENT_KEYDOWN;
    if (down) ResumeAudio();
    // F1 to F11 are the game's (F5 would reload the page); F12 stays the browser's.
    if (strcmp(event->code, "F12") == 0) return EM_FALSE;
    if (!gWindow || TakeAltEnter(event, down)) return EM_TRUE;
    i32 side = 0;
    u8 scancode = 0;
    u8 vk = WebVirtualKey(event->code, &side, &scancode);
    PlatformMessage message;
    if (KeyEventMessage(&gSides, vk, side, down, event->repeat != 0, scancode, &message))
        Enqueue(message.message, message.wParam, message.lParam);
    return vk != 0;
}

// The client position: from the canvas's top-left corner, in CSS pixels.
static i64 EventPoint(const EmscriptenMouseEvent* event) {
    f64 left = 0, top = 0;
    gw_canvas_origin(&left, &top);
    f64 x = (f64)event->clientX - left, y = (f64)event->clientY - top;
    return PointParam((i32)(x < 0 ? x - 1.0 : x), (i32)(y < 0 ? y - 1.0 : y));
}

static EM_BOOL OnMouseButton(int type, const EmscriptenMouseEvent* event, void* data) {
    (void)data;
    i32 down = type == EMSCRIPTEN_EVENT_MOUSEDOWN;
    if (down) ResumeAudio();
    if (!gWindow) return EM_FALSE;
    u32 message = 0;
    if (event->button == 0) message = down ? WM_LBUTTONDOWN : WM_LBUTTONUP;
    if (event->button == 2) message = down ? WM_RBUTTONDOWN : WM_RBUTTONUP;
    if (event->button == 1) message = down ? WM_MBUTTONDOWN : WM_MBUTTONUP;
    if (message) Enqueue(message, 0, EventPoint(event));
    return down ? EM_TRUE : EM_FALSE;
}

static EM_BOOL OnMouseMove(int type, const EmscriptenMouseEvent* event, void* data) {
    (void)type;
    (void)data;
    if (!gWindow) return EM_FALSE;
    if (gCaptured) {
        // Captured, the page reports movement only: it goes as the pointer's offset from
        // the centre, which is where the window procedure measures from.
        i32 w = 0, h = 0;
        PlatformGetClientSize(&w, &h);
        if (event->movementX || event->movementY)
            Enqueue(WM_MOUSEMOVE, 0, PointParam(w / 2 + event->movementX, h / 2 + event->movementY));
    } else {
        Enqueue(WM_MOUSEMOVE, 0, EventPoint(event));
    }
    return EM_FALSE;
}

static EM_BOOL OnWheel(int type, const EmscriptenWheelEvent* event, void* data) {
    (void)type;
    (void)data;
    if (!gWindow) return EM_FALSE;
    // Pixels (about 100 a notch in Chromium), lines (3 a notch) or pages; down the page is
    // a notch towards the player, as SDL reports it.
    f64 notches = event->deltaMode == DOM_DELTA_PIXEL  ? -event->deltaY / 100.0
                  : event->deltaMode == DOM_DELTA_LINE ? -event->deltaY / 3.0
                                                       : -event->deltaY;
    f64 scaled = notches * 120.0;
    i32 units = (i32)(scaled < 0 ? scaled - 0.5 : scaled + 0.5);
    if (units != 0) Enqueue(WM_MOUSEWHEEL, (u64)(u16)ClampI16(units) << 16, EventPoint(&event->mouse));
    return EM_TRUE;
}

static EM_BOOL OnBlur(int type, const EmscriptenFocusEvent* event, void* data) {
    (void)type;
    (void)event;
    (void)data;
    if (gWindow) Enqueue(WM_KILLFOCUS, 0, 0);
    return EM_FALSE;
}

// A hidden page (another tab, the window minimised) is a minimised window.
static EM_BOOL OnVisibility(int type, const EmscriptenVisibilityChangeEvent* event, void* data) {
    (void)type;
    (void)data;
    if (gWindow && event->hidden) Enqueue(WM_ACTIVATE, (u64)WA_INACTIVE | ((u64)1 << 16), 0);
    if (gWindow && !event->hidden) gMessages.paintPending = 1;
    return EM_FALSE;
}

// The browser ends the lock itself (Escape, another window): the system took the capture.
static EM_BOOL OnPointerLock(int type, const EmscriptenPointerlockChangeEvent* event, void* data) {
    (void)type;
    (void)data;
    if (gWindow && gCaptured && !event->isActive) Enqueue(WM_CAPTURECHANGED, 0, 0);
    return EM_FALSE;
}

// --- messages ---------------------------------------------------------------------

i32 PlatformPeekMessage(PlatformMessage* message) { return QueueTake(&gMessages, gWindow, message); }

void PlatformPostMessage(u32 message, u64 wParam, i64 lParam) {
    if (gWindow) Enqueue(message, wParam, lParam);
}

// The page never waits: the value is where the loop's next step falls due.
static i32 gWaitAsked;
static u64 gDue;

void PlatformWaitMessage(u64 counter) {
    gWaitAsked = 1;
    gDue = counter;
}

i64 PlatformDispatchMessage(const PlatformMessage* message) {
    if (!gWindow || !gProc || message->message == WM_QUIT) return 0;
    return gProc(message->message, message->wParam, message->lParam);
}

i64 PlatformDefaultWindowProc(u32 message, u64 wParam, i64 lParam) {
    (void)lParam;
    return DefaultWindowRules(gWindow ? gProc : NULL, message, wParam);
}

void PlatformPostQuit(i32 exitCode) {
    gMessages.quitPosted = 1;
    gMessages.quitCode = exitCode;
}

void PlatformSetWindowTitle(const char* title) {
    if (!gHeadless) gw_set_title(title);
}

void PlatformGetClientSize(i32* width, i32* height) {
    *width = gWindow ? gClientWidth : 0;
    *height = gWindow ? gClientHeight : 0;
    if (gWindow && PlatformIsFullscreen()) gw_client_rect(width, height);
}

void PlatformSetFullscreen(i32 fullscreen) {
    if (!gWindow || gHeadless) return;
    // Only from a key or a click: otherwise the request waits for the next one.
    if (fullscreen)
        emscripten_request_fullscreen(kCanvas, 1);
    else
        emscripten_exit_fullscreen();
    gMessages.paintPending = 1;
}

i32 PlatformIsFullscreen(void) {
    if (gHeadless) return 0;
    EmscriptenFullscreenChangeEvent state;
    return emscripten_get_fullscreen_status(&state) == EMSCRIPTEN_RESULT_SUCCESS && state.isFullscreen;
}

i32 PlatformWindowIsMinimized(void) { return gWindow && !gHeadless && gw_document_hidden(); }

void PlatformInvalidate(void) { gMessages.paintPending = 1; }

// --- presentation -----------------------------------------------------------------

// x1r5g5b5 to the canvas's RGBA bytes, each field v as (v << 3) | (v >> 2) like the
// desktop's conversion. The stretch by SCREEN_SCALE is the page's: the canvas holds the
// picture and its CSS size is the window's, drawn with image-rendering: pixelated.
static u32* gRgba;
static i32 gRgbaCapacity;

static inline u32 Expand5(u32 v) { return (v << 3) | (v >> 2); }

void PlatformPresent(const u16* pixels, i32 width, i32 height, f32 scale) {
    (void)scale;
    if (gHeadless || !pixels || width < 1 || height < 1) return;
    i32 count = width * height;
    if (count > gRgbaCapacity) {
        u32* grown = (u32*)realloc(gRgba, sizeof(u32) * (size_t)count);
        if (!grown) return;
        gRgba = grown;
        gRgbaCapacity = count;
    }
    for (i32 i = 0; i < count; i++) {
        u32 p = pixels[i];
        gRgba[i] = Expand5((p >> 10) & 31) | (Expand5((p >> 5) & 31) << 8) | (Expand5(p & 31) << 16) | 0xFF000000u;
    }
    gw_present(pixels, (const u8*)gRgba, width, height);
}

// --- mouse ------------------------------------------------------------------------

// The capture is the game's from PlatformCaptureMouse to PlatformReleaseMouse; the lock
// is asked for with it and comes with the next click or key when the page has none yet.
i32 PlatformMouseIsCaptured(void) { return gCaptured; }

void PlatformCaptureMouse(void) {
    gCaptured = 1;
    if (!gHeadless) emscripten_request_pointerlock(kCanvas, 1);
}

void PlatformReleaseMouse(void) {
    if (!gCaptured) return;
    gCaptured = 0;
    if (!gHeadless) emscripten_exit_pointerlock();
}

// A page cannot move the pointer; the locked pointer never leaves the centre anyway.
void PlatformSetCursorPos(i32 clientX, i32 clientY) {
    (void)clientX;
    (void)clientY;
}

// --- the loop ---------------------------------------------------------------------

static PlatformLoopStepFn gStep;
static PlatformLoopEndFn gEnd;
static void* gLoopContext;

static void EndLoop(void) {
    emscripten_cancel_main_loop();
    i32 code = gEnd(gLoopContext);
    char text[64];
    snprintf(text, sizeof text, "%d", code);
    gw_show_message("ended", "The game has ended", text);
}

// One callback: steps while the desktop loop would not have slept (a message waiting, as
// the repaint after a frame, or a loop on its own clock), giving the page its turn every
// few milliseconds; then the next callback is set for the due time.
static void RunSteps(void* context) {
    (void)context;
    f64 start = emscripten_get_now();
    for (;;) {
        gWaitAsked = 0;
        if (!gStep(gLoopContext)) {
            EndLoop();
            return;
        }
        if (gWaitAsked && !QueueHasMessage(&gMessages, gWindow)) break;
        if (emscripten_get_now() - start > 8.0) {
            emscripten_set_main_loop_timing(EM_TIMING_SETIMMEDIATE, 0);
            return;
        }
    }
    u64 now = PlatformCounter();
    f64 remaining = gDue > now ? (f64)(gDue - now) / 1000.0 : 0.0;
    // Under a millisecond, a timer would be late: the next turn of the page comes sooner.
    if (remaining < 1.0) {
        emscripten_set_main_loop_timing(EM_TIMING_SETIMMEDIATE, 0);
        return;
    }
    // The timeout counts from the start of this callback.
    emscripten_set_main_loop_timing(EM_TIMING_SETTIMEOUT, (int)(emscripten_get_now() - start + remaining));
}

i32 PlatformHandOverLoop(PlatformLoopStepFn step, PlatformLoopEndFn end, void* context) {
    gStep = step;
    gEnd = end;
    gLoopContext = context;
    emscripten_set_main_loop_arg(RunSteps, 0, 0, 0);
    emscripten_set_main_loop_timing(EM_TIMING_SETIMMEDIATE, 0);
    return 1;
}
