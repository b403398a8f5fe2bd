// Gamepads: what each control of a pad does, as the keys, buttons and mouse movement the
// keyboard and mouse would give. The sticks and buttons reach the game as the same window
// messages (posted, so they queue behind the input already waiting and meet every rule of
// the window procedure, the tick and the demos), and the right stick's look is mouse
// movement added in every pass of the main loop.
#pragma once

#include "base/types.h"

// One place that says which control does what (the README's controls table follows it).
// A source is a button (GamepadButton) or one of the kSource* values below.
enum : u8 {
    kSourceMoveForward = 32,  // left stick up, past the dead zone
    kSourceMoveBack,
    kSourceMoveLeft,
    kSourceMoveRight,
    kSourceLeftTrigger,  // pulled past its threshold
    kSourceRightTrigger,
};

struct GamepadBinding {
    u8 source;
    u8 key;  // the virtual-key code it holds (VK_LBUTTON and VK_RBUTTON as the buttons)
};

extern const GamepadBinding kGamepadBindings[];
extern const i32 kGamepadBindingCount;

// The left stick's dead zone (a share of full deflection) before it walks, and the smaller
// share it must fall back under to stop, so that a stick resting on the edge cannot
// chatter presses. The right stick's dead zone before it looks; the triggers' thresholds.
constexpr f32 kMoveDeadZone = 0.24f;
constexpr f32 kMoveReleaseZone = 0.19f;
constexpr f32 kLookDeadZone = 0.27f;
constexpr f32 kTriggerPress = 0.3f;
constexpr f32 kTriggerRelease = 0.2f;
// The fastest turn of the right stick at GAMEPAD_SENSITIVITY 1, in radians per second.
constexpr f32 kLookTurnRate = 2.6f;
constexpr f32 kLookPitchRate = 1.8f;

// The window procedure's handling of WM_GAMEPAD_* messages: returns 1 when the message was
// one (and was handled), else 0.
i32 GamepadMessage(u32 message, u64 wParam, i64 lParam);

// Every pass of the main loop, with its clock (seconds), before its ticks and frame: the
// right stick's look since the last pass, added to MouseDeltaX and MouseDeltaY (which
// the next frame takes) while the mouse is captured, as the same
// movement the mouse would have made at the mouse sensitivity in force (so the turn's
// speed is GAMEPAD_SENSITIVITY's alone). Nothing while a demo plays its own input.
void GamepadLook(f64 clock);

// The right stick's response: a deflection of share m (0..1 of full) gives this share of
// the fastest turn: 0 inside the dead zone, then rising with the square of the way past it.
f32 GamepadLookResponse(f32 m);

// Forgets every pad and what they hold, without posting anything (a fresh process).
void GamepadReset(void);
