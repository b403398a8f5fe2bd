// Tests of the update tick run by the real main loop on the headless backend: function-key
// switches, mouse capture, time scale, zoom, previous states, light styles, removed slots.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

#include "app/mainloop.h"
#include "app/windowproc.h"
#include "content/resources.h"
#include "core/clock.h"
#include "core/diagnostics.h"
#include "core/input.h"
#include "core/settings.h"
#include "game/game.h"
#include "game/player.h"
#include "game/state.h"
#include "platform/headless/headless.h"
#include "platform/platform.h"

namespace {

// Drives the main loop by hand: each test writes inputs straight into global state such as
// KeyState, MouseCaptured or the entity and light tables, calls Run for a number of ticks, then
// reads the same globals back. Run sets the headless clock before each pass, so results depend on
// the tick count and not on real time. Because that state is global, the fixture resets it both
// before and after a test. LightStyleCurves is the exception: it calls LightStyleValue directly
// and runs no ticks.
constexpr f32 kDegree = 0.017453292f;

i32 StartWithPlayerOnly() { return CreatePlayer(); }
void NoFrame() {}

class Tick : public ::testing::Test {
protected:
    MainLoop loop;
    i32 passes = 0;

    void SetUp() override {
        // Must restart together with the loop: the time-scale test calls SetUp again on the same
        // fixture, and a leftover count would start the new loop at a late clock time.
        passes = 0;
        HeadlessReset();
        ASSERT_EQ(PlatformCreateWindow("Gloamwick", 640, 480, WindowProc), 1);
        ResetTables();
        FreshSwitches();
        MainLoopInit(&loop);
        loop.startup = StartWithPlayerOnly;
        loop.render = NoFrame;
    }

    void TearDown() override {
        PlatformDestroyWindow();
        ResetTables();
        FreshSwitches();  // the next suite finds keys, switches and clock untouched
    }

    // Settings, keys, mouse, clock and the function-key switches as at start-up.
    static void FreshSwitches() {
        Settings = DefaultSettings();
        // A key holds 0 when up and 1 when newly pressed; the loop ages a held key to 2.
        memset(KeyState, 0, sizeof KeyState);
        MouseCaptured = 0;
        MouseWheel = 0.0f;
        GameTime = 0.0f;
        TickLength = 0.0f;
        ShowDebugInfo = 1;
        Wireframe = ShowColliders = ShowAreasAndPortals = 0;
        LightingEnabled = 1;
        ShowOcclusionBuffer = ShowLuts = 0;
        VisibilityUpdate = 1;
        // Needs the settings restored above, since it turns their field of view from degrees into
        // radians.
        CurrentFov = Settings.fov * kDegree;
    }

    // Runs exactly one tick per loop pass (the counter sits half a tick past each one).
    void Run(i32 ticks) {
        for (i32 t = 0; t < ticks; t++) {
            // Pass 0 is at 0 s, pass 1 at 0.0375 s, pass 2 at 0.0625 s. The half-tick margin keeps
            // rounding from moving a pass across a tick boundary. The count carries over between
            // calls, so time keeps going forward within a test.
            HeadlessSetSeconds(passes == 0 ? 0.0 : (passes + 0.5) * 0.025);
            // A failure here leaves only Run, not the test that called it, so later expectations
            // still execute.
            ASSERT_EQ(MainLoopPass(&loop), 1);
            passes++;
        }
    }

