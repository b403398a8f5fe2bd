// base: the general pieces every other folder builds on, one copy each.
//
// What base owns:
//   types.h       the fixed-width scalar names (i32, f32, ...) and ResourceHandle.
//   strings.h     bounded formatting (FormatBounded, FormatSecure) and scanning
//                 (ScanBounded, ScanBoundedList), the number parsers (ParseFloat, ParseInt)
//                 and small text helpers (SplitAt, TrimTrailing).
//   hash.h        HashBytes (whole blocks, fast) and Fnv1a (streamed).
//   scalar.h      the clamps: ClampF (a NaN gives lo), Clamp01KeepNaN (a NaN stays NaN),
//                 ClampInt (bounds inclusive).
//   pose.h        Pose (position, sines and cosines of yaw and pitch) and TransformBox.
//   scratch.h     GrowScratch: a buffer grown to the largest size asked for, kept.
//   containers.h  SlotTable (TakeSlot, ReleaseSlot, ResetSlotTable: lowest free slot,
//                 grows by kSlotTableStep) and AppendList (AppendRecord by a step,
//                 ResetAppendList).
//   workers.h     the worker pool: RunOnWorkers (a job of count items over the calling
//                 thread and up to threads - 1 workers, returns when done), StopWorkers,
//                 HardwareThreads.
//
// Rules: base includes nothing of the game and nothing of the operating system, only the
// standard library (the pool's threads are std::thread), and no folder of src/ but itself.
// It holds no game state: the one process-wide thing it keeps is the worker pool. Its
// operations follow the program's style (plain structs, free functions, 1/0 results).
//
// Include the one header you need; this face includes them all.
#pragma once

#include "base/containers.h"
#include "base/hash.h"
#include "base/pose.h"
#include "base/scalar.h"
#include "base/scratch.h"
#include "base/strings.h"
#include "base/types.h"
#include "base/workers.h"
