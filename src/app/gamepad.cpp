// Gamepads as keys, buttons and mouse movement.
#include "app/gamepad.h"

#include <math.h>
#include <string.h>

#include "app/windowproc.h"
#include "core/input.h"
#include "core/settings.h"
#include "platform/platform.h"

// Every pad control that does something, and what it does. The left stick walks as the
// W A S D keys (never at a speed between them, so the walk keeps the keyboard's rules);
// its click is Shift, the run.
const GamepadBinding kGamepadBindings[] = {
    {kSourceMoveForward, 'W'},
    {kSourceMoveBack, 'S'},
    {kSourceMoveLeft, 'A'},
    {kSourceMoveRight, 'D'},
    {kPadA, VK_SPACE},            // jump; held by a ledge, climb
    {kPadB, 'C'},                 // crouch, toggled
    {kPadX, 'E'},                 // use; takes the highlighted answer in a conversation
    {kPadY, 'Q'},                 // put the key in hand away
    {kPadLeftShoulder, VK_OEM_4},   // scroll the inventory back
    {kPadRightShoulder, VK_OEM_6},  // and on
    {kSourceRightTrigger, VK_LBUTTON},  // take the key in hand, try it; capture the mouse
    {kSourceLeftTrigger, VK_RBUTTON},   // close the bar, put the key away
    {kPadDpadUp, VK_UP},          // move the answer highlight in a conversation
    {kPadDpadDown, VK_DOWN},
    {kPadDpadLeft, VK_OEM_4},
    {kPadDpadRight, VK_OEM_6},
    {kPadStart, VK_ESCAPE},       // free the mouse; quit when it is free
    {kPadBack, VK_F1},            // the debug text
    {kPadLeftStick, VK_SHIFT},    // run while pressed
    {kPadRightStick, 'Z'},        // zoom while pressed
};
const i32 kGamepadBindingCount = (i32)(sizeof kGamepadBindings / sizeof kGamepadBindings[0]);

namespace {

constexpr i32 kMaxPads = 4;
constexpr i32 kSourceLimit = 64;

struct Pad {
    i32 used;
    u64 id;
    u8 buttons[kPadButtonCount];
    i16 axes[kPadAxisCount];
    u8 sources[kSourceLimit];  // each source active (1) or not, as last worked out
};

Pad gPads[kMaxPads];
// The keys the pads have pressed and not yet released, over all pads.
u8 gHeld[256];
f64 gLastLookClock;
i32 gLookClockSet;

f32 Share(i32 value) {
    f32 v = (f32)value / 32767.0f;
    return v < -1.0f ? -1.0f : v > 1.0f ? 1.0f : v;
}

Pad* FindPad(u64 id, i32 create) {
    for (Pad& p : gPads)
        if (p.used && p.id == id) return &p;
    if (!create) return nullptr;
    // A fifth pad at once has nowhere to go and is not heard.
    for (Pad& p : gPads) {
        if (p.used) continue;
        p = Pad{};
        p.used = 1;
        p.id = id;
        return &p;
    }
    return nullptr;
}

// The left stick's directions and the triggers from the pad's axes. A direction is one of
// eight sectors round the stick, so a stick pushed half-way between up and right holds
// both W and D; the dead zone is round, and once walking the stick stops only below the
// smaller release zone.
void UpdateAnalogSources(Pad* p) {
    f32 x = Share(p->axes[kPadLeftX]), y = Share(p->axes[kPadLeftY]);
    f32 m = sqrtf(x * x + y * y);
    i32 walking = p->sources[kSourceMoveForward] || p->sources[kSourceMoveBack] ||
                  p->sources[kSourceMoveLeft] || p->sources[kSourceMoveRight];
    i32 engaged = m >= (walking ? kMoveReleaseZone : kMoveDeadZone);
    const f32 sector = 0.38268343f * m;  // sin 22.5 degrees
    p->sources[kSourceMoveForward] = engaged && -y > sector;
    p->sources[kSourceMoveBack] = engaged && y > sector;
    p->sources[kSourceMoveLeft] = engaged && -x > sector;
    p->sources[kSourceMoveRight] = engaged && x > sector;
    const u8 triggers[2][2] = {{kSourceLeftTrigger, kPadLeftTrigger}, {kSourceRightTrigger, kPadRightTrigger}};
    for (const auto& t : triggers) {
        f32 pull = Share(p->axes[t[1]]);
        p->sources[t[0]] = pull >= (p->sources[t[0]] ? kTriggerRelease : kTriggerPress);
    }
}

void PostKey(u8 key, i32 down) {
    if (key == VK_LBUTTON)
        PlatformPostMessage(down ? WM_LBUTTONDOWN : WM_LBUTTONUP, 0, 0);
    else if (key == VK_RBUTTON)
        PlatformPostMessage(down ? WM_RBUTTONDOWN : WM_RBUTTONUP, 0, 0);
    else
        // A key-up says what Windows says of one: previously down, now released.
        PlatformPostMessage(down ? WM_KEYDOWN : WM_KEYUP, key, down ? 0 : (i64)0xC0000000);
}

// Works out which keys the pads hold now and posts the change: a key goes down when the
// first control holding it is pressed, and up when the last one is released.
void PostChanges(void) {
    u8 wanted[256] = {};
    for (const Pad& p : gPads) {
        if (!p.used) continue;
        for (i32 i = 0; i < kGamepadBindingCount; i++)
            if (p.sources[kGamepadBindings[i].source]) wanted[kGamepadBindings[i].key] = 1;
    }
    for (i32 key = 0; key < 255; key++) {
        if (wanted[key] == gHeld[key]) continue;
        gHeld[key] = wanted[key];
        PostKey((u8)key, wanted[key]);
    }
}

}  // namespace

