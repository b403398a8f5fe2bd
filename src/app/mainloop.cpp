// The start-up sequence and the main loop.
#include "app/mainloop.h"

#include <cmath>

#include "app/gamepad.h"
#include "app/recording/recording.h"
#include "app/windowproc.h"
#include "base/base.h"
#include "core/clock.h"
#include "core/diagnostics.h"
#include "core/framebuffer.h"
#include "core/input.h"
#include "core/settings.h"
#include "game/game.h"
#include "platform/platform.h"
#include "view/view.h"

static const char kInitCaption[] = "Initialization error";

void MainLoopInit(MainLoop* loop) {
    *loop = MainLoop{};
    loop->startup = GameStartup;
    loop->tick = GameTick;
    loop->render = RenderFrame;
    // Rates below 1 would make an interval infinite or negative: fall back to the
    // defaults rather than stall or spin through ticks.
    loop->ups = Settings.ups >= 1 ? Settings.ups : 40;
    loop->fps = Settings.fps >= 1 ? Settings.fps : 60;
    loop->tickInterval = 1.0 / (f64)loop->ups;
    loop->frameInterval = 1.0 / (f64)loop->fps;
}

// Makes the platform's capture follow MouseCaptured.
static void SyncMouseCapture(const MainLoop* loop) {
    // A demo plays its own mouse: the player's stays free.
    if (loop->hooks && loop->hooks->holdsInput()) return;
    i32 captured = PlatformMouseIsCaptured() != 0;
    i32 wanted = MouseCaptured != 0;
    if (wanted == captured) return;
    if (wanted)
        PlatformCaptureMouse();
    else
        PlatformReleaseMouse();
}

static void RunTick(MainLoop* loop) {
    TickLength = (f32)loop->tickInterval;
    loop->nextTickTime += loop->tickInterval;
    loop->tick();
    loop->tickCount++;
    // A key is seen as pressed by exactly one tick.
    AgeKeyStates();
    MouseWheel = 0.0f;
    SyncMouseCapture(loop);
    GameTime += TickLength;
}

static void RunFrame(MainLoop* loop) {
    // Missed frames are skipped, never drawn late.
    while (loop->nextFrameTime <= WallClock) loop->nextFrameTime += loop->frameInterval;
    RenderAlpha = 1.0f - (f32)((loop->nextTickTime - WallClock) / loop->tickInterval);
    if (RenderAlpha > 1.0f) RenderAlpha = 1.0f;
    loop->render();
    loop->frameCount++;
    PlatformInvalidate();
    // The frame consumed the movement for mouse look; ticks never do.
    MouseDeltaX = 0.0f;
    MouseDeltaY = 0.0f;
}

void MainLoopAttach(MainLoop* loop, const LoopHooks* hooks) {
    loop->hooks = hooks;
    if (hooks) hooks->wrapSteps(&loop->tick, &loop->render);
}

i32 MainLoopPass(MainLoop* loop) {
    const LoopHooks* hooks = loop->hooks;
    if (hooks) {
        const LoopSchedule schedule = {loop->started, loop->nextTickTime, loop->nextFrameTime};
        hooks->passBegins(&schedule);
    }
    SetInputHeldByDemo(hooks && hooks->holdsInput());
    PlatformMessage message;
    while (PlatformPeekMessage(&message)) {
        if (message.message == WM_QUIT) return 0;
        if (hooks && hooks->swallowsMessage(&message)) continue;
        PlatformDispatchMessage(&message);
    }

    if (!loop->started) {
        if (!loop->startup()) {
            if (LastErrorText[0] == 0) SetLastErrorText("Game initialization failed");
            ShowErrorBox(1, kInitCaption, LastErrorText);
            loop->startupFailed = 1;
            PlatformPostQuit(0);
            return 1;
        }
        loop->frequency = PlatformCounterFrequency();
        loop->origin = PlatformCounter();
        if (loop->frequency == 0) loop->frequency = 1;
        loop->started = 1;
    }

    f64 measured = (f64)(PlatformCounter() - loop->origin) / (f64)loop->frequency;
    WallClock = hooks ? hooks->passClock(measured) : measured;
    // The right stick looks as the mouse would have moved since the last pass. Before the
    // ticks, as the pass's messages are: a demo records the input a pass brings once, at
    // its first tick or frame.
    GamepadLook(WallClock);

    // More than a second behind (a stall): drop the backlog, run one tick.
    if (WallClock - loop->nextTickTime > (f64)loop->ups * loop->tickInterval)
        loop->nextTickTime = WallClock;

    while (WallClock >= loop->nextTickTime) RunTick(loop);

    // A demo being recorded or played has every frame of its schedule drawn, minimised
    // or not: its playback checks each one.
    loop->minimized = !(hooks && hooks->drawsEveryFrame()) && PlatformWindowIsMinimized();
    if (WallClock >= loop->nextFrameTime && !loop->minimized) RunFrame(loop);

    if (WallClock >= loop->nextTitleTime) {
        loop->nextTitleTime += 1.0;
        char title[100];
        FormatBounded(title, sizeof(title), "Gloamwick (FPS: %d, UPS: %d)", loop->frameCount,
                      loop->tickCount);
        PlatformSetWindowTitle(title);
        loop->frameCount = 0;
        loop->tickCount = 0;
    }
    return 1;
}

