// Writes a minidump of the running process from inside a fatal-signal handler.
#pragma once

#include <signal.h>
#include <ucontext.h>

#include "base/types.h"

// Writes the dump into the open file (empty, for writing): system information, the exception
// (signal, code, faulting address), the faulting thread with its register context and
// stack, the module list, the Linux maps, status, command line, environment and
// auxiliary vector, and every readable mapping as the memory list. Uses only open,
// read, pread, pwrite and close on static buffers, so it is safe in a signal handler.
// Returns 1, or 0 when a write failed (the disk is full).
i32 WriteMinidump(int file, int signalNumber, const siginfo_t* info, const ucontext_t* context);
