// Demos: the command line, the recorder and the player around the main loop's tick and
// frame, input scripts on the virtual clock, the timedemo's timings and the data hash.
#include "app/recording/recording.h"

#include <math.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "app/recording/demofile.h"
#include "app/recording/inputscript.h"
#include "app/recording/recordtarget.h"
#include "app/windowproc.h"
#include "base/hash.h"
#include "base/strings.h"
#include "content/loading.h"
#include "content/resources.h"
#include "core/clock.h"
#include "core/framebuffer.h"
#include "core/input.h"
#include "core/settings.h"
#include "game/messages.h"
#include "game/snapshot.h"

DemoOptions DemoCommandLine;

namespace {

struct DemoState {
    void (*tick)(void);   // the loop's own tick and frame, called from inside ours
    void (*render)(void);

    // Recording.
    i32 recording;
    i32 recordFailed;     // the recording was given up: nothing replaced its target
    const char* recordPath;
    DemoWriter writer;
    DemoInput passBase;   // the input as the last recorded tick or frame left it
    i32 baseTaken;
    i32 eventsThisPass;

    // Playback.
    i32 playing;
    const char* playPath;
    u8* bytes;
    DemoReader reader;
    i32 passPending;      // the next pass is known and not yet run
    f64 pendingClock;
    f64 lastClock;        // WallClock of the last pass run (-1 before the first)
    i32 halted;           // nothing more of the game runs
    i32 finished;         // every recorded pass ran
    i32 stopped;          // Escape or the window's close ended it early
    i32 exitCode;
    char message[512];
    u32 passes;
    u32 ticks;
    u32 frames;
    u64 lastFrameHash;

    // Timedemo: the counter at the start and at the last frame, and every frame's time.
    u64 startCounter;
    u64 lastCounter;
    f64* frameSeconds;
    i32 frameCount;
    i32 frameCapacity;

    // Input script.
    i32 scripted;
    InputScript script;
    f64 virtualNow;
    i32 quitPosted;

