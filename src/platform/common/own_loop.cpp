// The desktop backends and the tests run the main loop in the caller: nothing is handed over.
#include "platform/platform.h"

i32 PlatformHandOverLoop(PlatformLoopStepFn step, PlatformLoopEndFn end, void* context) {
    (void)step;
    (void)end;
    (void)context;
    return 0;
}
