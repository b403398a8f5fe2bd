// Demos: the state their files share, the preparation and the end of a run, and the main
// loop's hooks around its passes, tick and frame.
#include "app/recording/recording.h"

#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "app/recording/demofile.h"
#include "app/recording/inputscript.h"
#include "app/recording/recording_internal.h"
#include "base/hash.h"
#include "core/clock.h"
#include "core/framebuffer.h"
#include "core/input.h"
#include "core/settings.h"
#include "platform/platform.h"

namespace recording {

DemoState S;

void Print(i32 toStdout, const char* format, ...) {
    char text[640];
    va_list args;
    va_start(args, format);
    // One byte is held back for the newline: at most 638 characters and the terminator are
    // written, so the newline lands at index 638 at the latest, inside the 640 bytes. Longer text
    // is cut.
    vsnprintf(text, sizeof text - 1, format, args);
    va_end(args);
    size_t n = strlen(text);
    text[n++] = '\n';
    if (toStdout)
        PlatformWriteStdout(text, (i32)n);
    else
        PlatformWriteStderr(text, (i32)n);
}

void CaptureInput(DemoInput* input) {
    memcpy(input->keys, KeyState, sizeof input->keys);
    memcpy(input->keyUpPending, KeyUpPending, sizeof input->keyUpPending);
    input->wheel = MouseWheel;
    input->deltaX = MouseDeltaX;
    input->deltaY = MouseDeltaY;
    input->pointer[0] = MousePosition[0];
    input->pointer[1] = MousePosition[1];
}

// Used both for the header of a new recording and for the comparison before playback, so a field
// left out here would be 0 on both sides and never differ.
DemoSettings CurrentDemoSettings(void) {
    DemoSettings d = {};
    d.fps = Settings.fps;
    d.ups = Settings.ups;
    d.screenWidth = Settings.screenWidth;
    d.screenHeight = Settings.screenHeight;
    d.mouseSensitivityX = Settings.mouseSensitivityX;
    d.mouseSensitivityY = Settings.mouseSensitivityY;
    d.fov = Settings.fov;
    d.textureInterpolation = Settings.textureInterpolation;
    d.textureDithering = Settings.textureDithering;
    d.lightFlares = Settings.lightFlares;
    d.lightDithering = Settings.lightDithering;
    d.enableHeadBobbing = Settings.enableHeadBobbing;
    return d;
}

u64 FrameHash(void) {
    if (!Framebuffer || FramebufferWidth < 1 || FramebufferHeight < 1) return 0;
    // Two bytes per pixel: 640 by 480 hashes 614400 bytes. The casts come first so that the
    // product is not formed in i32.
    return HashBytes(Framebuffer, (size_t)FramebufferWidth * (size_t)FramebufferHeight * 2, 0);
}

// The result is always 0, so a preparing function can return this call directly as its failure;
// DemoExitCode hands out the code afterwards.
i32 Refuse(i32 code) {
    S.exitAfterPrepare = code;
    return 0;
}

}  // namespace recording

using namespace recording;

// --- preparing ------------------------------------------------------------------------

i32 DemoPrepare(void) {
    const DemoOptions& o = DemoCommandLine;
    // Playback comes first and returns, so neither a script nor a recording starts beside it. A
    // script that loads does not return, so its run can be recorded.
    if (o.playPath) return PreparePlayback(o.playPath);
    if (o.scriptPath) {
        char error[256];
        if (!LoadInputScript(&S.script, o.scriptPath, error, sizeof error)) {
            Print(0, "%s: %s", o.scriptPath, error);
            return Refuse(kExitRefused);
        }
        S.scripted = 1;
    }
    if (o.recordPath) return PrepareRecording(o.recordPath, 1);
    if (Settings.recordDemo[0]) return PrepareRecording(Settings.recordDemo, 0);
    if (Settings.recordDemoTooLong)
        Print(0, "%s: RECORD_DEMO is longer than %d bytes; the game is not recorded", kSettingsFile,
              (i32)sizeof Settings.recordDemo - 1);
    return 1;
}

i32 DemoExitCode(void) { return S.exitAfterPrepare; }

// --- the main loop's hooks ------------------------------------------------------------

