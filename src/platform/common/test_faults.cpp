// Faults for the crash tests: a store through a pointer the compiler cannot prove null,
// and a stack overflow (which only a handler with a stack of its own survives).
#include "platform/common/test_faults.h"

#include <stdlib.h>
#include <string.h>

static int* volatile gNowhere;
__attribute__((noinline)) void GloamwickTestCrash(void) { *gNowhere = 1; }

__attribute__((noinline)) int GloamwickTestOverflow(int depth) {
    volatile char frame[512];
    frame[0] = (char)depth;
    if (depth < 0) return 0;  // never: the depth only grows
    return GloamwickTestOverflow(depth + 1) + frame[0];
}

void ProvokeTestFault(void) {
    const char* trigger = getenv("GLOAMWICK_TEST_CRASH");
    if (trigger && strcmp(trigger, "1") == 0) GloamwickTestCrash();
    if (trigger && strcmp(trigger, "stack") == 0) GloamwickTestOverflow(0);
}
