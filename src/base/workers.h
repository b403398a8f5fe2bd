// The worker pool: one job at a time, its items spread over the calling thread and workers.
//
// A job is work(context, i) for every i below count. The workers are started when a job
// first needs them (never more than it needs, and kept for later jobs), watch for the next
// job a few microseconds and then sleep between jobs, and take the items one at a time, in
// rising order, as each thread comes back for more; the calling thread takes items too and
// returns when every item is done (a worker that comes late finds none left). Which thread runs which item is therefore not fixed: work must give the same result
// wherever it runs. StopWorkers ends them (the game does before it exits).
#pragma once

#include "base/types.h"

// The most threads a job runs on, the calling thread included.
constexpr i32 kMaxWorkers = 64;

// Calls work(context, i) once for every i below count, spread over the calling thread and
// up to threads - 1 workers (at most count and kMaxWorkers threads in all; all on the
// calling thread for 1 or fewer); returns when all calls are done. Not to be called from
// inside work, nor from two threads at once.
void RunOnWorkers(void (*work)(void* context, i32 index), void* context, i32 count, i32 threads);

// Ends the workers and waits for them, so that the process never exits with a worker
// blocked inside the thread library; a later RunOnWorkers starts new ones. Nothing to do
// when none run.
void StopWorkers(void);

// The number of hardware threads the system reports, 0 when it cannot tell.
i32 HardwareThreads(void);
