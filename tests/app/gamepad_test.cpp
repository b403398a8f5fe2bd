// Gamepads through the window procedure: the pad messages a backend sends become the key,
// button and mouse input of the keyboard and mouse, with their rules (a press seen by one
// tick, a tap shorter than a tick, a removal letting go of what the pad held).
#include <gtest/gtest.h>
#include <string.h>

#include <cstdio>
#include <string>

#include "../support/temp_files.h"
#include "app/gamepad.h"
#include "app/windowproc.h"
#include "core/input.h"
#include "core/settings.h"
#include "platform/headless/headless.h"
#include "platform/platform.h"

namespace {

// Drives pad messages through WindowProc on the headless platform and checks the global input
// state they leave. A pad message may post key or button messages, so the fixture pumps the queue
// before a test looks at KeyState. There 0 means up, 1 pressed since the last tick and 2 held;
// AgeKeyStates stands for the passing of a tick. The right stick goes another way: its axis values
// are stored, and GamepadLook turns them into MouseDeltaX and MouseDeltaY from the time between
// calls.
constexpr u64 kPad = 7;

// The control sits in the low 8 bits and the pad's id above them: pad 7 with control 3 gives
// 0x703.
u64 Control(u8 control, u64 pad = kPad) { return (pad << 8) | control; }

// The input state, settings and pad state are globals that outlive a test, so SetUp puts them in a
// known state and TearDown clears the input again for whatever test runs next.
class GamepadTest : public ::testing::Test {
protected:
    void SetUp() override {
        HeadlessReset();
        GamepadReset();
        Settings = DefaultSettings();
        memset(KeyState, 0, sizeof(KeyState));
        memset(KeyUpPending, 0, sizeof(KeyUpPending));
        MouseDeltaX = MouseDeltaY = 0.0f;
        // Captured is the state of normal play: the right stick turns the view, and Start acts as
        // a key press instead of closing the window.
        MouseCaptured = 1;
        SetInputHeldByDemo(0);
        ASSERT_EQ(PlatformCreateWindow("Gloamwick", 640, 480, WindowProc), 1);
    }
    void TearDown() override {
        PlatformDestroyWindow();
        GamepadReset();
        MouseCaptured = 0;
        SetInputHeldByDemo(0);
        memset(KeyState, 0, sizeof(KeyState));
        memset(KeyUpPending, 0, sizeof(KeyUpPending));
        MouseDeltaX = MouseDeltaY = 0.0f;
    }

