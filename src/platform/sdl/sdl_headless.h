// The SDL backend's switch for running without a display, shared by its window and audio.
#pragma once

#include "base/types.h"

// 1 after PlatformSetHeadless(1): no SDL subsystem is started.
extern i32 SdlHeadless;
