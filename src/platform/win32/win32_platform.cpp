// The Win32 backend's process services, window, message pump, presentation, mouse capture,
// counter and error box. The game's window procedure runs behind our own: every message
// reaches it with its Windows number, and what it passes on goes to DefWindowProcA.
// The seam first: its message and key names are enumerators, which the Windows
// headers would otherwise turn into numbers before they are declared.
#include "platform/platform.h"

#include <windows.h>
#include <mmsystem.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "platform/common/pixels.h"
#include "platform/win32/win32_gamepad.h"
#include "platform/win32/win32_internal.h"
#include "platform/win32/win32_keys.h"

static HWND gWindow;
static PlatformWindowProc gProc;
static HDC gPaintDc;               // the device context of the WM_PAINT being handled
static MSG gPeeked;                // the message the last peek took, for its dispatch
static i32 gPeekedValid;
static char gErrorText[256];
static u16* gPadded;               // rows padded to 4 bytes, for odd widths only
static size_t gPaddedCapacity;
static u32* gStretched;            // a frame stretched to the window's size
static size_t gStretchedCapacity;
static StretchScratch gStretchScratch;

static const char kClassName[] = "MAIN_WINDOW";
static const DWORD kWindowStyle = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;

// Without a display: the window is made but never shown, presentation and the error box
// are left out (the text goes to standard error) and the capture is only a flag.
static i32 gHeadless;
static i32 gHeadlessCaptured;

// The capture as we made it. ShowCursor keeps a count, so the cursor is hidden once per
// capture and shown once per release; a capture the system takes away leaves this set
// until the window procedure releases it.
static i32 gCaptured;
static i32 gCursorHidden;
static i32 gReleasing;  // our own ReleaseCapture is under way

void PlatformSetHeadless(i32 headless) { gHeadless = headless != 0; }

static void SetError(const char* text) { snprintf(gErrorText, sizeof gErrorText, "%s", text); }

HWND Win32Window(void) { return gWindow; }

static LRESULT CALLBACK Win32WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    // WM_CREATE arrives inside CreateWindowExA, before it has returned the handle.
    if (!gWindow) gWindow = window;
    if (!gProc) return DefWindowProcA(window, message, wParam, lParam);
    switch (message) {
    case WM_CREATE:
        // The game refuses the window when it cannot have its Framebuffer.
        return gProc(message, (u64)wParam, (i64)lParam) ? -1 : 0;
    case WM_PAINT: {
        PAINTSTRUCT paint;
        gPaintDc = BeginPaint(window, &paint);
        gProc(message, (u64)wParam, (i64)lParam);
        EndPaint(window, &paint);
        gPaintDc = 0;
        return 0;
    }
    case WM_DESTROY: {
        LRESULT result = (LRESULT)gProc(message, (u64)wParam, (i64)lParam);
        gWindow = 0;
        return result;
    }
    case WM_CAPTURECHANGED:
        // Only a capture the system took from us is news to the game: our own release,
        // and a capture the window manager lends us to drag the window, are not.
        if (gReleasing || !gCaptured) return 0;
        return (LRESULT)gProc(message, (u64)wParam, (i64)lParam);
    case WM_ERASEBKGND:
        // The picture covers the whole client area; erasing would only flicker.
        return 1;
    case WM_KEYDOWN:
    case WM_KEYUP:
    case WM_SYSKEYDOWN:
    case WM_SYSKEYUP: {
        // The letters by their place, so W A S D stay put on every layout.
        u8 key = PositionalVirtualKey((u8)wParam, (u32)((lParam >> 16) & 0xFF), (i32)((lParam >> 24) & 1));
        return (LRESULT)gProc(message, (u64)key, (i64)lParam);
    }
    default:
        return (LRESULT)gProc(message, (u64)wParam, (i64)lParam);
    }
}

i32 PlatformInit(void) {
    Win32EnterGameFolder();
    if (!Win32ImagingFactory()) {
        SetError(Win32ImagingError());
        return 0;
    }
    WNDCLASSA windowClass;
    memset(&windowClass, 0, sizeof windowClass);
    windowClass.lpfnWndProc = Win32WindowProc;
    windowClass.hInstance = GetModuleHandleA(0);
    // The game's own icon (resource 1) when the build had it, else the system's.
    windowClass.hIcon = LoadIconA(GetModuleHandleA(0), MAKEINTRESOURCEA(1));
    if (!windowClass.hIcon) windowClass.hIcon = LoadIconA(0, (LPCSTR)IDI_APPLICATION);
    windowClass.hCursor = LoadCursorA(0, (LPCSTR)IDC_ARROW);
    windowClass.lpszClassName = kClassName;
    if (!RegisterClassA(&windowClass)) {
        SetError("Failed to register window class");
        return 0;
    }
    return 1;
}

const char* PlatformErrorText(void) { return gErrorText; }

