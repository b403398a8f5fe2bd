// The dialogue screen, drawn by the frame instead of the HUD while a conversation is active.
// It also computes the phase's progress and lets the pointer select an answer.
#pragma once

#include "base/types.h"

void DrawDialogueScreen(void);
// The black bars at the top (15% of the height) and bottom (25%), opened to fraction f.
void DrawBars(f32 f);
