// The message line's state: the text last shown at the top left and how long it stays up.
// The view draws it (DrawMessage) as part of the HUD.
#pragma once

#include "base/types.h"

// Shows at most 99 bytes of text at the top left for 3 seconds of game time.
void ShowMessage(const char* text);
// The text ShowMessage last set (drawn until 3 seconds after that).
const char* CurrentMessage(void);
// The GameTime until which the message line is drawn.
f32 MessageExpiry(void);