    // The pad's message, then whatever it posted, as the main loop's pump would take them.
    static void Send(u32 message, u64 wParam, i64 lParam = 0) {
        WindowProc(message, wParam, lParam);
        Pump();
    }
    static void Pump() {
        PlatformMessage m;
        // Paint messages are taken from the queue but not dispatched, so pumping input draws no
        // frame.
        while (PlatformPeekMessage(&m))
            if (m.message != WM_PAINT) PlatformDispatchMessage(&m);
    }
    // The axes arrive as two messages, so the new x is handled with the old y in between, and keys
    // may change at that halfway point.
    static void Stick(i32 x, i32 y) {
        Send(WM_GAMEPAD_AXIS, Control(kPadLeftX), x);
        Send(WM_GAMEPAD_AXIS, Control(kPadLeftY), y);
    }
    static std::string Held() {
        std::string s;
        // The order is fixed, so expected strings must follow W, A, S, D: down and left is "AS".
        // Pressed and held keys count alike.
        for (u8 key : {(u8)'W', (u8)'A', (u8)'S', (u8)'D'})
            if (KeyState[key]) s += (char)key;
        return s;
    }
};

// --- the left stick ----------------------------------------------------------------------

TEST_F(GamepadTest, LeftStickHoldsTheMoveKeysPastItsDeadZone) {
    // The slanted case has a length of about 7071, still inside the zone. Past it the direction
    // decides: (30000, -6000) lies about 11 degrees off the axis and gives one key, a 45 degree
    // slant gives two.
    struct Case {
        const char* name;
        i32 x, y;
        const char* keys;
    } const cases[] = {
        {"at rest", 0, 0, ""},
        {"inside the dead zone", 0, -7000, ""},
        {"inside the dead zone, slanted", 5000, 5000, ""},
        {"just past it, up", 0, -8200, "W"},
        {"full down", 0, 32767, "S"},
        {"full left", -32768, 0, "A"},
        {"right, a little up", 30000, -6000, "D"},
        {"half-way up and right", 20000, -20000, "WD"},
        {"down and left", -15000, 15000, "AS"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Stick(0, 0);
        // The previous case's keys were never aged, so their release is still waiting behind the
        // press; this completes it, and the next case starts with the keys up.
        AgeKeyStates();
        Stick(c.x, c.y);
        EXPECT_EQ(Held(), c.keys);
        for (char k : std::string(c.keys)) EXPECT_EQ(KeyState[(u8)k], 1) << k << " is pressed, not held";
    }
}

TEST_F(GamepadTest, AWalkingStickStopsOnlyBelowTheReleaseZone) {
    // Two thresholds keep a stick near the edge from flickering: 10000 starts the walk, 7000 keeps
    // it going, 5000 ends it, and the same 7000 from rest does not start it.
    Stick(0, -10000);
    ASSERT_EQ(Held(), "W");
    AgeKeyStates();
    // Back inside the dead zone but not yet the release zone: still walking, still held.
    Stick(0, -7000);
    EXPECT_EQ(KeyState[(u8)'W'], 2);
    Stick(0, -5000);
    EXPECT_EQ(Held(), "");
    // And from rest the dead zone applies again.
    Stick(0, -7000);
    EXPECT_EQ(Held(), "");
}

TEST_F(GamepadTest, AHeldStickIsSeenAsPressedOnceThenHeld) {
    Stick(0, -32767);
    EXPECT_EQ(KeyState[(u8)'W'], 1);
    AgeKeyStates();
    // Movement within the same direction posts nothing new.
    Stick(1000, -30000);
    // The stick still points up, so W stays held and does not count as a second press.
    EXPECT_EQ(KeyState[(u8)'W'], 2);
    EXPECT_EQ(Headless.messages.count, 0);
}

// --- buttons and triggers ------------------------------------------------------------------

TEST_F(GamepadTest, EveryButtonPressesItsKey) {
    for (i32 i = 0; i < kGamepadBindingCount; i++) {
        const GamepadBinding& b = kGamepadBindings[i];
        // Sources from kPadButtonCount up are not buttons and cannot be tried with button
        // messages.
        if (b.source >= kPadButtonCount) continue;
        SCOPED_TRACE(testing::Message() << "button " << (int)b.source);
        Send(WM_GAMEPAD_BUTTONDOWN, Control(b.source));
        EXPECT_EQ(KeyState[b.key], 1);
        Send(WM_GAMEPAD_BUTTONUP, Control(b.source));
        // The release came before any tick saw the press, so the key drops to 0 only after ageing.
        AgeKeyStates();
        EXPECT_EQ(KeyState[b.key], 0);
    }
}

TEST_F(GamepadTest, TheMappingHasTheControlsOfTheGame) {
    struct Case {
        u8 source;
        u8 key;
    } const cases[] = {
        {kPadA, VK_SPACE},          {kPadB, 'C'},          {kPadX, 'E'},
        {kPadY, 'Q'},               {kPadLeftShoulder, VK_OEM_4}, {kPadRightShoulder, VK_OEM_6},
        {kSourceRightTrigger, VK_LBUTTON}, {kPadDpadUp, VK_UP}, {kPadDpadDown, VK_DOWN},
        {kPadStart, VK_ESCAPE},     {kPadBack, VK_F1},
    };
    for (const Case& c : cases) {
        // Looks for the exact pair anywhere in the table, so neither the order of the bindings nor
        // additional ones matter.
        i32 found = 0;
        for (i32 i = 0; i < kGamepadBindingCount; i++)
            found |= kGamepadBindings[i].source == c.source && kGamepadBindings[i].key == c.key;
        EXPECT_TRUE(found) << "source " << (int)c.source << " -> key " << (int)c.key;
    }
}

TEST_F(GamepadTest, AButtonTapShorterThanATickIsSeenOnce) {
    Send(WM_GAMEPAD_BUTTONDOWN, Control(kPadA));
    Send(WM_GAMEPAD_BUTTONUP, Control(kPadA));
    // The tick after the tap sees the press; the ageing after it lets go.
    EXPECT_EQ(KeyState[VK_SPACE], 1);
    AgeKeyStates();
    EXPECT_EQ(KeyState[VK_SPACE], 0);
}

TEST_F(GamepadTest, TriggersAreTheMouseButtonsPastTheirThreshold) {
    // The same value of 8000 leaves a released trigger up and a pulled one down, because the
    // threshold for letting go is lower than the one for pressing.
    Send(WM_GAMEPAD_AXIS, Control(kPadRightTrigger), 8000);
    EXPECT_EQ(KeyState[VK_LBUTTON], 0);
    Send(WM_GAMEPAD_AXIS, Control(kPadRightTrigger), 12000);
    EXPECT_EQ(KeyState[VK_LBUTTON], 1);
    AgeKeyStates();
    Send(WM_GAMEPAD_AXIS, Control(kPadRightTrigger), 8000);  // above the release threshold
    EXPECT_EQ(KeyState[VK_LBUTTON], 2);
    Send(WM_GAMEPAD_AXIS, Control(kPadRightTrigger), 0);
    EXPECT_EQ(KeyState[VK_LBUTTON], 0);
    Send(WM_GAMEPAD_AXIS, Control(kPadLeftTrigger), 32767);
    EXPECT_EQ(KeyState[VK_RBUTTON], 1);
}

TEST_F(GamepadTest, AKeyHeldByTwoControlsGoesUpWithTheLastOne) {
    // The left shoulder and the D-pad's left share VK_OEM_4. The first release must not let the
    // key go while the other control still holds it.
    Send(WM_GAMEPAD_BUTTONDOWN, Control(kPadLeftShoulder));
    Send(WM_GAMEPAD_BUTTONDOWN, Control(kPadDpadLeft));
    AgeKeyStates();
    Send(WM_GAMEPAD_BUTTONUP, Control(kPadLeftShoulder));
    EXPECT_EQ(KeyState[VK_OEM_4], 2);
    Send(WM_GAMEPAD_BUTTONUP, Control(kPadDpadLeft));
    EXPECT_EQ(KeyState[VK_OEM_4], 0);
}

TEST_F(GamepadTest, StartFreesTheMouseOrQuitsAsEscapeDoes) {
    Send(WM_GAMEPAD_BUTTONDOWN, Control(kPadStart));
    EXPECT_EQ(KeyState[VK_ESCAPE], 1);
    EXPECT_EQ(Headless.windowExists, 1);
    Send(WM_GAMEPAD_BUTTONUP, Control(kPadStart));
    // Finishes the first press and release, so that the second press below starts from a key that
    // is up.
    AgeKeyStates();
    MouseCaptured = 0;  // what the tick does with the Escape
    // With the mouse already free, the same button closes the window.
    Send(WM_GAMEPAD_BUTTONDOWN, Control(kPadStart));
    EXPECT_EQ(Headless.windowExists, 0);
}

TEST_F(GamepadTest, ARemovalInTheMiddleOfAHoldReleasesItsKeys) {
    Stick(0, -32767);
    Send(WM_GAMEPAD_BUTTONDOWN, Control(kPadA));
    Send(WM_GAMEPAD_AXIS, Control(kPadRightTrigger), 32767);
    // A second pad holding D stays as it is.
    Send(WM_GAMEPAD_AXIS, Control(kPadLeftX, 9), 32767);
    // Brings every key to 2, so the removal's releases take effect at once instead of waiting for
    // a tick as in the next test.
    AgeKeyStates();
    ASSERT_EQ(KeyState[(u8)'W'], 2);
    ASSERT_EQ(KeyState[VK_SPACE], 2);
    ASSERT_EQ(KeyState[VK_LBUTTON], 2);
    // A removal concerns the whole pad: only the id above the low 8 bits matters, and the control
    // is left at 0.
    Send(WM_GAMEPAD_REMOVED, Control(0));
    EXPECT_EQ(KeyState[(u8)'W'], 0);
    EXPECT_EQ(KeyState[VK_SPACE], 0);
    EXPECT_EQ(KeyState[VK_LBUTTON], 0);
    EXPECT_EQ(KeyState[(u8)'D'], 2);
    // Plugged in again (as a new pad), it starts from nothing held.
    Send(WM_GAMEPAD_BUTTONDOWN, Control(kPadA, 8));
    EXPECT_EQ(KeyState[VK_SPACE], 1);
}

TEST_F(GamepadTest, ARemovalBeforeATickSawTheHoldStillCountsThePress) {
    Send(WM_GAMEPAD_BUTTONDOWN, Control(kPadX));
    // No ageing has happened yet, so the release is put off just as for a short tap, and the next
    // tick still gets the press.
    Send(WM_GAMEPAD_REMOVED, Control(0));
    EXPECT_EQ(KeyState[(u8)'E'], 1);
    AgeKeyStates();
    EXPECT_EQ(KeyState[(u8)'E'], 0);
}

TEST_F(GamepadTest, ADemoPlayingItsInputKeepsThePadOut) {
    // The demo's hook swallows key messages; here nothing swallows, so the posted messages
    // are what shows. The look is the pad's own and must stay out by itself.
    SetInputHeldByDemo(1);
    Send(WM_GAMEPAD_AXIS, Control(kPadRightX), 32767);
    // Two calls are needed, as the first only starts the clock. Without the demo, the 0.05 seconds
    // between them would turn the view by 130 pixels.
    GamepadLook(1.0);
    GamepadLook(1.05);
    EXPECT_EQ(MouseDeltaX, 0.0f);
}

// --- the right stick -------------------------------------------------------------------------

TEST_F(GamepadTest, LookResponseIsZeroInTheDeadZoneThenRisesToFull) {
    EXPECT_EQ(GamepadLookResponse(0.0f), 0.0f);
    EXPECT_EQ(GamepadLookResponse(kLookDeadZone), 0.0f);
    EXPECT_EQ(GamepadLookResponse(1.0f), 1.0f);
    // A stick pushed into a corner can have a length above 1, so the response has to stop at full.
    EXPECT_EQ(GamepadLookResponse(1.5f), 1.0f);
    f32 half = kLookDeadZone + (1.0f - kLookDeadZone) * 0.5f;
    // Halfway between the dead zone's edge and full the response is a quarter, not a half, which
    // leaves finer control for small movements.
    EXPECT_NEAR(GamepadLookResponse(half), 0.25f, 1e-6f);
    f32 previous = 0.0f;
    for (f32 m = kLookDeadZone; m <= 1.0f; m += 0.05f) {
        EXPECT_GE(GamepadLookResponse(m), previous);
        previous = GamepadLookResponse(m);
    }
}

TEST_F(GamepadTest, RightStickLooksAsMouseMovementWhileCaptured) {
    struct Case {
        const char* name;
        i32 x, y;
        f32 sensitivity, mouseX;
        i32 captured;
        f32 dx, dy;
    } const cases[] = {
        // 0.1 s at full right turns 0.26 radians: 260 pixels of mouse at sensitivity 1,
        // right being negative.
        {"full right", 32767, 0, 1.0f, 1.0f, 1, -260.0f, 0.0f},
        {"full down", 0, 32767, 1.0f, 1.0f, 1, 0.0f, -180.0f},
        {"full left, twice the setting", -32767, 0, 2.0f, 1.0f, 1, 520.0f, 0.0f},
        {"the mouse's own sensitivity is taken out", 32767, 0, 1.0f, 2.0f, 1, -130.0f, 0.0f},
        {"inside the dead zone", 8000, 0, 1.0f, 1.0f, 1, 0.0f, 0.0f},
        {"the mouse free (a conversation)", 32767, 0, 1.0f, 1.0f, 0, 0.0f, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Also forgets the clock, so that the call at 2.0 is a first frame again in every case.
        GamepadReset();
        Settings.gamepadSensitivity = c.sensitivity;
        Settings.mouseSensitivityX = c.mouseX;
        MouseCaptured = c.captured;
        MouseDeltaX = MouseDeltaY = 0.0f;
        Send(WM_GAMEPAD_AXIS, Control(kPadRightX), c.x);
        Send(WM_GAMEPAD_AXIS, Control(kPadRightY), c.y);
        GamepadLook(2.0);  // the first frame only starts the clock
        EXPECT_EQ(MouseDeltaX, 0.0f);
        GamepadLook(2.1);
        EXPECT_NEAR(MouseDeltaX, c.dx, 0.05f);
        EXPECT_NEAR(MouseDeltaY, c.dy, 0.05f);
        // Nothing reaches the keys.
        EXPECT_EQ(Held(), "");
    }
    // TearDown does not restore Settings, so the changed sensitivities are put back here.
    Settings = DefaultSettings();
}

TEST_F(GamepadTest, ALongStallTurnsNoMoreThanATenthOfASecond) {
    Send(WM_GAMEPAD_AXIS, Control(kPadRightX), 32767);
    GamepadLook(1.0);
    // Five seconds at full deflection would be 13000 pixels; only 0.1 seconds of them count, so a
    // stall does not spin the view.
    GamepadLook(6.0);
    EXPECT_NEAR(MouseDeltaX, -260.0f, 0.05f);
}

TEST_F(GamepadTest, UnknownControlsAndOtherMessagesAreLeftAlone) {
    // The result 0 means the message is not a pad's and is left to the caller; 1 means it was
    // taken, even when its control or pad is unknown.
    EXPECT_EQ(GamepadMessage(WM_KEYDOWN, 'W', 0), 0);
    EXPECT_EQ(GamepadMessage(WM_GAMEPAD_BUTTONDOWN, Control(200), 0), 1);
    EXPECT_EQ(GamepadMessage(WM_GAMEPAD_AXIS, Control(kPadAxisCount), 32767), 1);
    EXPECT_EQ(GamepadMessage(WM_GAMEPAD_REMOVED, Control(0, 12345), 0), 1);
    Pump();
    // Covers the whole table, so a stray control number cannot have pressed some unrelated key
    // unnoticed.
    for (i32 key = 0; key < 256; key++) EXPECT_EQ(KeyState[key], 0) << key;
}

TEST(GamepadSettings, SensitivityIsReadLikeTheMouseOnes) {
    struct Case {
        const char* line;
        f32 value;
    } const cases[] = {
        {"", 1.0f},
        {"GAMEPAD_SENSITIVITY=2.5\n", 2.5f},
        {"GAMEPAD_SENSITIVITY=-0.5\n", -0.5f},
        {"GAMEPAD_SENSITIVITY=fast\n", 1.0f},
        {"GAMEPAD_SENSITIVITY=5000\n", 1.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        // The FPS line gives the file content even in the case without a sensitivity line.
        std::string path = WriteTempFile("gw_pad_settings_", std::string("FPS=60\n") + c.line);
        ASSERT_FALSE(path.empty());
        LoadSettings(path.c_str());
        std::remove(path.c_str());
        EXPECT_EQ(Settings.gamepadSensitivity, c.value);
    }
    Settings = DefaultSettings();
}

}  // namespace