    i32 exitAfterPrepare;
};

DemoState S;

void Print(i32 toStdout, const char* format, ...) __attribute__((format(printf, 2, 3)));
void Print(i32 toStdout, const char* format, ...) {
    char text[640];
    va_list args;
    va_start(args, format);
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
    return HashBytes(Framebuffer, (size_t)FramebufferWidth * (size_t)FramebufferHeight * 2, 0);
}

// --- the settings a demo depends on ---------------------------------------------------

struct SettingField {
    const char* name;
    size_t offset;
    i32 isFloat;
};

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
void Halt(i32 exitCode, const char* format, ...) {
    if (S.halted) return;
    S.halted = 1;
    S.exitCode = exitCode;
    va_list args;
    va_start(args, format);
    vsnprintf(S.message, sizeof S.message, format, args);
    va_end(args);
    PlatformPostQuit(0);
}

// Takes the next record when it is of the kind the loop is running.
i32 NextScheduled(u8 kind, DemoEvent* event) {
    DemoReader peek = S.reader;
    if (!DemoNextEvent(&peek, event) || event->kind != kind) return 0;
    S.reader = peek;
    return 1;
}

void ScheduleDiffers(const char* what) {
    Halt(kExitDiffers, "%s: playback left the recording at tick %u, frame %u: %s", S.playPath,
         S.ticks, S.frames, what);
}

void PlayTick(void) {
    if (S.halted) return;
    DemoEvent e;
    if (!NextScheduled(kDemoTick, &e)) return ScheduleDiffers("the game ran a tick the recording does not have");
    DemoApplyChanges(&e, KeyState, KeyUpPending, &MouseWheel, &MouseDeltaX, &MouseDeltaY, MousePosition);
    S.tick();
    S.ticks++;
    if (DemoCommandLine.verify && GameStateHash() != e.hash)
        Halt(kExitDiffers, "%s: the game state after tick %u (before frame %u) differs from the recording",
             S.playPath, S.ticks, S.frames + 1);
}

void PlayFrame(void) {
    if (S.halted) return;
    DemoEvent e;
    if (!NextScheduled(kDemoFrame, &e)) return ScheduleDiffers("the game drew a frame the recording does not have");
    u32 want, have;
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
    if (DemoCommandLine.timedemo) {
        u64 now = PlatformCounter();
        if (S.frameCount == S.frameCapacity) {
            i32 grown = S.frameCapacity ? S.frameCapacity * 2 : 4096;
            f64* times = (f64*)realloc(S.frameSeconds, sizeof(f64) * (size_t)grown);
            if (!times) return;
            S.frameSeconds = times;
            S.frameCapacity = grown;
        }
        S.frameSeconds[S.frameCount++] = (f64)(now - S.lastCounter) / (f64)PlatformCounterFrequency();
        S.lastCounter = now;
    }
}

// --- recording ------------------------------------------------------------------------

void StopRecording(const char* why) {
    if (!S.recording) return;
    S.recording = 0;
    if (!DemoWriterClose(&S.writer))
        Print(0, "%s: could not be written completely; the file is left as it was", S.recordPath);
    else
        Print(0, "%s: recording stopped: %s", S.recordPath, why);
}

// A write failed (a full disk): said at once, in the window too, and the half-written
// demo is dropped so that the file keeps what it held.
void CheckRecordingWrites(void) {
    if (!S.recording || !S.writer.failed) return;
    S.recording = 0;
    S.recordFailed = 1;
    DemoWriterDiscard(&S.writer);
    Print(0, "%s: recording failed (the disk may be full); the file is left as it was", S.recordPath);
    ShowMessage("Recording failed: the demo could not be written.");
}

// The input this record must change from: the pass's starting input for its first record
// (messages came in since), afterwards the input as the previous record left it.
const DemoInput* BeginRecord(const DemoInput* now) {
    if (WallClock > kDemoMaxSeconds) StopRecording("a demo holds at most 24 hours of play");
    if (DemoWriterSize(&S.writer) > kDemoMaxBytes - (1u << 20))
        StopRecording("a demo holds at most 256 MiB");
    if (!S.recording) return nullptr;
    if (S.eventsThisPass++ == 0) {
        DemoWritePass(&S.writer, WallClock);
        return &S.passBase;
    }
    return now;
}

void RecordTick(void) {
    DemoInput now;
    CaptureInput(&now);
    const DemoInput* before = BeginRecord(&now);
    S.tick();
    if (before) DemoWriteTick(&S.writer, before, &now, GameStateHash());
    CheckRecordingWrites();
}

void RecordFrame(void) {
    DemoInput now;
    CaptureInput(&now);
    const DemoInput* before = BeginRecord(&now);
    S.render();
    if (before) DemoWriteFrame(&S.writer, before, &now, RenderAlpha, FrameHash());
    CheckRecordingWrites();
}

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

// --- the data directory's hash --------------------------------------------------------

constexpr size_t kPathMax = 512;
constexpr i32 kDepthMax = 16;

struct PathList {
    char (*paths)[kPathMax];
    i32 count;
    i32 capacity;
    i32 failed;
};

struct ListContext {
    PathList* list;
    const char* directory;  // as opened
    const char* relative;   // as hashed ("" at the top)
    i32 depth;
};

void CollectEntry(const char* name, i32 isDirectory, void* context);

void CollectDirectory(PathList* list, const char* directory, const char* relative, i32 depth) {
    ListContext c = {list, directory, relative, depth};
    if (!PlatformListDirectory(directory, CollectEntry, &c)) list->failed = 1;
}

void CollectEntry(const char* name, i32 isDirectory, void* context) {
    ListContext* c = (ListContext*)context;
    PathList* list = c->list;
    char relative[kPathMax], full[kPathMax];
    if (FormatBounded(relative, sizeof relative, "%s%s%s", c->relative, c->relative[0] ? "/" : "", name) ||
        FormatBounded(full, sizeof full, "%s/%s", c->directory, name)) {
        list->failed = 1;
        return;
    }
    if (isDirectory) {
        if (c->depth >= kDepthMax) {
            list->failed = 1;
            return;
        }
        CollectDirectory(list, full, relative, c->depth + 1);
        return;
    }
    if (list->count == list->capacity) {
        i32 grown = list->capacity ? list->capacity * 2 : 64;
        char(*paths)[kPathMax] = (char(*)[kPathMax])realloc(list->paths, kPathMax * (size_t)grown);
        if (!paths) {
            list->failed = 1;
            return;
        }
        list->paths = paths;
        list->capacity = grown;
    }
    memcpy(list->paths[list->count++], relative, kPathMax);
}

int ComparePaths(const void* a, const void* b) { return strcmp((const char*)a, (const char*)b); }

}  // namespace

