// The recorder: every pass's clock and every tick's and frame's input, written as they run.
#include "app/recording/recording_internal.h"

#include "app/recording/demofile.h"
#include "app/recording/recording.h"
#include "app/recording/recordtarget.h"
#include "content/resources.h"
#include "core/clock.h"
#include "core/settings.h"
#include "game/messages.h"
#include "game/snapshot.h"

namespace recording {

namespace {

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

}  // namespace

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

i32 PrepareRecording(const char* path, i32 fromCommandLine) {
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

}  // namespace recording
