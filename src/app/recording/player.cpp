// Playback: the demo checked against these settings and data, then replayed and checked.
#include "app/recording/recording_internal.h"

#include <stdarg.h>
#include <stddef.h>
#include <stdio.h>
#include <string.h>

#include "app/recording/demofile.h"
#include "app/recording/recording.h"
#include "base/strings.h"
#include "content/loading.h"
#include "content/resources.h"
#include "core/clock.h"
#include "core/input.h"
#include "game/snapshot.h"
#include "platform/platform.h"

namespace recording {

namespace {

// --- the settings a demo depends on ---------------------------------------------------

struct SettingField {
    const char* name;
    // Byte position inside DemoSettings. SameSettings and FormatField read exactly 4 bytes from
    // it, so a listed field must be 4 bytes wide.
    size_t offset;
    i32 isFloat;
};

// Apart from the resolution, only what is listed here is compared, so a new field in DemoSettings
// needs its entry too. The order decides which of several differences is reported.
const SettingField kSettingFields[] = {
    {"FPS", offsetof(DemoSettings, fps), 0},
    {"UPS", offsetof(DemoSettings, ups), 0},
    {"MOUSE_SENSITIVITY_X", offsetof(DemoSettings, mouseSensitivityX), 1},
    {"MOUSE_SENSITIVITY_Y", offsetof(DemoSettings, mouseSensitivityY), 1},
    {"FOV", offsetof(DemoSettings, fov), 1},
    {"TEXTURE_INTERPOLATION", offsetof(DemoSettings, textureInterpolation), 0},
    {"TEXTURE_DITHERING", offsetof(DemoSettings, textureDithering), 0},
    {"LIGHT_FLARES", offsetof(DemoSettings, lightFlares), 0},
    {"LIGHT_DITHERING", offsetof(DemoSettings, lightDithering), 0},
    {"ENABLE_HEAD_BOBBING", offsetof(DemoSettings, enableHeadBobbing), 0},
};

void FormatField(const DemoSettings* s, const SettingField& f, char* out, size_t size) {
    const u8* p = (const u8*)s + f.offset;
    if (f.isFloat) {
        f32 v;
        memcpy(&v, p, 4);
        FormatBounded(out, size, "%g", (f64)v);
    } else {
        i32 v;
        memcpy(&v, p, 4);
        FormatBounded(out, size, "%d", v);
    }
}

// 1 when the game's settings are the recorded ones; else the first difference in text.
i32 SameSettings(const DemoSettings* recorded, const DemoSettings* current, char* what, size_t size) {
    if (recorded->screenWidth != current->screenWidth || recorded->screenHeight != current->screenHeight) {
        FormatBounded(what, size, "SCREEN_RESOLUTION=%dx%d; settings.ini gives SCREEN_RESOLUTION=%dx%d",
                      recorded->screenWidth, recorded->screenHeight, current->screenWidth,
                      current->screenHeight);
        return 0;
    }
    for (const SettingField& f : kSettingFields) {
        // Bit for bit: the game computes with exactly these values.
        if (memcmp((const u8*)recorded + f.offset, (const u8*)current + f.offset, 4) == 0) continue;
        char was[32], is[32];
        FormatField(recorded, f, was, sizeof was);
        FormatField(current, f, is, sizeof is);
        FormatBounded(what, size, "%s=%s; settings.ini gives %s=%s", f.name, was, f.name, is);
        return 0;
    }
    return 1;
}

// --- playback -------------------------------------------------------------------------

// Ends playback here: nothing more of the game runs and the loop is asked to end.
void Halt(i32 exitCode, const char* format, ...) __attribute__((format(printf, 2, 3)));
// The first call wins: a later one returns at once, so the message and code of the first
// divergence survive until DemoFinish prints and returns them.
void Halt(i32 exitCode, const char* format, ...) {
    if (S.halted) return;
    S.halted = 1;
    S.exitCode = exitCode;
    va_list args;
    va_start(args, format);
    vsnprintf(S.message, sizeof S.message, format, args);
    va_end(args);
    // The quit carries 0; the real code waits in S.exitCode.
    PlatformPostQuit(0);
}

// Takes the next record when it is of the kind the loop is running.
i32 NextScheduled(u8 kind, DemoEvent* event) {
    // Reads ahead on a copy, so the shared reader moves on only when the record is of the wanted
    // kind; on a mismatch or at the end it still stands where it was.
    DemoReader peek = S.reader;
    if (!DemoNextEvent(&peek, event) || event->kind != kind) return 0;
    S.reader = peek;
    return 1;
}

}  // namespace

void ScheduleDiffers(const char* what) {
    Halt(kExitDiffers, "%s: playback left the recording at tick %u, frame %u: %s", S.playPath,
         S.ticks, S.frames, what);
}

void PlayTick(void) {
    if (S.halted) return;
    DemoEvent e;
    if (!NextScheduled(kDemoTick, &e)) return ScheduleDiffers("the game ran a tick the recording does not have");
    // The recorder captured this input before its own tick ran, so it has to be in place before
    // S.tick(); applied later, the tick would compute from the old keys and mouse.
    DemoApplyChanges(&e, KeyState, KeyUpPending, &MouseWheel, &MouseDeltaX, &MouseDeltaY, MousePosition);
    S.tick();
    S.ticks++;
    // The recorded hash was taken after the tick, hence the same place here. With S.ticks already
    // raised the first tick is number 1, and S.frames + 1 names the next frame to be drawn.
    if (DemoCommandLine.verify && GameStateHash() != e.hash)
        Halt(kExitDiffers, "%s: the game state after tick %u (before frame %u) differs from the recording",
             S.playPath, S.ticks, S.frames + 1);
}

void PlayFrame(void) {
    if (S.halted) return;
    DemoEvent e;
    if (!NextScheduled(kDemoFrame, &e)) return ScheduleDiffers("the game drew a frame the recording does not have");
    u32 want, have;
    // Compared as bit patterns, as in SameSettings: a float comparison would let 0.0 pass for
    // -0.0. The check stands before the input and S.render(), so a frame at the wrong point is not
    // drawn.
    memcpy(&want, &e.renderAlpha, 4);
    memcpy(&have, &RenderAlpha, 4);
    if (want != have) return ScheduleDiffers("the frame falls at another point of its tick");
    DemoApplyChanges(&e, KeyState, KeyUpPending, &MouseWheel, &MouseDeltaX, &MouseDeltaY, MousePosition);
    S.render();
    S.frames++;
    if (DemoCommandLine.verify && FrameHash() != e.hash) {
        Halt(kExitDiffers, "%s: frame %u (after tick %u) differs from the recording", S.playPath,
             S.frames, S.ticks);
        return;
    }
    if (DemoCommandLine.timedemo) TimedemoFrameDrawn();
}

// Returns 1 with S ready to play, or 0 through Refuse after printing the reason. S.bytes stays
// allocated for the whole playback and is left to DemoReset to free.
i32 PreparePlayback(const char* path) {
    S.playPath = path;
    u64 size = 0;
    i32 outOfMemory = 0, tooLarge = 0;
    if (!ReadWholeFile(path, &S.bytes, &size, &outOfMemory, kDemoMaxBytes, &tooLarge)) {
        if (tooLarge)
            Print(0, "%s: longer than a demo may be (256 MiB)", path);
        else
            Print(0, "%s: cannot be read%s", path, outOfMemory ? " (out of memory)" : "");
        S.bytes = nullptr;
        return Refuse(kExitRefused);
    }
    char error[256];
    if (!DemoOpen(&S.reader, S.bytes, (size_t)size, 1, error, sizeof error)) {
        Print(0, "%s: %s", path, error);
        return Refuse(kExitRefused);
    }
    DemoSettings current = CurrentDemoSettings();
    char what[256];
    if (!SameSettings(&S.reader.header.settings, &current, what, sizeof what)) {
        Print(0, "%s: recorded with other settings (%s); not played", path, what);
        return Refuse(kExitRefused);
    }
    u64 hash = 0;
    u32 files = 0;
    // Runs after the settings check, so a demo with other settings is refused without hashing the
    // data directory.
    DemoDataHash(kDataDirectory, &hash, &files);
    if (hash != S.reader.header.dataHash || files != S.reader.header.dataFiles) {
        Print(0, "%s: recorded on another world (%s held %u files then, %u now, or they differ); not played",
              path, kDataDirectory, S.reader.header.dataFiles, files);
        return Refuse(kExitRefused);
    }
    // Set last, since the hooks take this flag to mean that the reader is open and the demo was
    // accepted.
    S.playing = 1;
    // DemoPassClock returns this until the first recorded pass is due, a time before zero at which
    // nothing is due yet.
    S.lastClock = -1.0;
    return 1;
}

}  // namespace recording