void PlatformShowErrorBox(i32 ownedByWindow, const char* caption, const char* text) {
    // Headless playback still shows the box when its standard error reaches nobody.
    if (gHeadless && Win32OutputIsShown()) {
        PlatformWriteStderr(text ? text : "", text ? (i32)strlen(text) : 0);
        PlatformWriteStderr("\n", 1);
        return;
    }
    // The caller wrote the text to standard error too: it is not shown a second time.
    Win32DropGathered();
    MessageBoxA(ownedByWindow ? gWindow : 0, text ? text : "", caption ? caption : "",
                MB_OK | MB_ICONERROR);
}

u64 PlatformCounter(void) {
    LARGE_INTEGER counter;
    QueryPerformanceCounter(&counter);
    return (u64)counter.QuadPart;
}

u64 PlatformCounterFrequency(void) {
    LARGE_INTEGER frequency;
    QueryPerformanceFrequency(&frequency);
    return (u64)frequency.QuadPart;
}

i32 PlatformCreateWindow(const char* title, i32 clientWidth, i32 clientHeight,
                         PlatformWindowProc proc) {
    gProc = proc;
    RECT rect = {0, 0, clientWidth, clientHeight};
    i32 x = 0, y = 0, width = clientWidth, height = clientHeight;
    if (AdjustWindowRect(&rect, kWindowStyle, FALSE)) {
        width = rect.right - rect.left;
        height = rect.bottom - rect.top;
        x = (GetSystemMetrics(SM_CXSCREEN) - width) / 2;
        y = (GetSystemMetrics(SM_CYSCREEN) - height) / 2;
    }
    gWindow = 0;
    HWND window = CreateWindowExA(0, kClassName, title, kWindowStyle, x, y, width, height, 0, 0,
                                  GetModuleHandleA(0), 0);
    if (!window) {
        gWindow = 0;
        SetError("Failed to create window");
        return 0;
    }
    gWindow = window;
    return 1;
}

void PlatformShowWindow(void) {
    if (!gWindow || gHeadless) return;
    ShowWindow(gWindow, SW_SHOWNORMAL);
    UpdateWindow(gWindow);
}

void PlatformDestroyWindow(void) {
    if (gWindow) DestroyWindow(gWindow);
}

i32 PlatformPeekMessage(PlatformMessage* message) {
    // The pads' changes since the last look join the queue first.
    if (!gHeadless) Win32GamepadPoll(gWindow);
    MSG msg;
    if (!PeekMessageA(&msg, 0, 0, 0, PM_REMOVE)) return 0;
    gPeeked = msg;
    gPeekedValid = 1;
    message->message = msg.message;
    message->wParam = (u64)msg.wParam;
    message->lParam = (i64)msg.lParam;
    return 1;
}

void PlatformWaitMessage(u64 counter) {
    u64 now = PlatformCounter(), frequency = PlatformCounterFrequency();
    if (now >= counter || frequency == 0) return;
    f64 seconds = (f64)(counter - now) / (f64)frequency;
    // Windows waits in whole milliseconds (rounded down, so never past the value); under
    // one left, the loop's next pass comes soon enough without a wait.
    DWORD milliseconds = seconds >= 4294967.0 ? INFINITE - 1 : (DWORD)(seconds * 1000.0);
    if (milliseconds < 1) return;
    // The default timer ticks every 15.6 ms, which would make every wait that long.
    static i32 fineTimer = 0;
    if (!fineTimer) fineTimer = timeBeginPeriod(1) == TIMERR_NOERROR ? 1 : -1;
    // Any message already in the queue, a pending repaint or the quit ends the wait.
    MsgWaitForMultipleObjectsEx(0, NULL, milliseconds, QS_ALLINPUT, MWMO_INPUTAVAILABLE);
}

i64 PlatformDispatchMessage(const PlatformMessage* message) {
    if (gPeekedValid && gPeeked.message == message->message &&
        (u64)gPeeked.wParam == message->wParam && (i64)gPeeked.lParam == message->lParam) {
        gPeekedValid = 0;
        return (i64)DispatchMessageA(&gPeeked);
    }
    // A message the program made itself goes straight to the window procedure.
    if (!gWindow) return 0;
    return (i64)SendMessageA(gWindow, message->message, (WPARAM)message->wParam,
                             (LPARAM)message->lParam);
}

void PlatformPostMessage(u32 message, u64 wParam, i64 lParam) {
    if (gWindow) PostMessageA(gWindow, message, (WPARAM)wParam, (LPARAM)lParam);
}

i64 PlatformDefaultWindowProc(u32 message, u64 wParam, i64 lParam) {
    if (!gWindow) return 0;
    return (i64)DefWindowProcA(gWindow, message, (WPARAM)wParam, (LPARAM)lParam);
}

void PlatformPostQuit(i32 exitCode) { PostQuitMessage(exitCode); }

void PlatformSetWindowTitle(const char* title) {
    if (gWindow) SetWindowTextA(gWindow, title);
}

void PlatformGetClientSize(i32* width, i32* height) {
    RECT rect = {0, 0, 0, 0};
    if (gWindow) GetClientRect(gWindow, &rect);
    *width = rect.right - rect.left;
    *height = rect.bottom - rect.top;
}