i32 GamepadMessage(u32 message, u64 wParam, i64 lParam) {
    u8 control = (u8)(wParam & 0xFF);
    u64 id = wParam >> 8;
    switch (message) {
    case WM_GAMEPAD_BUTTONDOWN:
    case WM_GAMEPAD_BUTTONUP: {
        Pad* p = FindPad(id, 1);
        if (!p || control >= kPadButtonCount) return 1;
        u8 down = message == WM_GAMEPAD_BUTTONDOWN;
        p->buttons[control] = down;
        p->sources[control] = down;
        break;
    }
    case WM_GAMEPAD_AXIS: {
        Pad* p = FindPad(id, 1);
        if (!p || control >= kPadAxisCount) return 1;
        i64 v = lParam < -32768 ? -32768 : lParam > 32767 ? 32767 : lParam;
        p->axes[control] = (i16)v;
        UpdateAnalogSources(p);
        break;
    }
    case WM_GAMEPAD_REMOVED: {
        // Gone in the middle of a hold: nothing will ever release its keys but this.
        Pad* p = FindPad(id, 0);
        if (p) *p = Pad{};
        break;
    }
    default:
        return 0;
    }
    PostChanges();
    return 1;
}

f32 GamepadLookResponse(f32 m) {
    if (!(m > kLookDeadZone)) return 0.0f;
    f32 t = (m - kLookDeadZone) / (1.0f - kLookDeadZone);
    if (t > 1.0f) t = 1.0f;
    return t * t;
}

void GamepadLook(f64 clock) {
    f64 seconds = gLookClockSet ? clock - gLastLookClock : 0.0;
    gLastLookClock = clock;
    gLookClockSet = 1;
    // A stall (or the first frame) must not fling the view round.
    if (!(seconds > 0.0)) return;
    if (seconds > 0.1) seconds = 0.1;
    if (!MouseCaptured || InputHeldByDemo()) return;
    for (const Pad& p : gPads) {
        if (!p.used) continue;
        f32 x = Share(p.axes[kPadRightX]), y = Share(p.axes[kPadRightY]);
        f32 m = sqrtf(x * x + y * y);
        f32 response = GamepadLookResponse(m);
        if (response == 0.0f) continue;
        // Radians of turn, then the pixels of mouse movement the frame turns that far for
        // (0.001 radians per pixel at sensitivity 1); right and down are negative.
        f32 turn = Settings.gamepadSensitivity * response * (f32)seconds / m;
        if (Settings.mouseSensitivityX != 0.0f)
            MouseDeltaX -= x * turn * kLookTurnRate / (0.001f * Settings.mouseSensitivityX);
        if (Settings.mouseSensitivityY != 0.0f)
            MouseDeltaY -= y * turn * kLookPitchRate / (0.001f * Settings.mouseSensitivityY);
    }
}

void GamepadReset(void) {
    memset(gPads, 0, sizeof gPads);
    memset(gHeld, 0, sizeof gHeld);
    gLastLookClock = 0.0;
    gLookClockSet = 0;
}
