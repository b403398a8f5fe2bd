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
#include "platform/common/raw_mouse.h"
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
// Resizable and maximisable; fullscreen is a popup of the monitor's size.
static const DWORD kWindowStyle = WS_OVERLAPPEDWINDOW;
static const DWORD kFullscreenStyle = WS_POPUP;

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

// Mouse look reads raw relative motion while captured (no pointer acceleration). Until the
// first raw report comes, the re-centred WM_MOUSEMOVE stands in (a system that sends none).
static i32 gRawRegistered;
static i32 gRawSeen;

// Fullscreen: the window as it was, to go back to.
static i32 gFullscreen;
static WINDOWPLACEMENT gWindowedPlacement;
static i32 gAltEnterHeld;  // the Enter of Alt+Enter is ours, its repeats and key-up too

static void ClipToClient(void);
static void RegisterRawMouse(i32 on);
static i32 TakeAltEnter(UINT message, WPARAM wParam, LPARAM lParam);
static i32 TakeRawInput(LPARAM lParam);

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
    case WM_INPUT:
        TakeRawInput(lParam);
        // The system frees the report's buffer only through the default handling.
        return DefWindowProcA(window, message, wParam, lParam);
    case WM_MOUSEMOVE:
        // With raw reports coming, the pointer's own moves would count the motion twice.
        if (gCaptured && gRawSeen) return 0;
        return (LRESULT)gProc(message, (u64)wParam, (i64)lParam);
    case WM_SIZE:
    case WM_MOVE:
        // The confinement follows a resized, maximised or moved window.
        if (gCaptured) ClipToClient();
        InvalidateRect(window, 0, FALSE);
        return (LRESULT)gProc(message, (u64)wParam, (i64)lParam);
    case WM_DPICHANGED: {
        // Moved to a monitor of another scaling, the window keeps its size on the glass, as
        // Windows suggests; the picture fits whatever the client area becomes. A
        // fullscreen window stays over its monitor.
        const RECT* suggested = (const RECT*)lParam;
        if (!gFullscreen && suggested)
            SetWindowPos(window, 0, suggested->left, suggested->top, suggested->right - suggested->left,
                         suggested->bottom - suggested->top, SWP_NOZORDER | SWP_NOACTIVATE);
        return 0;
    }
    case WM_ERASEBKGND:
        // The picture covers the whole client area; erasing would only flicker.
        return 1;
    case WM_KEYDOWN:
    case WM_KEYUP:
    case WM_SYSKEYDOWN:
    case WM_SYSKEYUP: {
        if (TakeAltEnter(message, wParam, lParam)) return 0;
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
    // The text may name a file in any script: shown through the wide call.
    static Win32WideName wideText, wideCaption;
    if (Win32Widen(text ? text : "", &wideText) && Win32Widen(caption ? caption : "", &wideCaption)) {
        MessageBoxW(ownedByWindow ? gWindow : 0, wideText.text, wideCaption.text, MB_OK | MB_ICONERROR);
        return;
    }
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

// A client area larger than the room left for it is made smaller, keeping its aspect (the
// presentation then stretches), as the Linux build does. 1 when the size changed.
static i32 FitWorkArea(i32* width, i32* height, i32 roomWidth, i32 roomHeight) {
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

i32 PlatformCreateWindow(const char* title, i32 clientWidth, i32 clientHeight,
                         PlatformWindowProc proc) {
    gProc = proc;
    gFullscreen = 0;
    gAltEnterHeld = 0;
    RECT rect = {0, 0, clientWidth, clientHeight};
    i32 x = 0, y = 0, width = clientWidth, height = clientHeight;
    if (AdjustWindowRect(&rect, kWindowStyle, FALSE)) {
        i32 frameWidth = (rect.right - rect.left) - clientWidth;
        i32 frameHeight = (rect.bottom - rect.top) - clientHeight;
        // Centred in the desktop less the taskbar, and made smaller when it would not fit.
        RECT work;
        if (!SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0))
            work = RECT{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
        i32 fitWidth = clientWidth, fitHeight = clientHeight;
        if (!gHeadless && FitWorkArea(&fitWidth, &fitHeight, work.right - work.left - frameWidth,
                                      work.bottom - work.top - frameHeight)) {
            char line[160];
            int n = snprintf(line, sizeof line,
                             "The window of %dx%d does not fit the screen; made %dx%d.\n",
                             clientWidth, clientHeight, fitWidth, fitHeight);
            if (n > 0) PlatformWriteStderr(line, n < (int)sizeof line ? n : (int)sizeof line - 1);
        }
        width = fitWidth + frameWidth;
        height = fitHeight + frameHeight;
        x = work.left + (work.right - work.left - width) / 2;
        y = work.top + (work.bottom - work.top - height) / 2;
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

// Borderless over the whole monitor the window is on, and back to the place, size and
// state (also maximised) the window had.
void PlatformSetFullscreen(i32 fullscreen) {
    fullscreen = fullscreen != 0;
    if (!gWindow || fullscreen == gFullscreen) return;
    DWORD visible = (DWORD)GetWindowLongPtrA(gWindow, GWL_STYLE) & WS_VISIBLE;
    if (fullscreen) {
        gWindowedPlacement.length = sizeof gWindowedPlacement;
        if (!GetWindowPlacement(gWindow, &gWindowedPlacement)) gWindowedPlacement.length = 0;
        MONITORINFO monitor;
        monitor.cbSize = sizeof monitor;
        if (!GetMonitorInfoA(MonitorFromWindow(gWindow, MONITOR_DEFAULTTONEAREST), &monitor)) {
            SetError("the window could not change its mode");
            return;
        }
        const RECT& r = monitor.rcMonitor;
        SetWindowLongPtrA(gWindow, GWL_STYLE, (LONG_PTR)(kFullscreenStyle | visible));
        SetWindowPos(gWindow, HWND_TOP, r.left, r.top, r.right - r.left, r.bottom - r.top,
                     SWP_FRAMECHANGED | SWP_NOOWNERZORDER);
    } else {
        SetWindowLongPtrA(gWindow, GWL_STYLE, (LONG_PTR)(kWindowStyle | visible));
        if (gWindowedPlacement.length) {
            // Saved before the first showing (FULLSCREEN=1) it says hidden; a visible
            // window comes back shown, maximised if it was.
            WINDOWPLACEMENT placement = gWindowedPlacement;
            if (!visible)
                placement.showCmd = SW_HIDE;
            else if (placement.showCmd != SW_SHOWMAXIMIZED)
                placement.showCmd = SW_SHOWNORMAL;
            SetWindowPlacement(gWindow, &placement);
        }
        SetWindowPos(gWindow, 0, 0, 0, 0, 0,
                     SWP_FRAMECHANGED | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOOWNERZORDER);
    }
    gFullscreen = fullscreen;
    if (gCaptured) ClipToClient();
    InvalidateRect(gWindow, 0, FALSE);
}

i32 PlatformIsFullscreen(void) { return gWindow && gFullscreen; }

// Alt+Enter (either Enter) toggles fullscreen and never reaches the game, so a
// conversation does not take it for an answer. 1 when the key message was taken.
static i32 TakeAltEnter(UINT message, WPARAM wParam, LPARAM lParam) {
    if (wParam != VK_RETURN) return 0;
    if (message == WM_KEYUP || message == WM_SYSKEYUP) {
        i32 taken = gAltEnterHeld;
        gAltEnterHeld = 0;
        return taken;
    }
    if (gAltEnterHeld) return 1;
    // Bit 29: Alt was down; bit 30: a repeat.
    if (message != WM_SYSKEYDOWN || !(lParam & (1 << 29)) || (lParam & (1 << 30))) return 0;
    gAltEnterHeld = 1;
    PlatformSetFullscreen(!gFullscreen);
    return 1;
}

void PlatformInvalidate(void) {
    if (gWindow) InvalidateRect(gWindow, 0, FALSE);
}

// Everything of the client area around the picture is black.
static void ClearOutside(HDC dc, i32 clientWidth, i32 clientHeight, const PictureRect* r) {
    i32 right = r->x + r->width, below = r->y + r->height;
    RECT bands[4] = {
        {0, 0, clientWidth, r->y},
        {0, below, clientWidth, clientHeight},
        {0, r->y, r->x, below},
        {right, r->y, clientWidth, below},
    };
    HBRUSH black = (HBRUSH)GetStockObject(BLACK_BRUSH);
    for (const RECT& band : bands)
        if (band.right > band.left && band.bottom > band.top) FillRect(dc, &band, black);
}

// A 16-bit BI_RGB DIB is x1r5g5b5, the Framebuffer's own layout, so the pixels are
// handed over as they are; only rows of an odd width need padding to 4 bytes. Another
// size is stretched here, by the nearest-pixel stretch the Linux build uses, into a
// 32-bit DIB of the picture's size: GDI's own stretch picks other pixels (and in its default
// mode ANDs the dropped ones in), so the picture would depend on the scale and the driver.
// Where it goes in the client area is the fit the Linux build uses, on black.
void PlatformPresent(const u16* pixels, i32 width, i32 height, f32 scale) {
    if (gHeadless || !gPaintDc || !pixels || width <= 0 || height <= 0) return;
    i32 clientWidth = 0, clientHeight = 0;
    PlatformGetClientSize(&clientWidth, &clientHeight);
    if (clientWidth <= 0 || clientHeight <= 0) return;
    PictureRect fit = FitPicture(clientWidth, clientHeight, width, height, scale);
    i32 destWidth = fit.width, destHeight = fit.height;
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
    StretchDIBits(gPaintDc, fit.x, fit.y, width, height, 0, 0, width, height, source, &info,
                  DIB_RGB_COLORS, SRCCOPY);
    ClearOutside(gPaintDc, clientWidth, clientHeight, &fit);
}

// The cursor confined to the client area as it is now on the screen.
static void ClipToClient(void) {
    if (!gWindow || gHeadless) return;
    RECT rect;
    GetClientRect(gWindow, &rect);
    POINT corner = {rect.left, rect.top};
    ClientToScreen(gWindow, &corner);
    rect.left += corner.x;
    rect.right += corner.x;
    rect.top += corner.y;
    rect.bottom += corner.y;
    ClipCursor(&rect);
}

// The mouse's raw reports (generic desktop page, mouse usage) come to the window while it
// has the focus, from the capture to its release.
static void RegisterRawMouse(i32 on) {
    if (on == gRawRegistered || (on && !gWindow)) return;
    RAWINPUTDEVICE device;
    device.usUsagePage = 0x01;
    device.usUsage = 0x02;
    device.dwFlags = on ? 0 : RIDEV_REMOVE;
    device.hwndTarget = on ? gWindow : 0;
    i32 done = RegisterRawInputDevices(&device, 1, sizeof device) != 0;
    // A removal that failed leaves reports coming, which the window procedure ignores
    // while the mouse is free.
    gRawRegistered = on ? done : 0;
    gRawSeen = 0;
}

// A raw mouse report becomes the pointer message re-centring would have given for the
// same movement, so the window procedure reads it by its one rule. 1 when one was sent.
static i32 TakeRawInput(LPARAM lParam) {
    if (!gRawRegistered || !gCaptured || !gProc) return 0;
    RAWINPUT input;
    UINT size = sizeof input;
    if (GetRawInputData((HRAWINPUT)lParam, RID_INPUT, &input, &size, sizeof(RAWINPUTHEADER)) ==
            (UINT)-1 ||
        input.header.dwType != RIM_TYPEMOUSE)
        return 0;
    RawMouseMotion motion = {input.data.mouse.usFlags, input.data.mouse.lLastX,
                             input.data.mouse.lLastY};
    // A device that reports positions (a tablet, a remote desktop) keeps the pointer path.
    if (motion.flags & kRawMouseAbsolute) return 0;
    gRawSeen = 1;
    i32 width = 0, height = 0;
    PlatformGetClientSize(&width, &height);
    i64 point = 0;
    if (!RawMotionPoint(&motion, width, height, &point)) return 0;
    gProc(WM_MOUSEMOVE, 0, point);
    return 1;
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
    ClipToClient();
    RegisterRawMouse(1);
}

void PlatformReleaseMouse(void) {
    if (gHeadless) {
        gHeadlessCaptured = 0;
        return;
    }
    if (!gCaptured && !gCursorHidden) return;
    gCaptured = 0;
    RegisterRawMouse(0);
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
