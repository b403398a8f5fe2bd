// Letters by their place on the keyboard: the Windows key messages name the letter the
// layout prints on a key, which scatters W A S D on AZERTY and QWERTZ keyboards.
#pragma once

#include "base/types.h"

// The virtual-key code the game reads for a key message: for a key whose hardware scan
// code (bits 16 to 23 of the message's lParam, set 1) is a letter or bracket position of
// the US layout, that position's code ('A'..'Z', VK_OEM_4, VK_OEM_6), whatever the
// layout; otherwise virtualKey as Windows gave it. extended: bit 24 of lParam.
u8 PositionalVirtualKey(u8 virtualKey, u32 scanCode, i32 extended);
