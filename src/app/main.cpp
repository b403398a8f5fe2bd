// Process entry: the command line (demos only; a plain start takes no arguments), then the
// start-up sequence.
#include "app/mainloop.h"
#include "app/recording/recording.h"

int main(int argc, char** argv) {
    if (!DemoParseCommandLine(argc, argv)) return DemoCommandLine.help ? 0 : kExitUsage;
    // The main loop reaches the demos only through these hooks.
    return GameMain(DemoLoopHooks());
}
