// The program's command line: the demo and script options, their rules and the usage text.
#include "app/recording/recording.h"

#include <string.h>

#include "app/recording/recording_internal.h"
#include "platform/platform.h"

DemoOptions DemoCommandLine;

using recording::Print;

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