    static f32 Degrees(f32 radians) { return radians / kDegree; }
};

// ---------------------------------------------------------------------------------------
// Function keys

struct SwitchCase {
    u8 key;
    // Points at the live global, so the test sees the change the tick makes.
    i32* flag;
    const char* name;
};

TEST_F(Tick, FunctionKeysFlipOncePerPress) {
    const SwitchCase cases[] = {
        {VK_F1, &ShowDebugInfo, "ShowDebugInfo"},
        {VK_F2, &Wireframe, "Wireframe"},
        {VK_F3, &ShowColliders, "ShowColliders"},
        {VK_F4, &ShowAreasAndPortals, "ShowAreasAndPortals"},
        {VK_F5, &LightingEnabled, "LightingEnabled"},
        {VK_F6, &ShowOcclusionBuffer, "ShowOcclusionBuffer"},
        {VK_F7, &ShowLuts, "ShowLuts"},
        {VK_F8, &VisibilityUpdate, "VisibilityUpdate"},
        {VK_F9, &Settings.lightDithering, "LIGHT_DITHERING"},
        {VK_F10, &Settings.textureInterpolation, "TEXTURE_INTERPOLATION"},
        {VK_F11, &Settings.textureDithering, "TEXTURE_DITHERING"},
    };
    Run(1);
    for (const SwitchCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Read instead of assumed, because some switches start on and others off. The starting
        // value must be 0 or 1, or the second press could not bring it back.
        i32 start = *c.flag;
        KeyState[c.key] = 1;  // the window procedure's key-down
        // A switch that flipped on every held tick would flip 12 times and end where it began,
        // failing the check below.
        Run(12);               // held: the loop ages it to 2 after the first tick
        EXPECT_EQ(KeyState[c.key], 2);
        EXPECT_EQ(*c.flag, start == 0 ? 1 : 0);
        KeyState[c.key] = 0;
        // One tick with the key up separates the two presses.
        Run(1);
        KeyState[c.key] = 1;
        Run(1);
        EXPECT_EQ(*c.flag, start);
        KeyState[c.key] = 0;
    }
}

TEST_F(Tick, SwitchOtherThanZeroBecomesZero) {
    Run(1);
    // With 5, flipping the lowest bit would give 4; only a test against zero gives 0.
    Wireframe = 5;
    KeyState[VK_F2] = 1;
    Run(1);
    EXPECT_EQ(Wireframe, 0);
}

// ---------------------------------------------------------------------------------------
// Mouse capture

TEST_F(Tick, ClickWhileFreeCapturesAndIsConsumed) {
    Run(1);
    KeyState[VK_LBUTTON] = 1;
    Run(1);
    EXPECT_EQ(MouseCaptured, 1);
    EXPECT_EQ(Headless.mouseCaptured, 1);  // the loop captured after the tick
    // Zeroed rather than aged to 2, so the click that captures the mouse does not also act in the
    // game.
    EXPECT_EQ(KeyState[VK_LBUTTON], 0);
}

TEST_F(Tick, ClickWhileCapturedIsPassedOn) {
    Run(1);
    MouseCaptured = 1;
    KeyState[VK_LBUTTON] = 1;
    Run(1);
    EXPECT_EQ(MouseCaptured, 1);
    EXPECT_EQ(KeyState[VK_LBUTTON], 2);  // seen by the tick, then aged
}

TEST_F(Tick, EscapeFreesAndWinsOverTheClick) {
    Run(1);
    MouseCaptured = 1;
    KeyState[VK_ESCAPE] = 1;
    Run(3);  // held
    EXPECT_EQ(MouseCaptured, 0);

    // Escape has been down for three ticks by now, so this also shows that holding it frees the
    // mouse, not just the first press.
    KeyState[VK_LBUTTON] = 1;  // clicking with Escape held: captured, then freed again
    Run(1);
    EXPECT_EQ(MouseCaptured, 0);
    EXPECT_EQ(KeyState[VK_LBUTTON], 0);
    EXPECT_EQ(Headless.mouseCaptured, 0);
}

// ---------------------------------------------------------------------------------------
// Time scale

struct ScaleCase {
    // A zero entry means no key.
    u8 keys[2];
    f32 factor;
};

TEST_F(Tick, SlowMotionAndFastForwardScaleTheTick) {
    // With both keys down the factors multiply: 0.25 * 10 = 2.5.
    const ScaleCase cases[] = {{{0, 0}, 1.0f}, {{VK_BACK, 0}, 0.25f}, {{VK_ADD, 0}, 10.0f},
                               {{VK_BACK, VK_ADD}, 2.5f}};
    for (const ScaleCase& c : cases) {
        // Each case needs GameTime, the keys and the loop back at their start; the fixture's own
        // TearDown then matches the last SetUp.
        TearDown();
        SetUp();
        SCOPED_TRACE(c.factor);
        // Pressed before the first pass so that all 40 ticks are scaled. At factor 10, one
        // unscaled tick would leave GameTime at 9.775 instead of 10.
        for (u8 key : c.keys)
            if (key) KeyState[key] = 1;
        Run(40);
        EXPECT_FLOAT_EQ(TickLength, 0.025f * c.factor);
        EXPECT_NEAR(GameTime, 40 * 0.025f * c.factor, 1e-4f);
    }
}

// ---------------------------------------------------------------------------------------
// Zoom and the field-of-view easing

TEST_F(Tick, ZoomEasesTowardTwoThirdsAndBack) {
    Run(1);
    EXPECT_FLOAT_EQ(Degrees(CurrentFov), 90.0f);
    KeyState[(u8)'Z'] = 1;
    // The gap is 30 degrees and one tick closes about 0.33 of it, giving roughly 80.1.
    Run(1);
    // One tick closes 1 - e^(-16 / 40) of the gap.
    EXPECT_NEAR(Degrees(CurrentFov), 90.0f - 30.0f * (1.0f - std::exp(-0.4f)), 1e-3f);
    // The gap shrinks by e^(-0.4) per tick, so after 60 more it is far below the tolerance and the
    // way back can be reckoned from 60.
    Run(60);
    EXPECT_NEAR(Degrees(CurrentFov), 60.0f, 1e-3f);
    KeyState[(u8)'Z'] = 0;
    Run(1);
    EXPECT_NEAR(Degrees(CurrentFov), 60.0f + 30.0f * (1.0f - std::exp(-0.4f)), 1e-3f);
    Run(60);
    EXPECT_NEAR(Degrees(CurrentFov), 90.0f, 1e-3f);
}

TEST_F(Tick, MiddleButtonZoomsAndSlowMotionSlowsTheEasing) {
    Run(1);
    KeyState[VK_MBUTTON] = 1;
    KeyState[VK_BACK] = 1;
    Run(1);
    // Easing follows the scaled tick: 0.4 * 0.25 = 0.1 in the exponent, so the view narrows by
    // about 2.85 degrees to 87.15.
    EXPECT_NEAR(Degrees(CurrentFov), 90.0f - 30.0f * (1.0f - std::exp(-0.1f)), 1e-3f);
}

// ---------------------------------------------------------------------------------------
// Light styles

struct StyleCase {
    const char* pattern;
    f32 time;
    f32 expected;  // in 26ths
};

TEST_F(Tick, LightStyleCurves) {
    const char* style4 = "mamamamamama";
    const char* style9 = "aaaaaaaazzzzzzzz";
    // Letters count from a = 0 to z = 25, last 0.1 s each and blend linearly into the next. In
    // style9, 0.75 s lies halfway from the eighth letter, a, to the ninth, z: 12.5. At 1.55 s the
    // last z blends into the first a, so the blend wraps too.
    const StyleCase cases[] = {
        {style4, 0.0f, 12.0f},  {style4, 0.05f, 6.0f},  {style4, 0.1f, 0.0f},
        {style4, 0.15f, 6.0f},  {style4, 0.2f, 12.0f},  {style4, 1.1f, 0.0f},  {style4, 1.2f, 12.0f},  // wraps at 12
        {style9, 0.0f, 0.0f},   {style9, 0.35f, 0.0f},  {style9, 0.7f, 0.0f},
        {style9, 0.75f, 12.5f}, {style9, 0.8f, 25.0f},  {style9, 1.2f, 25.0f},
        {style9, 1.5f, 25.0f},  {style9, 1.55f, 12.5f}, {style9, 1.6f, 0.0f},
        {style9, 2.4f, 25.0f},
    };
    for (const StyleCase& c : cases) {
        i32 length = (i32)strlen(c.pattern);
        EXPECT_NEAR(LightStyleValue(c.pattern, length, c.time), c.expected / 26.0f, 1e-4f)
            << c.pattern << " at " << c.time;
    }
}

TEST_F(Tick, DynamicLightsFollowTheirStyleAndKeepTheirPreviousState) {
    const u8 styles[] = {4, 0, 12, 9};
    for (u8 style : styles) {
        i32 i = AddDynamicLight();
        Light* light = &DynamicLights.records[i];
        light->lightStyle = style;
        // A marker value: styles 0 and 12 must leave it untouched, while 4 and 9 overwrite it.
        light->intensity = 0.7f;
        light->position[0] = 1.0f + i;
    }
    // The three ticks see GameTime 0, 0.025 and 0.05, as the time advances only after the lights
    // are evaluated.
    Run(3);  // GameTime 0.05 at the start of the third tick
    EXPECT_NEAR(DynamicLights.records[0].intensity, 6.0f / 26.0f, 1e-4f);
    EXPECT_NEAR(DynamicLights.records[0].previousIntensity, 9.0f / 26.0f, 1e-4f);  // tick 2 at 0.025
    EXPECT_EQ(DynamicLights.records[1].intensity, 0.7f);
    EXPECT_EQ(DynamicLights.records[2].intensity, 0.7f);
    EXPECT_EQ(DynamicLights.records[3].intensity, 0.0f);
    // Moved between ticks, so the next tick must copy the new position into the previous one.
    DynamicLights.records[1].position[1] = 5.0f;
    Run(1);
    EXPECT_EQ(DynamicLights.records[1].previousPosition[0], 2.0f);
    EXPECT_EQ(DynamicLights.records[1].previousPosition[1], 5.0f);
}

// ---------------------------------------------------------------------------------------
// Entities: previous state and removed slots

TEST_F(Tick, EntitiesKeepTheStateOfTheTickStart) {
    Run(1);
    i32 e = AllocateEntity();
    Entities.records[e].position[2] = 4.0f;
    Entities.records[e].yaw = 0.5f;
    Entities.records[e].pitch = -0.25f;
    Run(1);
    // Exact comparison is right here, because the tick copies these values without arithmetic.
    EXPECT_EQ(Entities.records[e].previousPosition[2], 4.0f);
    EXPECT_EQ(Entities.records[e].previousYaw, 0.5f);
    EXPECT_EQ(Entities.records[e].previousPitch, -0.25f);
}

TEST_F(Tick, RemovedEntitiesGiveTheirSlotsBack) {
    Run(1);
    i32 a = AllocateEntity();
    i32 b = AllocateEntity();
    Entities.records[a].removed = 1;
    Entities.records[a].position[0] = 3.0f;
    Run(1);
    EXPECT_EQ(Entities.inUse[a], 0);
    EXPECT_EQ(Entities.inUse[b], 1);
    // Freeing a slot does not clear its record, so inUse, not the record's contents, tells whether
    // it is taken.
    EXPECT_EQ(Entities.records[a].removed, 1);
    EXPECT_EQ(Entities.records[a].previousPosition[0], 3.0f);  // copied even though removed
    // The freed slot is handed out again before a new one.
    EXPECT_EQ(AllocateEntity(), a);
}

}  // namespace
