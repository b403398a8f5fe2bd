// Gamepads through XInput, loaded when first wanted: xinput1_4.dll (Windows 8 and later),
// else the older xinput1_3.dll or xinput9_1_0.dll, so that the game starts on a system
// with none of them.
#include "platform/platform.h"

#include <windows.h>
#include <xinput.h>

#include "platform/common/xinput_pad.h"
#include "platform/win32/win32_gamepad.h"

namespace {

typedef DWORD(WINAPI* GetStateFunction)(DWORD userIndex, XINPUT_STATE* state);

GetStateFunction gGetState;
i32 gLoaded;  // 1 loaded, -1 not to be had, 0 not tried

struct Slot {
    i32 connected;
    u64 id;
    XInputPad last;  // as the game was last told
};

Slot gSlots[XUSER_MAX_COUNT];
// A pad connected again is a new pad to the game: each connection takes the next id.
u64 gConnections;
u64 gLastPoll;
u64 gLastScan;
i32 gScanned;

i32 Load(void) {
    if (gLoaded) return gLoaded > 0;
    const char* const names[] = {"xinput1_4.dll", "xinput1_3.dll", "xinput9_1_0.dll"};
    for (const char* name : names) {
        HMODULE module = LoadLibraryA(name);
        if (!module) continue;
        gGetState = (GetStateFunction)(void*)GetProcAddress(module, "XInputGetState");
        if (gGetState) break;
        FreeLibrary(module);
    }
    gLoaded = gGetState ? 1 : -1;
    return gLoaded > 0;
}

void Post(HWND window, const PlatformMessage& m) {
    PostMessageA(window, m.message, (WPARAM)m.wParam, (LPARAM)m.lParam);
}

}  // namespace

void Win32GamepadPoll(HWND window) {
    if (!window || !Load()) return;
    u64 now = PlatformCounter(), frequency = PlatformCounterFrequency();
    if (gScanned && now - gLastPoll < frequency / 250) return;
    gLastPoll = now;
    i32 scan = !gScanned || now - gLastScan >= frequency;
    if (scan) {
        gLastScan = now;
        gScanned = 1;
    }
    i32 inFront = GetForegroundWindow() == window;
    for (DWORD i = 0; i < XUSER_MAX_COUNT; i++) {
        Slot& s = gSlots[i];
        if (!s.connected && !scan) continue;
        XINPUT_STATE state;
        ZeroMemory(&state, sizeof state);
        if (gGetState(i, &state) != ERROR_SUCCESS) {
            // Gone, perhaps in the middle of a hold: the game lets go of what it held.
            if (s.connected) Post(window, XInputRemoved(s.id));
            s = Slot{};
            continue;
        }
        if (!s.connected) {
            s = Slot{};
            s.connected = 1;
            s.id = gConnections++;
        }
        if (!inFront) continue;
        const XINPUT_GAMEPAD& g = state.Gamepad;
        XInputPad pad = {g.wButtons, g.bLeftTrigger, g.bRightTrigger, g.sThumbLX, g.sThumbLY, g.sThumbRX, g.sThumbRY};
        PlatformMessage messages[kXInputMaxMessages];
        i32 count = XInputChanges(&s.last, &pad, s.id, messages);
        for (i32 m = 0; m < count; m++) Post(window, messages[m]);
        s.last = pad;
    }
}
