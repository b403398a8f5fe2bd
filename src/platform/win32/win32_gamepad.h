// Gamepads through XInput (never included above the seam).
#pragma once

#include <windows.h>

// Reads every pad XInput knows and posts what changed to the window as gamepad messages
// (a pad gone as WM_GAMEPAD_REMOVED). Called at every peek; it reads the connected pads
// at most every 4 ms and looks for new ones once a second (asking for a pad that is not
// there is slow). Nothing is read while another window is in front: the changes come when
// the game is in front again. Without XInput on the system it does nothing.
void Win32GamepadPoll(HWND window);
