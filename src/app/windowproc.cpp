// The game window's message rules, over the Windows-style messages of the platform seam.
#include "app/windowproc.h"

#include <stdlib.h>

#include "app/gamepad.h"
#include "core/framebuffer.h"
#include "core/input.h"
#include "core/settings.h"
#include "platform/platform.h"

static const i64 kRepeatBit = (i64)1 << 30;

// Our own block, so any width works (there is no row padding to agree with). A size
// below one pixel, or memory we cannot get, refuses the window: the rest of the
// program counts on a Framebuffer from the moment the window exists.
static i64 CreateFramebuffer(void) {
    i32 width = Settings.screenWidth;
    i32 height = Settings.screenHeight;
    if (width < 1 || height < 1) return 1;
    u16* pixels = (u16*)calloc((size_t)width * (size_t)height, sizeof(u16));
    if (!pixels) return 1;
    Framebuffer = pixels;
    FramebufferWidth = width;
    FramebufferHeight = height;
    return 0;
}

static void DestroyFramebuffer(void) {
    // Released with the window and cleared, so nothing can draw into freed memory; the
    // size stays for whoever sized its own buffers by it.
    free(Framebuffer);
    Framebuffer = 0;
}

static i16 LowWord(i64 v) { return (i16)(u16)((u64)v & 0xFFFF); }
static i16 HighWord(i64 v) { return (i16)(u16)(((u64)v >> 16) & 0xFFFF); }

static i64 KeyDown(u32 message, u64 wParam, i64 lParam) {
    // Auto-repeat must never turn a held key back into a fresh press.
    if (lParam & kRepeatBit) return 0;
    if (wParam == VK_ESCAPE && !MouseCaptured) {
        // With the mouse free, Escape quits; while captured the tick frees the mouse.
        PlatformDestroyWindow();
        KeyState[VK_ESCAPE] = 1;
    } else if (wParam < 255) {
        KeyState[wParam] = 1;
        KeyUpPending[wParam] = 0;
    }
    return PlatformDefaultWindowProc(message, wParam, lParam);
}

// A key-up before any tick has seen the press (a tap shorter than a tick) would lose the
// press: it stays pressed for the next tick, and the ageing after that tick releases it.
static void KeyUp(u64 key) {
    if (KeyState[key] == 1) {
        KeyUpPending[key] = 1;
        return;
    }
    KeyState[key] = 0;
}

static i64 ButtonDown(u8 key) {
    KeyState[key] = 1;
    KeyUpPending[key] = 0;
    return 0;
}

static i64 ButtonUp(u8 key) {
    KeyUp(key);
    return 0;
}

void AgeKeyStates(void) {
    for (i32 i = 0; i < 255; i++) {
        if (KeyState[i] == 1) KeyState[i] = KeyUpPending[i] ? 0 : 2;
        KeyUpPending[i] = 0;
    }
}

static i32 gInputHeldByDemo;

void SetInputHeldByDemo(i32 held) { gInputHeldByDemo = held != 0; }

i32 InputHeldByDemo(void) { return gInputHeldByDemo; }

// Focus gone (another window, a minimise, the system cancelling our mode): nothing held
// may outlive it. Every key and button goes up by the key-up rule, so a tap no tick has
// seen yet still counts once. The mouse is freed at once, and the game is told as an
// Escape tap would tell it: through the next tick, so that a demo records it like any
// input, and so that a click still waiting for its tick cannot capture again (Escape is
// read after the click). Called again for the same loss, it changes nothing.
static void LoseFocus(void) {
    if (!gInputHeldByDemo) {
        for (i32 key = 0; key < 255; key++)
            if (KeyState[key]) KeyUp((u64)key);
        if (!KeyState[VK_ESCAPE]) {
            KeyState[VK_ESCAPE] = 1;
            KeyUpPending[VK_ESCAPE] = 1;
        }
    }
    if (PlatformMouseIsCaptured()) PlatformReleaseMouse();
}

void PointerToFramebuffer(i32 clientX, i32 clientY, i32* x, i32* y) {
    i32 clientWidth = 0, clientHeight = 0;
    PlatformGetClientSize(&clientWidth, &clientHeight);
    PlatformClientToPicture(clientWidth, clientHeight, FramebufferWidth, FramebufferHeight,
                            Settings.screenScale, clientX, clientY, x, y);
}

static i64 MouseMove(i64 lParam) {
    i32 x = LowWord(lParam), y = HighWord(lParam);
    // The position is kept in Framebuffer pixels, so pointing (and a demo's record of
    // it) holds at any window size; movement stays in window pixels, as the mouse made it.
    PointerToFramebuffer(x, y, &MousePosition[0], &MousePosition[1]);
    ClientPoint centre = ClientCentre();
    // Re-centring produces a message at the centre: it adds nothing.
    if (x == centre.x && y == centre.y) return 0;
    MouseDeltaX += (f32)(centre.x - x);
    MouseDeltaY += (f32)(centre.y - y);
    if (MouseCaptured) PlatformSetCursorPos(centre.x, centre.y);
    return 0;
}

i64 WindowProc(u32 message, u64 wParam, i64 lParam) {
    switch (message) {
    case WM_CREATE:
        return CreateFramebuffer();
    case WM_DESTROY:
        DestroyFramebuffer();
        PlatformPostQuit(0);
        return 0;
    case WM_PAINT:
        if (Framebuffer)
            PlatformPresent(Framebuffer, FramebufferWidth, FramebufferHeight, Settings.screenScale);
        return 0;
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
        return KeyDown(message, wParam, lParam);
    case WM_KEYUP:
    case WM_SYSKEYUP:
        if (wParam < 255) KeyUp(wParam);
        return PlatformDefaultWindowProc(message, wParam, lParam);
    case WM_SYSCOMMAND:
        // Alt and F10 would open the window menu and stall the loop; they are game keys.
        if ((wParam & 0xFFF0) == SC_KEYMENU) return 0;
        return PlatformDefaultWindowProc(message, wParam, lParam);
    case WM_MOUSEMOVE:
        return MouseMove(lParam);
    case WM_LBUTTONDOWN: return ButtonDown(VK_LBUTTON);
    case WM_LBUTTONUP: return ButtonUp(VK_LBUTTON);
    case WM_RBUTTONDOWN: return ButtonDown(VK_RBUTTON);
    case WM_RBUTTONUP: return ButtonUp(VK_RBUTTON);
    case WM_MBUTTONDOWN: return ButtonDown(VK_MBUTTON);
    case WM_MBUTTONUP: return ButtonUp(VK_MBUTTON);
    case WM_ACTIVATE:
        if (LowWord((i64)wParam) == WA_INACTIVE) LoseFocus();
        return PlatformDefaultWindowProc(message, wParam, lParam);
    case WM_KILLFOCUS:
    case WM_CANCELMODE:
    case WM_CAPTURECHANGED:
        LoseFocus();
        return PlatformDefaultWindowProc(message, wParam, lParam);
    case WM_MOUSEWHEEL:
        MouseWheel += (f32)HighWord((i64)wParam) / 120.0f;
        return 0;
    default:
        // A pad's controls come back as the key and button messages above.
        if (GamepadMessage(message, wParam, lParam)) return 0;
        return PlatformDefaultWindowProc(message, wParam, lParam);
    }
}