namespace {

// Decided at each call because a recording can end in mid-game, at its limits or on a failed
// write; S.recording is then 0 and the game goes on with the plain tick.
void DemoTick(void) {
    if (S.playing) return PlayTick();
    if (S.recording) return RecordTick();
    S.tick();
}

void DemoRender(void) {
    if (S.playing) return PlayFrame();
    if (S.recording) return RecordFrame();
    S.render();
}

void DemoWrapSteps(LoopStep* tick, LoopStep* render) {
    if (!S.recording && !S.playing) return;
    S.tick = *tick;
    S.render = *render;
    *tick = DemoTick;
    *render = DemoRender;
}

void SendScriptInput(void) {
    InputScript& s = S.script;
    // A microsecond of grace: the script's sums and the loop's schedule round apart.
    while (s.next < s.count && s.events[s.next].time <= S.virtualNow + 1e-6) {
        const ScriptEvent& e = s.events[s.next++];
        // Moves are from the centre of the client area, where a captured pointer is kept.
        ClientPoint c = ClientCentre();
        i32 x = c.x + e.moveX, y = c.y + e.moveY;
        // x goes in the low 16 bits and y in the high 16. Narrowing to u16 first keeps a negative
        // x from spilling its sign into y: x = 330, y = -5 gives 0xFFFB014A.
        PlatformMessage m = {e.message, e.wParam, (i64)(u32)((u32)(u16)(i16)x | ((u32)(u16)(i16)y << 16))};
        PlatformDispatchMessage(&m);
    }
    // The end time can lie after the last event, as with a closing wait, so both conditions are
    // needed. quitPosted keeps later passes from posting again.
    if (s.next == s.count && S.virtualNow >= s.endTime && !S.quitPosted) {
        S.quitPosted = 1;
        PlatformPostQuit(0);
    }
}

void DemoPassBegins(const LoopSchedule* loop) {
    // The input as the last recorded tick or frame left it: messages of passes that ran
    // neither change it further, so it is taken again only after a pass that ran one.
    if (S.recording && (S.eventsThisPass > 0 || !S.baseTaken)) {
        CaptureInput(&S.passBase);
        S.baseTaken = 1;
    }
    // BeginRecord takes 0 as the sign to write a new pass record, while the test above needs the
    // old count, so the reset has to stand between them.
    S.eventsThisPass = 0;
    if (S.scripted) {
        // The next pass falls exactly when its tick or frame is due.
        S.virtualNow = 0.0;
        // With the next tick at 0.020 and the next frame at 0.016 the clock becomes 0.016. Until
        // start-up has succeeded it stays at 0. Due input is sent right after, before that tick or
        // frame runs.
        if (loop->started)
            S.virtualNow = loop->nextTickTime < loop->nextFrameTime ? loop->nextTickTime : loop->nextFrameTime;
        SendScriptInput();
    }
    if (!S.playing || S.halted) return;
    if (S.passPending) return;
    DemoReader peek = S.reader;
    DemoEvent e;
    if (DemoNextEvent(&peek, &e)) {
        // By now the last pass must have used up its ticks and frames; one left over means the
        // game ran less than the recording.
        if (e.kind != kDemoPass)
            return ScheduleDiffers(e.kind == kDemoTick ? "the recording has a tick the game did not run"
                                                       : "the recording has a frame the game did not draw");
        S.passPending = 1;
        S.pendingClock = e.wallClock;
        return;
    }
    // Every recorded pass has run; the picture on show is the last frame.
    S.finished = 1;
    S.lastFrameHash = FrameHash();
    // Set directly rather than through Halt, so S.exitCode stays 0 and DemoFinish reports a
    // finished playback.
    S.halted = 1;
    PlatformPostQuit(0);
}

i32 DemoSwallowsMessage(const PlatformMessage* m) {
    if (!S.playing) return 0;
    switch (m->message) {
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
        // Bit 30 of lParam is set when the key was already down, so the auto-repeat of a held
        // Escape does not count.
        if (m->wParam == VK_ESCAPE && !(m->lParam & ((i64)1 << 30))) {
            if (!S.halted) S.stopped = 1;
            S.halted = 1;
            PlatformDestroyWindow();
        }
        return 1;
    case WM_KEYUP:
    case WM_SYSKEYUP:
    case WM_MOUSEMOVE:
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
    case WM_RBUTTONDOWN:
    case WM_RBUTTONUP:
    case WM_MBUTTONDOWN:
    case WM_MBUTTONUP:
    case WM_MOUSEWHEEL:
        return 1;
    default:
        return 0;
    }
}

f64 DemoPassClock(f64 measured) {
    if (S.playing) {
        // A pass at the last pass's time runs nothing: everything is due later.
        if (S.halted || !S.passPending) return S.lastClock;
        // Paced playback waits here: with 2.50 pending, a measured 2.49 returns the last clock,
        // and 2.51 returns 2.50, the recorded value and not the measured one. A timedemo skips the
        // wait.
        if (!DemoCommandLine.timedemo && measured < S.pendingClock) return S.lastClock;
        DemoEvent e;
        // Takes the pass record that DemoPassBegins only peeked at, so PlayTick and PlayFrame find
        // their own records next.
        DemoNextEvent(&S.reader, &e);
        S.passPending = 0;
        if (S.passes++ == 0) S.startCounter = S.lastCounter = PlatformCounter();
        S.lastClock = S.pendingClock;
        return S.pendingClock;
    }
    if (S.scripted) return S.virtualNow;
    return measured;
}

i32 DemoHoldsInput(void) { return S.playing; }

i32 DemoDrawsEveryFrame(void) { return S.playing || S.recording || S.scripted; }

i32 DemoOnVirtualClock(void) { return (S.playing && DemoCommandLine.timedemo) || S.scripted; }

const LoopHooks kDemoLoopHooks = {
    .prepare = DemoPrepare,
    .exitCode = DemoExitCode,
    .wrapSteps = DemoWrapSteps,
    .passBegins = DemoPassBegins,
    .swallowsMessage = DemoSwallowsMessage,
    .passClock = DemoPassClock,
    .holdsInput = DemoHoldsInput,
    .drawsEveryFrame = DemoDrawsEveryFrame,
    .onVirtualClock = DemoOnVirtualClock,
    .finish = DemoFinish,
};

}  // namespace

