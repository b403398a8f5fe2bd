// The core: the few process-wide values every layer above shares, and the services that
// need the platform but know nothing of the game.
//
// Owns: the diagnostics (LastErrorText, LogError, the error box), the settings read from
// settings.ini, the clocks the main loop drives (GameTime, TickLength, WallClock,
// RenderAlpha), the input state the window procedure writes (KeyState, the mouse), the
// Framebuffer, and the buffered text reader of the data files.
// Includes: base and platform only.
// Entry points: LoadSettings, LogError and ShowErrorBox, OpenReader and ReadLine; the
// shared values above are plain globals (the Framebuffer made by the window procedure),
// written only where their comments say.
#pragma once

#include "core/clock.h"
#include "core/diagnostics.h"
#include "core/framebuffer.h"
#include "core/input.h"
#include "core/settings.h"
#include "core/textreader.h"
