// Faults the crash tests provoke in the real game, chosen by GLOAMWICK_TEST_CRASH.
#pragma once

// With GLOAMWICK_TEST_CRASH=1 stores through a null pointer (in GloamwickTestCrash); with
// "stack" overflows the stack (GloamwickTestOverflow). Otherwise returns at once. Called
// by the backends right after their crash handler is installed.
void ProvokeTestFault(void);
