// Where a demo may be recorded: never over the world, the settings, the demo or script in
// use, or any file that is not a demo of ours.
#pragma once

#include <stddef.h>

#include "base/types.h"

// The files a recording must never replace. Any of them may be null.
struct RecordGuards {
    const char* dataDirectory;  // nothing inside it, through links or not
    const char* settingsFile;
    const char* playPath;
    const char* scriptPath;
};

// 1 when a recording may be written to path (and its temporary file beside it); else 0
// with the reason in why, a phrase to follow the path ("is a directory").
i32 CheckRecordTarget(const char* path, const RecordGuards* guards, char* why, size_t whySize);