i32 DemoDataHash(const char* directory, u64* hash, u32* files) {
    PathList list = {};
    CollectDirectory(&list, directory, "", 0);
    *hash = 0;
    *files = 0;
    if (list.failed) {
        free(list.paths);
        return 0;
    }
    qsort(list.paths, (size_t)list.count, kPathMax, ComparePaths);
    u64 h = kFnvOffset;
    for (i32 i = 0; i < list.count; i++) {
        char full[kPathMax * 2];
        FormatBounded(full, sizeof full, "%s/%s", directory, list.paths[i]);
        h = Fnv1a(h, list.paths[i], strlen(list.paths[i]) + 1);
        u8* bytes = nullptr;
        u64 size = 0;
        u64 contents = 0;  // an unreadable file counts as one of no bytes
        if (ReadWholeFile(full, &bytes, &size)) contents = HashBytes(bytes, (size_t)size, size);
        free(bytes);
        u8 le[8];
        for (i32 b = 0; b < 8; b++) le[b] = (u8)(contents >> (8 * b));
        h = Fnv1a(h, le, 8);
    }
    *hash = h;
    *files = (u32)list.count;
    free(list.paths);
    return 1;
}

// --- the command line -----------------------------------------------------------------

static const char kUsage[] =
    "usage: gloamwick [--record FILE] [--play FILE | --timedemo FILE] [--verify] [--headless]\n"
    "                 [--script FILE]";

static i32 Usage(const char* what, const char* word) {
    Print(0, "gloamwick: %s%s%s\n%s", what, word ? " " : "", word ? word : "", kUsage);
    return 0;
}

i32 DemoParseCommandLine(i32 argc, char** argv) {
    DemoOptions& o = DemoCommandLine;
    o = DemoOptions{};
    for (i32 i = 1; i < argc; i++) {
        const char* a = argv[i];
        const char** path = nullptr;
        if (strcmp(a, "--record") == 0) path = &o.recordPath;
        else if (strcmp(a, "--play") == 0) path = &o.playPath;
        else if (strcmp(a, "--timedemo") == 0) path = &o.playPath, o.timedemo = 1;
        else if (strcmp(a, "--script") == 0) path = &o.scriptPath;
        else if (strcmp(a, "--verify") == 0) o.verify = 1;
        else if (strcmp(a, "--headless") == 0) o.headless = 1;
        else return Usage("unknown option", a);
        if (!path) continue;
        if (*path) return Usage("given twice:", a);
        if (i + 1 >= argc || !argv[i + 1][0]) return Usage("a file name must follow", a);
        *path = argv[++i];
    }
    if (o.playPath && o.recordPath) return Usage("a demo cannot be recorded while one plays", nullptr);
    if (o.playPath && o.scriptPath) return Usage("a demo plays its own input, not a script", nullptr);
    if (o.verify && !o.playPath) return Usage("--verify goes with --play or --timedemo", nullptr);
    // Nothing could ever end a game without a display and without a demo or script.
    if (o.headless && !o.playPath && !o.scriptPath)
        return Usage("--headless goes with --play, --timedemo or --script", nullptr);
    // A script runs on its own clock, which only the headless game has.
    if (o.scriptPath && !o.headless) return Usage("--script needs --headless", nullptr);
    if (o.headless) PlatformSetHeadless(1);
    return 1;
}

// --- preparing ------------------------------------------------------------------------

static i32 Refuse(i32 code) {
    S.exitAfterPrepare = code;
    return 0;
}

static i32 PreparePlayback(const char* path) {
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
    DemoDataHash(kDataDirectory, &hash, &files);
    if (hash != S.reader.header.dataHash || files != S.reader.header.dataFiles) {
        Print(0, "%s: recorded on another world (%s held %u files then, %u now, or they differ); not played",
              path, kDataDirectory, S.reader.header.dataFiles, files);
        return Refuse(kExitRefused);
    }
    S.playing = 1;
    S.lastClock = -1.0;
    return 1;
}

static i32 PrepareRecording(const char* path, i32 fromCommandLine) {
    // From the command line the run ends here; from settings.ini the game goes on
    // without recording.
    const char* after = fromCommandLine ? "" : "; the game is not recorded";
    const RecordGuards guards = {kDataDirectory, kSettingsFile, DemoCommandLine.playPath,
                                 DemoCommandLine.scriptPath};
    char why[160];
    if (!CheckRecordTarget(path, &guards, why, sizeof why)) {
        Print(0, "%s: not recorded there: it %s%s", path, why, after);
        return fromCommandLine ? Refuse(kExitRefused) : 1;
    }
    DemoHeader header = {};
    header.version = kDemoVersion;
    header.settings = CurrentDemoSettings();
    DemoDataHash(kDataDirectory, &header.dataHash, &header.dataFiles);
    i32 busy = 0;
    if (!DemoWriterOpen(&S.writer, path, &header, &busy)) {
        if (busy)
            Print(0, "%s: not recorded there: another game is recording to it%s", path, after);
        else
            Print(0, "%s: cannot be created%s", path, after);
        return fromCommandLine ? Refuse(busy ? kExitRefused : kExitNotWritten) : 1;
    }
    S.recording = 1;
    S.recordPath = path;
    return 1;
}

