// Process entry: the command line (demos only; a plain start takes no arguments), then the
// start-up sequence.
#include "app/recording/recording.h"
#include "app/mainloop.h"

int main(int argc, char** argv) {
    if (!DemoParseCommandLine(argc, argv)) return kExitUsage;
    return GameMain();
}