u64 MainLoopNextDue(const MainLoop* loop) {
    if (!loop->started) return 0;
    f64 due = loop->nextTickTime;
    // Minimised, the wait sleeps from tick to tick.
    if (loop->nextFrameTime < due && !loop->minimized) due = loop->nextFrameTime;
    if (loop->nextTitleTime < due) due = loop->nextTitleTime;
    if (due <= 0.0) return loop->origin;
    // The first counter value whose WallClock, computed as the pass does, is at or past
    // the due time: the product rounded up, then stepped on while the division falls
    // short by a rounding.
    f64 ticks = ceil(due * (f64)loop->frequency);
    if (ticks >= 1.8e19) return ~(u64)0;
    u64 counter = loop->origin + (u64)ticks;
    while ((f64)(counter - loop->origin) / (f64)loop->frequency < due) counter++;
    return counter;
}

void MainLoopWait(const MainLoop* loop) {
    // Before start-up there is no schedule; a failed start-up has posted the quit.
    if (!loop->started) return;
    PlatformWaitMessage(MainLoopNextDue(loop));
}

i32 MainLoopStep(MainLoop* loop) {
    if (!MainLoopPass(loop)) return 0;
    // A demo or script on its own clock runs pass after pass without waiting.
    if (!loop->hooks || !loop->hooks->onVirtualClock()) MainLoopWait(loop);
    return 1;
}

i32 RunMainLoop(const LoopHooks* hooks) {
    MainLoop loop;
    MainLoopInit(&loop);
    MainLoopAttach(&loop, hooks);
    while (MainLoopStep(&loop)) {
    }
    return loop.startupFailed;
}

// The client size for one axis: size x scale in f32, truncated. Sizes that are not a
// usable window (below 1 pixel, or beyond what a window can be) are refused here rather
// than overflowing the conversion.
static i32 ScaledClientSize(i32 size, f32 scale, i32* result) {
    f32 scaled = (f32)size * scale;
    if (!(scaled >= 1.0f && scaled < 65536.0f)) return 0;
    *result = (i32)scaled;
    return 1;
}

// The game's own loop: static, because where the backend runs the loop it outlives
// GameMain.
static MainLoop gGameLoop;

static i32 GameStep(void* loop) { return MainLoopStep((MainLoop*)loop); }

static i32 GameEnd(void* context) {
    const MainLoop* loop = (const MainLoop*)context;
    StopWorkers();
    i32 code = loop->hooks ? loop->hooks->finish() : 0;
    // A start that failed says so in its exit code, whatever a demo would have said.
    return loop->startupFailed ? kExitStartFailed : code;
}

static i32 FailStartup(const char* text) {
    ShowErrorBox(0, kInitCaption, text);
    return 1;
}

i32 GameMain(const LoopHooks* hooks) {
    PlatformInstallCrashHandler("crash.dmp", "Crash", "The game has crashed. Crash dump saved to \"%s\".",
                                "The game has crashed. The crash dump could not be written: %s.",
                                &MouseCaptured);
    if (!PlatformInit()) {
        const char* reason = PlatformErrorText();
        return FailStartup(reason[0] ? reason : "Failed to initialize platform services");
    }
    // The data checker plays nothing: no settings, no window, no sound.
    if (DemoCommandLine.checkData) return CheckDataMain(DemoCommandLine.checkDataPath);
    LoadSettings(kSettingsFile);
    // A demo to play is checked against these settings and data before anything opens.
    if (hooks && !hooks->prepare()) return hooks->exitCode();
    i32 clientWidth = 0, clientHeight = 0;
    if (!ScaledClientSize(Settings.screenWidth, Settings.screenScale, &clientWidth) ||
        !ScaledClientSize(Settings.screenHeight, Settings.screenScale, &clientHeight) ||
        !PlatformCreateWindow("Gloamwick", clientWidth, clientHeight, WindowProc))
        return FailStartup("Failed to create window");
    // Fullscreen before it is first shown, so the window never flashes up at its own size.
    if (Settings.fullscreen) PlatformSetFullscreen(1);
    PlatformShowWindow();
    MainLoop* loop = &gGameLoop;
    MainLoopInit(loop);
    MainLoopAttach(loop, hooks);
    // A browser page cannot wait in a loop of its own: its backend takes the steps from
    // the page's callbacks and ends the game when they stop.
    if (PlatformHandOverLoop(GameStep, GameEnd, loop)) return 0;
    while (MainLoopStep(loop)) {
    }
    return GameEnd(loop);
}