i32 PlatformWindowIsMinimized(void) { return gWindow && !gHeadless && IsIconic(gWindow); }

// The window keeps its one mode here for now.
void PlatformSetFullscreen(i32 fullscreen) { (void)fullscreen; }

i32 PlatformIsFullscreen(void) { return 0; }

void PlatformInvalidate(void) {
    if (gWindow) InvalidateRect(gWindow, 0, FALSE);
}

// A 16-bit BI_RGB DIB is x1r5g5b5, the Framebuffer's own layout, so the pixels are
// handed over as they are; only rows of an odd width need padding to 4 bytes. Another
// size is stretched here, by the nearest-pixel stretch the Linux build uses, into a
// 32-bit DIB of the window's size: GDI's own stretch picks other pixels (and in its default
// mode ANDs the dropped ones in), so the picture would depend on the scale and the driver.
void PlatformPresent(const u16* pixels, i32 width, i32 height, f32 scale) {
    if (gHeadless || !gPaintDc || !pixels || width <= 0 || height <= 0) return;
    i32 destWidth = width, destHeight = height;
    if (scale != 1.0f) {
        destWidth = (i32)((f32)width * scale);
        destHeight = (i32)((f32)height * scale);
    }
    if (destWidth <= 0 || destHeight <= 0) return;
    BITMAPINFO info;
    memset(&info, 0, sizeof info);
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biCompression = BI_RGB;
    const void* source = pixels;
    if (destWidth != width || destHeight != height) {
        size_t needed = (size_t)destWidth * (size_t)destHeight;
        if (needed > gStretchedCapacity) {
            u32* grown = (u32*)realloc(gStretched, needed * sizeof(u32));
            if (!grown) return;
            gStretched = grown;
            gStretchedCapacity = needed;
        }
        StretchTarget target = {gStretched, destWidth * (i32)sizeof(u32), destWidth, destHeight,
                                destWidth, destHeight, 0};
        if (!ConvertStretched(&gStretchScratch, pixels, width, height, &target)) return;
        source = gStretched;
        width = destWidth;
        height = destHeight;
        info.bmiHeader.biBitCount = 32;
    } else {
        if (width & 1) {
            size_t needed = (size_t)(width + 1) * (size_t)height;
            if (needed > gPaddedCapacity) {
                u16* grown = (u16*)realloc(gPadded, needed * sizeof(u16));
                if (!grown) return;
                gPadded = grown;
                gPaddedCapacity = needed;
            }
            for (i32 y = 0; y < height; y++) {
                memcpy(gPadded + (size_t)y * (width + 1), pixels + (size_t)y * width,
                       (size_t)width * sizeof(u16));
                gPadded[(size_t)y * (width + 1) + width] = 0;
            }
            source = gPadded;
        }
        info.bmiHeader.biBitCount = 16;
    }
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height;  // top-down
    // One to one now; should GDI ever stretch, whole pixels rather than blended ones.
    SetStretchBltMode(gPaintDc, COLORONCOLOR);
    StretchDIBits(gPaintDc, 0, 0, width, height, 0, 0, width, height, source, &info,
                  DIB_RGB_COLORS, SRCCOPY);
}

i32 PlatformMouseIsCaptured(void) {
    if (gHeadless) return gWindow && gHeadlessCaptured;
    return gWindow && gCaptured;
}

void PlatformCaptureMouse(void) {
    if (!gWindow) return;
    if (gHeadless) {
        gHeadlessCaptured = 1;
        return;
    }
    if (!gCursorHidden) ShowCursor(FALSE);
    gCursorHidden = 1;
    gCaptured = 1;
    SetCapture(gWindow);
    RECT rect;
    GetClientRect(gWindow, &rect);
    POINT centre = {(rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2};
    ClientToScreen(gWindow, &centre);
    SetCursorPos(centre.x, centre.y);
    GetClientRect(gWindow, &rect);
    POINT corner = {rect.left, rect.top};
    ClientToScreen(gWindow, &corner);
    rect.left += corner.x;
    rect.right += corner.x;
    rect.top += corner.y;
    rect.bottom += corner.y;
    ClipCursor(&rect);
}

void PlatformReleaseMouse(void) {
    if (gHeadless) {
        gHeadlessCaptured = 0;
        return;
    }
    if (!gCaptured && !gCursorHidden) return;
    gCaptured = 0;
    if (gCursorHidden) ShowCursor(TRUE);
    gCursorHidden = 0;
    ClipCursor(0);
    if (gWindow && GetCapture() == gWindow) {
        gReleasing = 1;
        ReleaseCapture();
        gReleasing = 0;
    }
    // Freed where it was held: at the centre.
    if (gWindow) {
        RECT rect;
        GetClientRect(gWindow, &rect);
        PlatformSetCursorPos((rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2);
    }
}

void PlatformSetCursorPos(i32 clientX, i32 clientY) {
    if (!gWindow || gHeadless) return;
    POINT point = {clientX, clientY};
    ClientToScreen(gWindow, &point);
    SetCursorPos(point.x, point.y);
}