i32 DemoPrepare(void) {
    const DemoOptions& o = DemoCommandLine;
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

void DemoAttach(MainLoop* loop) {
    if (!S.recording && !S.playing) return;
    S.tick = loop->tick;
    S.render = loop->render;
    loop->tick = DemoTick;
    loop->render = DemoRender;
}

static void SendScriptInput(void) {
    InputScript& s = S.script;
    // A microsecond of grace: the script's sums and the loop's schedule round apart.
    while (s.next < s.count && s.events[s.next].time <= S.virtualNow + 1e-6) {
        const ScriptEvent& e = s.events[s.next++];
        ClientPoint c = ClientCentre();
        i32 x = c.x + e.moveX, y = c.y + e.moveY;
        PlatformMessage m = {e.message, e.wParam, (i64)(u32)((u32)(u16)(i16)x | ((u32)(u16)(i16)y << 16))};
        PlatformDispatchMessage(&m);
    }
    if (s.next == s.count && S.virtualNow >= s.endTime && !S.quitPosted) {
        S.quitPosted = 1;
        PlatformPostQuit(0);
    }
}

void DemoPassBegins(const MainLoop* loop) {
    // The input as the last recorded tick or frame left it: messages of passes that ran
    // neither change it further, so it is taken again only after a pass that ran one.
    if (S.recording && (S.eventsThisPass > 0 || !S.baseTaken)) {
        CaptureInput(&S.passBase);
        S.baseTaken = 1;
    }
    S.eventsThisPass = 0;
    if (S.scripted) {
        // The next pass falls exactly when its tick or frame is due.
        S.virtualNow = 0.0;
        if (loop->started)
            S.virtualNow = loop->nextTickTime < loop->nextFrameTime ? loop->nextTickTime : loop->nextFrameTime;
        SendScriptInput();
    }
    if (!S.playing || S.halted) return;
    if (S.passPending) return;
    DemoReader peek = S.reader;
    DemoEvent e;
    if (DemoNextEvent(&peek, &e)) {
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
    S.halted = 1;
    PlatformPostQuit(0);
}

i32 DemoSwallowsMessage(const PlatformMessage* m) {
    if (!S.playing) return 0;
    switch (m->message) {
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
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
        if (!DemoCommandLine.timedemo && measured < S.pendingClock) return S.lastClock;
        DemoEvent e;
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

i32 DemoOnVirtualClock(void) { return (S.playing && DemoCommandLine.timedemo) || S.scripted; }

// --- the end --------------------------------------------------------------------------

static int CompareSeconds(const void* a, const void* b) {
    f64 x = *(const f64*)a, y = *(const f64*)b;
    return x < y ? -1 : (x > y ? 1 : 0);
}

static void PrintTimedemo(void) {
    i32 n = S.frameCount;
    f64 total = (f64)(S.lastCounter - S.startCounter) / (f64)PlatformCounterFrequency();
    f64 median = 0, p95 = 0, worst = 0;
    if (n > 0) {
        qsort(S.frameSeconds, (size_t)n, sizeof(f64), CompareSeconds);
        median = n % 2 ? S.frameSeconds[n / 2] : (S.frameSeconds[n / 2 - 1] + S.frameSeconds[n / 2]) / 2;
        i32 at = (i32)ceil(0.95 * n) - 1;
        p95 = S.frameSeconds[at < 0 ? 0 : at];
        worst = S.frameSeconds[n - 1];
    }
    Print(1,
          "timedemo frames=%u ticks=%u total_s=%.3f ms_median=%.3f ms_p95=%.3f ms_max=%.3f fps=%.1f "
          "verified=%s last_frame=%016llx",
          S.frames, S.ticks, total, median * 1000, p95 * 1000, worst * 1000,
          total > 0 ? S.frames / total : 0.0, DemoCommandLine.verify ? "yes" : "no",
          (unsigned long long)S.lastFrameHash);
}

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
    if (S.recording) DemoWriterDiscard(&S.writer);
    free(S.bytes);
    free(S.frameSeconds);
    FreeInputScript(&S.script);
    S = DemoState{};
}
