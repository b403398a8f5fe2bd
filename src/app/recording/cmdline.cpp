// The program's command line: the demo and script options, their rules and the usage text.
#include "app/recording/recording.h"

#include <string.h>

#include "app/recording/recording_internal.h"
#include "platform/platform.h"

DemoOptions DemoCommandLine;

using recording::Print;

static const char kUsage[] =
    "usage: gloamwick [--record FILE] [--play FILE | --timedemo FILE] [--verify] [--headless]\n"
    "                 [--script FILE] [--check-data [DIR]] [--help]";

// --help: what each option does, one line each. Without options the game starts in its
// window; it reads settings.ini and gloamwick_data from the current folder either way.
static const char kHelp[] =
    "\n"
    "Without options the game starts in its window. settings.ini and gloamwick_data are read\n"
    "from the current folder.\n"
    "  --record FILE    record the game into the demo FILE (in place of RECORD_DEMO)\n"
    "  --play FILE      play the demo FILE back at the pace it was recorded\n"
    "  --timedemo FILE  play the demo FILE as fast as it draws, then print its frame timings\n"
    "  --verify         with --play or --timedemo: check every tick and frame against the demo\n"
    "  --headless       run without a window; goes with --play, --timedemo or --script\n"
    "  --script FILE    with --headless: play the input script FILE on a virtual clock\n"
    "  --check-data [DIR]  list every problem of the data folder DIR (gloamwick_data), exit\n"
    "  -h, --help       print this list and exit\n";

static i32 Usage(const char* what, const char* word) {
    Print(0, "gloamwick: %s%s%s\n%s\n(gloamwick --help describes every option)", what,
          word ? " " : "", word ? word : "", kUsage);
    return 0;
}

static i32 Help(void) {
    DemoCommandLine.help = 1;
    PlatformWriteStdout(kUsage, (i32)strlen(kUsage));
    PlatformWriteStdout(kHelp, (i32)strlen(kHelp));
    return 0;
}

i32 DemoParseCommandLine(i32 argc, char** argv) {
    DemoOptions& o = DemoCommandLine;
    o = DemoOptions{};
    for (i32 i = 1; i < argc; i++) {
        const char* a = argv[i];
        const char** path = nullptr;
        if (strcmp(a, "--help") == 0 || strcmp(a, "-h") == 0) return Help();
        if (strcmp(a, "--record") == 0) path = &o.recordPath;
        else if (strcmp(a, "--play") == 0) path = &o.playPath;
        else if (strcmp(a, "--timedemo") == 0) path = &o.playPath, o.timedemo = 1;
        else if (strcmp(a, "--script") == 0) path = &o.scriptPath;
        else if (strcmp(a, "--verify") == 0) o.verify = 1;
        else if (strcmp(a, "--headless") == 0) o.headless = 1;
        else if (strcmp(a, "--check-data") == 0) {
            if (o.checkData) return Usage("given twice:", a);
            o.checkData = 1;
            // The folder is optional: what follows is one unless it is another option.
            if (i + 1 < argc && argv[i + 1][0] && argv[i + 1][0] != '-') o.checkDataPath = argv[++i];
        }
        else return Usage("unknown option", a);
        if (!path) continue;
        if (*path) return Usage("given twice:", a);
        if (i + 1 >= argc || !argv[i + 1][0]) return Usage("a file name must follow", a);
        *path = argv[++i];
    }
    // The check runs no game: nothing to record, play or script.
    if (o.checkData && (o.recordPath || o.playPath || o.scriptPath || o.verify))
        return Usage("--check-data runs without a demo or script", nullptr);
    if (o.checkData) {
        PlatformSetHeadless(1);
        return 1;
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
