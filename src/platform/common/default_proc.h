// The default handling of window messages, shared by both backends (DefWindowProc's part
// that the game relies on).
#pragma once

#include "platform/platform.h"

// Closing goes WM_SYSCOMMAND SC_CLOSE -> WM_CLOSE -> destroy, each step through the
// window procedure so that it may intervene. Alt+F4 becomes SC_CLOSE; releasing Alt or
// F10 produces SC_KEYMENU, which the window procedure swallows, and which does nothing
// here either: there is no menu, so those keys can never block the message loop.
inline i64 DefaultWindowRules(PlatformWindowProc proc, u32 message, u64 wParam) {
    switch (message) {
    case WM_CLOSE:
        PlatformDestroyWindow();
        return 0;
    case WM_SYSCOMMAND:
        if ((wParam & 0xFFF0) == SC_CLOSE && proc) proc(WM_CLOSE, 0, 0);
        return 0;
    case WM_SYSKEYDOWN:
        if (wParam == VK_F4 && proc) proc(WM_SYSCOMMAND, SC_CLOSE, 0);
        return 0;
    case WM_SYSKEYUP:
        if ((wParam == VK_MENU || wParam == VK_F10) && proc) proc(WM_SYSCOMMAND, SC_KEYMENU, 0);
        return 0;
    default:
        return 0;
    }
}
