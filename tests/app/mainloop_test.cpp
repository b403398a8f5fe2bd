// The main loop run headless with the manual counter: tick schedule and lag rule, key
// ageing, wheel and mouse clearing, RenderAlpha, the title, the start-up failures and where
// the hooks come in a pass and around the loop.
#include <gtest/gtest.h>

#include <stdarg.h>

#include <cstdio>
#include <filesystem>
#include <string.h>

#include <algorithm>
#include <string>
#include <vector>

#include "app/mainloop.h"
#include "app/windowproc.h"
#include "core/clock.h"
#include "core/diagnostics.h"
#include "core/input.h"
#include "core/settings.h"
#include "platform/headless/headless.h"
#include "platform/platform.h"

namespace {

// The loop runs these in place of the game's tick and frame (which need a loaded world):
// what each tick and each frame saw, in order.
struct TickSeen {
    u8 key;
    f32 wheel;
    f32 deltaX;
    f32 tickLength;
};
std::vector<TickSeen> gTicks;
std::vector<f32> gFrameAlpha;
std::vector<f32> gFrameDeltaX;
u8 gWatchedKey = 'E';
f32 gTickScale = 1.0f;
i32 gCaptureOnTick = -1;

void ProbeTick() {
    TickLength *= gTickScale;
    if (gCaptureOnTick >= 0) MouseCaptured = gCaptureOnTick;
    gTicks.push_back({KeyState[gWatchedKey], MouseWheel, MouseDeltaX, TickLength});
}

void ProbeFrame() {
    gFrameAlpha.push_back(RenderAlpha);
    gFrameDeltaX.push_back(MouseDeltaX);
}

// The game's own start-up loads the world; the loop needs nothing from it.
i32 StartNothing() { return 1; }

i32 FailQuietly() { return 0; }

i32 FailAfterDefinitions() {
    LogError("Failed to load %s", "font_system.fnt");
    LogError("Failed to load %s", "defs.xml");
    return 0;
}

i64 Point(i32 x, i32 y) { return (i64)(u32)((u32)(u16)(i16)x | ((u32)(u16)(i16)y << 16)); }

// Hooks that note every call, so a test sees where each comes in a pass and around the
// loop. The 'S' key is kept from the game; the clock is the measured one unless a test
// gives its own.
std::vector<std::string> gHookCalls;
f64 gHookClock = -1.0;
i32 gHookPrepares = 1;
LoopStep gUnwrappedTick = nullptr;

void Note(const char* format, ...) __attribute__((format(printf, 1, 2)));
void Note(const char* format, ...) {
    char text[128];
    va_list args;
    va_start(args, format);
    vsnprintf(text, sizeof text, format, args);
    va_end(args);
    gHookCalls.push_back(text);
}

void NotedTick() {
    Note("tick");
    gUnwrappedTick();
}

const LoopHooks kNotingHooks = {
    .prepare = [] { Note("prepare window=%d", Headless.windowExists); return gHookPrepares; },
    .exitCode = [] { Note("exitCode"); return 9; },
    .wrapSteps =
        [](LoopStep* tick, LoopStep*) {
            Note("wrap");
            gUnwrappedTick = *tick;
            *tick = NotedTick;
        },
    .passBegins =
        [](const LoopSchedule* s) {
            Note("begins started=%d tick=%g frame=%g", s->started, s->nextTickTime, s->nextFrameTime);
        },
    .swallowsMessage =
        [](const PlatformMessage* m) {
            if (m->message != WM_KEYDOWN) return 0;
            Note("keydown %c", (char)m->wParam);
            return m->wParam == 'S' ? 1 : 0;
        },
    .passClock =
        [](f64 measured) {
            Note("clock %g", measured);
            return gHookClock < 0 ? measured : gHookClock;
        },
    .holdsInput = [] { Note("holds"); return 1; },
    .drawsEveryFrame = [] { Note("every frame"); return 0; },
    .onVirtualClock = [] { Note("virtual"); return 0; },
    .finish = [] { Note("finish window=%d", Headless.windowExists); return 7; },
};

using Calls = std::vector<std::string>;

class MainLoopTest : public ::testing::Test {
protected:
    MainLoop loop;