const LoopHooks* DemoLoopHooks(void) { return &kDemoLoopHooks; }

// --- the end --------------------------------------------------------------------------

i32 DemoFinish(void) {
    i32 code = 0;
    if (S.recordFailed) code = kExitNotWritten;
    if (S.recording) {
        S.recording = 0;
        if (S.writer.passes == 0) {
            // A game that never ran (it did not start) made no demo worth keeping.
            DemoWriterDiscard(&S.writer);
            Print(0, "%s: nothing recorded: the game did not start; the file is left as it was",
                  S.recordPath);
            code = kExitRefused;
        } else if (!DemoWriterClose(&S.writer)) {
            Print(0, "%s: could not be written completely; the file is left as it was", S.recordPath);
            code = kExitNotWritten;
        }
    }
    if (S.playing) {
        // The order matters: a divergence outranks the rest, then comes a full run, then a game
        // that never ran a pass; what remains was stopped early, by Escape or otherwise.
        if (S.exitCode) {
            Print(0, "%s", S.message);
            code = S.exitCode;
        } else if (S.finished) {
            if (DemoCommandLine.timedemo)
                PrintTimedemo();
            else
                Print(1, "play frames=%u ticks=%u verified=%s last_frame=%016llx", S.frames, S.ticks,
                      DemoCommandLine.verify ? "yes" : "no", (unsigned long long)S.lastFrameHash);
        } else if (S.passes == 0) {
            Print(0, "%s: not played: the game did not start", S.playPath);
            code = kExitRefused;
        } else {
            Print(0, "%s: playback stopped at tick %u, frame %u", S.playPath, S.ticks, S.frames);
            code = kExitStopped;
        }
    }
    DemoReset();
    return code;
}

void DemoReset(void) {
    // An open writer has to be discarded before S is overwritten below, which would lose it; after
    // DemoFinish S.recording is already 0.
    if (S.recording) DemoWriterDiscard(&S.writer);
    free(S.bytes);
    free(S.frameSeconds);
    FreeInputScript(&S.script);
    S = DemoState{};
}