    void SetUp() override {
        HeadlessReset();
        Settings = DefaultSettings();
        memset(KeyState, 0, sizeof(KeyState));
        memset(KeyUpPending, 0, sizeof(KeyUpPending));
        MouseDeltaX = MouseDeltaY = MouseWheel = 0.0f;
        MouseCaptured = 0;
        GameTime = TickLength = RenderAlpha = 0.0f;
        WallClock = 0.0;
        LastErrorText[0] = 0;
        gTicks.clear();
        gFrameAlpha.clear();
        gFrameDeltaX.clear();
        gWatchedKey = 'E';
        gTickScale = 1.0f;
        gCaptureOnTick = -1;
        gHookCalls.clear();
        gHookClock = -1.0;
        ASSERT_EQ(PlatformCreateWindow("Gloamwick", 640, 480, WindowProc), 1);
        Start();
    }
    void TearDown() override { PlatformDestroyWindow(); }

    void Start() {
        MainLoopInit(&loop);
        loop.startup = StartNothing;
        loop.tick = ProbeTick;
        loop.render = ProbeFrame;
    }

    // One pass with the counter at the given seconds since start-up.
    i32 PassAt(f64 seconds) {
        HeadlessSetSeconds(seconds);
        return MainLoopPass(&loop);
    }
    size_t TicksIn(f64 seconds) {
        size_t before = gTicks.size();
        PassAt(seconds);
        return gTicks.size() - before;
    }
};

// --- the tick schedule ----------------------------------------------------------------
// Passes that must run a tick sample half a millisecond past its boundary: the schedule
// adds 1/40 in f64, so the sum can land a hair either side of the exact time.

TEST_F(MainLoopTest, FirstPassStartsAndRunsOneTickAndOneFrame) {
    EXPECT_EQ(PassAt(0.0), 1);
    EXPECT_EQ(loop.started, 1);
    EXPECT_EQ(gTicks.size(), 1u);
    EXPECT_EQ(gFrameAlpha.size(), 1u);
    EXPECT_FLOAT_EQ(gTicks[0].tickLength, 0.025f);
    EXPECT_FLOAT_EQ(GameTime, 0.025f);
}

TEST_F(MainLoopTest, ClocksStartAtTheEndOfStartup) {
    // Loading time is not counted: the origin is the counter when start-up returned.
    Headless.counter = 5000000;
    MainLoopPass(&loop);
    EXPECT_EQ(WallClock, 0.0);
    Headless.counter = 5000000 + 25000;
    MainLoopPass(&loop);
    EXPECT_DOUBLE_EQ(WallClock, 0.025);
    EXPECT_EQ(gTicks.size(), 2u);
}

TEST_F(MainLoopTest, StallsOfUnderASecondAreCaughtUpBackToBack) {
    PassAt(0.0);
    EXPECT_EQ(TicksIn(0.9005), 36u);
    EXPECT_EQ(gFrameAlpha.size(), 2u);  // still one frame for the pass
}

TEST_F(MainLoopTest, StallsOfOverASecondDropTheBacklog) {
    PassAt(0.0);
    EXPECT_EQ(TicksIn(1.1), 1u);
    ASSERT_EQ(gFrameAlpha.size(), 2u);
    EXPECT_FLOAT_EQ(gFrameAlpha[1], 0.0f);
    // The schedule goes on from the stall.
    EXPECT_EQ(TicksIn(1.12), 0u);
    EXPECT_EQ(TicksIn(1.1255), 1u);
}

TEST_F(MainLoopTest, NoTickBeforeItIsDue) {
    PassAt(0.0);
    EXPECT_EQ(TicksIn(0.024), 0u);
    EXPECT_EQ(TicksIn(0.0255), 1u);
    EXPECT_EQ(TicksIn(0.074), 1u);
    EXPECT_EQ(TicksIn(0.0755), 1u);
}

TEST_F(MainLoopTest, RatesBelowOneFallBackToTheDefaults) {
    Settings.ups = 0;
    Settings.fps = -3;
    Start();
    EXPECT_EQ(loop.ups, 40);
    EXPECT_EQ(loop.fps, 60);
    EXPECT_DOUBLE_EQ(loop.tickInterval, 1.0 / 40.0);
    EXPECT_DOUBLE_EQ(loop.frameInterval, 1.0 / 60.0);
    PassAt(0.0);
    EXPECT_EQ(TicksIn(0.5005), 20u);
}

TEST_F(MainLoopTest, GameTimeAdvancesByTheTickLengthTheTickLeft) {
    gTickScale = 0.25f;  // slow motion
    PassAt(0.0);
    PassAt(0.025);
    EXPECT_FLOAT_EQ(GameTime, 2 * 0.00625f);
}

// --- input ageing ---------------------------------------------------------------------

TEST_F(MainLoopTest, AHeldKeyIsPressedInOneTickThenHeld) {
    PassAt(0.0);
    HeadlessPushMessage(WM_KEYDOWN, 'E', 0);
    PassAt(0.0255);
    HeadlessPushMessage(WM_KEYDOWN, 'E', (i64)1 << 30);  // auto-repeat
    PassAt(0.0755);
    HeadlessPushMessage(WM_KEYUP, 'E', 0);
    PassAt(0.1005);
    ASSERT_EQ(gTicks.size(), 5u);
    const u8 expected[] = {0, 1, 2, 2, 0};
    for (size_t i = 0; i < 5; i++) EXPECT_EQ(gTicks[i].key, expected[i]) << "tick " << i;
}

// A tap shorter than a tick (xdotool, macros, fast fingers): the next tick sees the press,
// the one after sees the key up.
TEST_F(MainLoopTest, AKeyPressedAndReleasedBetweenTicksIsSeenOnce) {
    PassAt(0.0);
    HeadlessPushMessage(WM_KEYDOWN, 'E', 0);
    HeadlessPushMessage(WM_KEYUP, 'E', 0);
    PassAt(0.025);
    PassAt(0.050);
    ASSERT_EQ(gTicks.size(), 3u);
    EXPECT_EQ(gTicks[1].key, 1);
    EXPECT_EQ(gTicks[2].key, 0);
    EXPECT_EQ(KeyState[(u8)'E'], 0);
}

TEST_F(MainLoopTest, AgeingLeavesCode255Alone) {
    PassAt(0.0);
    KeyState[255] = 1;
    KeyState[254] = 1;
    PassAt(0.025);
    EXPECT_EQ(KeyState[255], 1);
    EXPECT_EQ(KeyState[254], 2);
}

TEST_F(MainLoopTest, AWheelNotchIsSeenByOneTickOnly) {
    PassAt(0.0);
    HeadlessPushMessage(WM_MOUSEWHEEL, (u64)120 << 16, 0);
    EXPECT_EQ(TicksIn(0.0755), 3u);
    EXPECT_EQ(gTicks[1].wheel, 1.0f);
    EXPECT_EQ(gTicks[2].wheel, 0.0f);
    EXPECT_EQ(gTicks[3].wheel, 0.0f);
}

TEST_F(MainLoopTest, MouseDeltasAreClearedOnlyAfterADrawnFrame) {
    PassAt(0.0);    // tick and frame; next tick 0.025, next frame 1/60
    PassAt(0.017);  // frame only; next frame 2/60
    HeadlessPushMessage(WM_MOUSEMOVE, 0, Point(330, 240));
    size_t frames = gFrameAlpha.size();
    PassAt(0.025);  // tick only
    EXPECT_EQ(gFrameAlpha.size(), frames);
    EXPECT_EQ(gTicks.back().deltaX, -10.0f);
    EXPECT_EQ(MouseDeltaX, -10.0f);
    PassAt(0.034);  // frame
    EXPECT_EQ(gFrameDeltaX.back(), -10.0f);
    EXPECT_EQ(MouseDeltaX, 0.0f);
}

TEST_F(MainLoopTest, CaptureFollowsTheFlagAfterATick) {
    gCaptureOnTick = 1;
    PassAt(0.0);
    EXPECT_EQ(Headless.mouseCaptured, 1);
    EXPECT_EQ(Headless.captureCalls, 1);
    PassAt(0.025);
    EXPECT_EQ(Headless.captureCalls, 1);  // already captured: nothing to do
    gCaptureOnTick = 0;
    PassAt(0.05);
    EXPECT_EQ(Headless.mouseCaptured, 0);
    EXPECT_EQ(Headless.releaseCalls, 1);
}

// --- frames -----------------------------------------------------------------------------

TEST_F(MainLoopTest, RenderAlphaStaysWithinZeroToOneAndFramesAreNotQueued) {
    PassAt(0.0);
    for (i32 ms = 1; ms <= 2000; ms++) {
        size_t frames = gFrameAlpha.size();
        PassAt(ms / 1000.0);
        ASSERT_LE(gFrameAlpha.size(), frames + 1);
    }
    for (f32 alpha : gFrameAlpha) {
        EXPECT_GE(alpha, 0.0f);
        EXPECT_LE(alpha, 1.0f);
    }
    // Passes every millisecond: every frame slot is drawn once.
    EXPECT_NEAR((double)gFrameAlpha.size(), 121.0, 1.0);
}

TEST_F(MainLoopTest, RenderAlphaIsTheElapsedFractionOfTheTick) {
    PassAt(0.0);
    EXPECT_FLOAT_EQ(gFrameAlpha.back(), 0.0f);
    PassAt(0.02);  // 0.02 of 0.025 s since the tick at 0
    EXPECT_NEAR(gFrameAlpha.back(), 0.8f, 1e-6);
}

TEST_F(MainLoopTest, MissedFramesAreSkipped) {
    PassAt(0.0);
    PassAt(0.5);  // 30 frame slots went by: one frame
    EXPECT_EQ(gFrameAlpha.size(), 2u);
    PassAt(0.501);
    EXPECT_EQ(gFrameAlpha.size(), 2u);
    PassAt(0.51);  // next slot is 31/60
    EXPECT_EQ(gFrameAlpha.size(), 2u);
    PassAt(0.517);
    EXPECT_EQ(gFrameAlpha.size(), 3u);
}

TEST_F(MainLoopTest, AFrameRequestsARepaintThatPresents) {
    PassAt(0.0);
    EXPECT_EQ(Headless.invalidations, 1);
    i32 presented = Headless.presentCount;
    PassAt(0.001);  // the pump delivers the paint
    EXPECT_EQ(Headless.presentCount, presented + 1);
}

// --- the title ----------------------------------------------------------------------------

TEST_F(MainLoopTest, TitleShowsTheCountsOnceASecond) {
    // Rates whose intervals are exact binary fractions, so the counts are exact.
    Settings.fps = 64;
    Settings.ups = 32;
    Start();
    PassAt(0.0);
    EXPECT_STREQ(Headless.title, "Gloamwick (FPS: 1, UPS: 1)");
    i32 changes = Headless.titleChanges;
    for (i32 ms = 1; ms < 1000; ms++) PassAt(ms / 1000.0);
    EXPECT_EQ(Headless.titleChanges, changes);
    PassAt(1.0);
    EXPECT_STREQ(Headless.title, "Gloamwick (FPS: 64, UPS: 32)");
}

// --- waiting between passes ---------------------------------------------------------------

// The wait's end, against the pass's own test: WallClock at that counter value reaches the
// nearest of the three due times, one count earlier it does not.
void ExpectWaitEndsWhenSomethingIsDue(const MainLoop& loop, u64 until) {
    f64 due = std::min(loop.nextTickTime, std::min(loop.nextFrameTime, loop.nextTitleTime));
    auto wallClockAt = [&](u64 counter) { return (f64)(counter - loop.origin) / (f64)loop.frequency; };
    ASSERT_GE(wallClockAt(until), due) << until;
    ASSERT_LT(wallClockAt(until - 1), due) << until;
}

TEST_F(MainLoopTest, WaitEndsAtTheFirstCounterValueWithSomethingDue) {
    // Counter rates of real clocks: microseconds, nanoseconds, the ACPI timer, Windows'.
    for (u64 frequency : {1000000ull, 1000000000ull, 3579545ull, 10000000ull}) {
        PlatformDestroyWindow();
        HeadlessReset();
        ASSERT_EQ(PlatformCreateWindow("Gloamwick", 640, 480, WindowProc), 1);
        Headless.frequency = frequency;
        Headless.counter = 123456789;  // start-up ends at some arbitrary count
        Start();
        for (i32 pass = 0; pass < 200; pass++) {
            ASSERT_EQ(MainLoopPass(&loop), 1);
            u64 until = MainLoopNextDue(&loop);
            ExpectWaitEndsWhenSomethingIsDue(loop, until);
            Headless.counter = until;
        }
    }
}

TEST_F(MainLoopTest, NoWaitBeforeStartupOrAfterItFailed) {
    MainLoopWait(&loop);
    EXPECT_EQ(Headless.waitCalls, 0);
    EXPECT_EQ(MainLoopNextDue(&loop), 0u);
    loop.startup = FailQuietly;
    PassAt(0.0);
    MainLoopWait(&loop);
    EXPECT_EQ(Headless.waitCalls, 0);
}

TEST_F(MainLoopTest, TheRepaintOfAFrameJustDrawnCutsTheWaitShort) {
    PassAt(0.0);  // a frame: its repaint is waiting
    MainLoopWait(&loop);
    EXPECT_EQ(Headless.waitCalls, 1);
    EXPECT_EQ(Headless.waitsCutShort, 1);
    PassAt(0.0);  // presents
    MainLoopWait(&loop);
    EXPECT_EQ(Headless.waitsCutShort, 1);
    EXPECT_EQ(Headless.waitUntil, 16667u);  // the next frame, 1/60 s at 1 MHz
}

// A loop that only runs where its waits end ticks and draws exactly what a loop passing at
// every counter value does, at the same counter values, with the same titles.
TEST_F(MainLoopTest, WaitingRunsTheSameTicksAndFramesAsSpinning) {
    struct Run {
        std::vector<u64> tickCounters, frameCounters;
        std::vector<std::string> titles;
        i32 passes = 0;
    };
    auto run = [&](bool waiting) {
        Run result;
        PlatformDestroyWindow();
        HeadlessReset();
        EXPECT_EQ(PlatformCreateWindow("Gloamwick", 640, 480, WindowProc), 1);
        gTicks.clear();
        gFrameAlpha.clear();
        Start();
        while (Headless.counter <= 2100000) {  // 2.1 s at 1 MHz
            size_t ticks = gTicks.size(), frames = gFrameAlpha.size();
            i32 titles = Headless.titleChanges;
            MainLoopPass(&loop);
            result.passes++;
            for (size_t i = ticks; i < gTicks.size(); i++) result.tickCounters.push_back(Headless.counter);
            if (gFrameAlpha.size() > frames) result.frameCounters.push_back(Headless.counter);
            if (Headless.titleChanges > titles) result.titles.push_back(Headless.title);
            if (!waiting) {
                Headless.counter++;
                continue;
            }
            i32 cut = Headless.waitsCutShort;
            MainLoopWait(&loop);
            if (Headless.waitsCutShort == cut) Headless.counter = Headless.waitUntil;
        }
        return result;
    };
    struct { i32 fps, ups; const char* title; } rates[] = {
        {60, 40, nullptr},  // the defaults: intervals that are not binary fractions
        {64, 32, "Gloamwick (FPS: 64, UPS: 32)"},
        {25, 100, nullptr},
    };
    for (auto& r : rates) {
        Settings.fps = r.fps;
        Settings.ups = r.ups;
        Run spinning = run(false), waiting = run(true);
        EXPECT_EQ(waiting.tickCounters, spinning.tickCounters) << r.fps;
        EXPECT_EQ(waiting.frameCounters, spinning.frameCounters) << r.fps;
        EXPECT_NEAR((f64)waiting.tickCounters.size(), 2.1 * r.ups, 1.0) << r.fps;
        EXPECT_NEAR((f64)waiting.frameCounters.size(), 2.1 * r.fps, 1.0) << r.fps;
        EXPECT_EQ(waiting.titles, spinning.titles) << r.fps;
        ASSERT_EQ(waiting.titles.size(), 3u);
        if (r.title) {
            EXPECT_EQ(waiting.titles[2], r.title);
        }
        // A pass for each tick and frame and one more to present each frame, not millions.
        EXPECT_LE(waiting.passes, (i32)(waiting.tickCounters.size() + 2 * waiting.frameCounters.size() + 4));
    }
}

// --- minimised ----------------------------------------------------------------------------

// The loop passing every millisecond (or where its waits end) for 2 s, minimised from 0.5 s
// until 1.005 s: the counters at which it ticked and drew, and how many passes it ran
// while minimised.
struct MinimisedRun {
    std::vector<u64> ticks, frames;
    i32 passesMinimised = 0;
};

TEST_F(MainLoopTest, MinimisedNoFrameIsDrawnTheTicksGoOnAndTheLoopWaitsForThem) {
    const u64 from = 500000, until = 1005000;  // at 1 MHz
    auto run = [&](bool minimising, bool waiting) {
        MinimisedRun r;
        PlatformDestroyWindow();
        HeadlessReset();
        EXPECT_EQ(PlatformCreateWindow("Gloamwick", 640, 480, WindowProc), 1);
        gTicks.clear();
        gFrameAlpha.clear();
        Start();
        while (Headless.counter <= 2000000) {
            Headless.minimized = minimising && Headless.counter >= from && Headless.counter < until;
            size_t ticks = gTicks.size(), frames = gFrameAlpha.size();
            MainLoopPass(&loop);
            if (Headless.minimized) r.passesMinimised++;
            for (size_t i = ticks; i < gTicks.size(); i++) r.ticks.push_back(Headless.counter);
            if (gFrameAlpha.size() > frames) r.frames.push_back(Headless.counter);
            u64 next = Headless.counter + 1000;
            if (waiting) {
                i32 cut = Headless.waitsCutShort;
                MainLoopWait(&loop);
                next = Headless.waitsCutShort == cut ? std::max(Headless.waitUntil, Headless.counter + 1)
                                                     : Headless.counter;
            }
            // The restore is a message: it ends any wait.
            if (minimising && Headless.counter < until && next > until) next = until;
            Headless.counter = next;
        }
        return r;
    };
    // The frames of a run never minimised but those in between; the restore draws at
    // once, as after any missed frames, and then the frames fall where they always would.
    auto without = [&](const std::vector<u64>& frames) {
        std::vector<u64> kept;
        for (u64 c : frames)
            if (c < from) kept.push_back(c);
        kept.push_back(until);
        for (u64 c : frames)
            if (c > until) kept.push_back(c);
        return kept;
    };
    MinimisedRun shown = run(false, false), minimised = run(true, false);
    EXPECT_EQ(minimised.ticks, shown.ticks);
    EXPECT_EQ(minimised.frames, without(shown.frames));

    // Waiting: a pass for each tick (and the title), not for each frame slot.
    MinimisedRun shownWaiting = run(false, true), waited = run(true, true);
    EXPECT_EQ(waited.ticks, shownWaiting.ticks);
    EXPECT_EQ(waited.frames, without(shownWaiting.frames));
    size_t ticksMinimised = std::count_if(shown.ticks.begin(), shown.ticks.end(),
                                          [&](u64 c) { return c >= from && c < until; });
    EXPECT_GE(ticksMinimised, 20u);
    EXPECT_LE(waited.passesMinimised, (i32)ticksMinimised + 2);
}

TEST_F(MainLoopTest, HooksThatNeedEveryFrameHaveThemDrawnMinimised) {
    for (i32 every : {0, 1}) {
        SCOPED_TRACE(every);
        LoopHooks hooks = kNotingHooks;
        hooks.wrapSteps = [](LoopStep*, LoopStep*) {};
        hooks.drawsEveryFrame = every ? +[] { return 1; } : +[] { return 0; };
        gHookClock = -1.0;
        gFrameAlpha.clear();
        Start();
        MainLoopAttach(&loop, &hooks);
        Headless.minimized = 1;
        PassAt(0.0);
        PassAt(0.02);
        EXPECT_EQ(gFrameAlpha.size(), every ? 2u : 0u);
        EXPECT_EQ(gTicks.size() > 0, true);
        Headless.minimized = 0;
    }
}

// --- start-up failure and quitting ------------------------------------------------------

TEST_F(MainLoopTest, StartupFailureWithNothingLoggedShowsTheGenericText) {
    loop.startup = FailQuietly;
    EXPECT_EQ(PassAt(0.0), 1);
    EXPECT_EQ(Headless.errorBoxCount, 1);
    EXPECT_STREQ(Headless.errorBoxCaption, "Initialization error");
    EXPECT_STREQ(Headless.errorBoxText, "Game initialization failed");
    EXPECT_EQ(Headless.errorBoxOwned, 1);
    EXPECT_TRUE(gTicks.empty());
    EXPECT_EQ(PassAt(0.0), 0);  // the posted quit ends the loop
    EXPECT_EQ(Headless.errorBoxCount, 1);
}

TEST_F(MainLoopTest, StartupFailureShowsEveryLoggedMessageNewestFirst) {
    loop.startup = FailAfterDefinitions;
    PassAt(0.0);
    EXPECT_STREQ(Headless.errorBoxText, "Failed to load defs.xml\nFailed to load font_system.fnt\n");
}

TEST_F(MainLoopTest, EscapeWithTheMouseFreeEndsTheLoop) {
    PassAt(0.0);
    HeadlessPushMessage(WM_KEYDOWN, VK_ESCAPE, 0);
    size_t ticks = gTicks.size();
    EXPECT_EQ(PassAt(0.5), 0);
    EXPECT_EQ(gTicks.size(), ticks);
}

// --- the hooks ----------------------------------------------------------------------------

TEST_F(MainLoopTest, HooksComeInTheirPlacesInAPass) {
    MainLoopAttach(&loop, &kNotingHooks);
    gWatchedKey = 'S';
    gCaptureOnTick = 1;
    HeadlessPushMessage(WM_KEYDOWN, 'S', 0);
    HeadlessPushMessage(WM_KEYDOWN, 'W', 0);
    PassAt(0.0);
    EXPECT_EQ(gHookCalls, (Calls{"wrap", "begins started=0 tick=0 frame=0", "holds", "keydown S",
                                 "keydown W", "clock 0", "tick", "holds", "every frame"}));
    EXPECT_EQ(gTicks[0].key, 0) << "a swallowed key never reaches the game";
    EXPECT_NE(KeyState['W'], 0);
    EXPECT_EQ(Headless.captureCalls, 0) << "held input: the mouse is never captured";

    // The hooks' clock is the pass's, whatever the counter says.
    gHookCalls.clear();
    gHookClock = 0.0905;
    PassAt(5.0);
    EXPECT_EQ(gHookCalls, (Calls{"begins started=1 tick=0.025 frame=0.0166667", "holds", "clock 5", "tick",
                                 "holds", "tick", "holds", "tick", "holds", "every frame"}));
    EXPECT_EQ(WallClock, 0.0905);
    EXPECT_EQ(gTicks.size(), 4u);
}

TEST_F(MainLoopTest, WithoutHooksAPassKeepsItsOwnClockInputAndCapture) {
    MainLoopAttach(&loop, nullptr);
    EXPECT_EQ(loop.tick, ProbeTick);
    gWatchedKey = 'S';
    gCaptureOnTick = 1;
    HeadlessPushMessage(WM_KEYDOWN, 'S', 0);
    PassAt(0.0);
    PassAt(0.0905);
    EXPECT_EQ(WallClock, 0.0905);
    EXPECT_EQ(gTicks.size(), 4u);
    EXPECT_EQ(gTicks[0].key, 1);
    EXPECT_EQ(Headless.captureCalls, 1);
}

// --- the start-up sequence ---------------------------------------------------------------

class GameMainTest : public ::testing::Test {
protected:
    void SetUp() override {
        HeadlessReset();
        LastErrorText[0] = 0;
        MouseCaptured = 0;
    }
};

TEST_F(GameMainTest, FailuresShowTheInitializationBoxAndExitWith1) {
    struct { i32 failInit, failWindow; const char* text; } cases[] = {
        {1, 0, "Failed to initialize headless platform"},
        {0, 1, "Failed to create window"},
    };
    for (auto& c : cases) {
        HeadlessReset();
        Headless.failInit = c.failInit;
        Headless.failCreateWindow = c.failWindow;
        EXPECT_EQ(GameMain(nullptr), 1);
        EXPECT_EQ(Headless.errorBoxCount, 1);
        EXPECT_STREQ(Headless.errorBoxCaption, "Initialization error");
        EXPECT_STREQ(Headless.errorBoxText, c.text);
        EXPECT_EQ(Headless.errorBoxOwned, 0);
    }
}

TEST_F(GameMainTest, AFailedGameStartupShowsItsBoxAndExitsWith1) {
    // No world where the tests run: the game's own start-up fails.
    ASSERT_FALSE(std::filesystem::exists("gloamwick_data"));
    EXPECT_EQ(GameMain(nullptr), kExitStartFailed);
    EXPECT_EQ(Headless.errorBoxCount, 1);
    EXPECT_STREQ(Headless.errorBoxCaption, "Initialization error");
    EXPECT_EQ(Headless.errorBoxOwned, 1);
    // The failed start leaves its window up (the process would exit now); close it, so
    // that its framebuffer is not left behind for the next test.
    PlatformDestroyWindow();
}

TEST_F(GameMainTest, HooksPrepareBeforeTheWindowAndFinishAfterTheLoop) {
    struct {
        i32 prepares;
        i32 exitCode;
        i32 windows;
        Calls calls;
    } cases[] = {
        {1, 7, 1, {"prepare window=0", "wrap", "begins started=0 tick=0 frame=0", "holds", "finish window=0"}},
        {0, 9, 0, {"prepare window=0", "exitCode"}},
    };
    for (auto& c : cases) {
        HeadlessReset();
        gHookCalls.clear();
        gHookPrepares = c.prepares;
        HeadlessPushMessage(WM_SYSCOMMAND, SC_CLOSE, 0);  // the user closes the window at once
        EXPECT_EQ(GameMain(&kNotingHooks), c.exitCode) << c.prepares;
        EXPECT_EQ(gHookCalls, c.calls) << c.prepares;
        EXPECT_EQ(Headless.windowsCreated, c.windows) << c.prepares;
    }
    gHookPrepares = 1;
}

TEST_F(GameMainTest, CrashHandlerFirstThenPlatformThenWindow) {
    HeadlessPushMessage(WM_SYSCOMMAND, SC_CLOSE, 0);  // the user closes the window at once
    EXPECT_EQ(GameMain(nullptr), 0);
    EXPECT_EQ(Headless.crashHandlerOrder, 1);
    EXPECT_EQ(Headless.initOrder, 2);
    EXPECT_EQ(Headless.createWindowOrder, 3);
    EXPECT_STREQ(Headless.crashDumpPath, "crash.dmp");
    EXPECT_STREQ(Headless.crashCaption, "Crash");
    // The box names where the dump went (crash.dmp, or its own name when that is in the
    // way), or why it could not be written.
    char text[200];
    snprintf(text, sizeof text, Headless.crashText, "crash.dmp");
    EXPECT_STREQ(text, "The game has crashed. Crash dump saved to \"crash.dmp\".");
    snprintf(text, sizeof text, Headless.crashFailedText, "the folder is read-only");
    EXPECT_STREQ(text, "The game has crashed. The crash dump could not be written: the folder is read-only.");
    EXPECT_EQ(Headless.crashMouseCaptured, &MouseCaptured);
    EXPECT_EQ(Headless.clientWidth, 640);
    EXPECT_EQ(Headless.clientHeight, 480);
    EXPECT_EQ(Headless.errorBoxCount, 0);
}

}  // namespace
